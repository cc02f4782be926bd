// Wall time for the map editor to open a generated map of 2000 elements, 3000 links and 50 track
// sectors of 200 points each from "zelkondb" (choice, the seven tables, the drawing), and the
// part of it that reads the tables. The elements, circles and links are those of the map that
// bench_netwatch_map opens in the monitor: compare with its figures (bench/netwatch-map).
// It works on a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/chartmaker-open/bench_chartmaker_open
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"

#include "map/MapReader.h"
#include "map/QRVSMap.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

const int Stations = 2000;
const int Links = 3000;
const int Circles = 20;
const int Sectors = 50;
const int Points = 200;
const int Rounds = 5;
const QString Password = QStringLiteral("Bench-open 1");

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    std::fprintf(stderr, "bench_chartmaker_open: %s\n", qPrintable(q.lastError().text()));
    return false;
}

bool fill(QSqlDatabase db)
{
    QSqlQuery q(db);
    db.transaction();
    if (!run(q,
             QStringLiteral("insert into rvsmap (namemap,version,image,imagevisible,widthmap,"
                            "heightmap,scale) values (?,'1',NULL,0,6000,4000,100)"),
             {QStringLiteral("Сеть 2000")}))
        return false;
    const quint32 map = q.lastInsertId().toUInt();
    QVector<qint32> circles;
    for (int k = 0; k < Circles; ++k) {
        if (!run(q,
                 QStringLiteral("insert into krugrvs (namekrug,idrvsmap,anglename,xcoordname,"
                                "ycoordname) values (?,?,0,0,0)"),
                 {QStringLiteral("Круг %1").arg(k + 1), map}))
            return false;
        circles << q.lastInsertId().toInt();
    }
    QVector<qint64> uids;
    for (int i = 0; i < Stations; ++i) {
        if (!run(q,
                 QStringLiteral("insert into station (namest,idrvsmap,comments,kruglist,idtypest,"
                                "ip1,ip2,maskavst,dismonitor,countdiap,xcoordst,ycoordst,"
                                "anglenamest,xcoordnamest,ycoordnamest,codest,refgeoel) values "
                                "(?,?,'',?,?,?,0,0,0,3,?,?,0,0,0,0,0)"),
                 {QStringLiteral("Станция %1").arg(i + 1), map,
                  MemoryMap::int32Blob({circles.at(i % Circles), circles.at((i / 7) % Circles)}),
                  i % 3 ? 3 : 200, quint32(10 | (i & 0xFF) << 24 | (i >> 8) << 16),
                  20 + 120 * (i % 50), 20 + 95 * (i / 50)}))
            return false;
        uids << q.lastInsertId().toLongLong();
        if (!run(q,
                 QStringLiteral("insert into rvs_st_coord (id_stantion,id_map,GPS_coord,"
                                "Piket_km) values (?,?,?,?)"),
                 {uids.last(), map, QStantion::defaultGps(), MemoryMap::int32Blob({i, i + 1})}))
            return false;
    }
    for (int l = 0; l < Links; ++l) {
        const int a = l % Stations;
        const int b = (a + 1 + l / Stations * 49) % Stations;
        if (!run(q,
                 QStringLiteral("insert into soedst (idrvsmap,idstation1,idstation2) values "
                                "(?,?,?)"),
                 {map, uids.at(a), uids.at(b)}))
            return false;
    }
    for (int s = 0; s < Sectors; ++s) {
        if (!run(q,
                 QStringLiteral("insert into rvs_way_sectors (id_rvsmap,id_stantion1,"
                                "id_stantion2) values (?,?,?)"),
                 {map, uids.at(s), uids.at(s + 1)}))
            return false;
        const int sector = q.lastInsertId().toInt();
        for (int p = 0; p < Points; ++p) {
            if (!run(q,
                     QStringLiteral("insert into rvs_coord_points (id_sector,Picket_KM,"
                                    "Latitude,Longitude,Polus) values (?,?,?,?,?)"),
                     {sector, p, 97000000 + p, 65000000 + p, p & 3}))
                return false;
        }
    }
    return db.commit();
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
    StartupFixture f(QStringLiteral("benchopen"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_chartmaker_open: %s\n", qPrintable(error));
        return 1;
    }
    const QString login = f.addUser(Password, 1u << 1, 3);
    // One station type per cached file.
    bool stored = true;
    for (int i = 0; i < MemoryMap::stationTypes().size(); ++i)
        stored =
            stored && f.addProgram(QStringLiteral("B_P_%1").arg(i), QStringLiteral("1"),
                                   StartupFixture::protoFile({MemoryMap::stationTypes().at(i)}));
    if (!stored || !fill(f.root())) {
        std::fprintf(stderr, "bench_chartmaker_open: the map could not be stored\n");
        return 1;
    }

    MainWindow w;
    w.Set_Login(login);
    w.Set_Password(Password);
    MainWindowTestAccess access(w);
    ModalAnswerer answerer;
    w.show();
    QElapsedTimer t;
    t.start();
    while (!access.scene() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QAction *open = w.findChild<QAction *>(QStringLiteral("MAP_Open"));
    if (!access.scene()) {
        std::fprintf(stderr, "bench_chartmaker_open: the start-up did not finish\n");
        return 1;
    }

    QVector<double> whole, tables;
    for (int round = 0; round < Rounds; ++round) {
        answerer.acceptDialog();
        t.restart();
        open->trigger();
        app.processEvents();
        whole << t.nsecsElapsed() / 1e6;
        if (!access.mapOpen() || access.map().Stantion_Count() != Stations) {
            std::fprintf(stderr, "bench_chartmaker_open: the map did not open\n");
            return 1;
        }
        w.on_MAP_Close_triggered();

        // The reading alone, on the window's own connection.
        QRVSMap map;
        map.Set_Id(access.map().Get_Id());
        QSqlQuery *query = access.query();
        MapReader reader([query] { return query; });
        t.restart();
        if (!reader.read(map)) {
            std::fprintf(stderr, "bench_chartmaker_open: %s\n", qPrintable(reader.errorText()));
            return 1;
        }
        tables << t.nsecsElapsed() / 1e6;
    }
    std::printf("bench_chartmaker_open: %d elements, %d links, %d sectors of %d points, median "
                "of %d opens\n",
                Stations, Links, Sectors, Points, Rounds);
    std::printf("%-52s %9.1f ms\n", "open (choice, seven tables, drawing)", median(whole));
    std::printf("%-52s %9.1f ms\n", "the four tables netwatch reads too", median(tables));
    std::printf("netwatch's open of the same elements and links: bench/netwatch-map\n");
    return 0;
}
