// Time to open and close a generated map of 2000 stations and 3000 links in the monitor, and
// the part of the open that reads the four tables.
//
//     eval "$(scripts/localdb env)"
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/netwatch-map/bench_netwatch_map
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "map/MapReader.h"

#include "db/DbConnection.h"
#include "map/QRVSMap.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <ctime>

namespace {

const int Stations = 2000;
const int Links = 3000;
const int Circles = 20;
const int Rounds = 5;
const QString MapName = QStringLiteral("Сеть 2000");

bool fill(MapFixture &f)
{
    const quint32 map = f.addMap(MapName, QImage(), 0, 6000, 4000);
    if (!map)
        return false;
    QVector<qint32> circles;
    for (int k = 0; k < Circles; ++k)
        circles << qint32(f.addKrug(map, QStringLiteral("Круг %1").arg(k + 1)));
    QSqlDatabase root = f.root();
    root.transaction();
    QVector<qint64> uids;
    for (int i = 0; i < Stations; ++i) {
        MapFixture::Station s;
        s.name = QStringLiteral("Станция %1").arg(i + 1);
        s.type = i % 3 ? MapFixture::TypeStation : MapFixture::TypeRepeater;
        s.pos = QPoint(20 + 120 * (i % 50), 20 + 95 * (i / 50));
        s.circles = {circles.at(i % Circles), circles.at((i / 7) % Circles)};
        s.ip1 = quint32(10 | (i & 0xFF) << 24 | (i >> 8) << 16);
        uids << f.addStation(map, s);
        if (!uids.last())
            return false;
    }
    for (int l = 0; l < Links; ++l) {
        const int a = l % Stations;
        const int b = (a + 1 + l / Stations * 49) % Stations;
        if (!f.addLink(map, uids.at(a), uids.at(b)))
            return false;
    }
    return root.commit();
}

// Wall time, and the processor time of this process (on a busy machine the two part).
struct Span
{
    qint64 wallNs = 0;
    std::clock_t cpu = 0;
};

template <typename F> void measure(Span &span, F &&work)
{
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    work();
    span.wallNs += timer.nsecsElapsed();
    span.cpu += std::clock() - cpu;
}

void report(const char *what, const Span &span)
{
    std::printf("%-40s %9.1f ms wall %9.1f ms processor\n", what, span.wallNs / 1e6 / Rounds,
                1000.0 * span.cpu / CLOCKS_PER_SEC / Rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MapFixture f(QStringLiteral("benchmap"));
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_netwatch_map: %s\n", qPrintable(error));
        return 1;
    }
    if (!fill(f)) {
        std::fprintf(stderr, "bench_netwatch_map: the map could not be written\n");
        return 1;
    }

    MainWindow w;
    if (!f.prepare(w))
        return 1;
    MainWindowTestAccess a(w);
    QAction *open = w.findChild<QAction *>(QStringLiteral("MAP_Open"));
    QAction *close = w.findChild<QAction *>(QStringLiteral("MAP_Close"));

    Span opening, closing, reading;
    int items = 0;
    for (int round = 0; round < Rounds; ++round) {
        // The last map is opened without the choice dialog.
        a.settings().openLastMapOnce = true;
        a.settings().lastMap = MapName;
        measure(opening, [open] { open->trigger(); });
        if (!a.mapOpen()) {
            std::fprintf(stderr, "bench_netwatch_map: the map did not open\n");
            return 1;
        }
        items = a.scene()->items().size();
        measure(closing, [close] { close->trigger(); });

        QSqlQuery query(QSqlDatabase::database(QStringLiteral("MyConn")));
        MapReader reader([&query] { return &query; });
        measure(reading, [&] {
            QRVSMap map;
            map.Set_Id(1);
            reader.read(map);
        });
    }

    std::printf("bench_netwatch_map: %d stations, %d links, %d circles, %d scene items, "
                "server 127.0.0.1:%d, mean of %d rounds\n",
                Stations, Links, Circles, items, DbConnection::port(), Rounds);
    report("open (tables, scene, lists, log rows)", opening);
    report("  of which reading the four tables", reading);
    report("close", closing);
    return 0;
}
