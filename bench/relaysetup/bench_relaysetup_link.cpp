// relaysetup's link against the simulated repeater: runs read exchanges one after the other
// (button, request from port 4000, reply, window filled) and prints the time per exchange, the
// sockets the window still holds and the process's resident memory before and after.
// Run: bench_relaysetup_link [exchanges]   (it moves itself into a network namespace of its own)
#include "MainWindow.h"
#include "NetworkNamespace.h"
#include "RepeaterSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <cstdio>

namespace {
const QHostAddress kRepeater(QStringLiteral("10.79.0.2"));

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Every success box is closed as soon as it shows, so the exchanges follow each other.
struct BoxCloser : QObject
{
    int closed = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                ++closed;
                QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
            }
        }
        return false;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    NetworkNamespace::enter(argc, argv,
                            NetworkNamespace::deviceOptions(QStringLiteral("10.79.0.1/24"),
                                                            {kRepeater.toString()}));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int exchanges = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;

    QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("registry.ini"));
    QFile ini(registry);
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Zelkon]\nx=1\n") < 0)
        return 1;
    ini.close();
    qputenv("ZELKON_REGISTRY", registry.toLocal8Bit());

    RepeaterSimulator sim;
    QString error;
    const qintptr fd = NetworkNamespace::deviceUdpSocket(kRepeater, RepeaterSimulator::kPort, &error);
    if (fd < 0 || !sim.adopt(fd, &error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }

    BoxCloser closer;
    app.installEventFilter(&closer);
    MainWindow w;
    w.Set_Repiter_IP(kRepeater.toString());
    auto *read = w.findChild<QPushButton *>(QStringLiteral("b_Read"));
    QTest::qWait(10); // start-up without a login closes the window; the link stays usable

    const long before = residentKiB();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < exchanges; ++i) {
        const int boxes = closer.closed;
        read->click();
        if (!QTest::qWaitFor([&] { return closer.closed > boxes; }, 5000)) {
            std::fprintf(stderr, "exchange %d got no answer\n", i + 1);
            return 1;
        }
    }
    const double usPer = double(t.nsecsElapsed()) / 1000.0 / exchanges;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long after = residentKiB();

    std::printf("%d read exchanges: %.1f us per exchange\n", exchanges, usPer);
    std::printf("sockets held by the window at the end: %d\n",
                int(w.findChildren<QUdpSocket *>().size()));
    std::printf("resident memory: %ld KiB before, %ld KiB after (%+ld KiB)\n", before, after,
                after - before);
    return 0;
}
