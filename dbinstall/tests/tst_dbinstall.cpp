// dbinstall's shell, its trap service scripts and the removal of the database, on a server of
// the test's own: the removal drops "zelkondb" and accounts.
#include "BuildPaths.h"
#include "FreshRegistry.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>
#include <QScopeGuard>

#include <memory>

namespace {
const QString MySqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
const QString Absent; // a null text: the registry value is not written
const QByteArray InstallLog = "-i trapcourier\ncourierd -s\n";
const QByteArray RemoveLog = "courierd -t\ncourierd -u\n";

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList out;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Serves events until every timer the window started at once has fired: a window that is to
// close does so 1 ms after the loop starts.
void settle()
{
    QTimer marker;
    marker.setSingleShot(true);
    QSignalSpy fired(&marker, &QTimer::timeout);
    marker.start(50);
    QVERIFY(fired.wait(5000));
}
// The operator types `password` and presses "Ввод".
void enter(MainWindow &w, const QString &password)
{
    MainWindowTestAccess(w).lineEdit()->setText(password);
    QTest::mouseClick(MainWindowTestAccess(w).pushButton(), Qt::LeftButton);
}
} // namespace

class TestDbInstall : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;
    FreshRegistry m_registries;
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_location;

    QString controllerLog() const { return m_location + "/controller.log"; }
    QString regIni() const { return m_location + "/reg.ini"; }

    // A registry with MySQL's and the suite's values, `absent` left out.
    void writeRegistry(bool mysql, bool zelkon, const QString &iphost)
    {
        qputenv("ZELKON_REGISTRY", QFile::encodeName(m_registries.next()));
        if (mysql)
            QVERIFY(Registry::setValue(MySqlGroup, "Location", TestDatabase::clientPrefix()));
        if (zelkon)
            QVERIFY(Registry::setValue("Zelkon", "Location", m_location));
        if (!iphost.isNull())
            QVERIFY(Registry::setValue("Zelkon", "iphost", iphost));
    }

    QSqlDatabase root()
    {
        QSqlDatabase db = DbConnection::open("testroot", "localhost", QString(), "root",
                                             TestDatabase::rootPassword());
        if (!db.isOpen())
            qWarning() << db.lastError().text();
        return db;
    }

    bool exec(const QString &statement)
    {
        QSqlQuery q(root());
        if (q.exec(statement))
            return true;
        qWarning() << statement << q.lastError().text();
        return false;
    }

    QStringList column(const QString &statement)
    {
        QStringList out;
        QSqlQuery q(root());
        if (!q.exec(statement))
            qWarning() << statement << q.lastError().text();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    bool databaseExists(const QString &name)
    {
        return column("select schema_name from information_schema.schemata").contains(name);
    }

    // "zelkondb" with the tables of base.sql, `logger`, and these users: an account and a
    // row each, or only a row for a login given as "row:<login>".
    void createZelkondb(const QStringList &users)
    {
        QVERIFY(exec("drop database if exists zelkondb"));
        QVERIFY(exec("create database zelkondb character set utf8mb4"));
        QString error;
        QVERIFY2(TestDatabase::loadSchema("zelkondb", &error), qPrintable(error));
        QVERIFY2(
            DbAccounts::recreateLogger(root(), "zelkondb", DbConnection::loggerPassword(), &error),
            qPrintable(error));
        for (QString login : users) {
            const bool rowOnly = login.startsWith("row:");
            if (rowOnly)
                login = login.mid(4);
            else
                QVERIFY(exec(QString("create or replace user '%1'@'%' identified by 'Pw-12345'")
                                 .arg(login)));
            QSqlQuery q(root());
            q.prepare("insert into zelkondb.rvsusers (login_user, user_right) values (?, 1)");
            q.addBindValue(login);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }

    QStringList accounts()
    {
        return column("select concat(user, '@', host) from mysql.user order by 1");
    }

    void writeRegIni()
    {
        QFile f(regIni());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1\n");
    }

    // What a removal on the server starts from: zelkondb with `user`, this machine's registry
    // and a reg.ini; the server's accounts in *before.
    void localRemoval(const QString &user, QStringList *before)
    {
        createZelkondb({user});
        writeRegistry(true, true, Absent);
        writeRegIni();
        *before = accounts();
    }

    // The removal's window, shown, its first steps done.
    static void showRemoval(MainWindow &w)
    {
        w.show();
        settle();
        QVERIFY(w.isVisible());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!TestDatabase::clientPrefix().isEmpty(), "the MariaDB client is not installed");
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
    }

    void init()
    {
        // An installation folder with a blank and Cyrillic letters, holding the controller.
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        m_location = m_base->filePath("Зелкон установка");
        QVERIFY(QDir().mkpath(m_location));
        QVERIFY(QFile::link(BuildPaths::built(QStringLiteral(CONTROLLER_BIN)),
                            m_location + "/controller"));
    }

    void cleanup()
    {
        // No trap service script stays behind, whatever the case did.
        QVERIFY(!QFileInfo::exists(m_location + "/1.sh"));
        QVERIFY(!QFileInfo::exists(m_location + "/2.sh"));
    }

    void modes_data()
    {
        QTest::addColumn<bool>("mysql");
        QTest::addColumn<bool>("zelkon");
        QTest::addColumn<QString>("iphost");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QByteArray>("log"); // the controller's, once the program has ended

        const QStringList none;
        const QStringList start{"Exec_Starter"};
        const QStringList noMysql{"Сохранение БД|MySQL 5.6 не установлен."};
        const QStringList noZelkon{"Сохранение БД|Zelkon не установлен."};
        QTest::newRow("no MySQL") << false << true << Absent << start << false << Absent << noMysql
                                  << QByteArray();
        QTest::newRow("neither registered")
            << false << false << Absent << start << false << Absent << noMysql << QByteArray();
        QTest::newRow("no Zelkon")
            << true << false << Absent << start << false << Absent << noZelkon << QByteArray();
        QTest::newRow("no argument")
            << true << true << Absent << none << false << Absent << none << QByteArray();
        QTest::newRow("other letter case") << true << true << Absent << QStringList{"exec_starter"}
                                           << false << Absent << none << QByteArray();
        QTest::newRow("unknown word") << true << true << Absent << QStringList{"Exec_Start"}
                                      << false << Absent << none << QByteArray();
        QTest::newRow("install, no iphost")
            << true << true << Absent << start << true << "0" << none << InstallLog;
        QTest::newRow("install, localhost")
            << true << true << "localhost" << start << true << "0" << none << InstallLog;
        QTest::newRow("install, LOCALHOST is remote")
            << true << true << "LOCALHOST" << start << false << "0" << none << InstallLog;
        QTest::newRow("install, unset server")
            << true << true << "0.0.0.0" << start << false << "0" << none << InstallLog;
        QTest::newRow("install, remote server")
            << true << true << "10.20.30.40" << start << false << "0" << none << InstallLog;
        // A local database waits for root's password, the trap service already removed; on a
        // workstation nothing is asked.
        QTest::newRow("removal") << true << true << Absent << QStringList{"Exec_Stoper"} << true
                                 << "0" << none << RemoveLog;
        QTest::newRow("removal, remote server")
            << true << true << "10.20.30.40" << QStringList{"Exec_Stoper", "x"} << false << "0"
            << none << RemoveLog;
    }

    // The window that start-up leaves, the registry, and what runs when the program ends
    // (the window closed by itself or by the operator, without "Ввод").
    void modes()
    {
        QFETCH(bool, mysql);
        QFETCH(bool, zelkon);
        QFETCH(QString, iphost);
        QFETCH(QStringList, arguments);
        QFETCH(bool, stays);
        QFETCH(QString, version);
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, log);

        writeRegistry(mysql, zelkon, iphost);
        if (arguments.value(0) == "Exec_Stoper" && iphost.isNull())
            createZelkondb({});
        ModalAnswerer answerer;
        {
            MainWindow w(arguments, nullptr);
            w.show();
            settle();
            QCOMPARE(::boxes(answerer), boxes);
            QCOMPARE(w.isVisible(), stays);
            QCOMPARE(Registry::value("Zelkon", "Version"), version);
            if (!stays && version == "0" && arguments.value(0) == "Exec_Starter") // remote
                QVERIFY(!MainWindowTestAccess(w).pushButton()->isEnabled());
            // Only the removal's first step runs before anything is asked.
            if (stays)
                QCOMPARE(readFile(controllerLog()),
                         arguments.value(0) == "Exec_Stoper" ? RemoveLog : QByteArray());
            w.close();
            w.runExitSteps();
        }
        QCOMPARE(readFile(controllerLog()), log);
        QCOMPARE(Registry::value("Zelkon", "Version"), version);
    }

    // The program itself: on a remote server an install-mode run ends by itself and installs
    // and starts the trap service after its event loop.
    void programEndsAndStartsTheService()
    {
        writeRegistry(true, true, "0.0.0.0");
        QProcess program;
        program.setProgram(BuildPaths::built(QStringLiteral(DBINSTALL_BIN)));
        program.setArguments({"Exec_Starter"});
        program.start();
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(readFile(controllerLog()), InstallLog);
        QCOMPARE(Registry::value("Zelkon", "Version"), QStringLiteral("0"));
    }

    // A Location where no script can be written: the window closes and nothing runs.
    void unwritableLocationRunsNothing()
    {
        QFile file(m_base->filePath("plain-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_location = file.fileName() + "/below";
        writeRegistry(true, true, Absent);
        MainWindow w({"Exec_Starter"}, nullptr);
        w.show();
        settle();
        QVERIFY(w.isVisible());
        w.Start_process();
        QVERIFY(!w.isVisible());
        w.runExitSteps();
        QVERIFY(!QFileInfo::exists(controllerLog()));
    }

    void moveFile()
    {
        const QString from = m_base->filePath("from.txt");
        const QString to = m_location + "/to.txt";
        QFile f(from);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("payload");
        f.close();
        QFile old(to);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older and longer");
        old.close();
        writeRegistry(true, true, Absent);
        MainWindow w({"Exec_Stoper"}, nullptr);
        QVERIFY(w.Move_File(from, to));
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(readFile(to), QByteArray("payload"));
        // /dev/shm is another file system than the test's temporary folder.
        QTemporaryDir shm(QStringLiteral("/dev/shm/dbinstall-XXXXXX"));
        if (shm.isValid()) {
            QVERIFY(w.Move_File(to, shm.filePath("moved")));
            QCOMPARE(readFile(shm.filePath("moved")), QByteArray("payload"));
            QVERIFY(!QFileInfo::exists(to));
        }
        QVERIFY(!w.Move_File(from, to)); // the source is gone
        QVERIFY(!w.Move_File(shm.filePath("moved"), m_base->filePath("plain/none/x")));
        QVERIFY(QFileInfo::exists(shm.filePath("moved")));
    }

    void connectRootReplacesTheConnection()
    {
        writeRegistry(true, true, Absent);
        MainWindow w({"Exec_Starter"}, nullptr);
        MainWindowTestAccess access(w);
        access.setAccount("root", TestDatabase::rootPassword());
        QVERIFY(w.Connect_Root(QString()));
        QVERIFY(w.Connect_Root(QString()));
        QVERIFY(access.hasQuery());
        w.Close_Connection();
        QVERIFY(!access.hasQuery());
        w.Close_Connection(); // no query left: only the connection is closed
        access.setAccount("root", "wrong");
        QVERIFY(!w.Connect_Root(QString()));
    }

    // Three users, one account dropped beforehand, accounts whose logins break the login rule,
    // and a row whose login would break a statement: every account goes, nothing else does.
    void removal()
    {
        createZelkondb({"userone1", "usertwo2", "userthree3", "bad user!", "ab",
                        "row:a'; drop database x; --", "row:"});
        QVERIFY(exec("create database if not exists x"));
        QVERIFY(exec("drop user 'usertwo2'@'%'"));
        writeRegistry(true, true, Absent);
        writeRegIni();

        ModalAnswerer answerer;
        MainWindow w({"Exec_Stoper"}, nullptr);
        w.show();
        settle();
        enter(w, TestDatabase::rootPassword());

        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(boxes(answerer), QStringList());
        QVERIFY(!databaseExists("zelkondb"));
        QVERIFY(databaseExists("x"));
        const QStringList left = accounts();
        for (const char *gone : {"userone1@%", "usertwo2@%", "userthree3@%", "bad user!@%", "ab@%"})
            QVERIFY2(!left.contains(gone), qPrintable(left.join(' ')));
        QVERIFY2(left.contains("logger@%") && left.contains("root@localhost"),
                 qPrintable(left.join(' ')));
        // No anonymous account was touched for the empty login: the server has none to begin with.
        QVERIFY2(!left.contains("@%"), qPrintable(left.join(' ')));
        QVERIFY(!QFileInfo::exists(regIni()));
        QCOMPARE(readFile(controllerLog()), RemoveLog);
        QVERIFY(!QFileInfo::exists(MainWindowTestAccess(w).dbPath()));
        QVERIFY(MainWindowTestAccess(w).dbPath().endsWith("/zelkondb"));
        QVERIFY(exec("drop database x"));
    }

    void removalRefusedKeepsTheDatabase_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("socket");
        QTest::addColumn<QString>("why"); // the box's second line begins so
        const QString wrong = QStringLiteral("Неверный пароль пользователя root.");
        QTest::newRow("wrong password") << "wrong" << QByteArray() << wrong;
        QTest::newRow("logger's password")
            << DbConnection::loggerPassword() << QByteArray() << wrong;
        QTest::newRow("dead server")
            << TestDatabase::rootPassword() << QByteArray("/nonexistent/mysqld.sock")
            << "Сервер БД на этой машине не отвечает: ";
    }

    // Root refused, or no server at the password: the box says which, the accounts and the
    // database stay, and the window asks again. The trap service and reg.ini went before the
    // password was asked.
    void removalRefusedKeepsTheDatabase()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, socket);
        QFETCH(QString, why);
        QStringList before;
        localRemoval("userfour4", &before);
        ModalAnswerer answerer;
        MainWindow w({"Exec_Stoper"}, nullptr);
        showRemoval(w);
        QVERIFY(!QFileInfo::exists(regIni()));
        QCOMPARE(readFile(controllerLog()), RemoveLog);
        const QByteArray realSocket = qgetenv("MYSQL_UNIX_PORT");
        if (!socket.isEmpty())
            qputenv("MYSQL_UNIX_PORT", socket);
        enter(w, password);
        qputenv("MYSQL_UNIX_PORT", realSocket);

        QCOMPARE(boxes(answerer), QStringList{"Настройка соединения|Ошибка открытия БД"});
        QVERIFY2(answerer.seen().at(0).informative.startsWith(why),
                 qPrintable(answerer.seen().at(0).informative));
        QVERIFY(w.isVisible());
        QCOMPARE(MainWindowTestAccess(w).lineEdit()->text(), QString());
        QVERIFY(databaseExists("zelkondb"));
        QCOMPARE(accounts(), before);

        // Another try with root's password removes it all; the service is not stopped twice.
        enter(w, TestDatabase::rootPassword());
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!databaseExists("zelkondb"));
        QVERIFY(!accounts().contains("userfour4@%"));
        QCOMPARE(readFile(controllerLog()), RemoveLog);
    }

    // The operator closes the window at the password: the trap service is removed and reg.ini
    // gone all the same; the accounts and the database stay.
    void removalClosedAtThePassword()
    {
        QStringList before;
        localRemoval("usersix66", &before);
        ModalAnswerer answerer;
        {
            MainWindow w({"Exec_Stoper"}, nullptr);
            showRemoval(w);
            w.close();
            w.runExitSteps();
        }
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(!QFileInfo::exists(regIni()));
        QCOMPARE(readFile(controllerLog()), RemoveLog);
        QVERIFY(databaseExists("zelkondb"));
        QCOMPARE(accounts(), before);
    }

    // The local server is down while its data folder holds `zelkondb`: the trap service and
    // reg.ini go, the box says the server does not answer, and the database stays; once the
    // server is back, root's password in the same window removes it.
    void removalWithTheServerDown()
    {
        QStringList before;
        localRemoval("userseven7", &before);
        {
            QSqlDatabase db = root();
            db.close();
        }
        QSqlDatabase::removeDatabase("testroot");
        QString error;
        QVERIFY2(m_server.stop(&error), qPrintable(error));
        auto restart = qScopeGuard([this] {
            QString ignored;
            m_server.start(&ignored);
        });

        ModalAnswerer answerer;
        MainWindow w({"Exec_Stoper"}, nullptr);
        w.show();
        QTRY_COMPARE(answerer.seen().size(), 1);
        QCOMPARE(boxes(answerer), QStringList{"Настройка соединения|Ошибка открытия БД"});
        QVERIFY2(
            answerer.seen().at(0).informative.startsWith("Сервер БД на этой машине не отвечает: "),
            qPrintable(answerer.seen().at(0).informative));
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo::exists(regIni()));
        QCOMPARE(readFile(controllerLog()), RemoveLog);

        restart.dismiss();
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(databaseExists("zelkondb"));
        QVERIFY(accounts().contains("userseven7@%"));
        enter(w, TestDatabase::rootPassword());
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(!databaseExists("zelkondb"));
        QVERIFY(!accounts().contains("userseven7@%"));
    }

    void removalWithoutLocalDatabase_data()
    {
        QTest::addColumn<QString>("iphost");
        QTest::addColumn<bool>("database"); // zelkondb exists on the test's server
        QTest::newRow("remote server") << "10.20.30.40" << true;
        QTest::newRow("unset server") << "0.0.0.0" << true;
        QTest::newRow("no database folder") << Absent << false;
        QTest::newRow("no database folder, localhost") << "localhost" << false;
    }

    // Where there is no local database to drop, the trap service is stopped and removed and
    // reg.ini deleted at once, and the program ends: no password is asked, no box shown, and a
    // database of another server stays.
    void removalWithoutLocalDatabase()
    {
        QFETCH(QString, iphost);
        QFETCH(bool, database);
        if (database)
            createZelkondb({"userfive5"});
        else
            QVERIFY(exec("drop database if exists zelkondb"));
        const QStringList before = accounts();
        writeRegistry(true, true, iphost);
        writeRegIni();

        ModalAnswerer answerer;
        MainWindow w({"Exec_Stoper"}, nullptr);
        w.show();
        QTRY_VERIFY(!w.isVisible());

        QCOMPARE(boxes(answerer), QStringList());
        QVERIFY(!QFileInfo::exists(regIni()));
        QCOMPARE(readFile(controllerLog()), RemoveLog);
        QCOMPARE(Registry::value("Zelkon", "Version"), QStringLiteral("0"));
        QCOMPARE(databaseExists("zelkondb"), database);
        QCOMPARE(accounts(), before);
    }

    // `logger` refused: only root can tell whether there is a database, so its password is
    // asked; with no database folder the removal then ends without a box.
    void removalAsksRootWhenLoggerIsRefused()
    {
        QVERIFY(exec("drop database if exists zelkondb"));
        QVERIFY(exec("drop user if exists logger"));
        writeRegistry(true, true, Absent);
        writeRegIni();
        ModalAnswerer answerer;
        MainWindow w({"Exec_Stoper"}, nullptr);
        w.show();
        settle();
        QVERIFY(w.isVisible());
        QCOMPARE(readFile(controllerLog()), RemoveLog);
        QVERIFY(!QFileInfo::exists(regIni()));
        enter(w, TestDatabase::rootPassword());
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(!QFileInfo::exists(regIni()));
        QCOMPARE(readFile(controllerLog()), RemoveLog);
    }
};

QTEST_MAIN(TestDbInstall)
#include "tst_dbinstall.moc"
