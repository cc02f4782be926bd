#include "RepeaterAddresses.h"
#include "RepeaterPacket.h"
#include "RepiterConfig.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The configuration of the worked example below, set through the operator's setters.
RepiterConfig example()
{
    RepiterConfig c;
    c.Set_Year(2023);
    c.Set_Number(513);
    c.Set_IP(QStringLiteral("192.168.1.10"));
    c.Set_Mask(QStringLiteral("255.255.255.0"));
    c.Set_Gateway(QStringLiteral("192.168.1.1"));
    c.Set_Eth_Speed(4);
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
    c.Set_Lat_Minute(45);
    c.Set_Lat_Secunde(30);
    c.Set_Lon_Grad(37);
    c.Set_Lon_Minute(37);
    c.Set_Lon_Secunde(15);
    c.Set_Multicast(QStringLiteral("239.0.0.1"));
    c.Set_One_Frec(1);
    return c;
}

// The example's packet, written by hand from the layout, offset by offset.
const char *const kExampleBytes = "8089 3412"      // start, kind, packet id 0x1234
                                  "e707 0102"      // year 2023, number 513
                                  "0a01a8c0"       // 192.168.1.10
                                  "00ffffff"       // 255.255.255.0
                                  "0101a8c0"       // 192.168.1.1
                                  "04"             // 100 Mbit/s full duplex
                                  "0201010a"       // 10.1.1.2
                                  "80075f0a"       // 174000000 Hz
                                  "eae9f008"       // 150006250 Hz
                                  "02 c8 01 01 0f" // power, squelch, attenuator, mode, colour
                                  "2c01"           // sleep 300 s
                                  "ff"             // answer wait unlimited
                                  "372d1e 25250f"  // 55°45'30", 37°37'15"
                                  "010000ef"       // 239.0.0.1
                                  "01";            // single frequency

// What a packet reads as once decoded and encoded again: the masks the decoder applies, and
// the write kind.
QByteArray masked(QByteArray p)
{
    p.truncate(RepeaterPacket::kSize);
    p[1] = RepeaterPacket::kKindWrite;
    p[20] = char(p[20] & 7);
    p[33] = char(p[33] & 3);
    p[35] = char(p[35] & 1);
    p[36] = char(p[36] & 1);
    p[37] = char(p[37] & 15);
    p[39] = char(p[39] & 1);
    return p;
}
} // namespace

using Edit = std::function<void(RepiterConfig &)>;
using Get = std::function<int(const RepiterConfig &)>;
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Get)

class TestRepiterConfig : public QObject
{
    Q_OBJECT

private slots:
    void newRecordHasDefaultsAndNoMarks()
    {
        const RepiterConfig c;
        QCOMPARE(c.Get_Year(), quint16(2020));
        QCOMPARE(c.Get_Number(), quint16(0));
        for (const QString &a :
             {c.Get_IP(), c.Get_Mask(), c.Get_Gateway(), c.Get_Multicast(), c.Get_IP_Pult()})
            QCOMPARE(a, QStringLiteral("0.0.0.0"));
        QCOMPARE(c.Get_Frec_In(), 136000000u);
        QCOMPARE(c.Get_Frec_Out(), 136000000u);
        const int zeros[] = {c.Get_Eth_Speed(),     c.Get_Power(),        c.Get_PSh(),
                             c.Get_Attenuator(),    c.Get_Mode(),         c.Get_Color_Code(),
                             c.Get_Timeout_Sleep(), c.Get_Timer_Answer(), c.Get_Lat_Grad(),
                             c.Get_Lat_Minute(),    c.Get_Lat_Secunde(),  c.Get_Lon_Grad(),
                             c.Get_Lon_Minute(),    c.Get_Lon_Secunde(),  c.Get_One_Frec()};
        for (int z : zeros)
            QCOMPARE(z, 0);
        for (int m = 0; m < RepiterConfig::MarkCount; ++m)
            QVERIFY(!c.Is_Modified(RepiterConfig::Mark(m)));
        QCOMPARE(c.Change_Summary(), QString());
    }

    void changeSummary_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("summary");
        const auto row = [](const char *name, Edit e, const char *s) {
            QTest::newRow(name) << e << QString::fromUtf8(s);
        };
        row(
            "ip", [](RepiterConfig &c) { c.Set_IP(QStringLiteral("10.0.0.7")); }, "IP: 10.0.0.7; ");
        row(
            "mask and power",
            [](RepiterConfig &c) {
                c.Set_Power(2);
                c.Set_Mask(QStringLiteral("255.255.255.0"));
            },
            "Маска подсети: 255.255.255.0; Мощность: Максимальная; ");
        row(
            "gateway", [](RepiterConfig &c) { c.Set_Gateway(QStringLiteral("1.2.3.4")); },
            "Шлюз: 1.2.3.4; ");
        row(
            "speed 0", [](RepiterConfig &c) { c.Set_Eth_Speed(0); },
            "Скорость Ethernet: Автоопределение; ");
        row(
            "speed 1", [](RepiterConfig &c) { c.Set_Eth_Speed(1); },
            "Скорость Ethernet: 10 Мб/с полудуплекс; ");
        row(
            "speed 2", [](RepiterConfig &c) { c.Set_Eth_Speed(2); },
            "Скорость Ethernet: 10 Мб/с дуплекс; ");
        row(
            "speed 3", [](RepiterConfig &c) { c.Set_Eth_Speed(3); },
            "Скорость Ethernet: 100 Мб/с полудуплекс; ");
        row(
            "speed 4", [](RepiterConfig &c) { c.Set_Eth_Speed(4); },
            "Скорость Ethernet: 100 Мб/с дуплекс; ");
        row(
            "speed outside the list", [](RepiterConfig &c) { c.Set_Eth_Speed(7); }, "");
        row(
            "multicast", [](RepiterConfig &c) { c.Set_Multicast(QStringLiteral("239.1.1.1")); },
            "Мультикаст: 239.1.1.1; ");
        row(
            "console then receive frequency",
            [](RepiterConfig &c) {
                c.Set_Frec_In(136012500);
                c.Set_IP_Pult(QStringLiteral("10.1.1.2"));
            },
            "IP пульта: 10.1.1.2; Частота приема: 136.0125 МГц; ");
        row(
            "frequencies, each item on its own",
            [](RepiterConfig &c) {
                c.Set_Frec_In(174000000);
                c.Set_Frec_Out(150006250);
                c.Set_PSh(3);
            },
            // binary 150.00625 lies below the half
            "Частота приема: 174.0000 МГц; Частота передачи: 150.0062 МГц; ПШ: 3; ");
        row(
            "power 0", [](RepiterConfig &c) { c.Set_Power(0); }, "Мощность: Минимальная; ");
        row(
            "power 1", [](RepiterConfig &c) { c.Set_Power(1); }, "Мощность: Номинальная; ");
        row(
            "power outside the list", [](RepiterConfig &c) { c.Set_Power(3); }, "");
        row(
            "squelch 0", [](RepiterConfig &c) { c.Set_PSh(0); }, "ПШ: 0; ");
        row(
            "attenuator on", [](RepiterConfig &c) { c.Set_Attenuator(5); }, "Аттенюатор: Вкл.; ");
        row(
            "attenuator off", [](RepiterConfig &c) { c.Set_Attenuator(0); }, "Аттенюатор: Откл.; ");
        row(
            "mode dmr", [](RepiterConfig &c) { c.Set_Mode(1); }, "Режим: DMR; ");
        row(
            "mode analog", [](RepiterConfig &c) { c.Set_Mode(0); }, "Режим: Аналог; ");
        row(
            "colour code", [](RepiterConfig &c) { c.Set_Color_Code(12); }, "Цветовой код: 12; ");
        row(
            "sleep", [](RepiterConfig &c) { c.Set_Timeout_Sleep(300); }, "Спящий режим: 300; ");
        row(
            "answer wait", [](RepiterConfig &c) { c.Set_Timer_Answer(255); },
            "Ожидание ответа: 255; ");
        row(
            "latitude minutes alone", [](RepiterConfig &c) { c.Set_Lat_Minute(30); },
            "Широта: 0°30'0\"; ");
        row(
            "latitude seconds alone", [](RepiterConfig &c) { c.Set_Lat_Secunde(9); },
            "Широта: 0°0'9\"; ");
        row(
            "longitude degrees alone", [](RepiterConfig &c) { c.Set_Lon_Grad(180); },
            "Долгота: 180°0'0\"; ");
        row(
            "longitude minutes alone", [](RepiterConfig &c) { c.Set_Lon_Minute(1); },
            "Долгота: 0°1'0\"; ");
        row(
            "one frequency on", [](RepiterConfig &c) { c.Set_One_Frec(3); },
            "Одночастотный режим: Вкл.; ");
        row(
            "one frequency bit 0 clear", [](RepiterConfig &c) { c.Set_One_Frec(2); },
            "Одночастотный режим: Откл.; ");
        row(
            "year and number mark nothing",
            [](RepiterConfig &c) {
                c.Set_Year(1999);
                c.Set_Number(77);
            },
            "");
    }

    void changeSummary()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, summary);
        RepiterConfig c;
        edit(c);
        QCOMPARE(c.Change_Summary(), summary);
        c.Clear_Flags();
        QCOMPARE(c.Change_Summary(), QString());
    }

    void everyMarkInOrder()
    {
        const RepiterConfig c = example();
        QCOMPARE(c.Change_Summary(),
                 QStringLiteral("IP: 192.168.1.10; Маска подсети: 255.255.255.0; "
                                "Шлюз: 192.168.1.1; Скорость Ethernet: 100 Мб/с дуплекс; "
                                "Мультикаст: 239.0.0.1; IP пульта: 10.1.1.2; "
                                "Частота приема: 174.0000 МГц; Частота передачи: 150.0062 МГц; "
                                "Мощность: Максимальная; ПШ: 200; Аттенюатор: Вкл.; "
                                "Режим: DMR; Цветовой код: 15; Спящий режим: 300; "
                                "Ожидание ответа: 255; Широта: 55°45'30\"; "
                                "Долгота: 37°37'15\"; Одночастотный режим: Вкл.; "));
    }

    void setDefaultsKeepsMarks()
    {
        RepiterConfig c;
        c.Set_PSh(9);
        c.Set_Defaults();
        QCOMPARE(c.Get_PSh(), quint8(0));
        QCOMPARE(c.Change_Summary(), QStringLiteral("ПШ: 0; "));
    }

    void encodesWorkedExamples()
    {
        QCOMPARE(RepeaterPacket::encode(RepiterConfig(), 1),
                 hex("80890100 e4070000 000000000000000000000000 00 00000000"
                     "00321b08 00321b08 00000000000000000000000000000000000000"));
        QCOMPARE(RepeaterPacket::encode(example(), 0x1234), hex(kExampleBytes));
        QCOMPARE(RepeaterPacket::readRequest(0xBEEF), hex("8088efbe"));
    }

    void addressForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "192.168.1.10" << hex("0a01a8c0");
        QTest::newRow("part above 255") << "300.1.2.3" << hex("0302012c");
        QTest::newRow("empty parts") << "..1." << hex("00010000");
        QTest::newRow("three parts") << "1.2.3" << hex("00030201");
        QTest::newRow("one part") << "7" << hex("00000007");
        QTest::newRow("empty") << "" << hex("00000000");
        QTest::newRow("not numbers") << "a.b.-1.0x10" << hex("00000000");
        QTest::newRow("five parts") << "1.2.3.4.5" << hex("04030201");
    }

    void addressForm()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(RepeaterPacket::addressBytes(text), bytes);
    }

    void decodesEveryFieldAndThePacketId()
    {
        QByteArray p = hex(kExampleBytes);
        p[1] = RepeaterPacket::kKindConfig;
        RepiterConfig c;
        quint16 id = 1;
        QVERIFY(RepeaterPacket::decode(p, &c, &id));
        QCOMPARE(id, quint16(0x1234));
        const RepiterConfig want = example();
        QCOMPARE(RepeaterPacket::encode(c, id), RepeaterPacket::encode(want, 0x1234));
        QCOMPARE(c.Get_IP(), QStringLiteral("192.168.1.10"));
        QCOMPARE(c.Get_IP_Pult(), QStringLiteral("10.1.1.2"));
        QCOMPARE(c.Get_Multicast(), QStringLiteral("239.0.0.1"));
    }

    void decoderMasks_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Get>("get");
        QTest::addColumn<int>("value");
        QTest::newRow("speed low 3 bits")
            << 20 << hex("0c") << Get([](auto &c) { return c.Get_Eth_Speed(); }) << 4;
        QTest::newRow("power low 2 bits")
            << 33 << hex("fe") << Get([](auto &c) { return c.Get_Power(); }) << 2;
        QTest::newRow("squelch whole byte")
            << 34 << hex("ff") << Get([](auto &c) { return c.Get_PSh(); }) << 255;
        QTest::newRow("attenuator bit 0")
            << 35 << hex("fe") << Get([](auto &c) { return c.Get_Attenuator(); }) << 0;
        QTest::newRow("mode bit 0")
            << 36 << hex("03") << Get([](auto &c) { return c.Get_Mode(); }) << 1;
        QTest::newRow("colour code low 4 bits")
            << 37 << hex("f7") << Get([](auto &c) { return c.Get_Color_Code(); }) << 7;
        QTest::newRow("sleep 9 bits")
            << 38 << hex("2c03") << Get([](auto &c) { return c.Get_Timeout_Sleep(); }) << 300;
        QTest::newRow("sleep high byte bit 0 only")
            << 38 << hex("fffe") << Get([](auto &c) { return c.Get_Timeout_Sleep(); }) << 255;
        QTest::newRow("answer wait whole byte")
            << 40 << hex("fe") << Get([](auto &c) { return c.Get_Timer_Answer(); }) << 254;
        QTest::newRow("one frequency whole byte")
            << 51 << hex("07") << Get([](auto &c) { return c.Get_One_Frec(); }) << 7;
    }

    void decoderMasks()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(Get, get);
        QFETCH(int, value);
        QByteArray p = RepeaterPacket::encode(RepiterConfig(), 9);
        p[1] = RepeaterPacket::kKindConfig;
        p.replace(offset, bytes.size(), bytes);
        RepiterConfig c;
        quint16 id = 0;
        QVERIFY(RepeaterPacket::decode(p, &c, &id));
        QCOMPARE(get(c), value);
        QCOMPARE(id, quint16(9));
    }

    void refusesWrongKindsAndShortPackets_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QByteArray good = RepeaterPacket::encode(example(), 0x4242);
        good[1] = RepeaterPacket::kKindConfig;
        QByteArray write = good;
        write[1] = RepeaterPacket::kKindWrite;
        QByteArray start = good;
        start[0] = char(0x81);
        QTest::newRow("write kind") << write;
        QTest::newRow("wrong start byte") << start;
        QTest::newRow("51 bytes") << good.left(51);
        QTest::newRow("read request") << RepeaterPacket::readRequest(3);
        QTest::newRow("empty") << QByteArray();
    }

    void refusesWrongKindsAndShortPackets()
    {
        QFETCH(QByteArray, packet);
        RepiterConfig c;
        c.Set_PSh(17);
        quint16 id = 77;
        const QByteArray before = RepeaterPacket::encode(c, id);
        QVERIFY(!RepeaterPacket::decode(packet, &c, &id));
        QCOMPARE(id, quint16(77));
        QCOMPARE(RepeaterPacket::encode(c, id), before);
        QVERIFY(c.Is_Modified(RepiterConfig::MarkSquelch));
    }

    void longerPacketUsesItsFirst52Bytes()
    {
        QByteArray p = hex(kExampleBytes);
        p[1] = RepeaterPacket::kKindConfig;
        RepiterConfig c;
        quint16 id = 0;
        QVERIFY(RepeaterPacket::decode(p + QByteArray(20, char(0xEE)), &c, &id));
        QCOMPARE(RepeaterPacket::encode(c, id), masked(p));
    }

    // Damaged packets of every length, each in a buffer of exactly its own size so that the
    // sanitizers see any read past its end: accepted exactly when whole and of the reply kind,
    // and then read as the first 52 bytes say.
    void damagedPacketsAreDecodedOrRefused()
    {
        QRandomGenerator random(0x52455045);
        QByteArray base = hex(kExampleBytes);
        base[1] = RepeaterPacket::kKindConfig;
        for (int round = 0; round < 4000; ++round) {
            QByteArray p = base;
            switch (round % 3) {
            case 0:
                p.truncate(int(random.bounded(quint32(base.size() + 1))));
                break;
            case 1:
                p.append(QByteArray(int(random.bounded(40u)), char(random.bounded(256u))));
                break;
            default:
                for (int flips = int(random.bounded(1u, 6u)); flips > 0; --flips)
                    p.data()[random.bounded(quint32(p.size()))] ^= char(1 << random.bounded(8u));
                break;
            }
            char *exact = static_cast<char *>(std::malloc(size_t(qMax(1, p.size()))));
            std::memcpy(exact, p.constData(), size_t(p.size()));
            {
                const QByteArray view = QByteArray::fromRawData(exact, p.size());
                RepiterConfig c;
                quint16 id = 5;
                const QByteArray before = RepeaterPacket::encode(c, id);
                const bool whole =
                    p.size() >= RepeaterPacket::kSize && p.startsWith(QByteArray("\x80\x88", 2));
                QCOMPARE(RepeaterPacket::decode(view, &c, &id), whole);
                QCOMPARE(RepeaterPacket::encode(c, id), whole ? masked(p) : before);
            }
            std::free(exact);
        }
    }

    // Where the rules end: every mask from /1 to /32, the last unicast address, a gateway of
    // none or in the own subnet, subnets of one or two addresses pass; an address typed half
    // or above 255, none (0.0.0.0) as own address or mask, a gap in the mask, an own address
    // or gateway of 224.0.0.0 and up or that is its subnet's own or broadcast address, a
    // gateway outside the own subnet or equal to the own address, and a multicast address
    // outside 224-239 (other than none) do not.
    void impossibleAddresses_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("multicast");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("empty record") << "0.0.0.0" << "0.0.0.0" << "0.0.0.0" << "0.0.0.0"
                                      << QStringList{" - IP-адрес 0.0.0.0: адрес не задан",
                                                     " - Маска подсети 0.0.0.0: маска не задана"};
        QTest::newRow("edges that hold") << "223.255.255.254" << "255.0.0.0"
                                         << "223.0.0.1" << "239.255.255.255" << QStringList();
        QTest::newRow("/1") << "1.0.0.1" << "128.0.0.0" << "0.0.0.0" << "224.0.0.0"
                            << QStringList();
        QTest::newRow("/30") << "10.0.0.1" << "255.255.255.252" << "10.0.0.2" << "0.0.0.0"
                             << QStringList();
        QTest::newRow("/31") << "10.0.0.1" << "255.255.255.254" << "10.0.0.0" << "224.0.0.0"
                             << QStringList();
        QTest::newRow("/32 last unicast") << "223.255.255.255" << "255.255.255.255" << "0.0.0.0"
                                          << "0.0.0.0" << QStringList();
        QTest::newRow("gateway in another subnet")
            << "10.0.0.1" << "255.255.255.0" << "10.0.1.255" << "0.0.0.0"
            << QStringList{" - Шлюз 10.0.1.255: вне подсети IP-адреса"};
        QTest::newRow("one bit missing")
            << "10.0.0.1" << "255.255.255.253" << "0.0.0.0" << "0.0.0.0"
            << QStringList{" - Маска подсети 255.255.255.253: не маска подсети"};
        QTest::newRow("typed above 255")
            << "10.0.0.1" << "255.511.0.0" << "10.0.300.1" << "0.0.0.0"
            << QStringList{" - Маска подсети 255.511.0.0: 511 — больше 255",
                           " - Шлюз 10.0.300.1: 300 — больше 255"};
        QTest::newRow("typed half")
            << "10.0.0." << "255.255.255" << "..." << "239..0.1"
            << QStringList{" - IP-адрес 10.0.0.: группа 4 не заполнена",
                           " - Маска подсети 255.255.255: групп: 3, нужно 4",
                           " - Шлюз ...: группа 1 не заполнена",
                           " - Мультикаст 239..0.1: группа 2 не заполнена"};
        QTest::newRow("subnet broadcast")
            << "10.1.2.255" << "255.255.255.0" << "10.1.2.255" << "0.0.0.0"
            << QStringList{" - IP-адрес 10.1.2.255: широковещательный адрес подсети",
                           " - Шлюз 10.1.2.255: совпадает с IP-адресом"};
        QTest::newRow("gateway subnet broadcast")
            << "10.1.2.3" << "255.255.252.0" << "10.1.3.255" << "0.0.0.0"
            << QStringList{" - Шлюз 10.1.3.255: широковещательный адрес подсети"};
        QTest::newRow("subnet itself")
            << "172.16.0.0" << "255.240.0.0" << "0.0.0.0" << "0.0.0.0"
            << QStringList{" - IP-адрес 172.16.0.0: адрес самой подсети, не устройства"};
        QTest::newRow("gateway subnet itself")
            << "172.16.0.9" << "255.255.255.248" << "172.16.0.8" << "0.0.0.0"
            << QStringList{" - Шлюз 172.16.0.8: адрес самой подсети, не устройства"};
        QTest::newRow("all four")
            << "224.0.0.0" << "0.255.0.0" << "240.0.0.1" << "240.0.0.1"
            << QStringList{" - IP-адрес 224.0.0.0: не адрес устройства",
                           " - Маска подсети 0.255.0.0: не маска подсети",
                           " - Шлюз 240.0.0.1: не адрес устройства",
                           " - Мультикаст 240.0.0.1: не групповой адрес"};
        QTest::newRow("broadcast gateway, no mask")
            << "10.0.0.1" << "0.0.0.0" << "255.255.255.255" << "0.0.0.0"
            << QStringList{" - Маска подсети 0.0.0.0: маска не задана",
                           " - Шлюз 255.255.255.255: не адрес устройства"};
    }

    void impossibleAddresses()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, multicast);
        QFETCH(QStringList, named);
        RepiterConfig c;
        c.Set_IP(ip);
        c.Set_Mask(mask);
        c.Set_Gateway(gateway);
        c.Set_Multicast(multicast);
        QCOMPARE(RepeaterAddresses::lines(RepeaterAddresses::impossible(c)), named);
    }

    // The check holds for every mask of 10.0.0.0/8: from /8 to /30 the own address at either
    // end of its subnet is refused and the one beside it passes; /31 and /32 have no such ends.
    void everyPrefix()
    {
        const auto text = [](quint32 a) {
            return QStringLiteral("%1.%2.%3.%4")
                .arg(a >> 24)
                .arg((a >> 16) & 0xFF)
                .arg((a >> 8) & 0xFF)
                .arg(a & 0xFF);
        };
        for (int prefix = 8; prefix <= 32; ++prefix) {
            const quint32 mask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
            const quint32 host = ~mask;
            const quint32 net = 0x0A000000u;
            const auto faults = [&](quint32 ip) {
                RepiterConfig c;
                c.Set_IP(text(ip));
                c.Set_Mask(text(mask));
                return RepeaterAddresses::lines(RepeaterAddresses::impossible(c));
            };
            const QString where = QStringLiteral("/%1").arg(prefix);
            QVERIFY2(faults(net | (host & 1u)).isEmpty(), qPrintable(where));
            QCOMPARE(faults(net | host).size(), host >= 3 ? 1 : 0);
            QCOMPARE(faults(net).size(), host >= 3 ? 1 : 0);
        }
    }
};

QTEST_APPLESS_MAIN(TestRepiterConfig)
#include "tst_repiterconfig.moc"
