// File size, time and peak memory of writing and reading map files of 1000 and 5000 elements
// with 10 pickets each, as the map editor writes them (a save file, unbuffered). The coordinate
// section grows with the square of the element count.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/chartmaker-file/bench_chartmaker_file
#include "MapFile.h"

#include "map/QRVSMap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKiB()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QVector<StationPrototype> types(1);
    types[0].Set_Type_Number(3);
    types[0].Set_Name(QStringLiteral("Станция"));
    for (int elements : {1000, 5000}) {
        QRVSMap map;
        map.Set_Name(QStringLiteral("Сеть"));
        map.Set_Width(6000);
        map.Set_Height(4000);
        map.Set_Scale(100);
        for (int i = 0; i < elements; ++i) {
            QStantion s;
            s.Set_Uid(i + 1);
            s.Set_Name(QStringLiteral("Станция %1").arg(i + 1));
            s.Set_Type(3);
            s.Set_IP1(quint32(i + 1));
            for (int p = 0; p < 10; ++p)
                s.Add_Piket(i * 10 + p);
            map.Add_Stantion(s);
        }
        const QString path = dir.filePath(QStringLiteral("map%1.netplan").arg(elements));
        QElapsedTimer t;
        t.start();
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            !MapFile::write(out, map, types, false) || !out.commit()) {
            std::fprintf(stderr, "bench_chartmaker_file: the write failed\n");
            return 1;
        }
        const double written = t.nsecsElapsed() / 1e6;
        t.restart();
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = in.readAll();
        const MapFile::Loaded loaded = MapFile::read(bytes, types);
        const double read = t.nsecsElapsed() / 1e6;
        if (!loaded.map || loaded.map->Stantion_Count() != elements) {
            std::fprintf(stderr, "bench_chartmaker_file: the read failed\n");
            return 1;
        }
        std::printf("%5d elements: file %10lld bytes, write %8.1f ms, read %8.1f ms, peak %ld KiB\n",
                    elements, qint64(bytes.size()), written, read, peakKiB());
        QFile::remove(path);
    }
    return 0;
}
