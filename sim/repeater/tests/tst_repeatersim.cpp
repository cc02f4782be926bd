#include "BuildPaths.h"
#include "NetworkNamespace.h"
#include "RepeaterSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
const QHostAddress kOurs(QStringLiteral("10.77.0.1"));
const QHostAddress kRepeater(QStringLiteral("10.77.0.2"));
const QHostAddress kOther(QStringLiteral("10.77.0.3"));

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// What a /proc link names, as the kernel writes it ("net:[4026531840]").
QString linkText(const QString &path)
{
    char buffer[256];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromLatin1(buffer, int(n)) : QString();
}

// The network namespaces that the processes of this machine are in.
QSet<QString> namespacesInUse()
{
    QSet<QString> held;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids)
        if (pid.toInt() > 0)
            held << linkText(QStringLiteral("/proc/%1/ns/net").arg(pid));
    return held;
}
} // namespace

class TestRepeaterSim : public QObject
{
    Q_OBJECT

    RepeaterSimulator *m_sim = nullptr;
    QUdpSocket *m_tool = nullptr;

    // One request from the tool's side; the answer, or nothing when none came in time.
    QNetworkDatagram exchange(const QByteArray &request, int waitMs = 2000)
    {
        m_tool->writeDatagram(request, kRepeater, RepeaterSimulator::kPort);
        if (!m_tool->hasPendingDatagrams() &&
            !QSignalSpy(m_tool, &QUdpSocket::readyRead).wait(waitMs))
            return QNetworkDatagram();
        return m_tool->receiveDatagram();
    }

private slots:
    void init()
    {
        m_sim = new RepeaterSimulator(this);
        QString error;
        const qintptr fd =
            NetworkNamespace::deviceUdpSocket(kRepeater, RepeaterSimulator::kPort, &error);
        QVERIFY2(fd >= 0, qPrintable(error));
        QVERIFY2(m_sim->adopt(fd, &error), qPrintable(error));
        const qintptr other =
            NetworkNamespace::deviceUdpSocket(kOther, RepeaterSimulator::kPort, &error);
        QVERIFY2(other >= 0, qPrintable(error));
        QVERIFY2(m_sim->adoptForeign(other, &error), qPrintable(error));
        m_tool = new QUdpSocket(this);
        QVERIFY(m_tool->bind(QHostAddress::AnyIPv4, RepeaterSimulator::kPort,
                             QUdpSocket::DontShareAddress));
    }

    void cleanup()
    {
        delete m_sim;
        delete m_tool;
    }

    void readIsAnsweredWithTheConfiguration()
    {
        const QNetworkDatagram answer = exchange(hex("80883412"));
        QCOMPARE(answer.senderAddress(), kRepeater);
        QCOMPARE(answer.senderPort(), int(RepeaterSimulator::kPort));
        QByteArray want = RepeaterSimulator::sampleConfiguration();
        want[2] = char(0x34);
        want[3] = char(0x12);
        QCOMPARE(answer.data(), want);
        QCOMPARE(m_sim->captured().size(), 1);
        QCOMPARE(m_sim->captured().first().from, kOurs);
        QCOMPARE(m_sim->captured().first().port, RepeaterSimulator::kPort);
        QCOMPARE(m_sim->captured().first().bytes, hex("80883412"));
    }

    void ownWriterAndReader()
    {
        const QByteArray sample = RepeaterSimulator::sampleConfiguration();
        QCOMPARE(sample.size(), 52);
        QCOMPARE(sample.mid(8, 4), hex("281e140a")); // 10.20.30.40, last part first
        QCOMPARE(m_sim->address(8), QStringLiteral("10.20.30.40"));
        QCOMPARE(m_sim->number(25, 4), 151250000u);
        QCOMPARE(m_sim->number(50, 4), quint32(0x01EF)); // past the end reads 0
        QVERIFY(!m_sim->setConfiguration(sample.left(51)));
    }

    void writeIsStoredAndEchoed()
    {
        QByteArray write(52, char(0x5A));
        write[0] = char(0x80);
        write[1] = char(0x89);
        write[2] = char(0x07);
        write[3] = char(0x00);
        const QNetworkDatagram answer = exchange(write);
        QByteArray want = write;
        want[1] = char(0x88);
        QCOMPARE(answer.data(), want);
        QCOMPARE(m_sim->configuration(), want);
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("from");
        QTest::newRow("silent") << int(RepeaterSimulator::Mode::Silent) << false << 0 << 0 << "";
        QTest::newRow("late") << int(RepeaterSimulator::Mode::Late) << true << 52 << 0x88
                              << kRepeater.toString();
        QTest::newRow("wrong kind") << int(RepeaterSimulator::Mode::WrongKind) << true << 52 << 0x89
                                    << kRepeater.toString();
        QTest::newRow("short") << int(RepeaterSimulator::Mode::Short) << true << 51 << 0x88
                               << kRepeater.toString();
        QTest::newRow("foreign") << int(RepeaterSimulator::Mode::Foreign) << true << 52 << 0x88
                                 << kOther.toString();
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(bool, answers);
        QFETCH(int, size);
        QFETCH(int, kind);
        QFETCH(QString, from);
        m_sim->setMode(RepeaterSimulator::Mode(mode));
        m_sim->setLateDelay(300);
        QSignalSpy requests(m_sim, &RepeaterSimulator::requestReceived);
        const QNetworkDatagram answer = exchange(hex("80880100"), answers ? 5000 : 0);
        if (!answers) {
            QVERIFY(requests.count() == 1 || requests.wait());
            QVERIFY(!m_tool->hasPendingDatagrams());
            QCOMPARE(m_sim->answersSent(), 0);
            return;
        }
        QCOMPARE(answer.data().size(), size);
        QCOMPARE(quint8(answer.data().at(1)), quint8(kind));
        QCOMPARE(answer.senderAddress().toString(), from);
        QCOMPARE(answer.senderPort(), int(RepeaterSimulator::kPort));
    }

    // A repeater that follows its address answers a write that keeps it and the write that
    // moves it, and nothing at its old address after that; without following it answers on.
    void writtenAddressMovesIt_data()
    {
        QTest::addColumn<bool>("follows");
        QTest::newRow("follows its address") << true;
        QTest::newRow("stays") << false;
    }

    void writtenAddressMovesIt()
    {
        QFETCH(bool, follows);
        m_sim->setFollowsAddress(follows);
        m_sim->setAddress(8, kRepeater.toString());
        QByteArray write = m_sim->configuration();
        write[1] = char(0x89);
        QCOMPARE(exchange(write).senderAddress(), kRepeater);
        QVERIFY(m_sim->onItsAddress());

        write.replace(8, 4, hex("09004d0a")); // 10.77.0.9, last part first
        QCOMPARE(exchange(write).data().mid(8, 4), hex("09004d0a"));
        QCOMPARE(m_sim->onItsAddress(), !follows);
        QSignalSpy requests(m_sim, &RepeaterSimulator::requestReceived);
        const int answers = m_sim->answersSent();
        m_tool->writeDatagram(hex("80880200"), kRepeater, RepeaterSimulator::kPort);
        QVERIFY(requests.wait());
        // An answer leaves within the handler that records the request.
        QCOMPARE(m_sim->answersSent(), follows ? answers : answers + 1);
    }

    void malformedRequestsAreRecordedOnly()
    {
        QSignalSpy requests(m_sim, &RepeaterSimulator::requestReceived);
        for (const QByteArray &bad : {hex("8088"), hex("81880100"), hex("808a0100"),
                                      hex("80890100") + QByteArray(40, '\0'), QByteArray()}) {
            m_tool->writeDatagram(bad, kRepeater, RepeaterSimulator::kPort);
        }
        QTRY_COMPARE(requests.count(), 5);
        QCOMPARE(m_sim->answersSent(), 0);
        QCOMPARE(m_sim->configuration(), RepeaterSimulator::sampleConfiguration());
    }

    // A test that holds a device namespace and is killed: neither namespace stays behind, and
    // with them the veth pair is gone.
    void killedTestLeavesNoNamespace()
    {
        QProcess child;
        child.setProgram(BuildPaths::source(QStringLiteral("scripts/netns-run")));
        QStringList args = NetworkNamespace::deviceOptions(QStringLiteral("10.78.0.1/24"),
                                                           {QStringLiteral("10.78.0.2")});
        args << QStringLiteral("--") << QCoreApplication::applicationFilePath()
             << QStringLiteral("--hold-device");
        child.setArguments(args);
        child.start();
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
        const QStringList held = QString::fromLatin1(child.readLine()).trimmed().split(' ');
        QCOMPARE(held.size(), 3);
        QVERIFY(held.at(0).startsWith(QLatin1String("net:[")));
        QVERIFY(held.at(0) != held.at(1));
        QCOMPARE(linkText(QStringLiteral("/proc/%1/ns/net").arg(held.at(2))), held.at(1));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // The process that kept the device namespace leaves once the test is gone; then no
        // process is left in either namespace.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(held.at(2))), 60000);
        // The killed process's own children leave its namespace a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(!namespacesInUse().contains(held.at(0)), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!namespacesInUse().contains(held.at(1)), 60000);
    }
};

// Run again with --hold-device by the test above: says which namespaces it holds and which
// process keeps the device namespace, then waits to be killed.
int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--hold-device") == 0) {
        NetworkNamespace::enter(argc, argv, {});
        const QString device = qEnvironmentVariable("ZELKON_DEVICE_NETNS");
        std::printf("%s %s %s\n", qPrintable(linkText(QStringLiteral("/proc/self/ns/net"))),
                    qPrintable(linkText(device)), qPrintable(device.section('/', 2, 2)));
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    NetworkNamespace::enter(argc, argv,
                            NetworkNamespace::deviceOptions(
                                QStringLiteral("10.77.0.1/24"),
                                {QStringLiteral("10.77.0.2"), QStringLiteral("10.77.0.3")}));
    QCoreApplication app(argc, argv);
    TestRepeaterSim tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_repeatersim.moc"
