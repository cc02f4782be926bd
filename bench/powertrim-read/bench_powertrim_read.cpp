// Connects a powertrim window to a simulated station and reads its four slots, round after
// round; prints the wall time and the CPU time the whole process used. The four reads leave
// one 200 ms pause apart, so a round takes about 800 ms of wall time: a CPU time far below that
// shows that the pauses wait for events and do not spin a core.
// Run: bench_powertrim_read [rounds] [address]   (default 5 rounds on 127.0.0.1)
#include "MainWindow.h"
#include "PowerStation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const QString address =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("127.0.0.1");

    PowerStation station;
    QString error;
    if (!station.listen(QHostAddress(address), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    MainWindow window;
    window.setDeviceAddress(address);
    window.show();
    auto *connectButton = window.findChild<QPushButton *>(QStringLiteral("bConnect"));

    double wallTotal = 0;
    double cpuTotal = 0;
    for (int r = 0; r < rounds; ++r) {
        if (r > 0)
            connectButton->click(); // disconnect
        station.clearCaptured();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // The first round connects from the window's start-up, the others by a click; the
        // reads go out inside the connect, and the round ends with its last pause over.
        if (r > 0)
            connectButton->click();
        if (!QTest::qWaitFor(
                [&] {
                    return station.capturedCommand(0).size() == 4 &&
                           connectButton->text() == QStringLiteral("Отключить");
                },
                10000)) {
            fprintf(stderr, "round %d: the four reads did not complete\n", r + 1);
            return 1;
        }
        const double w = wall.nsecsElapsed() / 1e9;
        const double c = cpuSeconds() - cpu0;
        const qint64 span =
            station.capturedCommand(0).last().msecs - station.capturedCommand(0).first().msecs;
        printf("round %d: wall %.3f s, CPU %.3f s, first to fourth read %lld ms\n", r + 1, w, c,
               span);
        wallTotal += w;
        cpuTotal += c;
    }
    printf("%d rounds: wall %.3f s, CPU %.3f s (%.1f %% of one core)\n", rounds, wallTotal,
           cpuTotal, wallTotal > 0 ? 100.0 * cpuTotal / wallTotal : 0.0);
    return 0;
}
