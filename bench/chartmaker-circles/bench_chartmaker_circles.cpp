// Read time of map files against their size for 1 000, 10 000 and 40 000 circles, with 10
// elements that each belong to every circle (so each lists every circle id), written by the map
// editor's own writer. Reading is linear in the file's size: the time per byte stays the same.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     build/test/bench/chartmaker-circles/bench_chartmaker_circles
#include "MapFile.h"

#include "map/QRVSMap.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Elements = 10;
constexpr int Reads = 5;

QByteArray mapFile(int circles, QVector<StationPrototype> &types)
{
    QRVSMap map;
    map.Set_Name(QStringLiteral("Сеть"));
    map.Set_Width(6000);
    map.Set_Height(4000);
    for (int k = 0; k < circles; ++k) {
        QKrug krug;
        krug.Set_Id(quint32(k + 1));
        krug.Set_Name(QStringLiteral("Круг %1").arg(k + 1));
        map.Add_Krug(krug);
    }
    QList<const QKrug *> all;
    for (int k = 0; k < circles; ++k)
        all << map.Get_Krug(k);
    for (int i = 0; i < Elements; ++i) {
        QStantion s;
        s.Set_Uid(i + 1);
        s.Set_Name(QStringLiteral("Станция %1").arg(i + 1));
        s.Set_Type(3);
        s.Set_IP1(quint32(i + 1));
        s.Add_Krugs(all);
        map.Add_Stantion(s);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!MapFile::write(out, map, types, false))
        return QByteArray();
    return out.data();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QVector<StationPrototype> types(1);
    types[0].Set_Type_Number(3);
    types[0].Set_Name(QStringLiteral("Станция"));
    std::printf("map files of N circles and %d elements in every circle, median of %d reads\n",
                Elements, Reads);
    for (int circles : {1000, 10000, 40000}) {
        const QByteArray bytes = mapFile(circles, types);
        QVector<double> times;
        for (int r = 0; r < Reads; ++r) {
            QElapsedTimer t;
            t.start();
            const MapFile::Loaded loaded = MapFile::read(bytes, types);
            times << t.nsecsElapsed() / 1e6;
            if (!loaded.map || loaded.map->Krug_Count() != circles ||
                loaded.map->Get_Stantion(Elements - 1)->Get_Krug_List().size() != circles) {
                std::fprintf(stderr, "bench_chartmaker_circles: the read failed\n");
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        const double ms = times.at(Reads / 2);
        std::printf("%6d circles: file %9lld bytes, read %8.2f ms, %6.1f ns per byte\n", circles,
                    qint64(bytes.size()), ms, ms * 1e6 / bytes.size());
    }
    return 0;
}
