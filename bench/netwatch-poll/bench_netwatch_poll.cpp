// Polling rounds of the monitor over 250, 1000 and 4000 simulated stations with 4 state
// parameters each, beside the reference pollers of bench/refpoll over the same stations in the
// same run, taking turns round by round:
//   netwatch       the monitor's round: 4 single-OID GetRequests per station, each after the
//                  previous reply;
//   net-snmp 1x4   net-snmp's asynchronous API in the same shape;
//   net-snmp 4/1   net-snmp's asynchronous API, one GetRequest of the 4 OIDs per station;
//   UDP floor      plain UDP request/reply pairs in the same shape, no SNMP work at all.
// Figures: wall time of a round from its start to the last reply (mean and best), processor time
// per reply of the poller's process (the simulator runs as a process of its own), and replies
// lost (never answered within the round). The stations listen on 127.43.x.y:161, so it runs as
// root, best in a network namespace of its own, from a Release build:
//
//     unshare -n sh -c 'ip link set lo up && eval "$(scripts/localdb start >/dev/null;
//         scripts/localdb env)" && QT_QPA_PLATFORM=offscreen
//         build/release/bench/netwatch-poll/bench_netwatch_poll [rounds]'
#include "BuildPaths.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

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

QByteArray scenario()
{
    QStringList values;
    for (const QString &oid : oids())
        values << QStringLiteral("\"%1\":0").arg(oid);
    return QStringLiteral("{\"community\":\"%1\",\"stations\":[{\"address\":\"%2\","
                          "\"count\":%3,\"values\":{%4}}]}")
        .arg(Community, address(0))
        .arg(Largest)
        .arg(values.join(QLatin1Char(',')))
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
    qint64 replies = 0;
    qint64 lost = 0;

    void add(double wall, double cpu, qint64 got, qint64 missing)
    {
        wallMs << wall;
        cpuMs += cpu;
        replies += got;
        lost += missing;
    }
    void print(const char *name) const
    {
        if (wallMs.isEmpty())
            return;
        double sum = 0;
        for (double w : wallMs)
            sum += w;
        std::printf("  %-14s round %8.1f ms (best %7.1f)   %6.2f us processor per reply   "
                    "%6lld replies lost\n",
                    name, sum / wallMs.size(), *std::min_element(wallMs.begin(), wallMs.end()),
                    replies ? 1000.0 * cpuMs / double(replies) : 0.0, static_cast<long long>(lost));
        if (faults >= 0 && replies)
            std::printf("  %-14s %6.2f page faults and %6.2f waits per reply\n", "",
                        double(faults) / double(replies), double(switches) / double(replies));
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

    // One round of a reference poller: false when it could not run.
    bool run(const QString &mode, int stations, Figures &figures)
    {
        const QStringList args =
            QStringList{mode, address(0), QString::number(stations), Community} + oids();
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
            bool ok = words.size() == 4;
            double numbers[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                numbers[i] = words[i].toDouble(&ok);
            if (ok) {
                figures.add(numbers[0], numbers[3], qint64(numbers[1]), qint64(numbers[2]));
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

bool allAnswered(MainWindowTestAccess &a)
{
    return std::all_of(a.answered().begin(), a.answered().end(),
                       [](quint8 answered) { return answered == 1; });
}

// Runs the event loop until every station has answered or `timeoutMs` have passed.
void awaitAnswers(MainWindowTestAccess &a, int timeoutMs)
{
    PollFixture::runEventsUntil([&] { return allAnswered(a); }, timeoutMs);
}

// One round of the monitor; a round that does not complete within 5 s counts what is missing.
void netwatchRound(MainWindow &w, MainWindowTestAccess &a, int stations, Figures &figures)
{
    QElapsedTimer timer;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const std::clock_t cpuStart = std::clock();
    timer.start();
    w.Timer_State_Event();
    awaitAnswers(a, 5000);
    const double wall = timer.nsecsElapsed() / 1e6;
    const double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    figures.faults = qMax<qint64>(figures.faults, 0) + (after.ru_minflt - before.ru_minflt) +
                     (after.ru_majflt - before.ru_majflt);
    figures.switches = qMax<qint64>(figures.switches, 0) + (after.ru_nvcsw - before.ru_nvcsw) +
                       (after.ru_nivcsw - before.ru_nivcsw);
    const qint64 replies = repliesTaken(a, stations);
    figures.add(wall, cpu, replies, qint64(stations) * States - replies);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, std::atoi(argv[1])) : 5;
    ReferenceRunner references;
    if (!references.start()) {
        std::fprintf(stderr, "bench_netwatch_poll: no shell for the reference pollers\n");
        return 1;
    }
    stationsim::StationSimProcess sim;
    if (!sim.start(scenario())) {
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

    MainWindow w;
    if (!f.prepare(w))
        return 1;
    MainWindowTestAccess a(w);
    a.prototypes() = {PollFixture::benchType(TypeNumber, States)};
    a.settings().pollPeriod = 3600000; // rounds only when the benchmark runs them
    a.settings().soundMode = 0;
    a.settings().monitorOnOpen = false;
    a.settings().openLastMap = false;

    std::printf("bench_netwatch_poll: %d state parameters per station, one GetRequest each; "
                "mean of %d rounds per poller, taking turns\n",
                States, rounds);
    for (int stations : Sizes) {
        a.settings().lastMap = mapName(stations);
        a.settings().openLastMapOnce = true; // opens that map without asking
        w.on_MAP_Open_triggered();
        if (!a.mapOpen() || a.map()->Stantion_Count() != stations) {
            std::fprintf(stderr, "bench_netwatch_poll: the map of %d did not open\n", stations);
            return 1;
        }
        // The round that switching on runs first, as a warm-up.
        a.chkMonitoring()->setChecked(true);
        w.Change_State_Monitoring(true);
        awaitAnswers(a, 10000);

        Figures netwatch, single, multi, floor;
        for (int round = 0; round < rounds; ++round) {
            netwatchRound(w, a, stations, netwatch);
            if (!references.run(QStringLiteral("single"), stations, single) ||
                !references.run(QStringLiteral("multi"), stations, multi) ||
                !references.run(QStringLiteral("floor"), stations, floor))
                return 1;
        }
        int working = 0;
        for (int i = 0; i < stations; ++i)
            working += a.map()->Get_Stantion(i)->Get_State() == 3;
        std::printf("%d stations, %d datagrams per round each way (%d stations shown working):\n",
                    stations, stations * States, working);
        netwatch.print("netwatch");
        single.print("net-snmp 1x4");
        multi.print("net-snmp 4/1");
        floor.print("UDP floor");
        w.Change_State_Monitoring(false);
        a.chkMonitoring()->setChecked(false);
    }
    return 0;
}
