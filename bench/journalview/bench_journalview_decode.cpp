// Time to decode 100 000 log rows into the viewer's table: a mix of every class, a fifth of them
// state changes and menu starts computed from a station type with 50 parameters.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/journalview/bench_journalview_decode
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "proto/OIDPrototipe.h"

#include "FreshRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
const int Rows = 100000;

StationPrototype stationType()
{
    StationPrototype type;
    type.Set_Name(QStringLiteral("РС-46М"));
    for (int p = 0; p < 50; ++p) {
        OIDPrototipe parameter;
        parameter.Set_OID(QStringLiteral("1.3.6.1.4.1.2700.%1").arg(p));
        parameter.Set_Type(13);
        parameter.Set_Key(1 << 15);
        for (int bit = 0; bit < 16; ++bit)
            parameter.Add_Text(qint64(1) << bit, QStringLiteral("Параметр %1.%2").arg(p).arg(bit));
        type.Add_Parameter(parameter);
    }
    for (int g = 0; g < 20; ++g)
        type.Set_Group_Name(g, QStringLiteral("Группа %1").arg(g));
    return type;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FreshRegistry registry;
    registry.next();
    MainWindow w;
    MainWindowTestAccess(w).prototypes() = {stationType()};
    const EventCells cells(w);
    const EventCells *table = &cells;

    const uint events[] = {0x001, 0x003, 0x004, 0x101, 0x105, 0x206, 0x209, 0x401, 0x404, 0x601};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rows; ++i) {
        const uint event = events[i % 10];
        const QString idObj =
            event == 0x401 ? QStringLiteral("10.1.%1.%2?oid=1.3.6.1.4.1.2700.%3 val=%4 pro=РС-46М")
                                 .arg(i / 256 % 256)
                                 .arg(i % 256)
                                 .arg(i % 50)
                                 .arg(i % 65536)
            : event == 0x404 ? QStringLiteral("10.1.2.3?pro=РС-46М")
                             : QStringLiteral("Участок %1").arg(i % 7);
        w.Decode_Log_Event(uint(i % 11), QStringLiteral("Иванов И. И."), 0, idObj, event,
                           event == 0x401 ? 3 + i % 2 : quint64(i % 20), QStringLiteral("описание"),
                           QStringLiteral("01-03-2026 09:00:00"));
    }
    const qint64 ns = timer.nsecsElapsed();
    std::printf("decoded %d rows into the table: %.1f ms (%.2f us per row), %d table rows\n", Rows,
                ns / 1e6, ns / 1e3 / Rows, table->rowCount());
    return table->rowCount() == Rows ? 0 : 1;
}
