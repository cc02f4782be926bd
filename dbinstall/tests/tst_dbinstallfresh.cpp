// dbinstall's install mode on a server without the suite's database: zelkondb built from the
// shipped folder, the settings of reg.ini back in the registry, `logger` set up. On a server of
// the test's own (it creates zelkondb and re-creates `logger`); the server imports the table
// files from its own data folder.
#include "InstallFixture.h"
#include "account/RegIni.h"

#include <QMessageBox>

using CarryFixture::readFile;
using CarryFixture::writeFile;

class TestDbInstallFresh : public InstallTest
{
    Q_OBJECT
private slots:
    // Every table of base.sql with the shipped rows, `logger` with the event log's insert and
    // procedure only, the strings of a short reg.ini in the registry and the other values kept,
    // Version 4, and neither shipped folder nor script left.
    void freshInstall()
    {
        const QStringList names = RegIni::valueNames();
        for (const QString &n : names)
            QVERIFY(Registry::setValue(Suite, n, QStringLiteral("old")));
        const QStringList held{QStringLiteral("1"), QStringLiteral("10.0.0.1"), QString(),
                               QStringLiteral("Пароль: 5")};
        QVERIFY(writeFile(RegIni::path(m_location->path()), RegIni::encode(held)));
        QStringList expectedTables;
        for (const QString &f : QDir(shipped()).entryList({QStringLiteral("*.ibd")}, QDir::Files))
            expectedTables << f.chopped(4);

        bool closed = false;
        QCOMPARE(install(TestDatabase::rootPassword(), &closed), QStringList());
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        for (int i = 0; i < names.size(); ++i) {
            const QString expected = i < held.size() && !held.at(i).isNull() ? held.at(i)
                                                                             : QStringLiteral("old");
            QCOMPARE(Registry::value(Suite, names.at(i)), expected);
        }
        QVERIFY(!QFileInfo::exists(shipped()));
        QCOMPARE(QDir(m_location->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("reg.ini")});

        {
            QSqlDatabase db = root();
            QStringList tables = column(db, QStringLiteral(
                "select table_name from information_schema.tables where table_schema = "
                "'zelkondb' and table_type = 'BASE TABLE'"));
            tables.sort();
            expectedTables.sort();
            QCOMPARE(tables, expectedTables);
            QCOMPARE(column(db, QStringLiteral("select count(*) from zelkondb.rvsmap")),
                     QStringList{QStringLiteral("0")});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
        {
            QSqlDatabase logger = DbConnection::open(
                QStringLiteral("freshlogger"), QStringLiteral("localhost"),
                QStringLiteral("zelkondb"), QStringLiteral("logger"),
                DbConnection::loggerPassword());
            QVERIFY2(logger.isOpen(), qPrintable(logger.lastError().text()));
            QSqlQuery q(logger);
            QVERIFY2(q.exec(QStringLiteral("insert into log_work (user) values ('Журнал')")),
                     qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(QStringLiteral("call add_log_work(1, 1, '2021-03-02 09:05:03', "
                                           "'Журнал', 0, ' ', 4, 1, 0, '')")),
                     qPrintable(q.lastError().text()));
            QVERIFY(!q.exec(QStringLiteral("select * from log_work")));
            QVERIFY(!q.exec(QStringLiteral("insert into rvsmap (namemap) values ('x')")));
            QVERIFY(!q.exec(QStringLiteral("create database other")));
            logger.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshlogger"));
    }

    // The administrators' manual's steps in a fresh folder: make-shipped fills the installation
    // folder, the registry holds the manual's values (read from the manual itself, its paths put
    // in), and "Exec_Starter" with root's password typed builds a working zelkondb.
    void readmeSteps()
    {
        QTemporaryDir fresh;
        QVERIFY(fresh.isValid());
        const QString location = fresh.filePath(QStringLiteral("opt-zelkon"));
        QVERIFY(QDir().mkpath(location));
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        make.start(BuildPaths::source(QStringLiteral("db/make-shipped")), {location});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        QVERIFY(QFileInfo::exists(location + QStringLiteral("/zelkondb/base.sql")));

        // The registry block of the manual, as an administrator would copy it.
        const QByteArray manual =
            readFile(BuildPaths::source(QStringLiteral("docs/administrators.md")));
        const int start = manual.indexOf("         [MySQL%20AB]\n");
        QVERIFY(start > 0);
        const int end = manual.indexOf("\n\n", start);
        QByteArray ini = manual.mid(start, end - start).replace("         ", "");
        QVERIFY(ini.contains("iphost=localhost"));
        ini.replace("=/usr\n", "=" + QFile::encodeName(TestDatabase::clientPrefix()) + "\n")
            .replace("=/opt/zelkon", "=" + QFile::encodeName(location));
        const QString registry = fresh.filePath(QStringLiteral("registry.ini"));
        QVERIFY(writeFile(registry, ini + "\n"));
        qputenv("ZELKON_REGISTRY", QFile::encodeName(registry));
        QCOMPARE(Registry::value(Suite, QStringLiteral("Location")), location);
        QCOMPARE(Registry::value(MySqlGroup, QStringLiteral("Location")),
                 TestDatabase::clientPrefix());

        bool closed = false;
        QCOMPARE(install(TestDatabase::rootPassword(), &closed), QStringList());
        QVERIFY(closed);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(location + QStringLiteral("/zelkondb")));
        {
            QSqlDatabase logger = DbConnection::open(
                QStringLiteral("readmelogger"), QStringLiteral("localhost"),
                QStringLiteral("zelkondb"), QStringLiteral("logger"),
                DbConnection::loggerPassword());
            QVERIFY2(logger.isOpen(), qPrintable(logger.lastError().text()));
            QSqlQuery q(logger);
            QVERIFY2(q.exec(QStringLiteral("insert into log_work (user) values ('README')")),
                     qPrintable(q.lastError().text()));
            logger.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("readmelogger"));
        {
            QSqlDatabase db = root();
            QCOMPARE(column(db, QStringLiteral("select count(*) from zelkondb.log_work where "
                                               "user = 'README'")),
                     QStringList{QStringLiteral("1")});
            QVERIFY(column(db, QStringLiteral("show tables from zelkondb")).size() > 10);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
    }

    // What stops the run before anything on the server changes: its box, no database made
    // (none left, no trial), Version as it was (none), the shipped folder stays, and the password
    // window is back, to enter again or to close. A damaged shipped set, or one whose table
    // files belong to another base.sql, is found on trial before zelkondb is made.
    void stops_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("box");
        const QString refused = QStringLiteral("Настройка ПО|Установка прервана, БД не изменена. ");
        const QString damaged = refused + QStringLiteral("Файл таблицы %1 повреждён или не "
                                                         "подходит к base.sql: ");
        QTest::newRow("wrong root password")
            << QStringLiteral("wrong") << QString() << QStringLiteral(" |Ошибка установки соединения с БД");
        QTest::newRow("base.sql fails halfway")
            << QString() << QStringLiteral("halfway")
            << refused + QStringLiteral("Файл создания БД не выполняется: ");
        QTest::newRow("base.sql creates no table")
            << QString() << QStringLiteral("empty")
            << refused + QStringLiteral("Файл создания БД не создаёт таблиц: ");
        QTest::newRow("an .ibd missing")
            << QString() << QStringLiteral("ibd") << refused + QStringLiteral("Нет файла ");
        QTest::newRow("a table's two files missing")
            << QString() << QStringLiteral("pair") << refused + QStringLiteral("Нет файла ");
        QTest::newRow("a table file truncated")
            << QString() << QStringLiteral("truncated") << damaged.arg(QStringLiteral("station"));
        QTest::newRow("table files of another base.sql")
            << QString() << QStringLiteral("release") << damaged.arg(QStringLiteral("traplist"));
    }
    void stops()
    {
        QFETCH(QString, password);
        QFETCH(QString, damage);
        QFETCH(QString, box);
        const QString base = QDir(shipped()).filePath(QStringLiteral("base.sql"));
        const QString station = QDir(shipped()).filePath(QStringLiteral("station"));
        if (damage == QLatin1String("halfway")) {
            QByteArray sql = readFile(base);
            const int middle = sql.indexOf(";\n", sql.size() / 2) + 2;
            sql.insert(middle, "this is not sql;\n");
            QVERIFY(writeFile(base, sql));
        } else if (damage == QLatin1String("empty")) {
            QVERIFY(writeFile(base, "select 1;\n"));
        } else if (damage == QLatin1String("ibd")) {
            QVERIFY(QFile::remove(QDir(shipped()).filePath(QStringLiteral("rvsmap.ibd"))));
        } else if (damage == QLatin1String("pair")) {
            QVERIFY(QFile::remove(station + QStringLiteral(".ibd")));
            QVERIFY(QFile::remove(station + QStringLiteral(".cfg")));
            box += station;
        } else if (damage == QLatin1String("truncated")) {
            QVERIFY(QFile::resize(station + QStringLiteral(".ibd"), 5000));
        } else if (damage == QLatin1String("release")) {
            const QByteArray other = anotherRelease(readFile(base), trapGainsColumn());
            QVERIFY(!other.isEmpty());
            QVERIFY(writeFile(base, other));
        }
        const QStringList before = databases();
        bool closed = true;
        bool asksAgain = false;
        const QStringList boxes =
            install(password.isNull() ? TestDatabase::rootPassword() : password, &closed, {},
                    [&](MainWindow &w) {
                        windowAsksAgain(w);
                        asksAgain = !QTest::currentTestFailed();
                        QVERIFY(w.close());
                        QVERIFY(!w.isVisible());
                    });
        QVERIFY(asksAgain);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(box), qPrintable(boxes.first()));
        QVERIFY(!closed);
        // As before the run: the machine never had one.
        QVERIFY(Registry::value(Suite, QStringLiteral("Version")).isNull());
        QVERIFY(QFileInfo::exists(base));
        QCOMPARE(databases(), before);
        QVERIFY(!before.contains(QStringLiteral("zelkondb")));
    }

    // The shipped set fails once zelkondb is made (a file damaged or gone behind the trial's
    // back, as the reported truncated table file did): the run drops the database it began,
    // says so, and leaves the password window; mended, the same window installs.
    void failureAfterTheCreation_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("box");
        QTest::newRow("base.sql gone once the database is made")
            << 24 << QStringLiteral("|Ошибка создания структуры БД: ");
        QTest::newRow("a table file truncated once the tablespaces are discarded")
            << 27 << QStringLiteral("|Операция прервана. Ошибка получения списка таблиц: ");
    }
    void failureAfterTheCreation()
    {
        QFETCH(int, at);
        QFETCH(QString, box);
        const QString base = QDir(shipped()).filePath(QStringLiteral("base.sql"));
        const QString ibd = QDir(shipped()).filePath(QStringLiteral("station.ibd"));
        const QByteArray goodBase = readFile(base);
        const QByteArray goodIbd = readFile(ibd);
        const QStringList before = databases();

        ModalAnswerer answerer;
        MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
        w.show();
        MainWindowTestAccess access(w);
        bool damaged = false;
        QMetaObject::Connection damage = QObject::connect(
            access.progressBar(), &QProgressBar::valueChanged, [&](int value) {
                if (value != at || damaged)
                    return;
                damaged = true;
                if (at == 24)
                    QVERIFY(QFile::remove(base));
                else
                    QVERIFY(QFile::resize(ibd, 5000));
            });
        access.lineEdit()->setText(TestDatabase::rootPassword());
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QVERIFY(damaged);
        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Seen stop = answerer.seen().first();
        QVERIFY2((stop.title + QLatin1Char('|') + stop.text).startsWith(box), qPrintable(stop.text));
        QCOMPARE(stop.informative, QStringLiteral("Начатая БД zelkondb удалена."));
        windowAsksAgain(w);
        QCOMPARE(databases(), before);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));

        // Mended: the same window installs.
        QObject::disconnect(damage);
        QVERIFY(writeFile(base, goodBase));
        QVERIFY(writeFile(ibd, goodIbd));
        access.lineEdit()->setText(TestDatabase::rootPassword());
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        {
            QSqlDatabase db = root();
            QVERIFY(column(db, QStringLiteral("select count(*) from zelkondb.station")) ==
                    QStringList{QStringLiteral("0")});
            // The finished database carries no mark of an unfinished one.
            QCOMPARE(column(db, QStringLiteral("select schema_comment from "
                                               "information_schema.schemata where "
                                               "schema_name = 'zelkondb'")),
                     QStringList{QString()});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
    }

    // A first installation killed outright once its database is begun leaves that database;
    // the next run knows it for its own and asks: declined, nothing changes and the password
    // window is back; agreed, it goes and the installation is done.
    void halfBuiltDatabaseRecovers()
    {
        QVERIFY(killedAt(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), 27));
        QVERIFY(databases().contains(QStringLiteral("zelkondb")));
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));
        const QString asked =
            QStringLiteral("Настройка ПО|На сервере есть БД zelkondb, начатая прерванной "
                           "установкой. Удалить её и установить БД заново?");

        ModalAnswerer answerer;
        MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
        w.show();
        MainWindowTestAccess access(w);
        answerer.answerMessageBox(QMessageBox::No);
        access.lineEdit()->setText(TestDatabase::rootPassword());
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title + QLatin1Char('|') + answerer.seen().at(0).text,
                 asked);
        windowAsksAgain(w);
        {
            QSqlDatabase db = root();
            // Still the discarded tablespaces the kill left.
            QSqlQuery q(db);
            QVERIFY(!q.exec(QStringLiteral("select count(*) from zelkondb.station")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));

        answerer.answerMessageBox(QMessageBox::Yes);
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title + QLatin1Char('|') + answerer.seen().at(1).text,
                 asked);
        QVERIFY(!w.isVisible());
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        {
            QSqlDatabase db = root();
            QCOMPARE(column(db, QStringLiteral("select count(*) from zelkondb.station")),
                     QStringList{QStringLiteral("0")});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
    }
};

QTEST_MAIN(TestDbInstallFresh)
#include "tst_dbinstallfresh.moc"
