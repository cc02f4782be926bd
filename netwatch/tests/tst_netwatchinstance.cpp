#include "BuildPaths.h"
#include "platform/SingleInstance.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Real netwatch processes meet through the guard with the program's own keys. The children get a
// TMPDIR of this test, where the guard keeps its lock file and its socket.
class TestNetwatchInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void start(QProcess &p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("ZELKON_REGISTRY"),
                   m_dir.filePath(QStringLiteral("registry.ini")));
        p.setProcessEnvironment(env);
        // A working directory named after the group: no registry entry is needed.
        p.setWorkingDirectory(m_dir.filePath(QStringLiteral("Zelkon")));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(BuildPaths::built(QStringLiteral(NETWATCH_BIN)), QStringList());
        QVERIFY(p.waitForStarted());
    }

    // The process that holds the guard's lock, 0 when none does.
    qint64 lockHolder()
    {
        SingleInstance probe(QStringLiteral("Zelkon/netwatch/RunSharedMemory"),
                             QStringLiteral("Zelkon/netwatch/RunSemaphore"));
        QLockFile lock(probe.lockFilePath());
        qint64 pid = 0;
        QString host, app;
        if (!lock.getLockInfo(&pid, &host, &app))
            return 0;
        return pid;
    }

    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Zelkon"))));
        // The probe in this process must look where the children keep their lock.
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toUtf8());
    }

    void secondStartEndsAndAKilledFirstIsReplaced()
    {
        QProcess first;
        start(first);
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first.processId(), 20000);

        // The second copy finds the first, asks it to come forward and ends with -1.
        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 255);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(lockHolder(), first.processId());

        // A copy killed outright leaves its lock behind; the next start takes it over.
        stop(first);
        QProcess third;
        start(third);
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third.processId(), 20000);
        QCOMPARE(third.state(), QProcess::Running);

        // And the new first copy turns later ones away in its turn.
        QProcess fourth;
        start(fourth);
        QVERIFY(fourth.waitForFinished(20000));
        QCOMPARE(fourth.exitCode(), 255);
        stop(third);
    }
};

QTEST_GUILESS_MAIN(TestNetwatchInstance)
#include "tst_netwatchinstance.moc"
