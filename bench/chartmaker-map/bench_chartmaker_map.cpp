// Time for the map editor to draw a generated map of 2000 elements and 3000 links (the map that
// bench_netwatch_map opens in the monitor: same positions, circles, types and links), made in
// memory, and then to change the scale and the view mode on it. No server: the window is never
// started. Compare "draw" with the monitor's open of the same map (bench/netwatch-map), whose
// time also holds the reading of the four tables.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/chartmaker-map/bench_chartmaker_map
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"

#include "map/QRVSMap.h"

#include "FreshRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>

namespace {

const int Stations = 2000;
const int Links = 3000;
const int Circles = 20;
const int Rounds = 5;

std::unique_ptr<QRVSMap> generatedMap()
{
    auto map = std::make_unique<QRVSMap>();
    map->Set_Id(1);
    map->Set_Name(QStringLiteral("Сеть 2000"));
    map->Set_Width(6000);
    map->Set_Height(4000);
    for (int k = 0; k < Circles; ++k) {
        QKrug krug;
        krug.Set_Id(uint(k + 1));
        krug.Set_Name(QStringLiteral("Круг %1").arg(k + 1));
        map->Add_Krug(krug);
    }
    for (int i = 0; i < Stations; ++i) {
        QStantion s;
        s.Set_Uid(i + 1);
        s.Set_Name(QStringLiteral("Станция %1").arg(i + 1));
        s.Set_Type(i % 3 ? 3 : 200);
        s.Set_Pos(20 + 120 * (i % 50), 20 + 95 * (i / 50));
        s.Add_Krug(map->Get_Krug(i % Circles));
        s.Add_Krug(map->Get_Krug((i / 7) % Circles));
        s.Set_IP1(quint32(10 | (i & 0xFF) << 24 | (i >> 8) << 16));
        s.Set_State(1);
        map->Add_Stantion(s);
    }
    for (int l = 0; l < Links; ++l) {
        const int a = l % Stations;
        const int b = (a + 1 + l / Stations * 49) % Stations;
        QSoedStantion soed;
        soed.Set_Id(l + 1);
        soed.Set_Stantion1(a + 1);
        soed.Set_Stantion2(b + 1);
        map->Add_Soed(soed);
    }
    return map;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FreshRegistry registry;
    registry.next();

    QVector<double> draw, scale, modes, close;
    for (int round = 0; round < Rounds; ++round) {
        MainWindow w;
        MainWindowTestAccess access(w);
        access.withoutStartUp(MemoryMap::stationTypes());
        auto map = generatedMap();
        QElapsedTimer t;
        t.start();
        access.showMap(std::move(map));
        app.processEvents();
        draw << t.nsecsElapsed() / 1e6;

        auto *spin = w.findChild<QSpinBox *>(QStringLiteral("spnScaleMAP"));
        t.restart();
        for (int value : {150, 50, 100})
            spin->setValue(value);
        app.processEvents();
        scale << t.nsecsElapsed() / 1e6 / 3;

        auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox"));
        t.restart();
        for (int index : {1, 2, 0})
            combo->setCurrentIndex(index);
        app.processEvents();
        modes << t.nsecsElapsed() / 1e6 / 3;

        t.restart();
        w.on_MAP_Close_triggered();
        close << t.nsecsElapsed() / 1e6;
    }
    std::printf("chartmaker, map of %d elements and %d links, median of %d rounds:\n", Stations,
                Links, Rounds);
    std::printf("  draw (items, labels, lines, lists): %8.1f ms\n", median(draw));
    std::printf("  one scale change:                   %8.3f ms\n", median(scale));
    std::printf("  one view-mode change:               %8.1f ms\n", median(modes));
    std::printf("  close:                              %8.1f ms\n", median(close));
    std::printf("netwatch's open of the same map: run bench/netwatch-map/bench_netwatch_map\n");
    return 0;
}
