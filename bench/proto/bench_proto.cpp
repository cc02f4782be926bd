// Reads a station type of 1000 parameters from its file again and again and prints the time
// per read (and per write). Run: bench_proto [rounds]
#include "proto/PrototipeFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// A parameter as station types carry them: value texts, a name and a few attributes; every
// tenth one a container with three elements of their own.
OIDPrototipe makeParameter(int i)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.52640.%1.%2.0").arg(i / 100).arg(i % 100));
    p.Set_Community(QStringLiteral("kestrel"));
    p.Set_Group(i % 12);
    const bool container = i % 10 == 0;
    p.Set_Type(container ? 4 : quint8(1 + i % 9));
    const qint64 key = 255;
    p.Set_Key(key);
    for (int v = 0; v < 4; ++v)
        p.Add_Text(v, QStringLiteral("Значение %1").arg(v));
    p.Add_Text(key + 1, QStringLiteral("Параметр номер %1").arg(i));
    p.Add_Text(key + 3, QStringLiteral("0"));
    p.Add_Text(key + 4, QStringLiteral("255"));
    p.Add_Text(key + 8, QStringLiteral("1:%1:%2").arg(i % 4).arg(i % 7));
    if (container) {
        for (quint32 c = 5; c <= 7; ++c) {
            p.Add_Text(c, QStringLiteral("15"));
            p.Add_Sub_Text(16, QStringLiteral("Элемент %1").arg(c), c);
            p.Add_Sub_Text(20, QStringLiteral("6"), c);
        }
    }
    return p;
}

StationPrototype makeType()
{
    StationPrototype t;
    t.Set_Type_Number(46);
    t.Set_Name(QStringLiteral("Радиостанция РС-46М"));
    t.Set_Codec(QStringLiteral("Windows-1251"));
    QImage icon(32, 32, QImage::Format_ARGB32);
    for (int s = 0; s < 5; ++s) {
        icon.fill(qRgba(40 * s, 200 - 30 * s, 90, 255));
        PrototipePicture picture;
        picture.Set_Image(icon);
        picture.Set_Width(32);
        picture.Set_Height(32);
        picture.Set_Caption(QStringLiteral("Состояние %1").arg(s));
        t.Set_Picture(s, picture);
    }
    for (int g = 0; g < 12; ++g) {
        t.Set_Group_Name(g, QStringLiteral("Группа %1").arg(g));
        t.Set_Group_Purpose(g, g < 2 ? 1 : (g < 8 ? 4 : 5));
    }
    for (int i = 0; i < 1000; ++i)
        t.Add_Parameter(makeParameter(i));
    return t;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    const QString path = dir.filePath("B_P_0.proto");
    const StationPrototype type = makeType();

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds / 10 + 1; ++i) {
        if (PrototipeFile().Write_Proto_Files({type}, path, false) != 0) {
            std::fprintf(stderr, "bench_proto: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const double writeMs = double(timer.nsecsElapsed()) / 1e6 / (rounds / 10 + 1);

    QVector<StationPrototype> list;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        list.clear();
        if (PrototipeFile().Read_Proto_File(list, path) != 0 || list.size() != 1 ||
            list[0].Parameter_Count() != 1000) {
            std::fprintf(stderr, "bench_proto: reading failed\n");
            return 1;
        }
    }
    const double readMs = double(timer.nsecsElapsed()) / 1e6 / rounds;

    std::printf("station type: %d parameters, file %lld bytes\n", list[0].Parameter_Count(),
                QFileInfo(path).size());
    std::printf("read:  %.3f ms per file (%d rounds)\n", readMs, rounds);
    std::printf("write: %.3f ms per file (including the sync to disk)\n", writeMs);
    return 0;
}
