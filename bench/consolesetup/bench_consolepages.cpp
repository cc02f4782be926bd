// Time to refresh all seven pages of consolesetup's window from an image and to store them
// back, offscreen.
//
//     QT_QPA_PLATFORM=offscreen build/test/bench/consolesetup/bench_consolepages
#include "MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window keeps its last address in the user settings: those of a throw-away folder.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    MainWindow w;
    w.show();
    for (int r = 0; r < ConfigImage::kDmrEntries; ++r) {
        w.image().QStrToDmrId(QString::number(2500000 + r), 768 + 16 * r);
        w.image().setText(QStringLiteral("Абонент %1").arg(r), 772 + 16 * r, 12, 0);
    }
    const int rounds = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        w.Image_To_Ui(-1);
    const qint64 refreshNs = timer.nsecsElapsed();
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        w.Ui_To_Image(-1);
    const qint64 storeNs = timer.nsecsElapsed();
    std::printf("refresh of all pages:  %8.3f ms\n", refreshNs / 1e6 / rounds);
    std::printf("store of all pages:    %8.3f ms\n", storeNs / 1e6 / rounds);
    return 0;
}
