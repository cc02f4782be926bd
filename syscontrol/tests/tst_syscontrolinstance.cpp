#include "BuildPaths.h"

#include "InstanceProcesses.h"
#include "StartupFixture.h"

#include <QProcess>
#include <QTest>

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
    InstanceProcesses copies{memoryKey, semaphoreKey};

    bool start(QProcess &p, const QStringList &arguments)
    {
        return copies.start(p, BuildPaths::built(QStringLiteral(SYSCONTROL_BIN)), arguments,
                            f->registryPath(), f->location());
    }

private slots:
    void initTestCase()
    {
        StartupTestCase::initTestCase();
        QVERIFY(copies.setUp());
    }

    // A second copy asks the first to come forward, ends with -1 and writes nothing.
    void secondStartRaisesTheFirst()
    {
        const QString login = f->addUser(QStringLiteral("Pass-word 1"), databaseExport, 3);
        copies.secondStartRaisesTheFirst(*f, BuildPaths::built(QStringLiteral(SYSCONTROL_BIN)),
                                         {login, QStringLiteral("Pass-word 1")});
    }

    // Login and password from the command line are read as UTF-8: a password of Cyrillic
    // letters (the fifth class of the policy) logs in.
    void cyrillicPasswordLogsIn()
    {
        const QString password = QStringLiteral("Пароль-Ёж 7");
        const QString login = f->addUser(password, databaseExport, 3);
        QProcess p;
        QVERIFY(start(p, {login, password}));
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 2, 30000);
        QCOMPARE(f->logRows().at(1), login + QStringLiteral("|1||0x3|3|"));
        QCOMPARE(p.state(), QProcess::Running);
        InstanceProcesses::kill(p);
    }
};

QTEST_MAIN(TestSyscontrolInstance)
#include "tst_syscontrolinstance.moc"
