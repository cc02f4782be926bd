#include "BuildPaths.h"

#include "InstanceProcesses.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Real netwatch processes meet through the guard with the program's own keys. The children get a
// TMPDIR of this test, where the guard keeps its lock file and its socket.
class TestNetwatchInstance : public QObject
{
    Q_OBJECT

private:
    InstanceProcesses copies{QStringLiteral("Zelkon/netwatch/RunSharedMemory"),
                             QStringLiteral("Zelkon/netwatch/RunSemaphore")};
    QTemporaryDir m_dir;

    bool start(QProcess &p)
    {
        // A working directory named after the group: no registry entry is needed.
        return copies.start(p, BuildPaths::built(QStringLiteral(NETWATCH_BIN)), QStringList(),
                            m_dir.filePath(QStringLiteral("registry.ini")),
                            m_dir.filePath(QStringLiteral("Zelkon")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Zelkon"))));
        QVERIFY(copies.setUp());
    }

    void secondStartEndsAndAKilledFirstIsReplaced()
    {
        QProcess first;
        QVERIFY(start(first));
        QTRY_COMPARE_WITH_TIMEOUT(copies.lockHolder(), first.processId(), 20000);

        // The second copy finds the first, asks it to come forward and ends with -1.
        QProcess second;
        QVERIFY(start(second));
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 255);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(copies.lockHolder(), first.processId());

        // A copy killed outright leaves its lock behind; the next start takes it over.
        InstanceProcesses::kill(first);
        QProcess third;
        QVERIFY(start(third));
        QTRY_COMPARE_WITH_TIMEOUT(copies.lockHolder(), third.processId(), 20000);
        QCOMPARE(third.state(), QProcess::Running);

        // And the new first copy turns later ones away in its turn.
        QProcess fourth;
        QVERIFY(start(fourth));
        QVERIFY(fourth.waitForFinished(20000));
        QCOMPARE(fourth.exitCode(), 255);
        InstanceProcesses::kill(third);
    }
};

QTEST_GUILESS_MAIN(TestNetwatchInstance)
#include "tst_netwatchinstance.moc"
