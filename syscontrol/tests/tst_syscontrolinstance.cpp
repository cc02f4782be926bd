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
const QString memoryKey = QStringLiteral("Zelkon/syscontrol/RunSharedMemory");
const QString semaphoreKey = QStringLiteral("Zelkon/syscontrol/RunSemaphore");
constexpr uint databaseExport = 1u << 6;
} // namespace

// Real syscontrol processes: the guard with the program's own keys, and the command line. The
// children get a TMPDIR of this test, where the guard keeps its lock file and its socket, and the
// registry of the fixture.
class TestSyscontrolInstance : public StartupTestCase
{
    Q_OBJECT
public:
    TestSyscontrolInstance()
        : StartupTestCase(QStringLiteral("syscontrolinstance"), StartupFixture::Zelkondb)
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
        p.start(BuildPaths::built(QStringLiteral(SYSCONTROL_BIN)), arguments);
        QVERIFY(p.waitForStarted());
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
        const QString login = f->addUser(QStringLiteral("Pass-word 1"), databaseExport, 3);
        QProcess second;
        start(second, {login, QStringLiteral("Pass-word 1")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 255);
        QTRY_COMPARE(raised.size(), 1);
        QCOMPARE(f->logRows(), QStringList());
    }

    // Login and password from the command line are read as UTF-8: a password of Cyrillic
    // letters (the fifth class of the policy) logs in.
    void cyrillicPasswordLogsIn()
    {
        const QString password = QStringLiteral("Пароль-Ёж 7");
        const QString login = f->addUser(password, databaseExport, 3);
        QProcess p;
        start(p, {login, password});
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 2, 30000);
        QCOMPARE(f->logRows().at(1), login + QStringLiteral("|1||0x3|3|"));
        QCOMPARE(p.state(), QProcess::Running);
        stop(p);
    }
};

QTEST_MAIN(TestSyscontrolInstance)
#include "tst_syscontrolinstance.moc"
