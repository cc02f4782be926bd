// One polling round of the monitor over 1000 simulated stations with 4 state parameters each:
// the wall time from the start of a round until every station has answered its whole list, and
// the processor time the monitor's process spent on it (the simulator runs as a process of its
// own). The stations listen on 127.43.x.y:161, so it runs as root, best in a network namespace
// of its own:
//
//     unshare -n sh -c 'ip link set lo up && eval "$(scripts/localdb start >/dev/null;
//         scripts/localdb env)" && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
//         build/test/bench/netwatch-poll/bench_netwatch_poll'
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {

const int Stations = 1000;
const int States = 4;
const int Rounds = 10;
const int TypeNumber = 9;
const QString MapName = QStringLiteral("Опрос 1000");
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

QByteArray scenario()
{
    QStringList values;
    for (int p = 1; p <= States; ++p)
        values << QStringLiteral("\"1.3.6.1.4.1.98.%1.0\":0").arg(p);
    return QStringLiteral("{\"community\":\"kestrel\",\"stations\":[{\"address\":\"%1\","
                          "\"count\":%2,\"values\":{%3}}]}")
        .arg(address(0))
        .arg(Stations)
        .arg(values.join(QLatin1Char(',')))
        .toUtf8();
}

bool fill(MapFixture &f)
{
    const quint32 map = f.addMap(MapName, QImage(), 0, 6000, 4000);
    if (!map)
        return false;
    QSqlDatabase root = f.root();
    root.transaction();
    for (int i = 0; i < Stations; ++i) {
        MapFixture::Station s;
        s.name = QStringLiteral("Станция %1").arg(i + 1);
        s.type = TypeNumber;
        s.pos = QPoint(20 + 120 * (i % 50), 20 + 95 * (i / 50));
        s.ip1 = PollFixture::word(address(i));
        if (!f.addStation(map, s))
            return false;
    }
    return root.commit();
}

bool allAnswered(MainWindowTestAccess &a)
{
    for (quint8 answered : a.answered()) {
        if (answered != 1)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    if (!fill(f)) {
        std::fprintf(stderr, "bench_netwatch_poll: the map could not be written\n");
        return 1;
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
    a.settings().openLastMapOnce = true;
    a.settings().lastMap = MapName;
    w.on_MAP_Open_triggered();
    if (!a.mapOpen()) {
        std::fprintf(stderr, "bench_netwatch_poll: the map did not open\n");
        return 1;
    }

    // The round that switching on runs first, as a warm-up.
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    if (!QTest::qWaitFor([&] { return allAnswered(a); }, 60000)) {
        std::fprintf(stderr, "bench_netwatch_poll: not every station answered\n");
        return 1;
    }

    qint64 wallNs = 0;
    std::clock_t cpu = 0;
    qint64 slowestNs = 0;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        const std::clock_t cpuStart = std::clock();
        timer.start();
        w.Timer_State_Event();
        if (!QTest::qWaitFor([&] { return allAnswered(a); }, 60000)) {
            std::fprintf(stderr, "bench_netwatch_poll: round %d did not complete\n", round + 1);
            return 1;
        }
        const qint64 ns = timer.nsecsElapsed();
        wallNs += ns;
        slowestNs = qMax(slowestNs, ns);
        cpu += std::clock() - cpuStart;
    }
    int working = 0;
    for (int i = 0; i < a.map()->Stantion_Count(); ++i)
        working += a.map()->Get_Stantion(i)->Get_State() == 3;

    std::printf("bench_netwatch_poll: %d stations x %d state parameters, %d datagrams per round "
                "each way, %d working, mean of %d rounds\n",
                Stations, States, Stations * States, working, Rounds);
    std::printf("%-40s %9.1f ms (slowest %.1f ms)\n", "round, wall time to the last answer",
                wallNs / 1e6 / Rounds, slowestNs / 1e6);
    std::printf("%-40s %9.1f ms\n", "netwatch processor time per round",
                1000.0 * cpu / CLOCKS_PER_SEC / Rounds);
    w.Change_State_Monitoring(false);
    return 0;
}
