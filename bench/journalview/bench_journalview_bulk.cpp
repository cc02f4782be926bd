// Time and memory of the log viewer with a period of 300 000 rows: the first load, a change of
// filter (every change reads the period again and fills the table anew) and leaving the period
// for an empty one. Before the table was filled and cleared in bulk, one such change took about
// 110 s and the process grew to 1.29 GB. It works in "zelkondb" of a server of its own (the
// fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/journalview/bench_journalview_bulk
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "LogFill.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

namespace {
const int Rows = 300000;
const int Addresses = 500;

// Kilobytes of the process now and at its largest ("VmRSS", "VmHWM").
long memoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void report(const char *what, qint64 ns, int shown)
{
    std::printf("%-52s %9.1f ms, %6d rows shown, process %6ld MB (largest %6ld MB)\n", what,
                ns / 1e6, shown, memoryKb("VmRSS:") / 1024, memoryKb("VmHWM:") / 1024);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture fixture(QStringLiteral("benchjournalbulk"), StartupFixture::Zelkondb);
    QString error;
    if (!fixture.setUp(&error) || !fillLog(fixture.root(), Rows, Addresses, 3, &error)) {
        std::fprintf(stderr, "bench_journalview_bulk: %s\n", qPrintable(error));
        return 1;
    }
    MainWindow w;
    w.Set_Login(QStringLiteral("root"));
    w.Set_Password(TestDatabase::rootPassword());
    w.resize(1169, 791);
    w.show();
    while (!MainWindowTestAccess(w).startupFinished() && w.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!w.isVisible()) {
        std::fprintf(stderr, "bench_journalview_bulk: the start-up failed\n");
        return 1;
    }
    const EventCells table(w);
    report("started, today's period", 0, table.rowCount());
    auto *begin = w.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeBegin"));
    auto *end = w.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEnd"));
    QElapsedTimer timer;

    // The begin first: it is the end's lower limit. Each change of a field reloads once.
    begin->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    timer.start();
    end->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    QCoreApplication::processEvents();
    report("load of the period (300 000 rows)", timer.nsecsElapsed(), table.rowCount());
    const int all = table.rowCount();

    timer.restart();
    w.findChild<QCheckBox *>(QStringLiteral("chkMAP"))->click(); // map events off
    QCoreApplication::processEvents();
    report("filter changed: map events off", timer.nsecsElapsed(), table.rowCount());
    const int withoutMaps = table.rowCount();

    timer.restart();
    w.findChild<QCheckBox *>(QStringLiteral("chkMAP"))->click();
    QCoreApplication::processEvents();
    report("filter changed back", timer.nsecsElapsed(), table.rowCount());

    timer.restart();
    begin->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
    QCoreApplication::processEvents();
    report("period narrowed to its last second", timer.nsecsElapsed(), table.rowCount());

    std::printf("station-name statements of the last pass: %d\n",
                MainWindowTestAccess(w).lastStationStatements());
    return all == Rows && withoutMaps == Rows / 2 ? 0 : 1;
}
