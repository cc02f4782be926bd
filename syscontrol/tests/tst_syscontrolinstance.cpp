#include "InstanceProcesses.h"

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
class TestSyscontrolInstance : public InstanceTestCase
{
    Q_OBJECT
public:
    TestSyscontrolInstance()
        : InstanceTestCase(QStringLiteral("syscontrolinstance"), QStringLiteral(SYSCONTROL_BIN),
                           memoryKey, semaphoreKey)
    {
    }

private slots:
    // A second copy asks the first to come forward, ends with -1 and writes nothing.
    void secondStartRaisesTheFirst()
    {
        const QString login = f->addUser(QStringLiteral("Pass-word 1"), databaseExport, 3);
        secondStartRaises({login, QStringLiteral("Pass-word 1")});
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
