#include "InstanceProcesses.h"

#include <QProcess>
#include <QTest>

namespace {
const QString memoryKey = QStringLiteral("Zelkon/chartmaker/RunSharedMemory");
const QString semaphoreKey = QStringLiteral("Zelkon/chartmaker/RunSemaphore");
const QString password = QStringLiteral("Карты-pass 5");
} // namespace

// Real map editor processes meet through the guard with the program's own keys. The children get
// a TMPDIR of this test, where the guard keeps its lock file and its socket, and the registry of
// the fixture, so a copy that went too far would write its rows into "zelkondb".
class TestChartmakerInstance : public InstanceTestCase
{
    Q_OBJECT
public:
    TestChartmakerInstance()
        : InstanceTestCase(QStringLiteral("chartmakerinstance"), QStringLiteral(CHARTMAKER_BIN),
                           memoryKey, semaphoreKey)
    {
    }

private slots:
    // A second copy asks the first to come forward, ends with -1 and writes nothing.
    void secondStartRaisesTheFirst()
    {
        const QString login = f->addUser(password, 1u << 1, 3);
        secondStartRaises({login, password});
    }

    void aKilledFirstIsReplaced()
    {
        const QString login = f->addUser(password, 1u << 1, 3);
        QProcess first;
        QVERIFY(start(first, {login, password}));
        QTRY_COMPARE_WITH_TIMEOUT(copies.lockHolder(), first.processId(), 20000);
        // Started as far as its login.
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 2, 20000);

        QProcess second;
        QVERIFY(start(second, {login, password}));
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 255);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(f->logRows().size(), 2);

        // A copy killed outright leaves its lock behind; the next start takes it over.
        InstanceProcesses::kill(first);
        QProcess third;
        QVERIFY(start(third, {login, password}));
        QTRY_COMPARE_WITH_TIMEOUT(copies.lockHolder(), third.processId(), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 4, 20000);
        InstanceProcesses::kill(third);
    }
};

QTEST_MAIN(TestChartmakerInstance)
#include "tst_chartmakerinstance.moc"
