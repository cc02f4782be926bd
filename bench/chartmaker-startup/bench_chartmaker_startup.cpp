// Time from showing the map editor's window to its enabled map actions, with 20 station types
// in `programms`: once with every cached file current, once with every one changed (all 20
// downloaded and written). It works in "zelkondb" of a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/chartmaker-startup/bench_chartmaker_startup
#include "MainWindow.h"

#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
const int Types = 20;
const int Rounds = 5;
const QString Password = QStringLiteral("Bench-pass 1");

// One start-up, from show() to the enabled "Открыть карту радиосети"; -1 when it did not get
// there.
qint64 startOnce(const QString &login)
{
    MainWindow w;
    w.Set_Login(login);
    w.Set_Password(Password);
    QAction *open = w.findChild<QAction *>(QStringLiteral("MAP_Open"));
    QElapsedTimer timer;
    timer.start();
    w.show();
    while (!open->isEnabled()) {
        if (timer.elapsed() > 60000 || !w.isVisible())
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return timer.nsecsElapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchstart"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_chartmaker_startup: %s\n", qPrintable(error));
        return 1;
    }
    const QString login = f.addUser(Password, 1u << 1, 3);
    for (int i = 0; i < Types; ++i) {
        const QByteArray file =
            StartupFixture::protoFile(100 + i, QStringLiteral("Тип %1").arg(i));
        if (!f.addProgram(QStringLiteral("B_P_%1").arg(i), QStringLiteral("1"), file)) {
            std::fprintf(stderr, "bench_chartmaker_startup: programms could not be filled\n");
            return 1;
        }
    }
    // The first start fetches every file.
    if (startOnce(login) < 0) {
        std::fprintf(stderr, "bench_chartmaker_startup: the start-up did not finish\n");
        return 1;
    }

    qint64 current = 0;
    qint64 changed = 0;
    for (int round = 0; round < Rounds; ++round) {
        const qint64 same = startOnce(login);
        for (int i = 0; i < Types; ++i)
            f.setProgramVersion(QStringLiteral("B_P_%1").arg(i), QString::number(round + 2));
        const qint64 fetched = startOnce(login);
        if (same < 0 || fetched < 0) {
            std::fprintf(stderr, "bench_chartmaker_startup: the start-up did not finish\n");
            return 1;
        }
        current += same;
        changed += fetched;
    }
    std::printf("bench_chartmaker_startup: %d station types, mean of %d starts each\n", Types,
                Rounds);
    std::printf("%-44s %9.1f ms\n", "to the map actions, every type current", current / 1e6 / Rounds);
    std::printf("%-44s %9.1f ms\n", "to the map actions, every type changed", changed / 1e6 / Rounds);
    return 0;
}
