// A level tool's work per second: one reply handled and the four plots refreshed (offscreen),
// for noisetune (13 bindings, 8-bit histories) and iftune (8 bindings, 16-bit histories).
// Prints the time per reply and per refresh.
#include "LevelWire.h"
#include "MainWindowTestAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <cstdio>

namespace {

// A GetResponse with request-id 1: levels 200, every slot of type 2, thresholds 100.
QByteArray reply(const LevelVariant &variant)
{
    QByteArray bindings;
    for (int i = 0; i < variant.parameters.size(); ++i) {
        const LevelParameter &p = variant.parameters.at(i);
        const quint8 value = i < 4 ? 200 : i < 8 ? 2 : 100;
        const QByteArray v = p.type == 6 ? tlv(0x47, QByteArray(1, char(0)) + char(value))
                                         : tlv(0x02, QByteArray(1, char(0)) + char(value));
        bindings += tlv(0x30, oid(p.oid) + v);
    }
    const QByteArray zero = tlv(0x02, QByteArray(1, char(0)));
    const QByteArray one = tlv(0x02, QByteArray(1, char(1)));
    QByteArray pdu = tlv(0xA2, one + zero + zero + tlv(0x30, bindings));
    return tlv(0x30, tlv(0x02, QByteArray(1, char(1))) + tlv(0x04, "kestrel") + pdu);
}

} // namespace

int measure(const char *tool, const LevelVariant &variant)
{
    MainWindow window(variant, {tool, "127.0.0.1"});
    window.resize(1106, 710);
    window.show();
    const QByteArray datagram = reply(variant);
    const QHostAddress station(QStringLiteral("127.0.0.1"));
    at(window).presetGetRequestId(1); // the poll that the reply answers, without sending it

    constexpr int Rounds = 2000;
    QElapsedTimer clock;
    qint64 handleNs = 0, refreshNs = 0;
    for (int i = 0; i < Rounds; ++i) {
        clock.start();
        at(window).handleDatagram(datagram, station, 161);
        handleNs += clock.nsecsElapsed();
        clock.start();
        window.Update_Slot_Views();
        refreshNs += clock.nsecsElapsed();
    }
    if (at(window).typeSlot(3) != 2) {
        std::fprintf(stderr, "bench_noisetune: %s did not take the reply\n", tool);
        return 1;
    }
    std::printf("%s: one %d-binding reply handled in %.1f us, four plots refreshed in "
                "%.1f us (mean of %d)\n",
                tool, int(variant.parameters.size()), handleNs / 1000.0 / Rounds,
                refreshNs / 1000.0 / Rounds, Rounds);
    return 0;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELKON_REGISTRY", "/nonexistent/registry.ini");
    QApplication app(argc, argv);
    return measure("noisetune", LevelVariant::noisetune()) | measure("iftune", LevelVariant::iftune());
}
