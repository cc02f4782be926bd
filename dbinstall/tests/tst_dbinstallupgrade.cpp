// dbinstall's install mode on a server that holds the suite's database: it is rebuilt with the
// rows of its carried tables, and a run that stopped is taken up again. On a server of the
// test's own.
#include "UpgradeFixture.h"

using CarryFixture::readFile;
using CarryFixture::writeFile;

class TestDbInstallUpgrade : public UpgradeCase
{
    Q_OBJECT

private slots:

    // An existing database is rebuilt with the rows of its carried tables, and the run
    // directory goes once they are back.
    void upgradeKeepsTheCarriedRows()
    {
        QString error;
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error)
                     && CarryFixture::fill(TableCarry::tables(), 4, &error),
                 qPrintable(error));
        const auto before = CarryFixture::snapshots(TableCarry::tables());
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        bool closed = false;
        // The filled rows' logins break the login rule: they get no account, and are named.
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(skippedBox()), qPrintable(boxes.first()));
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        for (const QString &t : TableCarry::tables())
            QVERIFY2(CarryFixture::snapshot(t) == before.value(t), qPrintable(t));
        QVERIFY(!QFileInfo::exists(m_runDir));
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
    }

    // The whole fixture in one run: rows, lock states, accounts and grants, Version 4.
    void upgradeOfAFullDatabase()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        bool closed = false;
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(skippedBox()), qPrintable(boxes.first()));
        QVERIFY(closed);
        verifyUpgraded();
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }

    // A base.sql that fails halfway stops the first installation before zelkondb is made; a
    // rerun with a good one completes without a box.
    void rerunAfterAFailedScript()
    {
        const QString base = QDir(shipped()).filePath(QStringLiteral("base.sql"));
        const QByteArray good = readFile(base);
        QByteArray sql = good;
        sql.insert(sql.indexOf("CREATE TABLE IF NOT EXISTS rvs_st_coord"), "this is not sql;\n");
        QVERIFY(writeFile(base, sql));
        bool closed = true;
        const QStringList stopped = install(TestDatabase::rootPassword(), &closed);
        QCOMPARE(stopped.size(), 1);
        QVERIFY2(stopped.first().startsWith(QStringLiteral(
                     "Настройка ПО|Установка прервана, БД не изменена. Файл создания БД не "
                     "выполняется: ")),
                 qPrintable(stopped.first()));
        QVERIFY(!closed);
        QVERIFY(!databases().contains(QStringLiteral("zelkondb")));

        QVERIFY(writeFile(base, good));
        QCOMPARE(install(TestDatabase::rootPassword(), &closed), QStringList());
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(m_runDir));
    }

    // Another release's base.sql changes the trap table, whose rows are carried (its shipped
    // set brings none): the rows go into their columns by name, whatever their order, and a
    // column the release adds takes its default. A release whose table lacks a column, or
    // changes a column's type, is refused before anything changes, naming the table; the
    // database is then byte for byte as it was, Version says so as before, and the password
    // window is back.
    void carriedRowsKeepTheirColumns_data()
    {
        QTest::addColumn<QByteArray>("columns"); // the trap table's last columns in the release
        QTest::addColumn<QString>("refusal");    // empty: the upgrade finishes
        const QByteArray description = "  Description VARCHAR(1024) COLLATE utf8mb4_nopad_bin,\n";
        const QByteArray locked = "  Locked      INT NOT NULL DEFAULT 0,\n";
        const QString misfit = QStringLiteral("Строки таблицы traplist не переносятся в новую БД: ");
        QTest::newRow("a column gained") << trapGainsColumn().to << QString();
        QTest::newRow("columns reordered") << locked + description << QString();
        QTest::newRow("a column lost") << locked << misfit + QStringLiteral("нет столбца Description");
        QTest::newRow("a column's type changed")
            << QByteArray(description).replace("1024", "64") + locked
            << misfit + QStringLiteral("столбец Description был varchar(1024), стал varchar(64)");
    }
    void carriedRowsKeepTheirColumns()
    {
        QFETCH(QByteArray, columns);
        QFETCH(QString, refusal);
        QString error;
        const QByteArray release = anotherRelease(readFile(QDir(shipped()).filePath(
                                                      QStringLiteral("base.sql"))),
                                                  {trapColumns(), columns});
        QVERIFY(!release.isEmpty());
        QVERIFY2(shipScript(release, &error), qPrintable(error));
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error)
                     && CarryFixture::fill(TableCarry::tables(), 2, &error),
                 qPrintable(error));
        for (const QString &sql :
             {QStringLiteral("insert into rvsprototipe values (1, 'ТипА'), (2, 'ТипБ')"),
              QStringLiteral("insert into traplist (id_rvspro, Description, Locked) values "
                             "(1, 'Авария \"питания\"', 2), (1, 'Связь', 1), (2, 'Дверь', 0)")})
            QVERIFY2(CarryFixture::exec(sql, &error), qPrintable(error));
        const QStringList kept = TableCarry::tables() + QStringList{QStringLiteral("rvsprototipe")};
        const auto before = CarryFixture::snapshots(kept);
        const QString traps = QStringLiteral("select concat_ws('|', idtraplist, id_rvspro, "
                                             "Description, Locked) from traplist order by 1");
        const QStringList trapsBefore = column(CarryFixture::root(), traps);
        QCOMPARE(trapsBefore.size(), 3);
        const QByteArray dumped = dump(&error);
        QVERIFY2(!dumped.isEmpty(), qPrintable(error));
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        // The database in use is set up.
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("4")));

        bool closed = false;
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed, {},
                                          [&](MainWindow &w) {
                                              if (!refusal.isEmpty())
                                                  windowAsksAgain(w);
                                          });
        QVERIFY2(boxes.size() == 1, qPrintable(boxes.join(QLatin1Char('\n'))));
        if (!refusal.isEmpty()) {
            QCOMPARE(boxes.first(),
                     QStringLiteral("Настройка ПО|Установка прервана, БД не изменена. ") + refusal);
            QVERIFY(!closed);
            // Still in use as it was, and still set up: the updater leaves it alone.
            QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
            QVERIFY(!QFileInfo::exists(m_runDir));
            QCOMPARE(dump(&error), dumped);
            QVERIFY(databases().filter(QStringLiteral("trial")).isEmpty());
            return;
        }
        QVERIFY2(boxes.first().startsWith(skippedBox()), qPrintable(boxes.first()));
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(m_runDir));
        for (const QString &t : kept)
            QVERIFY2(CarryFixture::snapshot(t) == before.value(t), qPrintable(t));
        QCOMPARE(column(CarryFixture::root(), traps), trapsBefore);
        if (columns.contains("Severity"))
            QCOMPARE(column(CarryFixture::root(),
                            QStringLiteral("select distinct Severity from traplist")),
                     QStringList{QStringLiteral("3")});
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }

    // The users' accounts are made anew from the carried rows: each enters with the newest
    // password of its history and holds the grants of its rights and no more; one without a
    // history is locked, one with a bad login skipped, both named. The traps of the new
    // database get the carried lock states, a stored 2 staying locked.
    void upgradeCarriesAccountsAndTrapLocks()
    {
        QString error;
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error), qPrintable(error));
        const QVector<User> users{
            {QStringLiteral("mapeditor1"), 1u << 1,
             {QStringLiteral("Old#Pass11"), QStringLiteral("New#Pass22")}},
            {QStringLiteral("logkeeper1"), 1u << 2, {QStringLiteral("Log#Pass33")}},
            {QStringLiteral("admin0001"), 0xFFFF, {QStringLiteral("Adm#Pass44")}},
            {QStringLiteral("nohistory1"), 0, {}},
            {QStringLiteral("bad login!"), 0, {QStringLiteral("Bad#Pass55")}},
        };
        QVERIFY2(addUsers(users, &error), qPrintable(error));
        {
            QSqlQuery q(CarryFixture::root());
            // An account of the old server with a grant that the user's rights do not give.
            for (const QString &sql :
                 {QStringLiteral("drop user if exists mapeditor1, nohistory1"),
                  QStringLiteral("create user mapeditor1 identified by 'Old#Pass11'"),
                  QStringLiteral("grant select on zelkondb.log_work to mapeditor1"),
                  QStringLiteral("insert into rvsprototipe values (1, 'ТипА'), (2, 'ТипБ')"),
                  QStringLiteral("insert into traplist (id_rvspro, Description, Locked) values "
                                 "(1, 'Авария \"питания\"', 2), (1, 'Связь', 1), (2, 'Дверь', 0), "
                                 "(2, 'Нет в новой', 1)")})
                QVERIFY2(q.exec(sql), qPrintable(sql + q.lastError().text()));
        }
        QVERIFY2(shipTables({QStringLiteral("rvsprototipe"), QStringLiteral("traplist")},
                            {QStringLiteral("insert into shipsrc.rvsprototipe values (7, 'ТипБ'), "
                                            "(9, 'ТипА')"),
                             QStringLiteral("insert into shipsrc.traplist values (5, 9, 'Связь', 0), "
                                            "(6, 9, 'Авария \"питания\"', 0), (7, 7, 'Дверь', 1)")},
                            &error),
                 qPrintable(error));
        const auto before = CarryFixture::snapshot(QStringLiteral("rvsusers"));

        bool closed = false;
        const QString boxes = install(TestDatabase::rootPassword(), &closed).join(QLatin1Char('\n'));
        QVERIFY2(boxes
                     == QStringLiteral("Настройка соединения|Учётные записи без пароля созданы "
                                       "заблокированными: nohistory1\n")
                            + skippedBox() + QStringLiteral("bad login!"),
                 qPrintable(boxes));
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(CarryFixture::snapshot(QStringLiteral("rvsusers")) == before);
        QCOMPARE(trapLocks(),
                 QStringList({QStringLiteral("Связь=1"), QStringLiteral("Авария \"питания\"=1"),
                              QStringLiteral("Дверь=0")}));

        const QString readLog = QStringLiteral("select count(*) from log_work");
        const QString editMap = QStringLiteral("delete from rvsmap where 0");
        const QString readHistories = QStringLiteral("select lastP from rvsusers");
        struct Expect
        {
            QString login, password;
            QVector<bool> result; // connects, readLog, editMap, readHistories
        };
        const QVector<Expect> cases{
            {QStringLiteral("mapeditor1"), QStringLiteral("New#Pass22"), {true, false, true, false}},
            {QStringLiteral("mapeditor1"), QStringLiteral("Old#Pass11"), {false, false, false, false}},
            {QStringLiteral("logkeeper1"), QStringLiteral("Log#Pass33"), {true, true, false, false}},
            {QStringLiteral("admin0001"), QStringLiteral("Adm#Pass44"), {true, true, true, true}},
            {QStringLiteral("nohistory1"), QString(), {false, false, false, false}},
        };
        for (const Expect &e : cases)
            QVERIFY2(asUser(e.login, e.password, {readLog, editMap, readHistories}) == e.result,
                     qPrintable(e.login + QLatin1Char('/') + e.password));
        QVERIFY(!QFileInfo::exists(m_runDir));
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }

    // A carried table that cannot be read stops the run before anything is dropped: the old
    // database keeps its rows, its users keep their accounts, and Version what it said.
    void unreadableTableStopsBeforeAnyDrop()
    {
        QString error;
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error)
                     && CarryFixture::fill(TableCarry::tables(), 2, &error),
                 qPrintable(error));
        {
            QSqlQuery q(CarryFixture::root());
            for (const QString &sql :
                 {QStringLiteral("drop user if exists keeper001"),
                  QStringLiteral("create user keeper001 identified by 'Kee#Pass11'"),
                  QStringLiteral("grant select on zelkondb.rvsmap to keeper001"),
                  QStringLiteral("insert into rvsusers (login_user, lastP) values ('keeper001', '')"),
                  QStringLiteral("alter table station discard tablespace")})
                QVERIFY2(q.exec(sql), qPrintable(sql + q.lastError().text()));
        }
        QStringList others = TableCarry::tables();
        others.removeAll(QStringLiteral("station"));
        const auto before = CarryFixture::snapshots(others);
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("4")));
        bool closed = true;
        QCOMPARE(install(TestDatabase::rootPassword(), &closed),
                 QStringList{QStringLiteral("1|Ошибка данных 5. Код ошибки: 1")});
        QVERIFY(!closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        for (const QString &t : others)
            QVERIFY2(CarryFixture::snapshot(t) == before.value(t), qPrintable(t));
        QCOMPARE(asUser(QStringLiteral("keeper001"), QStringLiteral("Kee#Pass11"), {}),
                 QVector<bool>{true});
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }

    // A wrong root password: the connection box, the old database as it was, and Version as
    // it was.
    void wrongPasswordChangesNothing()
    {
        QString error;
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error)
                     && CarryFixture::fill({QStringLiteral("station")}, 2, &error),
                 qPrintable(error));
        const auto before = CarryFixture::snapshot(QStringLiteral("station"));
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("4")));
        bool closed = true;
        QCOMPARE(install(QStringLiteral("wrong"), &closed),
                 QStringList{QStringLiteral(" |Ошибка установки соединения с БД")});
        QVERIFY(!closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(CarryFixture::snapshot(QStringLiteral("station")) == before);
        QVERIFY(!QFileInfo::exists(m_runDir));
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }
};

QTEST_MAIN(TestDbInstallUpgrade)
#include "tst_dbinstallupgrade.moc"
