// Polling rounds of the monitor over 250, 1000 and 4000 simulated stations with 4 state
// parameters each, beside the reference pollers of bench/refpoll over the same stations in the
// same run, taking turns round by round. Every poller but one reads its replies from one socket
// with the receive buffer the monitor's station socket has:
//   netwatch          the monitor's round: 4 single-OID GetRequests per station, each after the
//                     previous reply;
//   net-snmp 1x4      net-snmp's asynchronous API over one UDP transport, in the same shape;
//   net-snmp 4/1      net-snmp's asynchronous API over one UDP transport, one GetRequest of the 4
//                     OIDs per station (its figures count values, 4 to a reply);
//   net-snmp 1x4, socket per station
//                     net-snmp's asynchronous API with a session, and so a socket with the
//                     kernel's default buffer, for every station, in the shape of netwatch;
//   UDP floor         plain UDP request/reply pairs in the same shape, no SNMP work at all.
// Then the monitor, net-snmp 1x4 and the floor over 1000 and 4000 stations under a radio
// network's conditions, every socket holding a stock kernel's receive buffer: every reply 300 ms
// or 1 s late, and every second station silent; and behind the simulator's path (sim/path): 4000
// stations behind a 10 Mbit/s link with a tail-drop queue of 1000 packets, and 1000 and 4000
// behind a 2 Mbit/s link with a queue of 200 and behind a link that loses 5 % each way at random.
// Each map's rounds begin after a round of each poller that is not counted (the map's pages and
// the simulator's replies warm, the pacing measured), the path's losses follow fixed seeds, and
// the figures are medians: two runs on an idle machine agree.
// Figures: wall time of a round from its start to the last reply (median, best and worst),
// processor time per value of the poller's process (the simulator runs as a process of its own),
// the monitor's longest stretch of work on its window's thread in a round (processor time
// between two beats of a 1 ms timer there), and values lost (answering stations' values not taken within the round). Each map gives the
// monitor's median as a ratio to the floor's and to net-snmp 1x4's, each with what that reference
// lost: a reference that lost values ended its round sooner for it, so the headline is the ratio to
// the floor where the floor lost nothing, else to net-snmp 1x4 where it lost nothing, else none.
// The stations listen on 127.43.x.y:161, so it runs as root, best in a network namespace of its
// own, from a Release build:
//
//     unshare -n sh -c 'ip link set lo up && eval "$(scripts/localdb start >/dev/null;
//         scripts/localdb env)" && QT_QPA_PLATFORM=offscreen
//         build/release/bench/netwatch-poll/bench_netwatch_poll [rounds] [network...]'
//
// where a network is one of loopback, 300ms, 1s, silent and path (all when none is named).
#include "BuildPaths.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "LoopGapWatch.h"
#include "PollFixture.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QUdpSocket>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

const int Sizes[] = {250, 1000, 4000};
const int Largest = 4000;
const int States = 4;
const int TypeNumber = 9;
const QString Community = QStringLiteral("kestrel");
const quint32 FirstAddress = 127u << 24 | 43u << 16 | 0u << 8 | 1u;

QString address(int i)
{
    const quint32 a = FirstAddress + quint32(i);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

QStringList oids()
{
    QStringList out;
    for (int p = 1; p <= States; ++p)
        out << QStringLiteral("1.3.6.1.4.1.98.%1.0").arg(p);
    return out;
}

// The network a row is polled over.
struct Network
{
    const char *title;
    int delayMs;     // every reply this late
    bool halfSilent; // every second station answers nothing
    const char *path = nullptr; // the simulator's path settings (JSON), none when null
    int limitMs = 0;            // the longest a round is awaited; 0: 5 s beyond the delays
};

int roundLimitMs(const Network &network)
{
    return network.limitMs > 0 ? network.limitMs : 5000 + States * network.delayMs;
}

bool silent(const Network &network, int i)
{
    return network.halfSilent && i % 2 == 1;
}

QByteArray scenario(const Network &network)
{
    QStringList values;
    for (const QString &oid : oids())
        values << QStringLiteral("\"%1\":0").arg(oid);
    QStringList stations;
    for (int i = 0; i < Largest;) {
        // Runs of stations alike, as few as the network allows.
        const int run = network.halfSilent ? 1 : Largest;
        stations << QStringLiteral("{\"address\":\"%1\",\"count\":%2,\"profile\":\"station\","
                                   "\"delayMs\":%3%4}")
                        .arg(address(i))
                        .arg(run)
                        .arg(network.delayMs)
                        .arg(silent(network, i) ? QStringLiteral(",\"silent\":true") : QString());
        i += run;
    }
    return QStringLiteral("{\"community\":\"%1\",\"profiles\":{\"station\":{%2}},%4"
                          "\"stations\":[%3]}")
        .arg(Community, values.join(QLatin1Char(',')), stations.join(QLatin1Char(',')),
             network.path ? QStringLiteral("\"path\":%1,").arg(QLatin1String(network.path))
                          : QString())
        .toUtf8();
}

QString mapName(int stations)
{
    return QStringLiteral("Опрос %1").arg(stations);
}

bool fill(MapFixture &f, int stations)
{
    const quint32 map = f.addMap(mapName(stations), QImage(), 0, 8000, 8000);
    if (!map)
        return false;
    QSqlDatabase root = f.root();
    root.transaction();
    for (int i = 0; i < stations; ++i) {
        MapFixture::Station s;
        s.name = QStringLiteral("Станция %1").arg(i + 1);
        s.type = TypeNumber;
        s.pos = QPoint(20 + 100 * (i % 70), 20 + 80 * (i / 70));
        s.ip1 = PollFixture::word(address(i));
        if (!f.addStation(map, s))
            return false;
    }
    return root.commit();
}

// One poller's rounds.
struct Figures
{
    QVector<double> wallMs;
    double cpuMs = 0;
    qint64 faults = -1;   // page faults of the monitor's process (unknown for the references)
    qint64 switches = -1; // times its threads waited
    qint64 values = 0;
    qint64 lost = 0;
    int buffer = -1; // the receive buffer of its one socket (SO_RCVBUF); 0: a socket per station
    qint64 longestStretchMs = -1; // the window thread's longest work without its event loop

    void add(double wall, double cpu, qint64 got, qint64 missing)
    {
        wallMs << wall;
        cpuMs += cpu;
        values += got;
        lost += missing;
    }
    double medianMs() const
    {
        if (wallMs.isEmpty())
            return 0;
        QVector<double> sorted = wallMs;
        std::sort(sorted.begin(), sorted.end());
        const int n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double bestMs() const
    {
        return wallMs.isEmpty() ? 0 : *std::min_element(wallMs.begin(), wallMs.end());
    }
    double worstMs() const
    {
        return wallMs.isEmpty() ? 0 : *std::max_element(wallMs.begin(), wallMs.end());
    }
    void print(const char *name) const
    {
        if (wallMs.isEmpty())
            return;
        std::printf("  %-34s round %8.1f ms (best %7.1f, worst %7.1f)  %6.2f us processor per "
                    "value  %6lld values lost",
                    name, medianMs(), bestMs(), worstMs(),
                    values ? 1000.0 * cpuMs / double(values) : 0.0, static_cast<long long>(lost));
        if (buffer > 0)
            std::printf("  (buffer %d)", buffer);
        std::printf("\n");
        if (faults >= 0 && values)
            std::printf("  %-34s %6.2f page faults and %6.2f waits per value\n", "",
                        double(faults) / double(values), double(switches) / double(values));
        if (longestStretchMs >= 0)
            std::printf("  %-34s longest stretch of work on the window's thread %lld ms\n", "",
                        static_cast<long long>(longestStretchMs));
    }
};

// Runs the reference pollers. They start from a shell that the benchmark starts before the maps
// are loaded: a fork of the benchmark itself, once the maps are in, would leave every page of the
// monitor's memory copy-on-write, and the monitor's next round would pay a page fault per page
// it writes, a cost of the measurement and not of the monitor.
class ReferenceRunner
{
public:
    bool start()
    {
        m_shell.setProcessChannelMode(QProcess::MergedChannels);
        m_shell.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("while read -r line; do \"$0\" $line || echo failed; done"),
                       BuildPaths::built(QStringLiteral(REFPOLL))});
        return m_shell.waitForStarted(10000);
    }
    ~ReferenceRunner()
    {
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(10000);
    }

    // One round of a reference poller, which should take `expected` values, its one socket
    // holding `buffer` octets of receive buffer: false when it could not run.
    bool run(const QString &mode, int stations, int buffer, qint64 expected, Figures &figures)
    {
        const QStringList args = QStringList{mode, address(0), QString::number(stations), Community,
                                             QString::number(buffer)} +
                                 oids();
        m_shell.write(args.join(QLatin1Char(' ')).toLatin1() + '\n');
        // Anything refpoll says on its error channel comes before its figures, or instead.
        for (;;) {
            while (!m_shell.canReadLine()) {
                if (!m_shell.waitForReadyRead(60000)) {
                    std::fprintf(stderr, "bench_netwatch_poll: refpoll %s gave no figures\n",
                                 qPrintable(mode));
                    return false;
                }
            }
            const QByteArray line = m_shell.readLine().trimmed();
            const QList<QByteArray> words = line.split(' ');
            bool ok = words.size() == 6;
            double numbers[6] = {};
            for (int i = 0; ok && i < 6; ++i)
                numbers[i] = words[i].toDouble(&ok);
            if (ok) {
                // To its last reply: a silent station's time-out is no part of the round's work.
                const qint64 values = qint64(numbers[1]);
                figures.add(numbers[4], numbers[3], values, qMax<qint64>(0, expected - values));
                figures.buffer = int(numbers[5]);
                return true;
            }
            std::fprintf(stderr, "bench_netwatch_poll: refpoll %s: %s\n", qPrintable(mode),
                         line.constData());
            if (line == "failed")
                return false;
        }
    }

private:
    QProcess m_shell;
};

qint64 repliesTaken(MainWindowTestAccess &a, int stations)
{
    qint64 replies = 0;
    for (int i = 0; i < stations; ++i)
        replies += a.answered().at(i) == 1 ? States : qint64(a.paramPosition().at(i));
    return replies;
}

// Whether every station that answers has answered its whole list.
bool allAnswered(MainWindowTestAccess &a, const Network &network)
{
    for (int i = 0; i < a.answered().size(); ++i) {
        if (a.answered().at(i) != 1 && !silent(network, i))
            return false;
    }
    return true;
}

qint64 answering(const Network &network, int stations)
{
    qint64 count = 0;
    for (int i = 0; i < stations; ++i)
        count += !silent(network, i);
    return count;
}

// Runs the event loop until every answering station has answered or `timeoutMs` have passed.
void awaitAnswers(MainWindowTestAccess &a, const Network &network, int timeoutMs)
{
    PollFixture::runEventsUntil([&] { return allAnswered(a, network); }, timeoutMs);
}

// One round of the monitor; a round that does not complete within 5 s beyond what its replies'
// delays take counts what is missing.
void netwatchRound(MainWindow &w, MainWindowTestAccess &a, const Network &network, int stations,
                   Figures &figures)
{
    QElapsedTimer timer;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const std::clock_t cpuStart = std::clock();
    LoopGapWatch stretch(1);
    timer.start();
    // The rounds run one after the other, each a whole period after the last as far as the
    // monitor knows: a silent station's question of the last one is over, and every station is
    // asked.
    a.periodPassed();
    w.Timer_State_Event();
    awaitAnswers(a, network, roundLimitMs(network));
    const double wall = timer.nsecsElapsed() / 1e6;
    const double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    stretch.stop();
    figures.longestStretchMs = qMax(figures.longestStretchMs, stretch.longestBusy());
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    figures.faults = qMax<qint64>(figures.faults, 0) + (after.ru_minflt - before.ru_minflt) +
                     (after.ru_majflt - before.ru_majflt);
    figures.switches = qMax<qint64>(figures.switches, 0) + (after.ru_nvcsw - before.ru_nvcsw) +
                       (after.ru_nivcsw - before.ru_nivcsw);
    const qint64 replies = repliesTaken(a, stations);
    figures.add(wall, cpu, replies, answering(network, stations) * States - replies);
}

// The rounds over each map of `sizes` through `network`, the pollers taking turns.
bool measure(MainWindow &w, MainWindowTestAccess &a, ReferenceRunner &references,
             const Network &network, const QVector<int> &sizes, bool allPollers, int rounds)
{
    for (int stations : sizes) {
        a.settings().lastMap = mapName(stations);
        a.settings().openLastMapOnce = true; // opens that map without asking
        w.on_MAP_Open_triggered();
        if (!a.mapOpen() || a.map()->Stantion_Count() != stations) {
            std::fprintf(stderr, "bench_netwatch_poll: the map of %d did not open\n", stations);
            return false;
        }
        // The round that switching on runs first, and a round of each poller, as a warm-up.
        a.chkMonitoring()->setChecked(true);
        w.Change_State_Monitoring(true);
        awaitAnswers(a, network, 5000 + roundLimitMs(network));

        const qint64 expected = answering(network, stations) * States;
        const int buffer =
            a.stationSocket()->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
        Figures netwatch, single, multi, sessions, floor;
        {
            Figures warm;
            netwatchRound(w, a, network, stations, warm);
            if (!references.run(QStringLiteral("single"), stations, buffer, expected, warm) ||
                !references.run(QStringLiteral("floor"), stations, buffer, expected, warm))
                return false;
        }
        netwatch.buffer = buffer;
        for (int round = 0; round < rounds; ++round) {
            netwatchRound(w, a, network, stations, netwatch);
            if (!references.run(QStringLiteral("single"), stations, buffer, expected, single) ||
                !references.run(QStringLiteral("floor"), stations, buffer, expected, floor))
                return false;
            if (allPollers &&
                (!references.run(QStringLiteral("multi"), stations, buffer, expected, multi) ||
                 !references.run(QStringLiteral("sessions"), stations, 0, expected, sessions)))
                return false;
        }
        int working = 0;
        for (int i = 0; i < stations; ++i)
            working += a.map()->Get_Stantion(i)->Get_State() == 3;
        std::printf("%d stations%s, %lld values per round (%d stations shown working), "
                    "netwatch lost %lld:\n",
                    stations, network.title, static_cast<long long>(expected), working,
                    static_cast<long long>(netwatch.lost));
        const auto ratio = [&](const Figures &reference) {
            return reference.medianMs() > 0 ? netwatch.medianMs() / reference.medianMs() : 0.0;
        };
        const auto bestRatio = [&](const Figures &reference) {
            return reference.bestMs() > 0 ? netwatch.bestMs() / reference.bestMs() : 0.0;
        };
        std::printf("  netwatch takes %.2fx the UDP floor's time (best %.2fx; the floor lost "
                    "%lld) and %.2fx net-snmp 1x4's (best %.2fx; it lost %lld)\n",
                    ratio(floor), bestRatio(floor), static_cast<long long>(floor.lost),
                    ratio(single), bestRatio(single), static_cast<long long>(single.lost));
        if (floor.lost == 0)
            std::printf("  headline: %.2fx the UDP floor, which lost nothing\n", ratio(floor));
        else if (single.lost == 0)
            std::printf("  headline: %.2fx net-snmp 1x4, which lost nothing\n", ratio(single));
        else
            std::printf("  headline: none, every reference lost values\n");
        netwatch.print("netwatch");
        const StationPoller::Figures pacing = a.pacing();
        std::printf("  %-34s pacing: the path's rate %.0f requests a second (0: unbound), cut %d "
                    "times (%d undone), %llu probes lost\n",
                    "", pacing.pathRate(), pacing.slowings(), pacing.slowingsUndone(),
                    static_cast<unsigned long long>(pacing.lostProbes()));
        single.print("net-snmp 1x4");
        multi.print("net-snmp 4/1");
        sessions.print("net-snmp 1x4, socket per station");
        floor.print("UDP floor");
        w.Change_State_Monitoring(false);
        a.chkMonitoring()->setChecked(false);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Each map's figures as soon as they are measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? qMax(1, std::atoi(argv[1])) : 9;
    // The networks named after the rounds, every one when none is.
    const char *const names[] = {"loopback", "300ms", "1s", "silent", "path"};
    QSet<QByteArray> chosen;
    for (int i = 2; i < argc; ++i) {
        if (std::find_if(std::begin(names), std::end(names), [&](const char *n) {
                return qstrcmp(n, argv[i]) == 0;
            }) == std::end(names)) {
            std::fprintf(stderr,
                         "bench_netwatch_poll: %s is no network (loopback, 300ms, 1s, "
                         "silent, path)\n",
                         argv[i]);
            return 2;
        }
        chosen.insert(argv[i]);
    }
    const auto runs = [&](const char *name) { return chosen.isEmpty() || chosen.contains(name); };
    ReferenceRunner references;
    if (!references.start()) {
        std::fprintf(stderr, "bench_netwatch_poll: no shell for the reference pollers\n");
        return 1;
    }
    const Network loopback{"", 0, false};
    stationsim::StationSimProcess sim;
    if (!sim.start(scenario(loopback))) {
        std::fprintf(stderr, "bench_netwatch_poll: %s\n", qPrintable(sim.errorText()));
        return 1;
    }
    MapFixture f(QStringLiteral("benchpoll"));
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_netwatch_poll: %s\n", qPrintable(error));
        return 1;
    }
    for (int stations : Sizes) {
        if (!fill(f, stations)) {
            std::fprintf(stderr, "bench_netwatch_poll: the map could not be written\n");
            return 1;
        }
    }

    // A window of its own for each path: what the pacing learnt of one path (its rate) is not
    // carried into the figures of the next.
    const auto window = [&f](std::unique_ptr<MainWindow> &w,
                             std::unique_ptr<MainWindowTestAccess> &a) {
        a.reset();
        w = std::make_unique<MainWindow>();
        if (!f.prepare(*w))
            return false;
        a = std::make_unique<MainWindowTestAccess>(*w);
        a->prototypes() = {PollFixture::benchType(TypeNumber, States)};
        a->settings().pollPeriod = 3600000; // rounds only when the benchmark runs them
        a->settings().soundMode = 0;
        a->settings().monitorOnOpen = false;
        a->settings().openLastMap = false;
        return true;
    };
    std::unique_ptr<MainWindow> window0;
    std::unique_ptr<MainWindowTestAccess> access0;
    if (!window(window0, access0))
        return 1;
    MainWindow &w = *window0;
    MainWindowTestAccess &a = *access0;

    std::printf("bench_netwatch_poll: %d state parameters per station, one GetRequest each; "
                "median of %d rounds per poller, taking turns\n",
                States, rounds);
    if (runs("loopback") && !measure(w, a, references, loopback, {250, 1000, 4000}, true, rounds))
        return 1;

    // A radio network, through the receive buffer of a stock kernel's limit.
    a.receiveBuffer() = PollFixture::StockReceiveBuffer / 2;
    std::printf("\nEvery socket with the receive buffer of a stock kernel's limit (%d octets as "
                "SO_RCVBUF reports it; a stock kernel grants netwatch's own ask of 1 MiB twice "
                "that):\n",
                PollFixture::StockReceiveBuffer);
    const Network radio[] = {{", replies after 300 ms", 300, false},
                             {", replies after 1 s", 1000, false},
                             {", every second one silent", 0, true}};
    for (int n = 0; n < 3; ++n) {
        const Network &network = radio[n];
        if (!runs(names[n + 1]))
            continue;
        if (!sim.load(scenario(network))) {
            std::fprintf(stderr, "bench_netwatch_poll: %s\n", qPrintable(sim.errorText()));
            return 1;
        }
        if (!measure(w, a, references, network, {1000, 4000}, false, rounds))
            return 1;
    }
    // Between the pollers and the stations, the simulator's path. A round is awaited for the
    // demo's period of 5 s, behind 2 Mbit/s for two (16 000 requests take 4.7 s of the link): a
    // question lost three times waits for its period (an hour here), and its value counts as
    // lost, so behind a lossy path every round lasts its limit.
    struct PathRow
    {
        Network network;
        QVector<int> sizes;
    };
    const PathRow paths[] = {
        {{", behind 10 Mbit/s with a queue of 1000 packets", 0, false,
          "{\"rateBitsPerSecond\":10000000,\"queue\":1000,\"seed\":3}", 5000},
         {4000}},
        {{", behind 2 Mbit/s with a queue of 200 packets", 0, false,
          "{\"rateBitsPerSecond\":2000000,\"queue\":200,\"seed\":11}", 10000},
         {1000, 4000}},
        {{", behind a link losing 5 % each way", 0, false, "{\"lossPercent\":5,\"seed\":5}",
          5000},
         {1000, 4000}}};
    for (const PathRow &row : paths) {
        if (!runs("path"))
            break;
        if (!sim.load(scenario(row.network))) {
            std::fprintf(stderr, "bench_netwatch_poll: %s\n", qPrintable(sim.errorText()));
            return 1;
        }
        std::unique_ptr<MainWindow> pathWindow;
        std::unique_ptr<MainWindowTestAccess> pathAccess;
        if (!window(pathWindow, pathAccess))
            return 1;
        pathAccess->receiveBuffer() = a.receiveBuffer();
        if (!measure(*pathWindow, *pathAccess, references, row.network, row.sizes, false, rounds))
            return 1;
        std::printf("  the simulator's %s\n", qPrintable(sim.command(QStringLiteral("path"))));
    }
    return 0;
}
