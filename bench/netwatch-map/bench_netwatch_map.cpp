// Time to open, repaint and close a generated map of 2000 stations and 3000 links in the
// monitor, beside the same scene made of Qt's plain items (a pixmap item per picture, a text
// item per name and info label, a line per link): what the monitor's own items cost against
// what they replace. Also the part of the open that reads the four tables.
//
//     eval "$(scripts/localdb env)"
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/netwatch-map/bench_netwatch_map
//
// A full repaint draws the whole scene at 100 % in tiles of a view's size, as scrolling over
// the whole map would: once right after the open (the first paint of every label) and once
// more. The first round of the process also loads fonts and warms the server's caches: it is
// reported apart, the figures are the mean of the rounds after it.
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "map/MapReader.h"

#include "db/DbConnection.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

const int Stations = 2000;
const int Links = 3000;
const int Circles = 20;
const int Rounds = 5; // after the first
const QSize Tile(1280, 1024);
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

void report(const char *what, const Span &span, int rounds = Rounds)
{
    std::printf("%-44s %9.1f ms wall %9.1f ms processor\n", what, span.wallNs / 1e6 / rounds,
                1000.0 * span.cpu / CLOCKS_PER_SEC / rounds);
}

// The whole scene at 100 %, tile by tile, with the view's render hints.
void repaint(QGraphicsScene &scene, QImage &tile)
{
    const QRectF all = scene.sceneRect();
    for (qreal y = all.top(); y < all.bottom(); y += Tile.height()) {
        for (qreal x = all.left(); x < all.right(); x += Tile.width()) {
            tile.fill(Qt::gray);
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::TextAntialiasing);
            scene.render(&painter, QRectF(QPointF(0, 0), Tile),
                         QRectF(QPointF(x, y), QSizeF(Tile)));
        }
    }
}

// The monitor's scene again, made of Qt's plain items at the same places: a text item of the
// name in the default font, an empty one in the info labels' font, as the map draws them.
void makePlain(QGraphicsScene &plain, const QRVSMap &map)
{
    const QPen pen(QBrush(Qt::black), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QFont infoFont(QStringLiteral("Arial"), 6, 75, false);
    for (int s = 0; s < map.Stantion_Count(); ++s) {
        const QStantion *station = map.Get_Stantion(s);
        const MyPixmapItem *picture = station->Get_Pixmap_Item();
        if (!picture)
            continue;
        QGraphicsPixmapItem *copy = plain.addPixmap(picture->pixmap());
        copy->setFlag(QGraphicsItem::ItemIsSelectable, true);
        copy->setPos(picture->pos());
        QGraphicsTextItem *name = plain.addText(station->Get_Name());
        name->setPos(station->Get_Name_Item()->pos());
        QGraphicsTextItem *info = plain.addText(QString(), infoFont);
        info->setPos(station->Get_Info_Item()->pos());
    }
    for (int l = 0; l < map.Soed_Count(); ++l) {
        const QGraphicsLineItem *line = map.Get_Soed(l)->Get_Line_Item();
        if (line)
            plain.addLine(line->line(), pen)->setZValue(-1.0);
    }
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
    QImage tile(Tile, QImage::Format_ARGB32_Premultiplied);

    Span firstOpening, opening, closing, reading, firstPaint, paint;
    Span plainMaking, plainFirstPaint, plainPaint, plainClearing;
    int items = 0, plainItems = 0;
    for (int round = 0; round <= Rounds; ++round) {
        // The last map is opened without the choice dialog.
        a.settings().openLastMapOnce = true;
        a.settings().lastMap = MapName;
        measure(round == 0 ? firstOpening : opening, [open] { open->trigger(); });
        if (!a.mapOpen()) {
            std::fprintf(stderr, "bench_netwatch_map: the map did not open\n");
            return 1;
        }
        QGraphicsScene &scene = *a.scene();
        items = scene.items().size();
        if (round == 0) {
            close->trigger();
            continue;
        }
        measure(firstPaint, [&] { repaint(scene, tile); });
        measure(paint, [&] { repaint(scene, tile); });

        QGraphicsScene plain;
        plain.setSceneRect(scene.sceneRect());
        measure(plainMaking, [&] { makePlain(plain, *a.map()); });
        plainItems = plain.items().size();
        measure(plainFirstPaint, [&] { repaint(plain, tile); });
        measure(plainPaint, [&] { repaint(plain, tile); });
        measure(plainClearing, [&] { plain.clear(); });

        measure(closing, [close] { close->trigger(); });

        QSqlQuery query(QSqlDatabase::database(QStringLiteral("MyConn")));
        MapReader reader([&query] { return &query; });
        measure(reading, [&] {
            QRVSMap map;
            map.Set_Id(1);
            reader.read(map);
        });
    }

    std::printf("bench_netwatch_map: %d stations, %d links, %d circles, %d scene items "
                "(plain: %d), server 127.0.0.1:%d, mean of %d rounds\n",
                Stations, Links, Circles, items, plainItems, DbConnection::port(), Rounds);
    report("first open of the process", firstOpening, 1);
    report("open (tables, scene, lists, log rows)", opening);
    report("  of which reading the four tables", reading);
    report("  plain items: making the scene's items", plainMaking);
    report("full repaint, first after the open", firstPaint);
    report("  plain items", plainFirstPaint);
    report("full repaint, again", paint);
    report("  plain items", plainPaint);
    report("close", closing);
    report("  plain items: clearing the scene", plainClearing);
    return 0;
}
