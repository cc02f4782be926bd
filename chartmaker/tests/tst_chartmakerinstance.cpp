#include "BuildPaths.h"
#include "platform/SingleInstance.h"

#include "StartupFixture.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <csignal>

namespace {
const QString memoryKey = QStringLiteral("Zelkon/chartmaker/RunSharedMemory");
const QString semaphoreKey = QStringLiteral("Zelkon/chartmaker/RunSemaphore");
const QString password = QStringLiteral("Карты-pass 5");
} // namespace

// Real map editor processes meet through the guard with the program's own keys. The children get
// a TMPDIR of this test, where the guard keeps its lock file and its socket, and the registry of
// the fixture, so a copy that went too far would write its rows into "zelkondb".
class TestChartmakerInstance : public StartupTestCase
{
    Q_OBJECT
public:
    TestChartmakerInstance()
        : StartupTestCase(QStringLiteral("chartmakerinstance"), StartupFixture::Zelkondb)
    {
    }

private:
    QTemporaryDir m_dir;

    QString tmp() const { return m_dir.filePath(QStringLiteral("tmp")); }

    void start(QProcess &p, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp());
        env.insert(QStringLiteral("ZELKON_REGISTRY"), f->registryPath());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(f->location());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(BuildPaths::built(QStringLiteral(CHARTMAKER_BIN)), arguments);
        QVERIFY(p.waitForStarted());
    }

    // The process that holds the guard's lock, 0 when none does.
    static qint64 lockHolder()
    {
        SingleInstance probe(memoryKey, semaphoreKey);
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
        StartupTestCase::initTestCase();
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(tmp()));
        // The guards in this process must look where the children keep their lock.
        qputenv("TMPDIR", tmp().toUtf8());
    }

    // A second copy asks the first to come forward, ends with -1 and writes nothing.
    void secondStartRaisesTheFirst()
    {
        SingleInstance first(memoryKey, semaphoreKey);
        QVERIFY(first.tryBecomeFirst());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        const QString login = f->addUser(password, 1u << 1, 3);
        QProcess second;
        start(second, {login, password});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 255);
        QTRY_COMPARE(raised.size(), 1);
        QCOMPARE(f->logRows(), QStringList());
    }

    void aKilledFirstIsReplaced()
    {
        const QString login = f->addUser(password, 1u << 1, 3);
        QProcess first;
        start(first, {login, password});
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first.processId(), 20000);
        // Started as far as its login.
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 2, 20000);

        QProcess second;
        start(second, {login, password});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 255);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(f->logRows().size(), 2);

        // A copy killed outright leaves its lock behind; the next start takes it over.
        stop(first);
        QProcess third;
        start(third, {login, password});
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third.processId(), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 4, 20000);
        stop(third);
    }
};

QTEST_MAIN(TestChartmakerInstance)
#include "tst_chartmakerinstance.moc"
