// scripts/localdb: the private server of the tests and the demo. Each case runs servers of its
// own, in a folder and on a port of its own, beside the server the other tests use.
#include "BuildPaths.h"
#include "PrivateServer.h"
#include "db/DbConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QRegularExpression>
#include <QRegularExpressionMatch>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <memory>
#include <sched.h>
#include <vector>

using Outcome = PrivateServer::Outcome;

class TestLocalDb : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_folder; // initialised once, stopped between cases
    int m_port = 0;

    Outcome localdb(const QString &command, const QString &folder, int port,
                    const QMap<QString, QString> &extra = {})
    {
        return PrivateServer::localdb(command, folder, port, extra);
    }

    // The exported variables of "env", by name.
    QMap<QString, QString> exported(const QString &text)
    {
        QMap<QString, QString> vars;
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m =
                QRegularExpression("^export ([A-Z_]+)=(.*)$").match(line);
            if (m.hasMatch())
                vars.insert(m.captured(1), m.captured(2));
        }
        return vars;
    }

    // A failure is one line on stderr, nothing on stdout, and a non-zero exit.
    void expectOneLineFailure(const Outcome &o, const QString &words)
    {
        QVERIFY2(o.exitCode != 0 && o.exitCode != -1, qPrintable(o.err));
        QVERIFY2(o.out.isEmpty(), qPrintable(o.out));
        const QString line = o.err.trimmed();
        QVERIFY2(!line.contains('\n'), qPrintable(o.err));
        QVERIFY2(line.startsWith("localdb: "), qPrintable(line));
        QVERIFY2(line.contains(words), qPrintable(line));
    }

    // A folder initialised once, for the cases that need one (its server stopped): copied from
    // the build tree's seed, as a private server's is, unless startsUsesAndStops made it.
    void ensureInitialised()
    {
        if (QFileInfo::exists(m_folder + "/initialised"))
            return;
        const Outcome o = localdb("start", m_folder, m_port,
                                  {{"ZELKON_DB_SEED", PrivateServer::seedFolder()}});
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QCOMPARE(localdb("stop", m_folder, m_port).exitCode, 0);
    }

    QString copyOfFolder(const QString &name)
    {
        const QString copy = m_tmp.filePath(name);
        QProcess::execute("cp", {"-a", m_folder, copy});
        return copy;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_folder = m_tmp.filePath("server");
        m_port = PrivateServer::freePort();
        QVERIFY(m_port > 0);
    }

    void cleanupTestCase() { localdb("stop", m_folder, m_port); }

    void startsUsesAndStops()
    {
        // A fresh folder: initialised and started.
        Outcome o = localdb("start", m_folder, m_port);
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QVERIFY(QFileInfo::exists(m_folder + "/data/mysql"));
        QCOMPARE(QFileInfo(m_folder + "/root-password").permissions() &
                     (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());

        o = localdb("env", m_folder, m_port);
        QCOMPARE(o.exitCode, 0);
        const QMap<QString, QString> vars = exported(o.out);
        QCOMPARE(vars.value("ZELKON_DB_PORT"), QString::number(m_port));
        QVERIFY(!vars.value("ZELKON_DB_ROOT_PASSWORD").isEmpty());
        QVERIFY(!vars.value("MYSQL_UNIX_PORT").isEmpty());
        QCOMPARE(vars.value("ZELKON_DB_DIR"), QDir(m_folder).absolutePath());
        const QString password = vars.value("ZELKON_DB_ROOT_PASSWORD");

        // Started again while it runs: nothing to do.
        o = localdb("start", m_folder, m_port);
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QCOMPARE(localdb("status", m_folder, m_port).exitCode, 0);

        {
            const QByteArray oldPort = qgetenv("ZELKON_DB_PORT");
            qputenv("ZELKON_DB_PORT", QByteArray::number(m_port));
            QSqlDatabase db = DbConnection::open("tst_localdb", "127.0.0.1", "", "root", password);
            qputenv("ZELKON_DB_PORT", oldPort);
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT COUNT(*) FROM mysql.user WHERE user<>'root' AND "
                           "user<>'mariadb.sys'") &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec("SELECT COUNT(*) FROM information_schema.schemata WHERE "
                           "schema_name='test'") &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec("CREATE DATABASE kept"));
            db.close();
        }

        o = localdb("stop", m_folder, m_port);
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QCOMPARE(localdb("status", m_folder, m_port).exitCode, 3);
        QCOMPARE(localdb("stop", m_folder, m_port).exitCode, 0);

        // An initialised folder starts again with its data and its password.
        o = localdb("start", m_folder, m_port);
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QCOMPARE(exported(localdb("env", m_folder, m_port).out).value("ZELKON_DB_ROOT_PASSWORD"),
                 password);
        QVERIFY(QFileInfo::exists(m_folder + "/data/kept"));
        QCOMPARE(localdb("stop", m_folder, m_port).exitCode, 0);
    }

    void portInUse()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        const Outcome o = localdb("start", m_folder, squatter.serverPort());
        expectOneLineFailure(o, QStringLiteral("port %1").arg(squatter.serverPort()));
        QVERIFY(o.err.contains("in use"));
    }

    // A test's server whose port another program took after it was picked (the suite's own
    // connections are given ports by the kernel all the time) starts on another one, and a
    // restart keeps the port its clients were told.
    void privateServerMovesOffATakenPort()
    {
        PrivateServer server;
        const int picked = server.port();
        QVERIFY(picked > 0);
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(picked)));
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.port() != picked);
        const int moved = server.port();
        squatter.close();
        QVERIFY2(server.stop(&error) && server.start(&error), qPrintable(error));
        QCOMPARE(server.port(), moved);
    }

    void serverNotInstalled()
    {
        const Outcome o = localdb("start", m_tmp.filePath("never"), PrivateServer::freePort(),
                                  {{"MARIADBD", "/nonexistent/mariadbd"}});
        expectOneLineFailure(o, "not installed");
    }

    void damagedDataFolder_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("system tables gone") << "rm -rf data/mysql";
        QTest::newRow("tablespace overwritten") << "head -c 1000000 /dev/zero > data/ibdata1";
        QTest::newRow("accounts overwritten")
            << "head -c 20000 /dev/urandom > data/mysql/global_priv.MAD";
    }

    void damagedDataFolder()
    {
        QFETCH(QString, damage);
        ensureInitialised();
        const QString copy =
            copyOfFolder(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QCOMPARE(QProcess::execute("sh", {"-c", "cd '" + copy + "' && " + damage}), 0);
        const int port = PrivateServer::freePort();
        const Outcome o = localdb("start", copy, port);
        localdb("stop", copy, port);
        expectOneLineFailure(o, "damaged");
    }

    // A server whose log holds far more errors than a pipe takes (a damaged tablespace names
    // every page it cannot read) is still told in one line, as damage: the log's first error is
    // taken, and its words matched, without a reader that stops early and leaves the writer a
    // broken pipe (once "unexpected failure (exit 141)", twice, beside a loaded machine's run).
    void damageNamedAmidManyErrors()
    {
        ensureInitialised();
        const QString copy = copyOfFolder(QStringLiteral("many_errors"));
        const QString server = m_tmp.filePath(QStringLiteral("erring-server"));
        QFile fake(server);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\n"
                   "for a in \"$@\"; do case $a in --log-error=*) log=${a#--log-error=} ;; esac; done\n"
                   "{\n"
                   "  echo '2026-12-18  9:00:00 0 [ERROR] InnoDB: Page [page id: space=0, page number=5]"
                   " log sequence number 999 is in the future'\n"
                   "  i=0\n"
                   "  while [ $i -lt 3000 ]; do\n"
                   "    echo \"2026-12-18  9:00:00 0 [ERROR] InnoDB: Failed to read page $i from file"
                   " './ibdata1': Page read from tablespace is corrupted.\"\n"
                   "    i=$((i + 1))\n"
                   "  done\n"
                   "} >>\"$log\"\n"
                   "exit 1\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));
        const int port = PrivateServer::freePort();
        const Outcome o = localdb("start", copy, port, {{"MARIADBD", server}});
        expectOneLineFailure(o, "is damaged (InnoDB: Page [page id: space=0, page number=5]");
    }

    // A server slow to answer at its start (a busy machine; here its process stopped as soon
    // as it listens) is not a damaged one: a start that outlasts it succeeds, one that it
    // outlasts says so in one line, stops it and leaves the data folder as it was, never called
    // damaged nor to be removed.
    void slowStartIsNotDamage_data()
    {
        QTest::addColumn<int>("stoppedMs"); // -1: until the start ends
        QTest::addColumn<int>("waitSeconds"); // ZELKON_DB_START_WAIT
        QTest::newRow("stopped 5 s and waited for") << 5000 << 60;
        // Stopped until the start gives up: a loaded machine held one try of the start (a
        // client launched) past twelve seconds, and the server, let go at 12 s, answered it.
        QTest::newRow("stopped longer than the wait") << -1 << 6;
    }
    void slowStartIsNotDamage()
    {
        QFETCH(int, stoppedMs);
        QFETCH(int, waitSeconds);
        ensureInitialised();
        const QString copy =
            copyOfFolder(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        const int port = PrivateServer::freePort();
        // The start's tries (a client each) wait for the test's lock, held until its server is
        // stopped: the first try then meets a server that took the connection and says nothing,
        // however quickly the start looks and however a busy machine orders the two.
        const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
        QVERIFY2(!client.isEmpty(), "the MariaDB client is not installed");
        const QString bin = m_tmp.filePath(QStringLiteral("held-client-") +
                                           QString::fromLatin1(QTest::currentDataTag())
                                               .replace(' ', '_'));
        const QString lockPath = bin + QStringLiteral("/lock");
        QVERIFY(QDir().mkpath(bin));
        QFile held(bin + "/mariadb");
        QVERIFY(held.open(QIODevice::WriteOnly));
        held.write(QStringLiteral("#!/bin/sh\nflock -s '%1' true\nexec '%2' \"$@\"\n")
                       .arg(lockPath, client)
                       .toUtf8());
        held.close();
        QVERIFY(held.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));
        int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                          0600);
        QVERIFY(lock >= 0);
        // Let go whatever the outcome, so no try waits past the case.
        auto letGo = qScopeGuard([&] {
            if (lock >= 0)
                ::close(lock);
            lock = -1;
        });
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELKON_DB_DIR", copy);
        env.insert("ZELKON_DB_PORT", QString::number(port));
        env.insert("ZELKON_DB_START_WAIT", QString::number(waitSeconds));
        env.insert("PATH", bin + ':' + env.value("PATH"));
        env.remove("ZELKON_DB_ROOT_PASSWORD");
        env.remove("MYSQL_UNIX_PORT");
        start.setProcessEnvironment(env);
        start.start("bash", {BuildPaths::source(QStringLiteral("scripts/localdb")), "start"});
        QVERIFY(start.waitForStarted());
        qint64 pid = 0;
        // Whatever happens, the server goes on and is stopped.
        auto stop = qScopeGuard([&] {
            if (pid > 0)
                ::kill(pid_t(pid), SIGCONT);
            if (lock >= 0)
                ::close(lock);
            lock = -1;
            PrivateServer::finishes(start);
            localdb("stop", copy, port);
        });
        // Stopped as soon as it listens. Both are waited for while the start runs and its
        // server lives, however long a busy machine makes that.
        while (pid == 0 && start.state() == QProcess::Running && !start.waitForFinished(1))
            pid = PrivateServer::serverProcesses(copy).value(0);
        QVERIFY2(pid > 0, start.readAllStandardError().constData());
        while (!QFile::exists(copy + "/mysqld.sock") && ::kill(pid_t(pid), 0) == 0)
            QThread::usleep(200);
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QVERIFY(QFile::exists(copy + "/mysqld.sock"));
        ::close(lock);
        lock = -1;
        // The start waits while its server works; a stopped server does none. A start that
        // gave up while its server was stopped may have ended during the wait.
        if (stoppedMs >= 0) {
            QTest::qWait(stoppedMs);
            QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
        }
        QVERIFY(PrivateServer::finishes(start));
        ::kill(pid_t(pid), SIGCONT);
        const Outcome o{start.exitCode(), QString::fromUtf8(start.readAllStandardOutput()),
                        QString::fromUtf8(start.readAllStandardError())};
        if (stoppedMs >= 0) {
            QVERIFY2(o.exitCode == 0, qPrintable(o.err));
            QCOMPARE(localdb("status", copy, port).exitCode, 0);
            return;
        }
        expectOneLineFailure(o, "did no work for 6 s");
        QVERIFY2(!o.err.contains("damaged") && !o.err.contains("remove"), qPrintable(o.err));
        QVERIFY2(o.err.contains("left as it was"), qPrintable(o.err));
        QVERIFY(PrivateServer::serverProcesses(copy).isEmpty());
        // The folder was sound all along: it starts.
        QCOMPARE(localdb("start", copy, port).exitCode, 0);
    }

    // A start kept from its processor (here by busy processes on the one processor it may use)
    // is waited for as long as its server works, however short ZELKON_DB_START_WAIT: a wait by
    // the clock gave up on it.
    void startKeptFromItsProcessorIsWaitedFor()
    {
        const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
        if (taskset.isEmpty())
            QSKIP("taskset is not installed");
        ensureInitialised();
        const QString copy = copyOfFolder(QStringLiteral("busy"));
        const int port = PrivateServer::freePort();
        const QString cpu = QString::number(sched_getcpu() < 0 ? 0 : sched_getcpu());
        std::vector<std::unique_ptr<QProcess>> loops;
        const auto killLoops = [&] {
            for (auto &loop : loops) {
                loop->kill();
                loop->waitForFinished();
            }
            loops.clear();
        };
        auto stopLoops = qScopeGuard(killLoops);
        for (int i = 0; i < 6; ++i) {
            loops.push_back(std::make_unique<QProcess>());
            loops.back()->start(taskset, {"-c", cpu, "sh", "-c", "while :; do :; done"});
            QVERIFY(loops.back()->waitForStarted());
        }
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELKON_DB_DIR", copy);
        env.insert("ZELKON_DB_PORT", QString::number(port));
        env.insert("ZELKON_DB_START_WAIT", "2");
        env.remove("ZELKON_DB_ROOT_PASSWORD");
        env.remove("MYSQL_UNIX_PORT");
        start.setProcessEnvironment(env);
        QElapsedTimer took;
        took.start();
        start.start(taskset, {"-c", cpu, "bash", BuildPaths::source(QStringLiteral("scripts/localdb")),
                              "start"});
        auto stop = qScopeGuard([&] { localdb("stop", copy, port); });
        QVERIFY(PrivateServer::finishes(start));
        qInfo("the start beside busy processes took %lld ms", took.elapsed());
        killLoops();
        QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
        QCOMPARE(localdb("status", copy, port).exitCode, 0);
    }

    // A server started in another network namespace answers on its socket (the filesystem is
    // shared) but not on this namespace's 127.0.0.1: start must say so, stop must still work.
    void serverOfAnotherNetworkNamespace()
    {
        ensureInitialised();
        const QString script =
            QStringLiteral(
                "ip link set lo up && ZELKON_DB_DIR='%1' ZELKON_DB_PORT=%2 bash '%3' start")
                .arg(m_folder)
                .arg(m_port)
                .arg(BuildPaths::source(QStringLiteral("scripts/localdb")));
        QProcess other;
        QElapsedTimer took;
        took.start();
        other.start("unshare", {"-n", "sh", "-c", script});
        // As long as the start there works: a busy machine made it take minutes.
        QVERIFY2(PrivateServer::finishes(other), other.readAllStandardError().constData());
        qInfo("the start in the other namespace took %lld ms", took.elapsed());
        if (other.exitCode() != 0)
            QSKIP(qPrintable("cannot start a server in a network namespace of its own: " +
                             QString::fromUtf8(other.readAllStandardError())));
        const Outcome o = localdb("start", m_folder, m_port);
        const Outcome stopped = localdb("stop", m_folder, m_port);
        expectOneLineFailure(o, "network namespace");
        QCOMPARE(stopped.exitCode, 0);
        QCOMPARE(localdb("status", m_folder, m_port).exitCode, 3);
    }

    void badPortSetting() { expectOneLineFailure(localdb("start", m_folder, 0), "ZELKON_DB_PORT"); }

    // New folders copied from a seed: the first start makes it, each server gets a root password
    // of its own (the given one when ZELKON_DB_ROOT_PASSWORD is set) that the others do not
    // take, and what one server holds stays out of the seed and of the others.
    void startsFromTheSeed()
    {
        const QMap<QString, QString> seed{{"ZELKON_DB_SEED", m_tmp.filePath("seed")}};
        const QString first = m_tmp.filePath("seeded1"), second = m_tmp.filePath("seeded2");
        const int firstPort = PrivateServer::freePort();
        Outcome o = localdb("start", first, firstPort, seed);
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        auto stopFirst = qScopeGuard([&] { localdb("stop", first, firstPort); });
        const QStringList seeds = QDir(m_tmp.filePath("seed")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(seeds.size(), 1);
        const QString seedFolder = m_tmp.filePath("seed/" + seeds.first());
        QVERIFY(QFileInfo::exists(seedFolder + "/initialised"));
        QCOMPARE(QFileInfo(first + "/root-password").permissions() &
                     (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());

        QMap<QString, QString> given = seed;
        given.insert("ZELKON_DB_ROOT_PASSWORD", "Given'Pass\\1");
        const int secondPort = PrivateServer::freePort();
        o = localdb("start", second, secondPort, given);
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        auto stopSecond = qScopeGuard([&] { localdb("stop", second, secondPort); });
        QCOMPARE(QDir(m_tmp.filePath("seed")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), seeds);

        QFile seedPassword(seedFolder + "/root-password");
        QVERIFY(seedPassword.open(QIODevice::ReadOnly));
        const QString passwords[] = {
            exported(localdb("env", first, firstPort).out).value("ZELKON_DB_ROOT_PASSWORD"),
            given.value("ZELKON_DB_ROOT_PASSWORD"), QString::fromUtf8(seedPassword.readAll())};
        QCOMPARE(exported(localdb("env", second, secondPort).out).value("ZELKON_DB_ROOT_PASSWORD")
                     .isEmpty(),
                 false);
        QVERIFY(!passwords[0].isEmpty() && passwords[0] != passwords[2]);
        const int ports[] = {firstPort, secondPort};
        const QByteArray oldPort = qgetenv("ZELKON_DB_PORT");
        for (int server = 0; server < 2; ++server) {
            for (int p = 0; p < 3; ++p) {
                qputenv("ZELKON_DB_PORT", QByteArray::number(ports[server]));
                const QString name = QString("seeded%1-%2").arg(server).arg(p);
                {
                    QSqlDatabase db = DbConnection::open(name, "127.0.0.1", "", "root", passwords[p]);
                    QVERIFY2(db.isOpen() == (p == server),
                             qPrintable(QString("server %1, password %2: %3")
                                            .arg(server).arg(p).arg(db.lastError().text())));
                    if (db.isOpen()) {
                        QSqlQuery q(db);
                        QVERIFY(q.exec("SELECT COUNT(*) FROM mysql.user WHERE user<>'root' AND "
                                       "user<>'mariadb.sys'") && q.next());
                        QCOMPARE(q.value(0).toInt(), 0);
                        QVERIFY(q.exec("SELECT COUNT(*) FROM information_schema.schemata WHERE "
                                       "schema_name='onlyinfirst'") && q.next());
                        QCOMPARE(q.value(0).toInt(), 0);
                        if (server == 0)
                            QVERIFY(q.exec("CREATE DATABASE onlyinfirst"));
                    }
                    db.close();
                }
                QSqlDatabase::removeDatabase(name);
            }
        }
        qputenv("ZELKON_DB_PORT", oldPort);
        QVERIFY(QFileInfo::exists(first + "/data/onlyinfirst"));
        QVERIFY(!QFileInfo::exists(seedFolder + "/data/onlyinfirst"));
        QVERIFY(!QFileInfo::exists(second + "/data/onlyinfirst"));
    }

    // A start that fails once its server runs (root's own password refused: a client that
    // fails on that statement stands in for a server that drops the connection) stops the
    // server again: one line, and no server of that folder left.
    void failureAfterTheServerStartedLeavesNoneRunning()
    {
        const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
        QVERIFY2(!client.isEmpty(), "the MariaDB client is not installed");
        const QString bin = m_tmp.filePath("refusing-client");
        QVERIFY(QDir().mkpath(bin));
        QFile fake(bin + "/mariadb");
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // Statements given with -e pass; the one on standard input (the new password) fails.
        fake.write(QStringLiteral("#!/bin/sh\ncase \" $* \" in *\" -e \"*) exec '%1' \"$@\" ;; esac\n"
                                  "exit 1\n")
                       .arg(client)
                       .toUtf8());
        fake.close();
        QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));

        const QString folder = m_tmp.filePath("refused");
        const int port = PrivateServer::freePort();
        const Outcome o =
            localdb("start", folder, port,
                    {{"ZELKON_DB_SEED", PrivateServer::seedFolder()},
                     {"PATH", bin + ':' + qEnvironmentVariable("PATH")}});
        const QList<qint64> left = PrivateServer::serverProcesses(folder);
        localdb("stop", folder, port);
        expectOneLineFailure(o, "could not give root a password of its own");
        QVERIFY2(left.isEmpty(), "the server still runs after its start failed");
    }
};

QTEST_GUILESS_MAIN(TestLocalDb)
#include "tst_localdb.moc"
