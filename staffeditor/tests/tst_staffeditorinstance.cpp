#include "InstanceProcesses.h"

#include <QProcess>
#include <QTest>

namespace {
// Cyrillic, so that a command line read in any other encoding than UTF-8 fails the login.
const QString password = QStringLiteral("Кадры-Ж 5");
} // namespace

// Real user editor processes with the program's own guard keys, in the fixture's registry.
class TestStaffeditorInstance : public InstanceTestCase
{
    Q_OBJECT
public:
    TestStaffeditorInstance()
        : InstanceTestCase(QStringLiteral("staffeditorinstance"), QStringLiteral(STAFFEDITOR_BIN),
                           QStringLiteral("Zelkon/staffeditor/RunSharedMemory"),
                           QStringLiteral("Zelkon/staffeditor/RunSemaphore"))
    {
    }

private slots:
    // The first copy logs in with the Cyrillic password from its command line; a second copy
    // asks it to come forward, ends with -1 and writes nothing.
    void secondStartRaisesTheFirst()
    {
        const QString login = f->addUser(password, 1u << 3, 3);
        QProcess first;
        QVERIFY(start(first, {login, password}));
        QTRY_COMPARE_WITH_TIMEOUT(copies.lockHolder(), first.processId(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 2, 20000);
        QCOMPARE(f->logRows().at(1), login + QStringLiteral("|1||0x3|3|"));

        QProcess second;
        QVERIFY(start(second, {login, password}));
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 255);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(f->logRows().size(), 2);
        InstanceProcesses::kill(first);
    }
};

QTEST_MAIN(TestStaffeditorInstance)
#include "tst_staffeditorinstance.moc"
