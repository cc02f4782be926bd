// dbinstall's upgrade keeps what the shipped set does not bring: on a server of the test's own,
// the demo installation's station types, programs and repeater prototype, traps with their lock
// states and a row of a reference table come back byte for byte from a shipped set (made by
// db/make-shipped) whose tables are empty; a kept list of lock states that is damaged is named
// and kept, and none of it applied. And the trial database of one upgrade never meets
// another's.
#include "BuildPaths.h"
#include "DemoLoader.h"
#include "UpgradeFixture.h"
#include "db/RebuildCheck.h"

#include <QScopeGuard>

class TestDbInstallKeeps : public UpgradeCase
{
    Q_OBJECT

    static void closeRoot()
    {
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }

    static QStringList trials()
    {
        return column(CarryFixture::root(),
                      QStringLiteral("select schema_name from information_schema.schemata where "
                                     "schema_name like 'zelkondb\\_trial%' order by 1"));
    }

private slots:
    void cleanup() { closeRoot(); }

    // A run killed once the old database is dropped, whose kept list of trap lock states is
    // then cut or replaced by a file of something else: the next run names it, applies none of
    // it (the traps keep the states the new database came with), keeps the file beside the
    // installation instead of removing it with the run directory, and finishes.
    void damagedTrapLocksAreKept_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::newRow("cut") << QByteArray("cut");
        QTest::newRow("foreign") << QByteArray("foreign");
    }
    void damagedTrapLocksAreKept()
    {
        QFETCH(QByteArray, how);
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        QVERIFY(killedAt(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), 23));
        const QString locksPath = QDir(m_runDir).filePath(QStringLiteral("traplocks"));
        const QByteArray locks = CarryFixture::readFile(locksPath);
        QVERIFY(locks.size() > 40);
        const QByteArray damaged =
            how == "cut" ? locks.left(locks.size() - 7) : QByteArray("PK\x03\x04 not a list");
        QVERIFY(CarryFixture::writeFile(locksPath, damaged));

        bool closed = false;
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed, {}, {}, true);
        const QStringList kept =
            QDir(m_location->path())
                .entryList({QStringLiteral("zelkondb-traplocks-*.damaged")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QDir(m_location->path()).filePath(kept.first());
        QCOMPARE(boxes.size(), 3);
        QVERIFY2(boxes.at(0).startsWith(resumedBox()), qPrintable(boxes.at(0)));
        QCOMPARE(boxes.at(1), QStringLiteral("Настройка соединения|Список блокировок ловушек "
                                             "повреждён: блокировки ловушек не перенесены, файл "
                                             "сохранён как ") +
                                  keptPath);
        QVERIFY2(boxes.at(2).startsWith(skippedBox()), qPrintable(boxes.at(2)));
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(m_runDir));
        QCOMPARE(CarryFixture::readFile(keptPath), damaged);
        // The shipped trap table's own states.
        QCOMPARE(trapLocks(),
                 QStringList({QStringLiteral("Связь=0"), QStringLiteral("Авария \"питания\"=0"),
                              QStringLiteral("Дверь=1")}));
    }

    // The demo loaded, two traps locked (one with a stored 2), a reference row: the upgrade
    // brings every row of the tables the shipped set leaves empty back as it was, the carried
    // tables too, and the users enter with their passwords.
    void upgradeKeepsStationTypesProgramsAndTraps()
    {
        QString error;
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error), qPrintable(error));
        demo::Installation demoInstallation;
        demoInstallation.location = m_location->path();
        demoInstallation.password = demo::newPassword();
        demoInstallation.passwords.insert(QStringLiteral("mapmaker"), demo::newPassword());
        {
            QSqlDatabase db = CarryFixture::root();
            QVERIFY2(demo::loadDatabase(db, demoInstallation, &error), qPrintable(error));
        }
        for (const QString &sql :
             {QStringLiteral("insert into traplist (id_rvspro, Description, Locked) select "
                             "idRVSPrototipe, 'Авария \"питания\"', 2 from rvsprototipe"),
              QStringLiteral("insert into traplist (id_rvspro, Description, Locked) select "
                             "idRVSPrototipe, 'Дверь', 1 from rvsprototipe"),
              QStringLiteral("insert into oidlist values (42)")})
            QVERIFY2(CarryFixture::exec(sql, &error), qPrintable(error));
        const QStringList kept{QStringLiteral("programms"), QStringLiteral("rvsprototipe"),
                               QStringLiteral("traplist"), QStringLiteral("oidlist")};
        const auto before = CarryFixture::snapshots(kept + TableCarry::tables());
        for (const QString &t : kept)
            QVERIFY2(!before.value(t).rows.isEmpty(), qPrintable(t));
        QCOMPARE(before.value(QStringLiteral("traplist")).rows.size(), 2);
        // The shipped set brings none of them.
        for (const QString &t : kept)
            QVERIFY(QFileInfo(QDir(shipped()).filePath(t + QStringLiteral(".ibd"))).isFile());
        closeRoot();

        bool closed = false;
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed);
        QCOMPARE(boxes, QStringList());
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(m_runDir));
        for (const QString &t : kept + TableCarry::tables())
            QVERIFY2(CarryFixture::snapshot(t) == before.value(t), qPrintable(t));
        QCOMPARE(asUser(QStringLiteral("operator"), demoInstallation.password,
                        {QStringLiteral("select name_prog, vers from programms")}),
                 (QVector<bool>{true, true}));
    }

    // The trial database is this run's own: another run's (named as older versions named it,
    // or as this one does, its lock held) stays, one a dead run left (its lock free) goes, and
    // the check leaves none of its own.
    void trialsOfOtherRunsStay()
    {
        QString error;
        QVERIFY2(CarryFixture::rebuild(QStringLiteral("utf8mb4"), &error), qPrintable(error));
        QVERIFY2(CarryFixture::exec(QStringLiteral("insert into programms (name_prog, vers) "
                                                   "values ('netwatch', '1')"),
                                    &error),
                 qPrintable(error));
        for (const QString &name :
             {QStringLiteral("zelkondb_trial"), QStringLiteral("zelkondb_trial_liverun"),
              QStringLiteral("zelkondb_trial_deadrun")})
            QVERIFY2(CarryFixture::exec(QStringLiteral("create database %1").arg(name), &error) &&
                         CarryFixture::exec(
                             QStringLiteral("create table %1.work (id int primary key)").arg(name),
                             &error),
                     qPrintable(error));
        const QString holderName = QStringLiteral("holder");
        const CarryFixture::ClosedAtEnd letGo{holderName};
        // The trial databases go whatever the outcome.
        const auto dropTrials = qScopeGuard([] {
            QString ignored;
            for (const char *name : {"zelkondb_trial", "zelkondb_trial_liverun",
                                     "zelkondb_trial_deadrun"})
                CarryFixture::exec(QStringLiteral("drop database if exists ") +
                                       QLatin1String(name),
                                   &ignored);
        });
        {
            QSqlDatabase holder =
                DbConnection::open(holderName, QStringLiteral("localhost"), QString(),
                                   QStringLiteral("root"), TestDatabase::rootPassword());
            QSqlQuery lock(holder);
            QVERIFY(lock.exec(QStringLiteral("select get_lock('zelkondb_trial_liverun', 0)")) &&
                    lock.next() && lock.value(0).toInt() == 1);

            RebuildCheck::Inputs inputs;
            inputs.connection = CarryFixture::Root;
            inputs.mysqlPath = TestDatabase::clientPrefix();
            inputs.password = TestDatabase::rootPassword();
            inputs.script = QDir(shipped()).filePath(QStringLiteral("base.sql"));
            inputs.shippedFolder = shipped();
            inputs.carryDir = m_runDir;
            inputs.carried = TableCarry::tables();
            inputs.trial = true;
            CarryFixture::root();
            const RebuildCheck::Outcome checked = RebuildCheck::check(inputs);
            QVERIFY2(checked.ok, qPrintable(checked.reason));
            // The programs' table holds a row the shipped set does not bring.
            QCOMPARE(checked.alsoCarried, QStringList{QStringLiteral("programms")});
            QCOMPARE(trials(), (QStringList{QStringLiteral("zelkondb_trial"),
                                            QStringLiteral("zelkondb_trial_liverun")}));
            holder.close();
        }
    }
};

QTEST_MAIN(TestDbInstallKeeps)
#include "tst_dbinstallkeeps.moc"
