// noisetune's work per second: one 13-binding reply handled and the four plots refreshed
// (offscreen). Prints the time per reply and per refresh.
#include "MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <cstdio>

namespace {

QByteArray tlv(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    if (content.size() < 0x80) {
        out.append(char(content.size()));
    } else if (content.size() < 0x100) {
        out.append(char(0x81));
        out.append(char(content.size()));
    } else {
        out.append(char(0x82));
        out.append(char(content.size() >> 8));
        out.append(char(content.size() & 0xFF));
    }
    return out + content;
}

QByteArray oid(const QString &text)
{
    const QStringList arcs = text.split('.');
    QByteArray c(1, char(40 * arcs.at(0).toInt() + arcs.at(1).toInt()));
    for (int i = 2; i < arcs.size(); ++i) {
        quint32 v = arcs.at(i).toUInt();
        QByteArray enc(1, char(v & 0x7F));
        while (v >>= 7)
            enc.prepend(char(0x80 | (v & 0x7F)));
        c += enc;
    }
    return tlv(0x06, c);
}

// A GetResponse with request-id 0: levels 200, every slot of type 2, thresholds 100.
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
    QByteArray pdu = tlv(0xA2, zero + zero + zero + tlv(0x30, bindings));
    return tlv(0x30, tlv(0x02, QByteArray(1, char(1))) + tlv(0x04, "kestrel") + pdu);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELKON_REGISTRY", "/nonexistent/registry.ini");
    QApplication app(argc, argv);
    const LevelVariant variant = LevelVariant::noisetune();
    MainWindow window(variant, {"noisetune", "127.0.0.1"});
    window.resize(1106, 710);
    window.show();
    const QByteArray datagram = reply(variant);
    const QHostAddress station(QStringLiteral("127.0.0.1"));

    constexpr int Rounds = 2000;
    QElapsedTimer clock;
    qint64 handleNs = 0, refreshNs = 0;
    for (int i = 0; i < Rounds; ++i) {
        clock.start();
        window.handleDatagram(datagram, station, 161);
        handleNs += clock.nsecsElapsed();
        clock.start();
        window.Update_Slot_Views();
        refreshNs += clock.nsecsElapsed();
    }
    if (window.typeSlot(3) != 2) {
        std::fprintf(stderr, "bench_noisetune: the reply was not taken\n");
        return 1;
    }
    std::printf("noisetune: one 13-binding reply handled in %.1f us, four plots refreshed in "
                "%.1f us (mean of %d)\n",
                handleNs / 1000.0 / Rounds, refreshNs / 1000.0 / Rounds, Rounds);
    return 0;
}
