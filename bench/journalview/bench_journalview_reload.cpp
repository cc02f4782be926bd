// Time of one reload of 100 000 log rows of one period, 50 000 of which name one of 500 station
// addresses, with the number of station-name statements it ran (one statement per row with an
// address would be 50 000). It works in "zelkondb" of a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/journalview/bench_journalview_reload
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "LogFill.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

namespace {
const int Rows = 100000;
const int Addresses = 500;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture fixture(QStringLiteral("benchjournalview"), StartupFixture::Zelkondb);
    QString error;
    if (!fixture.setUp(&error) || !fillLog(fixture.root(), Rows, Addresses, 1, &error)) {
        std::fprintf(stderr, "bench_journalview_reload: %s\n", qPrintable(error));
        return 1;
    }
    MainWindow w;
    w.Set_Login(QStringLiteral("root"));
    w.Set_Password(TestDatabase::rootPassword());
    w.show();
    while (!MainWindowTestAccess(w).startupFinished() && w.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!w.isVisible()) {
        std::fprintf(stderr, "bench_journalview_reload: the start-up failed\n");
        return 1;
    }
    auto *begin = w.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeBegin"));
    auto *end = w.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEnd"));
    // The begin first: it is the end's lower limit.
    begin->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    end->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));

    QElapsedTimer timer;
    timer.start();
    w.on_btnApplyFilter_clicked();
    const qint64 ns = timer.nsecsElapsed();
    const EventCells cells(w);
    const EventCells *table = &cells;
    std::printf("reloaded %d rows (%d shown): %.1f ms, %d station-name statements "
                "(one per row with an address: %d)\n",
                Rows, table->rowCount(), ns / 1e6, MainWindowTestAccess(w).lastStationStatements(),
                Rows / 2);
    return table->rowCount() == Rows ? 0 : 1;
}
