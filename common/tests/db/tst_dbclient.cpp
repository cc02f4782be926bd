// The MariaDB client runner against a server of the test's own: it creates an account whose
// password is full of shell metacharacters.
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {
const QString MetaPassword = QStringLiteral("a'b\"c$(touch x);`id` | & > * \\ %PATH% !x");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The command lines of every process but this one, each with NULs as blanks.
QList<QByteArray> commandLines()
{
    QList<QByteArray> out;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        if (pid.toLongLong(&number) == ::getpid() || !number)
            continue;
        QByteArray line = readFile("/proc/" + pid + "/cmdline");
        out << line.replace('\0', ' ');
    }
    return out;
}
} // namespace

class TestDbClient : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;
    QTemporaryDir m_dir;

    DbClient::Result asRoot(const QStringList &arguments, const QString &input,
                            const QString &output)
    {
        return DbClient::run(TestDatabase::clientPrefix(), QStringLiteral("mysql"),
                             QStringLiteral("localhost"), QStringLiteral("root"),
                             TestDatabase::rootPassword(), arguments, input, output);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!TestDatabase::clientPrefix().isEmpty(), "the MariaDB client is not installed");
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        QVERIFY(m_dir.isValid());
        // Option files that name another server, account and password: none of them may count.
        const QString home = m_dir.filePath("home");
        QVERIFY(QDir().mkpath(home));
        QFile cnf(home + "/.my.cnf");
        QVERIFY(cnf.open(QIODevice::WriteOnly));
        cnf.write("[client]\nsocket=/nonexistent/other.sock\nuser=nobody\npassword=wrong\n"
                  "port=1\nhost=192.0.2.1\n");
        cnf.close();
        qputenv("HOME", QFile::encodeName(home));
    }

    void localhostReachesTheServerOfDbConnection()
    {
        QVERIFY(!DbConnection::unixSocket().isEmpty());
        const QString out = m_dir.filePath("port.txt");
        const DbClient::Result r =
            asRoot({QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
                    QStringLiteral("--execute=select @@port, @@socket")},
                   QString(), out);
        QVERIFY2(r.ok, qPrintable(r.errorLine));
        QCOMPARE(QString::fromUtf8(readFile(out)).trimmed(),
                 QStringLiteral("%1\t%2").arg(m_server.port()).arg(DbConnection::unixSocket()));
    }

    void tcpHostReachesThePortOfDbConnection()
    {
        const QString out = m_dir.filePath("tcp.txt");
        const DbClient::Result r = DbClient::run(
            TestDatabase::clientPrefix(), QStringLiteral("mysql"), TestDatabase::host(),
            QStringLiteral("root"), TestDatabase::rootPassword(),
            {QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
             QStringLiteral("--execute=select @@port")},
            QString(), out);
        QVERIFY2(r.ok, qPrintable(r.errorLine));
        QCOMPARE(readFile(out).trimmed(), QByteArray::number(m_server.port()));
    }

    void passwordTravelsOnlyInTheEnvironment()
    {
        QSqlDatabase root = DbConnection::open("clientroot", "localhost", QString(), "root",
                                               TestDatabase::rootPassword());
        QVERIFY2(root.isOpen(), qPrintable(root.lastError().text()));
        QSqlQuery q(root);
        q.prepare("CREATE OR REPLACE USER 'metauser'@'localhost' IDENTIFIED BY ?");
        q.addBindValue(MetaPassword);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        // The client reads its statement from a pipe, so it is still running while the test
        // looks at every command line on the machine.
        const QString fifo = m_dir.filePath("statement.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Close-on-exec: a client that inherited the writing end would never see the end.
        int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);

        const QString out = m_dir.filePath("user.txt");
        DbClient::Result r;
        std::thread client([&] {
            r = DbClient::run(TestDatabase::clientPrefix(), QStringLiteral("mysql"),
                              QStringLiteral("localhost"), QStringLiteral("metauser"), MetaPassword,
                              {QStringLiteral("--batch"), QStringLiteral("--skip-column-names")},
                              fifo, out);
        });
        // The client ends (and the thread with it) on every way out of this function.
        auto finish = qScopeGuard([&] {
            if (writer >= 0)
                ::close(writer);
            writer = -1;
            if (client.joinable())
                client.join();
        });
        // Waits for the client to appear (it blocks on the pipe until the statement comes).
        bool seen = false;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (const QByteArray &line : commandLines()) {
                                         if (line.contains("--user=metauser"))
                                             seen = true;
                                     }
                                     return seen;
                                 }()),
                                 20000);
        for (const QByteArray &line : commandLines())
            QVERIFY2(!line.contains(MetaPassword.toUtf8()), line.constData());
        const QByteArray statement = "select current_user();\n";
        QCOMPARE(::write(writer, statement.constData(), statement.size()),
                 ssize_t(statement.size()));
        finish.dismiss();
        ::close(writer);
        client.join();
        QVERIFY2(r.ok, qPrintable(r.errorLine));
        QCOMPARE(readFile(out).trimmed(), QByteArray("metauser@localhost"));
        QVERIFY(!QFileInfo::exists("x"));
    }

    void failingStatementGivesStatusAndFirstErrorLine()
    {
        const QString input = m_dir.filePath("bad.sql");
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("select 1;\nselect * from no_such_database.t;\nselect 2;\n");
        f.close();
        const DbClient::Result r = asRoot({}, input, m_dir.filePath("bad.txt"));
        QVERIFY(!r.ok);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.errorLine.startsWith("ERROR 1146") && r.errorLine.contains("at line 2"),
                 qPrintable(r.errorLine));
    }

    void wrongPasswordAndMissingProgramAreReported()
    {
        DbClient::Result r = DbClient::run(TestDatabase::clientPrefix(), QStringLiteral("mysql"),
                                           QStringLiteral("localhost"), QStringLiteral("root"),
                                           QStringLiteral("wrong"), {"--execute=select 1"});
        QVERIFY(!r.ok);
        QVERIFY2(r.errorLine.contains("Access denied"), qPrintable(r.errorLine));

        r = DbClient::run(m_dir.filePath("no-server"), QStringLiteral("mysql"),
                          QStringLiteral("localhost"), QStringLiteral("root"),
                          TestDatabase::rootPassword(), {"--execute=select 1"});
        QVERIFY(!r.ok);
        QCOMPARE(r.exitCode, -1);
        QVERIFY2(r.errorLine.startsWith(m_dir.filePath("no-server/bin/mysql")),
                 qPrintable(r.errorLine));
    }
};

QTEST_GUILESS_MAIN(TestDbClient)
#include "tst_dbclient.moc"
