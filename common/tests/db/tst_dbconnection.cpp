// The one function that opens the suite's database connections, against the real server.
#include "FreshRegistry.h"
#include "TestDatabase.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

namespace {

// Puts an environment variable back as it was when the scope ends.
class EnvGuard
{
public:
    explicit EnvGuard(const char *name) : m_name(name), m_set(qEnvironmentVariableIsSet(name))
    {
        m_value = qgetenv(name);
    }
    ~EnvGuard()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_set;
    QByteArray m_value;
};

QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

class TestDbConnection : public QObject
{
    Q_OBJECT
private slots:
    void portFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("port");
        QTest::newRow("absent") << QByteArray() << 3306;
        QTest::newRow("set") << QByteArray("3407") << 3407;
        QTest::newRow("highest") << QByteArray("65535") << 65535;
        QTest::newRow("zero") << QByteArray("0") << 3306;
        QTest::newRow("too large") << QByteArray("70000") << 3306;
        QTest::newRow("not a number") << QByteArray("33o6") << 3306;
    }

    void portFromEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        EnvGuard guard("ZELKON_DB_PORT");
        if (value.isNull())
            qunsetenv("ZELKON_DB_PORT");
        else
            qputenv("ZELKON_DB_PORT", value);
        QCOMPARE(DbConnection::port(), port);
        const QSqlDatabase db = DbConnection::prepare("tst_port", "127.0.0.1", "", "u", "p");
        QCOMPARE(db.port(), port);
        QCOMPARE(db.driverName(), QStringLiteral("QMYSQL"));
    }

    // The private server is reached over TCP, and as "localhost" over its own socket.
    void opensOverTcpAndSocket_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("seenFrom");
        QTest::newRow("tcp") << "127.0.0.1"
                             << "127.0.0.1:";
        QTest::newRow("localhost") << "localhost"
                                   << "localhost";
    }

    void opensOverTcpAndSocket()
    {
        QFETCH(QString, host);
        QFETCH(QString, seenFrom);
        TestDatabase fixture("open");
        QString error;
        QVERIFY2(fixture.create(&error), qPrintable(error));
        {
            QSqlDatabase db = DbConnection::open("MyConn", host, fixture.name(), "root",
                                                 TestDatabase::rootPassword());
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT DATABASE(), @@port, host FROM information_schema.processlist "
                           "WHERE id=CONNECTION_ID()"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), fixture.name());
            QCOMPARE(q.value(1).toInt(), DbConnection::port());
            QVERIFY2(q.value(2).toString().startsWith(seenFrom), qPrintable(q.value(2).toString()));
            // Russian text goes both ways. (The Qt driver talks utf8mb3 to this client
            // library, so characters beyond the BMP would be refused.)
            const QString text = QStringLiteral("Сеть радиосвязи — №1 «ё» 'Ж' \\");
            QVERIFY(q.exec("CREATE TABLE texts (t VARCHAR(40))"));
            q.prepare("INSERT INTO texts VALUES (?)");
            q.addBindValue(text);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.exec("SELECT t, CHAR_LENGTH(t) FROM texts") && q.next());
            QCOMPARE(q.value(0).toString(), text);
            QCOMPARE(q.value(1).toInt(), text.size());
            db.close();
        }
    }

    // Programs register their connections anew as often as they like.
    void reusesARegisteredName()
    {
        TestDatabase fixture("reuse");
        QString error;
        QVERIFY2(fixture.create(&error), qPrintable(error));
        g_warnings.clear();
        const QtMessageHandler old = qInstallMessageHandler(collectWarnings);
        QSqlDatabase first = DbConnection::open("LogConn", TestDatabase::host(), fixture.name(),
                                                "root", TestDatabase::rootPassword());
        QSqlQuery kept(first);
        QSqlDatabase second = DbConnection::open("LogConn", TestDatabase::host(), QString(), "root",
                                                 TestDatabase::rootPassword());
        qInstallMessageHandler(old);
        QVERIFY2(second.isOpen(), qPrintable(second.lastError().text()));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        QSqlQuery q(second);
        QVERIFY(q.exec("SELECT DATABASE()") && q.next());
        QVERIFY(q.value(0).isNull());
        QCOMPARE(QSqlDatabase::connectionNames().count("LogConn"), 1);
        second.close();
    }

    // Several statements in one execution, as the account statements are sent.
    void runsSeveralStatementsInOneExecution()
    {
        QSqlDatabase db = DbConnection::open("Conn", TestDatabase::host(), QString(), "root",
                                             TestDatabase::rootPassword());
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec("SET @a = 1;SET @b = 2; flush privileges;"),
                 qPrintable(q.lastError().text()));
        q.finish();
        QSqlQuery r(db);
        QVERIFY2(r.exec("SELECT @a + @b") && r.next(), qPrintable(r.lastError().text()));
        QCOMPARE(r.value(0).toInt(), 3);
        db.close();
    }

    void refusalsCarryTheServersWords()
    {
        QSqlDatabase db = DbConnection::open("MyConn", TestDatabase::host(), QString(), "root",
                                             TestDatabase::rootPassword() + "-wrong");
        QVERIFY(!db.isOpen());
        QVERIFY2(db.lastError().databaseText().contains("Access denied"),
                 qPrintable(db.lastError().text()));
    }

    void deadServerIsReported()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QByteArray port = QByteArray::number(probe.serverPort());
        probe.close();
        EnvGuard guard("ZELKON_DB_PORT");
        qputenv("ZELKON_DB_PORT", port);
        QSqlDatabase db = DbConnection::open("MyConn", "127.0.0.1", "zelkondb", "logger", "x");
        QVERIFY(!db.isOpen());
        QVERIFY2(db.lastError().databaseText().contains("Can't connect"),
                 qPrintable(db.lastError().text()));
    }

    // What the programs rely on the server for.
    void serverIsSetUpForTheSuite()
    {
        QSqlDatabase db = DbConnection::open("Conn", TestDatabase::host(), QString(), "root",
                                             TestDatabase::rootPassword());
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT @@max_allowed_packet, @@character_set_server, "
                       "(SELECT COUNT(*) FROM mysql.user WHERE user=''), @@sql_mode") &&
                q.next());
        QVERIFY(q.value(0).toLongLong() >= 524288000);
        QCOMPARE(q.value(1).toString(), QStringLiteral("utf8mb4"));
        QCOMPARE(q.value(2).toInt(), 0); // no anonymous account shadows the users' accounts
        // Texts in double quotes stay texts ("where name_prog=\"B_P_0\"").
        QVERIFY(!q.value(3).toString().contains("ANSI_QUOTES"));
        db.close();
    }

    // Code that takes its server and database from the registry finds the test's database.
    void fixtureRegistryPointsAtItsDatabase()
    {
        EnvGuard guard("ZELKON_REGISTRY");
        TestDatabase fixture("registry");
        QString error;
        QVERIFY2(fixture.create(&error), qPrintable(error));
        const QString path = fixture.writeRegistry();
        QCOMPARE(Registry::filePath(), path);
        QSqlDatabase db = DbConnection::open("MyConn", Registry::value("Zelkon", "iphost"),
                                             Registry::value("Zelkon", "namebd"), "root",
                                             TestDatabase::rootPassword());
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM rvsusers") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        db.close();
    }

    void loggerPasswordFromRegistry()
    {
        EnvGuard guard("ZELKON_REGISTRY");
        FreshRegistry registry;
        registry.next();
        QCOMPARE(DbConnection::loggerPassword(), QStringLiteral("Wq7Lmx2RtB"));
        Registry::setValue("Zelkon-2", "LoggerPassword", "an'other\\one");
        QCOMPARE(DbConnection::loggerPassword(), QStringLiteral("Wq7Lmx2RtB"));
        QCOMPARE(DbConnection::loggerPassword("Zelkon-2"), QStringLiteral("an'other\\one"));
    }
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_dbconnection.moc"
