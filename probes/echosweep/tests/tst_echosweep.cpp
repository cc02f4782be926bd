#include "BuildPaths.h"
#include "EchoScanner.h"
#include "EchoSweep.h"
#include "FreshRegistry.h"
#include "NetworkNamespace.h"
#include "account/SettingsWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTest>

#include <optional>

namespace {

QString dotted(quint32 a)
{
    return QHostAddress(a).toString();
}

QStringList sortedLines(const QByteArray &out)
{
    QStringList lines = QString::fromLatin1(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.sort();
    return lines;
}

QString line(const char *address)
{
    return QString::fromLatin1(address).leftJustified(15, QLatin1Char(' '));
}

} // namespace

class TestEchoSweep : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;

    // A registry (inherited by echosweep) whose MonP has the given polling period, or that has
    // no MonP at all.
    void setPeriod(std::optional<int> seconds)
    {
        m_registry.next();
        if (seconds) {
            MonPWord word;
            word.pollPeriod = quint16(*seconds);
            SettingsWords::writeRaw(SettingsWords::defaultGroup(), QLatin1String(MonPWord::name),
                                    word.encode());
        }
    }

    struct Run
    {
        int exitCode = 0;
        QByteArray out, err;
        qint64 ms = 0;
        bool finished = false;
    };

    Run runSweep(const QStringList &arguments, int limitMs = 60000)
    {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(BuildPaths::built(QStringLiteral(ECHOSWEEP)), arguments);
        Run r;
        if (!p.waitForStarted())
            return r;
        r.finished = p.waitForFinished(limitMs);
        r.ms = clock.elapsed();
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

private slots:
    void parseAddress_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "10.0.0.1" << true << "10.0.0.1";
        QTest::newRow("empty part") << "10..0.1" << true << "10.0.0.1";
        QTest::newRow("low 8 bits") << "10.0.0.300" << true << "10.0.0.44";
        QTest::newRow("letters") << "a.b.c.d" << true << "0.0.0.0";
        QTest::newRow("negative") << "10.0.-1.2" << true << "10.0.0.2";
        QTest::newRow("three parts") << "10.0.0" << false << "";
        QTest::newRow("five parts") << "10.0.0.1.5" << false << "";
        QTest::newRow("host name") << "station.local" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void parseAddress()
    {
        QFETCH(QString, argument);
        QFETCH(bool, taken);
        QFETCH(QString, address);
        quint32 value = 0;
        QCOMPARE(EchoSweep::parseAddress(argument, &value), taken);
        if (taken)
            QCOMPARE(dotted(value), address);
    }

    void answerLine()
    {
        QCOMPARE(EchoSweep::answerLine(QHostAddress("10.0.0.1").toIPv4Address()),
                 QByteArray("10.0.0.1       \n"));
        QCOMPARE(EchoSweep::answerLine(QHostAddress("192.168.100.200").toIPv4Address()),
                 QByteArray("192.168.100.200\n"));
    }

    void budget_data()
    {
        QTest::addColumn<int>("period"); // -1: no MonP
        QTest::addColumn<bool>("present");
        QTest::addColumn<uint>("budgetMs");
        QTest::addColumn<qint64>("echoTimeoutMs");
        QTest::newRow("28 s") << 28 << true << 14000u << qint64(13500);
        QTest::newRow("29 s") << 29 << true << 14000u << qint64(13500);
        QTest::newRow("3600 s") << 3600 << true << 1800000u << qint64(1799500);
        QTest::newRow("2 s") << 2 << true << 1000u << qint64(500);
        // Below what the settings editor writes: a floor instead of a time-out that wraps.
        QTest::newRow("1 s") << 1 << true << 1000u << qint64(500);
        // The monitor polls at its default period then; the scan keeps pace with it.
        QTest::newRow("0 s") << 0 << true << 14000u << qint64(13500);
        QTest::newRow("absent") << -1 << false << 0u << qint64(0);
    }
    void budget()
    {
        QFETCH(int, period);
        QFETCH(bool, present);
        QFETCH(uint, budgetMs);
        QFETCH(qint64, echoTimeoutMs);
        setPeriod(period < 0 ? std::nullopt : std::optional<int>(period));
        quint32 budget = 0;
        QCOMPARE(EchoSweep::readBudget(&budget), present);
        if (present) {
            QCOMPARE(budget, quint32(budgetMs));
            EchoSettings settings;
            settings.budgetMs = budget;
            QCOMPARE(EchoScanner(settings).echoTimeoutMs(), echoTimeoutMs);
        }
    }

    void failures_data()
    {
        QTest::addColumn<bool>("monP");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        // The settings are looked at before the arguments.
        QTest::newRow("no MonP") << false << QStringList{"127.0.0.1"} << QByteArray("net zelkon");
        QTest::newRow("no arguments") << true << QStringList{} << QByteArray("net ip");
        QTest::newRow("no address") << true << QStringList{"10.0.0", "10.0.0.1.5", "station.local"}
                                    << QByteArray("err ip data. net ip");
    }
    void failures()
    {
        QFETCH(bool, monP);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        setPeriod(monP ? std::optional<int>(4) : std::nullopt);
        const Run r = runSweep(arguments);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 255); // -1
        QCOMPARE(r.err, err);
        QCOMPARE(r.out, QByteArray());
    }

    void answeringAddresses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("loopback and a malformed argument")
            << QStringList{"127.0.0.1", "127.0.0.2", "10.0.0"}
            << QStringList{line("127.0.0.1"), line("127.0.0.2")};
        QTest::newRow("lenient forms")
            << QStringList{"127..0.3", "127.0.0.260", "127.x.0.5"}
            << QStringList{line("127.0.0.3"), line("127.0.0.4"), line("127.0.0.5")};
        QTest::newRow("twice") << QStringList{"127.0.0.6", "127.0.0.6"}
                               << QStringList{line("127.0.0.6"), line("127.0.0.6")};
        QTest::newRow("silent and unreachable left out")
            << QStringList{"10.99.0.1", "127.0.0.7", "10.97.0.2"} << QStringList{line("127.0.0.7")};
        QTest::newRow("nobody answers") << QStringList{"10.99.0.2", "192.0.2.1"} << QStringList{};
    }
    void answeringAddresses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, lines);
        setPeriod(2); // a silent address costs two echoes of 500 ms
        const Run r = runSweep(arguments);
        QVERIFY(r.finished);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(sortedLines(r.out), lines);
        QVERIFY(r.out.isEmpty() || r.out.endsWith('\n'));
    }

    // However many addresses are silent, the run ends before netwatch's next round.
    void manySilentAddressesEndWithinThePeriod()
    {
        const int period = 6; // echo time-out 2.5 s: the scan ends after 5 s
        setPeriod(period);
        QStringList arguments{QStringLiteral("127.0.0.9")};
        for (int i = 0; i < 300; ++i)
            arguments << QStringLiteral("10.99.%1.%2").arg(i / 200).arg(i % 200 + 1);
        for (int i = 2; i < 40; ++i)
            arguments << QStringLiteral("10.97.0.%1").arg(i);
        QProcess p;
        p.start(BuildPaths::built(QStringLiteral(ECHOSWEEP)), arguments);
        QVERIFY(p.waitForStarted());
        // The loopback answer marks the start of the scan, whatever the process's own start
        // took on a busy machine.
        QVERIFY(p.waitForReadyRead(30000));
        QElapsedTimer scan;
        scan.start();
        QVERIFY(p.waitForFinished(60000));
        // Waves of 32 addresses would take eleven times as long.
        QVERIFY2(scan.elapsed() < period * 1000,
                 qPrintable(QStringLiteral("the scan took %1 ms").arg(scan.elapsed())));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()), line("127.0.0.9") + '\n');
    }

    // A budget of 0 in MonP must not turn into a time-out of weeks.
    void zeroBudgetEnds()
    {
        setPeriod(1);
        const Run r = runSweep({QStringLiteral("10.99.0.3"), QStringLiteral("127.0.0.10")}, 30000);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(sortedLines(r.out), QStringList{line("127.0.0.10")});
    }

    // netwatch reads the pipe while echosweep runs: an answer is there before the run ends.
    void pipeReaderSeesAnswerAtOnce()
    {
        setPeriod(4);
        QProcess p;
        p.start(BuildPaths::built(QStringLiteral(ECHOSWEEP)),
                {QStringLiteral("10.99.0.4"), QStringLiteral("127.0.0.11")});
        QVERIFY(p.waitForStarted());
        QByteArray seen;
        while (!seen.contains('\n') && p.waitForReadyRead(10000))
            seen += p.readAllStandardOutput();
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(seen, QByteArray("127.0.0.11     \n"));
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }

    // More addresses than one socket's sequence numbers can name: every one is probed and
    // reported exactly once.
    void everyAddressOnce()
    {
        QVector<quint32> addresses;
        const quint32 base = QHostAddress("127.16.0.1").toIPv4Address();
        for (quint32 i = 0; i < 33000; ++i)
            addresses << base + i;
        addresses << QHostAddress("10.99.0.5").toIPv4Address();
        EchoSettings settings;
        settings.budgetMs = 1000;
        QHash<quint32, int> answers;
        EchoScanner scanner(settings);
        QCOMPARE(scanner.scan(addresses, [&](quint32 a) { ++answers[a]; }), 0);
        QCOMPARE(answers.size(), 33000);
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            QCOMPARE(it.value(), 1);
        QVERIFY(!answers.contains(addresses.last()));
    }
};

namespace {
QStringList namespaceOptions()
{
    QStringList options{"--silent", "10.99.0.0/16", "--unreachable", "10.97.0.1/24"};
    if (qEnvironmentVariable("ECHOSWEEP_SOCKET") == QLatin1String("datagram"))
        options << QStringLiteral("--ping-group");
    return options;
}
} // namespace

int main(int argc, char *argv[])
{
    NetworkNamespace::enter(argc, argv, namespaceOptions());
    QCoreApplication app(argc, argv);
    TestEchoSweep tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_echosweep.moc"
