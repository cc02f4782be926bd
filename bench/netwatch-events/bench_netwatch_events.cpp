// The monitor's events table when much happens at once: the time one event takes to reach the
// table holding 0, 500 and 1000 rows (the newest goes on top, the oldest leaves a full table),
// and a burst of 2000 station events (a part of the network losing its link) handed over in one
// go, with the one measure of the columns that follows it once the window's events are handled.
// The window runs its start-up against a private server, and is shown, as on an operator's screen:
//
//     eval "$(scripts/localdb env)"
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/netwatch-events/bench_netwatch_events
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const int Burst = 2000;
const int Repeats = 200;

QString stationEvent(int i)
{
    return QStringLiteral("Станция %1 - 127.43.%2.%3").arg(i + 1).arg(i / 256).arg(i % 256);
}

// Microseconds one event takes, the table holding `rows` rows before each.
double oneEvent(MainWindow &w, const EventCells &table, int rows)
{
    while (table.rowCount() < rows)
        w.Add_Event(1, stationEvent(table.rowCount()), 0x401, 3, QString());
    QElapsedTimer timer;
    qint64 spent = 0;
    for (int k = 0; k < Repeats; ++k) {
        timer.start();
        w.Add_Event(1, stationEvent(k), 0x401, 2, QStringLiteral("Изменение состояния"));
        spent += timer.nsecsElapsed();
        // Back to `rows` rows: the next event finds the table as this one did.
        if (rows < 1000 && table.rowCount() > rows)
            return double(spent) / (k + 1) / 1000.0;
    }
    return double(spent) / Repeats / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MapFixture f(QStringLiteral("benchevents"));
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_netwatch_events: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("bench_netwatch_events: one event into the table, and a burst of %d\n", Burst);
    for (int rows : {0, 500, 1000}) {
        MainWindow w;
        if (!f.prepare(w))
            return 1;
        const EventCells table(w);
        std::printf("  table of %4d rows: %8.1f us an event\n", rows, oneEvent(w, table, rows));
    }

    MainWindow w;
    if (!f.prepare(w))
        return 1;
    const EventCells table(w);
    for (int i = 0; i < 1000; ++i)
        w.Add_Event(1, stationEvent(i), 0x401, 3, QString());
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Burst; ++i)
        w.Add_Event(1, stationEvent(i), 0x401, 2, QStringLiteral("Изменение состояния"));
    const qint64 burst = timer.nsecsElapsed();
    timer.start();
    QCoreApplication::processEvents();
    const qint64 after = timer.nsecsElapsed();
    std::printf("  burst of %d into a full table: %8.1f us an event, %8.1f ms in all; the window's "
                "next pass (columns measured, rows painted) %6.1f ms\n",
                Burst, burst / 1000.0 / Burst, burst / 1e6, after / 1e6);
    return table.rowCount() == 1000 ? 0 : 1;
}
