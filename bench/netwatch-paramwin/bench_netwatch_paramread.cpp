// The station parameter window reading a group of 256 parameters from a simulated station, one
// OID per GetRequest, while the monitor polls a map of 1000 simulated stations (4 state
// parameters each, one GetRequest per parameter), taking turns:
//   read alone       the window's read cycle with monitoring off;
//   read + polling   the same cycle while polling rounds run back to back;
//   rounds alone     polling rounds without the window;
//   rounds + read    the rounds that ran during the window's cycle.
// Figures: wall time (mean and best) of the read cycle from the opening to its last reply, and
// of a polling round from its start to the last station's last reply. The stations listen on
// 127.45.x.y:161, so it runs as root, best in a network namespace of its own, from a Release
// build:
//
//     unshare -n sh -c 'ip link set lo up && eval "$(scripts/localdb start >/dev/null;
//         scripts/localdb env)" && QT_QPA_PLATFORM=offscreen
//         build/release/bench/netwatch-paramwin/bench_netwatch_paramread [turns]'
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int Stations = 1000;
const int States = 4;
const int Parameters = 256;
const int TypeNumber = 9;
const int Group = 5;
const QString Community = QStringLiteral("kestrel");
const quint32 FirstAddress = 127u << 24 | 45u << 16 | 0u << 8 | 1u;
const QString MapName = QStringLiteral("Окно и опрос");

QString address(int i)
{
    const quint32 a = FirstAddress + quint32(i);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

QString windowOid(int i)
{
    return QStringLiteral("1.3.6.1.4.1.97.%1.0").arg(i);
}

StationPrototype benchType()
{
    StationPrototype type = PollFixture::benchType(TypeNumber, States);
    type.Set_Group_Name(Group, QStringLiteral("Все параметры"));
    type.Set_Group_Purpose(Group, StationPrototype::PurposeWindow);
    for (int i = 0; i < Parameters; ++i) {
        OIDPrototipe p;
        p.Set_OID(windowOid(i));
        p.Set_Group(Group);
        p.Set_Type(i % 2 ? 6 : 1);
        p.Set_Key(0xFFFF);
        p.Set_Community(Community);
        p.Add_Text(0x10000, QStringLiteral("Параметр %1").arg(i));
        type.Add_Parameter(p);
    }
    return type;
}

QByteArray scenario()
{
    QStringList values;
    for (int p = 1; p <= States; ++p)
        values << QStringLiteral("\"1.3.6.1.4.1.98.%1.0\":0").arg(p);
    for (int i = 0; i < Parameters; ++i)
        values << (i % 2 ? QStringLiteral("\"%1\":{\"type\":\"UInteger32\",\"value\":%2}")
                         : QStringLiteral("\"%1\":%2"))
                      .arg(windowOid(i))
                      .arg(i);
    return QStringLiteral("{\"community\":\"%1\",\"stations\":[{\"address\":\"%2\","
                          "\"count\":%3,\"values\":{%4}}]}")
        .arg(Community, address(0))
        .arg(Stations)
        .arg(values.join(QLatin1Char(',')))
        .toUtf8();
}

bool fill(MapFixture &f)
{
    const quint32 map = f.addMap(MapName, QImage(), 0, 8000, 8000);
    if (!map)
        return false;
    QSqlDatabase root = f.root();
    root.transaction();
    for (int i = 0; i < Stations; ++i) {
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

struct Figures
{
    QVector<double> wallMs;
    int incomplete = 0;

    void print(const char *name) const
    {
        if (wallMs.isEmpty()) {
            std::printf("  %-16s none\n", name);
            return;
        }
        double sum = 0;
        for (double w : wallMs)
            sum += w;
        std::printf("  %-16s %9.1f ms (best %9.1f) over %d, %d incomplete\n", name,
                    sum / wallMs.size(), *std::min_element(wallMs.begin(), wallMs.end()),
                    int(wallMs.size()), incomplete);
    }
};

// Serves the event loop until `done` holds or `timeoutMs` have passed; false on time-out.
// (QTest's qWaitFor sleeps between its passes: replies would wait meanwhile.)
bool serve(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

bool allAnswered(MainWindowTestAccess &a)
{
    return std::all_of(a.answered().begin(), a.answered().end(),
                       [](quint8 answered) { return answered == 1; });
}

bool readDone(MainWindowTestAccess &a)
{
    return a.paramRequestId() == 0 && a.paramIndex() >= Parameters;
}

void round(MainWindow &w, MainWindowTestAccess &a, Figures &figures)
{
    QElapsedTimer timer;
    timer.start();
    w.Timer_State_Event();
    if (!serve([&] { return allAnswered(a); }, 10000))
        ++figures.incomplete;
    figures.wallMs << timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, std::atoi(argv[1])) : 5;
    stationsim::StationSimProcess sim;
    if (!sim.start(scenario())) {
        std::fprintf(stderr, "bench_netwatch_paramread: %s\n", qPrintable(sim.errorText()));
        return 1;
    }
    MapFixture f(QStringLiteral("benchparamread"));
    QString error;
    if (!f.setUp(&error) || !fill(f)) {
        std::fprintf(stderr, "bench_netwatch_paramread: %s\n",
                     error.isEmpty() ? "the map could not be written" : qPrintable(error));
        return 1;
    }

    MainWindow w;
    if (!f.prepare(w))
        return 1;
    MainWindowTestAccess a(w);
    a.prototypes() = {benchType()};
    a.settings().pollPeriod = 3600000; // rounds only when the benchmark runs them
    a.settings().soundMode = 0;
    a.settings().monitorOnOpen = false;
    a.settings().openLastMap = false;
    a.settings().lastMap = MapName;
    a.settings().openLastMapOnce = true;
    w.on_MAP_Open_triggered();
    if (!a.mapOpen() || a.map()->Stantion_Count() != Stations) {
        std::fprintf(stderr, "bench_netwatch_paramread: the map did not open\n");
        return 1;
    }
    a.paramInterval() = 3600000; // no resend: a lost reply shows as an incomplete cycle
    StationPrototype *type = &a.prototypes().first();

    auto openWindow = [&] {
        a.setMenu(type, Group, address(0));
        w.Show_Menu_Form();
    };

    std::printf("bench_netwatch_paramread: %d parameters read by the window, one GetRequest "
                "each; %d stations polled, %d GetRequests each; %d turns\n",
                Parameters, Stations, States, turns);
    Figures readAlone, readPolled, roundsAlone, roundsWithRead;
    for (int turn = 0; turn < turns; ++turn) {
        // The window alone.
        QElapsedTimer timer;
        timer.start();
        openWindow();
        if (!serve([&] { return readDone(a); }, 60000))
            ++readAlone.incomplete;
        readAlone.wallMs << timer.nsecsElapsed() / 1e6;

        // Rounds alone (the first after switching on is a warm-up).
        a.chkMonitoring()->setChecked(true);
        w.Change_State_Monitoring(true);
        serve([&] { return allAnswered(a); }, 10000);
        for (int r = 0; r < 3; ++r)
            round(w, a, roundsAlone);

        // The window's cycle while rounds run back to back.
        timer.restart();
        openWindow();
        while (!readDone(a) && timer.elapsed() < 60000)
            round(w, a, roundsWithRead);
        if (!serve([&] { return readDone(a); }, 60000))
            ++readPolled.incomplete;
        readPolled.wallMs << timer.nsecsElapsed() / 1e6;

        w.Change_State_Monitoring(false);
        a.chkMonitoring()->setChecked(false);
        if (a.paramDialog())
            a.paramDialog()->hide();
    }
    std::printf("read cycle of %d parameters:\n", Parameters);
    readAlone.print("read alone");
    readPolled.print("read + polling");
    std::printf("polling round of %d stations:\n", Stations);
    roundsAlone.print("rounds alone");
    roundsWithRead.print("rounds + read");
    return 0;
}
