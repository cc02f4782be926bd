// Time and peak memory of archiving N log rows (default 1 000 000) into a .jrnl file through the
// viewer's archive run, and of viewing that file (read, decoded into the table). It works in
// "zelkondb" of a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/journalview/bench_journalview_archive [N]
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool fill(QSqlDatabase db, int rows, QString *error)
{
    QSqlQuery q(db);
    const int batch = 5000;
    for (int start = 0; start < rows; start += batch) {
        QStringList values;
        for (int i = start; i < qMin(rows, start + batch); ++i)
            values << QStringLiteral("('2026-03-01 %1:%2:%3', 'operator1', 0, '10.1.%4.%5?pro=РС', "
                                     "4, 1026, %6, 'описание события')")
                          .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                          .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(i % 60, 2, 10, QLatin1Char('0'))
                          .arg(i / 256 % 256)
                          .arg(i % 256)
                          .arg(i % 2);
        if (!q.exec(QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                                   "num_po, num_event, value_event, deskribe) values ") +
                    values.join(','))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    StartupFixture fixture(QStringLiteral("benchjournalarchive"), StartupFixture::Zelkondb);
    QString error;
    if (rows <= 0 || !fixture.setUp(&error) || !fill(fixture.root(), rows, &error)) {
        std::fprintf(stderr, "bench_journalview_archive: %s\n", qPrintable(error));
        return 1;
    }
    MainWindow w;
    w.Set_Login(QStringLiteral("root"));
    w.Set_Password(TestDatabase::rootPassword());
    w.show();
    while (!MainWindowTestAccess(w).startupFinished() && w.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!w.isVisible()) {
        std::fprintf(stderr, "bench_journalview_archive: the start-up failed\n");
        return 1;
    }
    const QString file = fixture.location() + QStringLiteral("/bench.jrnl");
    const long before = peakKiB();

    ModalAnswerer answerer;
    answerer.answerWith([file](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("edtWay"))->setText(file);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
    });
    QElapsedTimer timer;
    timer.start();
    w.findChild<QAction *>(QStringLiteral("act_Save_Log_Dlg"))->trigger();
    const qint64 archiveNs = timer.nsecsElapsed();
    const long afterArchive = peakKiB();

    w.findChild<QLineEdit *>(QStringLiteral("edtLogFile"))->setText(file);
    timer.restart();
    w.findChild<QCheckBox *>(QStringLiteral("chkLogFileShow"))->click();
    const qint64 viewNs = timer.nsecsElapsed();
    const long afterView = peakKiB();
    const int shown = EventCells(w).rowCount();

    std::printf("archived %d rows into %lld bytes: %.1f ms, peak memory %ld -> %ld KiB\n", rows,
                QFileInfo(file).size(), archiveNs / 1e6, before, afterArchive);
    std::printf("viewed the archive (%d rows shown): %.1f ms, peak memory %ld -> %ld KiB\n", shown,
                viewNs / 1e6, afterArchive, afterView);
    return shown >= rows ? 0 : 1;
}
