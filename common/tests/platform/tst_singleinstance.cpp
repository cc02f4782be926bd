#include "platform/SerialPorts.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <csignal>

// The test re-runs its own executable as the "first copy" so that two real processes meet.
namespace {
const char *kChildEnv = "ZELKON_SINGLE_CHILD";

int runChild(const QString &key)
{
    SingleInstance guard(key + "/RunSharedMemory", key + "/RunSemaphore");
    if (!guard.tryBecomeFirst()) {
        std::fputs("second\n", stdout);
        std::fflush(stdout);
        return 2;
    }
    QObject::connect(&guard, &SingleInstance::raiseRequested, [] {
        std::fputs("raised\n", stdout);
        std::fflush(stdout);
    });
    std::fputs("first\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QString m_key = QStringLiteral("ZelkonTest/si%1").arg(QCoreApplication::applicationPid());

    bool startFirst(QProcess &p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, m_key);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!p.waitForStarted())
            return false;
        while (!p.canReadLine()) {
            if (!p.waitForReadyRead(10000))
                return false;
        }
        return p.readLine() == "first\n";
    }

private slots:
    // "deep TMPDIR": a temporary folder so deep that a socket in it would not fit the 107
    // octets of a Unix socket's path (as in a clone's build folder); copies must meet all the same.
    void secondCopyIsFoundAndRaisesTheFirst_data()
    {
        QTest::addColumn<bool>("deep");
        QTest::newRow("TMPDIR as given") << false;
        QTest::newRow("deep TMPDIR") << true;
    }

    void secondCopyIsFoundAndRaisesTheFirst()
    {
        QFETCH(bool, deep);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const auto restoreTmp = qScopeGuard([&] {
            if (savedTmp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", savedTmp);
        });
        if (deep) {
            const QString tmp = base.filePath(QStringLiteral("clone-b/zelkon/build/tmp/") +
                                              QString(60, QLatin1Char('t')));
            QVERIFY(QDir().mkpath(tmp));
            QVERIFY(QFile::encodeName(tmp).size() > 108);
            qputenv("TMPDIR", QFile::encodeName(tmp));
        }

        QProcess first;
        QVERIFY(startFirst(first));
        {
            SingleInstance second(m_key + "/RunSharedMemory", m_key + "/RunSemaphore");
            QVERIFY(!second.tryBecomeFirst());
            QVERIFY(second.askFirstToRaise());
        }
        QTRY_VERIFY_WITH_TIMEOUT(first.bytesAvailable() > 0 || first.waitForReadyRead(100), 5000);
        QCOMPARE(first.readLine(), QByteArray("raised\n"));

        // After the first copy is killed outright, its lock is stale and a new start succeeds.
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
        SingleInstance again(m_key + "/RunSharedMemory", m_key + "/RunSemaphore");
        QVERIFY(again.tryBecomeFirst());
        // And it serves later copies itself.
        QSignalSpy raised(&again, &SingleInstance::raiseRequested);
        QProcess third;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, m_key);
        third.setProcessEnvironment(env);
        third.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 2);
        QCOMPARE(third.readAll(), QByteArray("second\n"));
    }

    void cleanEndReleasesTheGuard()
    {
        const QString key = m_key + "b";
        {
            SingleInstance a(key + "/RunSharedMemory", key + "/RunSemaphore");
            QVERIFY(a.tryBecomeFirst());
            SingleInstance b(key + "/RunSharedMemory", key + "/RunSemaphore");
            QVERIFY(!b.tryBecomeFirst());
        }
        SingleInstance c(key + "/RunSharedMemory", key + "/RunSemaphore");
        QVERIFY(c.tryBecomeFirst());
    }

    void comPortNames_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("expected");
        QTest::newRow("COM1 default") << "COM1" << "" << "/dev/ttyS0";
        QTest::newRow("COM3 from environment") << "COM3" << "/dev/pts/7" << "/dev/pts/7";
        QTest::newRow("device path unchanged") << "/dev/ttyUSB0" << "" << "/dev/ttyUSB0";
    }

    void comPortNames()
    {
        QFETCH(QString, port);
        QFETCH(QString, env);
        QFETCH(QString, expected);
        qunsetenv("ZELKON_COM1");
        if (!env.isEmpty())
            qputenv("ZELKON_COM3", env.toUtf8());
        QCOMPARE(SerialPorts::deviceFor(port), expected);
        qunsetenv("ZELKON_COM3");
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString childKey = qEnvironmentVariable(kChildEnv);
    if (!childKey.isEmpty())
        return runChild(childKey);
    TestSingleInstance t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_singleinstance.moc"
