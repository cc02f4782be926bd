// The repeater packet codec and the change summary: prints the time to encode and decode one
// configuration packet and to build a summary with every mark set.
// Run: bench_relaysetup [rounds]
#include "RepeaterPacket.h"
#include "RepiterConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
RepiterConfig everyFieldEdited()
{
    RepiterConfig c;
    c.Set_IP(QStringLiteral("192.168.1.10"));
    c.Set_Mask(QStringLiteral("255.255.255.0"));
    c.Set_Gateway(QStringLiteral("192.168.1.1"));
    c.Set_Eth_Speed(4);
    c.Set_Multicast(QStringLiteral("239.0.0.1"));
    c.Set_IP_Pult(QStringLiteral("10.1.1.2"));
    c.Set_Frec_In(174000000);
    c.Set_Frec_Out(150006250);
    c.Set_Power(2);
    c.Set_PSh(200);
    c.Set_Attenuator(1);
    c.Set_Mode(1);
    c.Set_Color_Code(15);
    c.Set_Timeout_Sleep(300);
    c.Set_Timer_Answer(255);
    c.Set_Lat_Grad(55);
    c.Set_Lon_Grad(37);
    c.Set_One_Frec(1);
    return c;
}

template <class F> double nanosecondsPer(int rounds, F f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        f(i);
    return double(t.nsecsElapsed()) / rounds;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 200000;
    const RepiterConfig config = everyFieldEdited();
    QByteArray packet = RepeaterPacket::encode(config, 1);
    packet[1] = RepeaterPacket::kKindConfig;

    qint64 sink = 0;
    const double encode = nanosecondsPer(
        rounds, [&](int i) { sink += RepeaterPacket::encode(config, quint16(i)).at(2); });
    RepiterConfig target;
    quint16 id = 0;
    const double decode = nanosecondsPer(
        rounds, [&](int) { sink += RepeaterPacket::decode(packet, &target, &id) ? 1 : 0; });
    const double summary =
        nanosecondsPer(rounds, [&](int) { sink += config.Change_Summary().size(); });
    std::printf("rounds: %d\n", rounds);
    std::printf("encode one packet:            %8.0f ns\n", encode);
    std::printf("decode one packet:            %8.0f ns\n", decode);
    std::printf("change summary, 18 marks set: %8.0f ns (%d characters)\n", summary,
                int(config.Change_Summary().size()));
    return sink == 0 ? 1 : 0;
}
