// A test's private database server goes with the test: killed outright (as CTest kills a test
// past its time limit, or as QTest's watchdog aborts it), the test leaves no server running.

#include "PrivateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

const char *const OwnerMode = "ZELKON_PRIVATESERVER_OWNER";

bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // One that waits only to be reaped has ended.
    const QByteArray state = stat.readAll().split(')').last().trimmed().left(1);
    return state != "Z" && state != "X";
}

// The test this file's test starts and kills: a server of its own, its folder on standard
// output, then nothing but waiting.
int ownerMain()
{
    PrivateServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(server.folder()));
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

} // namespace

class TestPrivateServer : public QObject
{
    Q_OBJECT
private slots:
    void goesWithItsTestWhenTheTestIsKilled()
    {
        QProcess owner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(OwnerMode), QStringLiteral("1"));
        owner.setProcessEnvironment(env);
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(owner.waitForStarted());
        while (!owner.canReadLine() && owner.state() == QProcess::Running)
            owner.waitForReadyRead(-1);
        const QString folder = QString::fromUtf8(owner.readLine()).trimmed();
        QVERIFY2(!folder.isEmpty(), "the owner started no server");
        const QList<qint64> servers = PrivateServer::serverProcesses(folder);
        QCOMPARE(servers.size(), 1);

        ::kill(pid_t(owner.processId()), SIGKILL);
        QVERIFY(owner.waitForFinished());

        // The server shuts down in its own time, writing to its log as it goes: it is waited
        // for while it does; an idle log beside a running server means nobody stops it.
        const qint64 server = servers.first();
        QFileInfo log(folder + QStringLiteral("/mysqld.err"));
        qint64 logged = log.size();
        QElapsedTimer quiet;
        quiet.start();
        while (running(server)) {
            QTest::qWait(100);
            log.refresh();
            if (log.size() != logged) {
                logged = log.size();
                quiet.restart();
            }
            QVERIFY2(quiet.elapsed() < 30000,
                     qPrintable(QStringLiteral("the server %1 of %2 still runs, unstopped, after "
                                               "its test was killed")
                                    .arg(server)
                                    .arg(folder)));
        }
        QVERIFY(PrivateServer::serverProcesses(folder).isEmpty());
        // The killed test's temporary folder.
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(OwnerMode)) {
        QCoreApplication app(argc, argv);
        return ownerMain();
    }
    QCoreApplication app(argc, argv);
    TestPrivateServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privateserver.moc"
