#include "SnmpTestUtil.h"
#include "snmp/BerCodec.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using B = BerCodec;

class TestBerCodec : public QObject
{
    Q_OBJECT
private slots:
    void encoders_data();
    void encoders();
    void longLengths();
    void decoders_data();
    void decoders();
    void constructed_data();
    void constructed();
    void realRoundTrip_data();
    void realRoundTrip();
    void oidAppends();
    void restMayBeTheBuffer();
};

void TestBerCodec::encoders_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("int 0") << B::Encode_Integer(0) << hex("02 01 00");
    QTest::newRow("int 127") << B::Encode_Integer(127) << hex("02 01 7F");
    QTest::newRow("int 128") << B::Encode_Integer(128) << hex("02 02 00 80");
    QTest::newRow("int 256") << B::Encode_Integer(256) << hex("02 02 01 00");
    QTest::newRow("int -1") << B::Encode_Integer(-1) << hex("02 01 FF");
    QTest::newRow("int -128") << B::Encode_Integer(-128) << hex("02 01 80");
    QTest::newRow("int -129") << B::Encode_Integer(-129) << hex("02 02 FF 7F");
    QTest::newRow("int max") << B::Encode_Integer(2147483647) << hex("02 04 7F FF FF FF");
    QTest::newRow("int min") << B::Encode_Integer(-2147483647 - 1) << hex("02 04 80 00 00 00");

    QTest::newRow("counter32 0") << B::Encode_Counter32(0) << hex("41 01 00");
    QTest::newRow("counter32 2^31")
        << B::Encode_Counter32(0x80000000u) << hex("41 05 00 80 00 00 00");
    QTest::newRow("gauge32 127") << B::Encode_Gauge32(127) << hex("42 01 7F");
    QTest::newRow("gauge32 128") << B::Encode_Gauge32(128) << hex("42 02 00 80");
    QTest::newRow("uint32 max") << B::Encode_UInteger32(4294967295u) << hex("47 05 00 FF FF FF FF");
    QTest::newRow("uint32 65536") << B::Encode_UInteger32(65536) << hex("47 03 01 00 00");
    QTest::newRow("counter64 2^32")
        << B::Encode_Counter64(quint64(1) << 32) << hex("46 05 01 00 00 00 00");
    QTest::newRow("counter64 max")
        << B::Encode_Counter64(~quint64(0)) << hex("46 09 00 FF FF FF FF FF FF FF FF");
    QTest::newRow("timeticks keeps 32 bits")
        << B::Encode_TimeTicks((quint64(1) << 32) + 5) << hex("43 01 05");
    QTest::newRow("timeticks 300") << B::Encode_TimeTicks(300) << hex("43 02 01 2C");
    QTest::newRow("timeticks raw") << B::Encode_TimeTicks_Raw(hex("80 01")) << hex("43 02 80 01");

    QTest::newRow("text empty") << B::Encode_Octet_String(QString()) << hex("04 00");
    QTest::newRow("text ascii") << B::Encode_Octet_String("kestrel")
                                << hex("04 07 6B 65 73 74 72 65 6C");
    // Cyrillic goes out in Windows-1251, the code page the decoder reads it in.
    QTest::newRow("text cyrillic")
        << B::Encode_Octet_String(QStringLiteral("Ст №5")) << hex("04 05 D1 F2 20 B9 35");
    QTest::newRow("null") << B::Encode_Null() << hex("05 00");

    QTest::newRow("oid sysDescr") << B::Encode_Oid("1.3.6.1.2.1.1.1.0")
                                  << hex("06 08 2B 06 01 02 01 01 01 00");
    QTest::newRow("oid arc 200") << B::Encode_Oid("1.3.6.1.4.1.200")
                                 << hex("06 07 2B 06 01 04 01 81 48");
    QTest::newRow("oid arc 16384") << B::Encode_Oid("1.3.16384") << hex("06 04 2B 81 80 00");
    QTest::newRow("oid arc 2^31-1")
        << B::Encode_Oid("1.3.6.1.4.1.2147483647") << hex("06 0A 2B 06 01 04 01 87 FF FF FF 7F");
    QTest::newRow("oid arc 2^32-1")
        << B::Encode_Oid("1.3.4294967295") << hex("06 06 2B 8F FF FF FF 7F");
    QTest::newRow("oid first arc 2") << B::Encode_Oid("2.999.3") << hex("06 03 88 37 03");
    QTest::newRow("oid 0.0") << B::Encode_Oid("0.0") << hex("06 01 00");
    QTest::newRow("oid empty part") << B::Encode_Oid("1.3..7") << hex("06 03 2B 00 07");
    QTest::newRow("oid not a number") << B::Encode_Oid("1.3.x.7") << hex("06 03 2B 00 07");
    QTest::newRow("oid one part") << B::Encode_Oid("1") << hex("06 01 28");

    QTest::newRow("real +0") << B::Encode_Real(0.0) << hex("09 03 80 00 00");
    QTest::newRow("real -0") << B::Encode_Real(-0.0) << hex("09 01 43");
    QTest::newRow("real +inf") << B::Encode_Real(inf) << hex("09 01 40");
    QTest::newRow("real -inf") << B::Encode_Real(-inf) << hex("09 01 41");
    QTest::newRow("real nan") << B::Encode_Real(std::nan("")) << hex("09 01 42");
    QTest::newRow("real 1") << B::Encode_Real(1.0) << hex("09 0A 81 FF CC 10 00 00 00 00 00 00");
    QTest::newRow("real -1") << B::Encode_Real(-1.0) << hex("09 0A C1 FF CC 10 00 00 00 00 00 00");
    QTest::newRow("real 0.5") << B::Encode_Real(0.5) << hex("09 0A 81 FF CB 10 00 00 00 00 00 00");
    QTest::newRow("real 1.5") << B::Encode_Real(1.5) << hex("09 0A 81 FF CC 18 00 00 00 00 00 00");
    QTest::newRow("real max") << B::Encode_Real(std::numeric_limits<double>::max())
                              << hex("09 0A 81 03 CB 1F FF FF FF FF FF FF");
    QTest::newRow("real min normal") << B::Encode_Real(std::numeric_limits<double>::min())
                                     << hex("09 0A 81 FB CE 10 00 00 00 00 00 00");
    QTest::newRow("real min subnormal") << B::Encode_Real(std::numeric_limits<double>::denorm_min())
                                        << hex("09 0A 81 FB CE 00 00 00 00 00 00 01");
    QTest::newRow("real max subnormal") << B::Encode_Real(std::numeric_limits<double>::min() -
                                                          std::numeric_limits<double>::denorm_min())
                                        << hex("09 0A 81 FB CE 0F FF FF FF FF FF FF");

    QTest::newRow("ip 10.1.2.3") << B::Encode_Ip_Address(0x0A010203) << hex("40 04 0A 01 02 03");
    QTest::newRow("opaque") << B::Encode_Opaque(hex("9F 78 04 3F C0 00 00"))
                            << hex("44 07 9F 78 04 3F C0 00 00");
    QTest::newRow("sequence") << B::Encode_Sequence(hex("02 01 05")) << hex("30 03 02 01 05");
    QTest::newRow("sequence empty") << B::Encode_Sequence(QByteArray()) << hex("30 00");
    QTest::newRow("get pdu") << B::Encode_Get_Request_Pdu(hex("05 00")) << hex("A0 02 05 00");
    QTest::newRow("getnext pdu") << B::Encode_Get_Next_Request_Pdu(hex("05 00"))
                                 << hex("A1 02 05 00");
    QTest::newRow("response pdu") << B::Encode_Get_Response_Pdu(hex("05 00")) << hex("A2 02 05 00");
    QTest::newRow("set pdu") << B::Encode_Set_Request_Pdu(hex("05 00")) << hex("A3 02 05 00");
    QTest::newRow("trap pdu") << B::Encode_Trap_Pdu(hex("05 00")) << hex("A4 02 05 00");
}

void TestBerCodec::encoders()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    QCOMPARE(dump(encoded), dump(expected));
}

// Long-form lengths: 127 still fits one octet, 128 and above take the smallest number of octets.
void TestBerCodec::longLengths()
{
    const struct
    {
        int size;
        const char *header;
    } cases[] = {{127, "04 7F"},           {128, "04 81 80"},    {200, "04 81 C8"},
                 {255, "04 81 FF"},        {256, "04 82 01 00"}, {300, "04 82 01 2C"},
                 {70000, "04 83 01 11 70"}};
    for (const auto &c : cases) {
        const QByteArray text(c.size, 'a');
        const QByteArray encoded = B::Encode_Octet_String(QString::fromLatin1(text));
        QCOMPARE(dump(encoded), dump(hex(c.header) + text));
        QByteArray rest("x");
        QString decoded;
        QCOMPARE(B::Decode_Octet_String(encoded + hex("05 00"), rest, decoded), 0);
        QCOMPARE(decoded.size(), c.size);
        QCOMPARE(dump(rest), QStringLiteral("05 00"));
    }
}

// One table for every primitive decoder: which decoder, the input, the result code, the value
// and the octets that must be handed back as the rest.
void TestBerCodec::decoders_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("rest");
    const auto row = [](const char *name, const char *decoder, const char *input, int code,
                        QVariant value = QVariant(), const char *rest = "") {
        QTest::newRow(name) << QString::fromLatin1(decoder) << hex(input) << code << value
                            << hex(rest);
    };
    const double inf = std::numeric_limits<double>::infinity();

    row("int -2", "int", "02 01 FE", 0, -2);
    row("int min", "int", "02 04 80 00 00 00", 0, -2147483647 - 1);
    row("int max", "int", "02 04 7F FF FF FF", 0, 2147483647);
    row("int long form", "int", "02 81 01 05", 0, 5);
    row("int long form 2 octets", "int", "02 82 00 01 07", 0, 7);
    row("int empty content", "int", "02 00", 0, 0);
    row("int then rest", "int", "02 01 05 30 00", 0, 5, "30 00");
    row("int 0x80", "int", "02 01 80", 0, -128);
    row("int 3 octets negative", "int", "02 03 FF 7F FF", 0, -32769);
    row("int wrong tag", "int", "04 01 05", 3);
    row("int empty buffer", "int", "", 3);
    row("int five octets", "int", "02 05 00 80 00 00 00", 2);
    row("int runs past end", "int", "02 04 01 02", 2);
    row("int no length", "int", "02", 2);
    row("int indefinite", "int", "02 80 01 00 00", 2);
    row("int five length octets", "int", "02 85 00 00 00 00 01 05", 2);
    row("int long length past end", "int", "02 84 7F FF FF FF 01", 2);
    row("int length octets cut", "int", "02 82 00", 2);

    row("text cyrillic", "text", "04 02 C0 FF", 0, QStringLiteral("Ая"));
    row("text keeps zero octets", "text", "04 03 61 00 62 02 01 00", 0,
        QString::fromLatin1("a\0b", 3), "02 01 00");
    row("text long form", "text", "04 81 03 61 62 63", 0, QStringLiteral("abc"));
    row("text empty", "text", "04 00", 0, QString());
    row("text wrong tag", "text", "02 01 00", 4);
    row("text runs past end", "text", "04 05 61 62", 2);

    row("oid sysDescr", "oid", "06 08 2B 06 01 02 01 01 01 00", 0,
        QStringLiteral("1.3.6.1.2.1.1.1.0"));
    row("oid arc 200", "oid", "06 07 2B 06 01 04 01 81 48 05 00", 0,
        QStringLiteral("1.3.6.1.4.1.200"), "05 00");
    row("oid first arc 2", "oid", "06 03 88 37 03", 0, QStringLiteral("2.999.3"));
    row("oid first 80", "oid", "06 01 50", 0, QStringLiteral("2.0"));
    row("oid first 79", "oid", "06 01 4F", 0, QStringLiteral("1.39"));
    row("oid arc 2^32-1", "oid", "06 06 2B 8F FF FF FF 7F", 0, QStringLiteral("1.3.4294967295"));
    row("oid redundant 0x80", "oid", "06 03 2B 80 05", 0, QStringLiteral("1.3.5"));
    row("oid arc past 32 bits", "oid", "06 06 2B 90 80 80 80 00", 2);
    row("oid unterminated arc", "oid", "06 02 2B 81", 2);
    row("oid wrong tag", "oid", "04 00", 6);
    row("oid runs past end", "oid", "06 09 2B 06", 2);
    {
        // Every sub-identifier at its widest, the first one included: the longest text that
        // so many octets can give.
        const QByteArray widest = hex("8F FF FF FF 7F");
        QByteArray content = widest;
        QString text = QStringLiteral("2.4294967215");
        for (int i = 0; i < 60; ++i) {
            content += widest;
            text += QStringLiteral(".4294967295");
        }
        QTest::newRow("oid widest arcs") << QStringLiteral("oid") << hex("06 82 01 31") + content
                                         << 0 << QVariant(text) << QByteArray();
    }

    row("real binary 1.5", "real", "09 03 80 FF 03", 0, 1.5);
    row("real decimal 1.5", "real", "09 04 03 31 2E 35", 0, 1.5);
    row("real decimal NR3", "real", "09 05 03 2D 32 45 31", 0, -20.0);
    row("real decimal garbage", "real", "09 03 03 78 79", 0, 0.0);
    row("real special 0x44", "real", "09 01 44", 21);
    row("real base bits 11", "real", "09 02 B0 00", 23);
    row("real opaque -1.5", "real", "44 07 9F 78 04 BF C0 00 00 02 01 00", 0, -1.5, "02 01 00");
    row("real opaque 1.5", "real", "44 07 9F 78 04 3F C0 00 00", 0, 1.5);
    row("real opaque short", "real", "44 03 9F 78 04", 0, 0.0);
    row("real empty", "real", "09 00", 0, 0.0);
    row("real +inf", "real", "09 01 40", 0, inf);
    row("real -inf", "real", "09 01 41", 0, -inf);
    row("real nan", "real", "09 01 42", 0, std::nan(""));
    row("real zero special", "real", "09 01 43", 0, 0.0);
    row("real base 8", "real", "09 03 90 01 03", 0, 24.0);
    row("real base 16", "real", "09 03 A0 FF 08", 0, 0.5);
    row("real scale 1", "real", "09 03 84 00 03", 0, 6.0);
    row("real negative", "real", "09 03 C0 00 05", 0, -5.0);
    row("real exponent 2 octets", "real", "09 04 81 FF FE 01", 0, 0.25);
    row("real exponent length octet", "real", "09 05 83 01 02 00 05", 0, 20.0);
    row("real exponent length 0", "real", "09 03 83 00 07", 0, 7.0);
    row("real 1.0 as we send it", "real", "09 0A 81 FF CC 10 00 00 00 00 00 00", 0, 1.0);
    row("real min subnormal", "real", "09 0A 81 FB CE 00 00 00 00 00 00 01", 0,
        std::numeric_limits<double>::denorm_min());
    row("real huge exponent", "real", "09 07 83 04 7F FF FF FF 01", 0, inf);
    row("real exponent cut", "real", "09 02 81 FF", 2);
    row("real exponent count cut", "real", "09 01 83", 2);
    row("real wrong tag", "real", "02 01 00", 20);
    row("real runs past end", "real", "09 05 80 00", 2);

    row("ip", "ip", "40 04 0A 01 02 03 05 00", 0, 0x0A010203u, "05 00");
    row("ip length 5", "ip", "40 05 0A 01 02 03 04", 2);
    row("ip long form", "ip", "40 81 04 0A 01 02 03", 2);
    row("ip cut", "ip", "40 04 0A 01", 2);
    row("ip wrong tag", "ip", "41 04 0A 01 02 03", 1);

    row("counter32 2^31", "counter32", "41 05 00 80 00 00 00", 0, 0x80000000u);
    row("counter32 low 32 bits", "counter32", "41 05 01 00 00 00 05", 0, 5u);
    row("counter32 empty", "counter32", "41 00", 0, 0u);
    row("counter32 six octets", "counter32", "41 06 00 00 00 00 00 01", 2);
    row("counter32 wrong tag", "counter32", "42 01 05", 3);
    row("gauge32", "gauge32", "42 02 00 80", 0, 128u);
    row("gauge32 wrong tag", "gauge32", "41 01 05", 3);
    row("uint32 max", "uint32", "47 05 00 FF FF FF FF", 0, 4294967295u);
    row("uint32 wrong tag", "uint32", "02 01 05", 3);
    row("timeticks", "timeticks", "43 04 00 01 02 03", 0, quint64(0x10203));
    row("timeticks 64 bit", "timeticks", "43 05 01 00 00 00 00", 0, quint64(1) << 32);
    row("timeticks wrong tag", "timeticks", "41 01 05", 3);
    row("counter64 max", "counter64", "46 09 00 FF FF FF FF FF FF FF FF", 0, ~quint64(0));
    row("counter64 ten octets", "counter64", "46 0A 00 00 FF FF FF FF FF FF FF FF", 2);
    row("counter64 wrong tag", "counter64", "47 01 05", 3);

    row("opaque", "opaque", "44 03 01 02 03 05 00", 0, hex("01 02 03"), "05 00");
    row("opaque empty", "opaque", "44 00", 0, QByteArray(""));
    row("opaque wrong tag", "opaque", "04 00", 4);
    row("opaque runs past end", "opaque", "44 81 05 01", 2);
}

static bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

void TestBerCodec::decoders()
{
    QFETCH(QString, decoder);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, rest);

    // A failing decoder leaves its output and the rest as they were.
    const QByteArray untouched("untouched");
    QByteArray out = untouched;
    QVariant got;
    int result = -1;
    if (decoder == "int") {
        qint32 v = 77;
        result = B::Decode_Integer(input, out, v);
        got = v;
        if (result)
            QCOMPARE(v, 77);
    } else if (decoder == "text") {
        QString v = "keep";
        result = B::Decode_Octet_String(input, out, v);
        got = v;
        if (result)
            QCOMPARE(v, QStringLiteral("keep"));
    } else if (decoder == "oid") {
        QString v;
        result = B::Decode_Oid(input, out, v);
        got = v;
        if (result)
            QVERIFY(v.isEmpty());
    } else if (decoder == "real") {
        double v = 77;
        result = B::Decode_Real(input, out, v);
        if (result)
            QCOMPARE(v, 77.0);
        else
            QVERIFY2(sameDouble(v, value.toDouble()), qPrintable(QString::number(v)));
        got = value; // compared above, NaN included
    } else if (decoder == "ip" || decoder == "counter32" || decoder == "gauge32" ||
               decoder == "uint32") {
        quint32 v = 77;
        if (decoder == "ip")
            result = B::Decode_Ip_Address(input, out, v);
        else if (decoder == "counter32")
            result = B::Decode_Counter32(input, out, v);
        else if (decoder == "gauge32")
            result = B::Decode_Gauge32(input, out, v);
        else
            result = B::Decode_UInteger32(input, out, v);
        got = v;
        if (result)
            QCOMPARE(v, 77u);
    } else if (decoder == "timeticks" || decoder == "counter64") {
        quint64 v = 77;
        result = decoder == "timeticks" ? B::Decode_TimeTicks(input, out, v)
                                        : B::Decode_Counter64(input, out, v);
        got = v;
        if (result)
            QCOMPARE(v, quint64(77));
    } else if (decoder == "opaque") {
        QByteArray v("keep");
        result = B::Decode_Opaque(input, out, v);
        got = v;
        if (result)
            QCOMPARE(v, QByteArray("keep"));
    } else {
        QFAIL("unknown decoder in the table");
    }

    QCOMPARE(result, code);
    if (code != 0) {
        QCOMPARE(out, untouched);
        return;
    }
    QCOMPARE(dump(out), dump(rest));
    if (value.isValid() && decoder != "real")
        QCOMPARE(got, value);
}

void TestBerCodec::constructed_data()
{
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("sequence") << "seq" << hex("30 03 02 01 05") << 0 << hex("02 01 05")
                              << QByteArray();
    QTest::newRow("sequence long form")
        << "seq" << hex("30 81 03 02 01 05") << 0 << hex("02 01 05") << QByteArray();
    QTest::newRow("sequence trailing octet")
        << "seq" << hex("30 03 02 01 05 00") << 2 << QByteArray() << QByteArray();
    QTest::newRow("sequence short")
        << "seq" << hex("30 04 02 01 05") << 2 << QByteArray() << QByteArray();
    QTest::newRow("sequence wrong tag")
        << "seq" << hex("31 00") << 1 << QByteArray() << QByteArray();
    QTest::newRow("sequence empty buffer")
        << "seq" << QByteArray() << 1 << QByteArray() << QByteArray();
    QTest::newRow("response") << "response" << hex("A2 02 05 00") << 0 << hex("05 00")
                              << QByteArray();
    QTest::newRow("response gets trap")
        << "response" << hex("A4 00") << 5 << QByteArray() << QByteArray();
    QTest::newRow("response too long")
        << "response" << hex("A2 02 00") << 6 << QByteArray() << QByteArray();
    QTest::newRow("response trailing")
        << "response" << hex("A2 00 00") << 6 << QByteArray() << QByteArray();
    QTest::newRow("trap") << "trap" << hex("A4 01 00") << 0 << hex("00") << QByteArray();
    QTest::newRow("trap gets response")
        << "trap" << hex("A2 00") << 5 << QByteArray() << QByteArray();
    QTest::newRow("trap too long")
        << "trap" << hex("A4 05 00") << 6 << QByteArray() << QByteArray();
    QTest::newRow("split") << "split" << hex("02 01 05 30 00") << 0 << hex("02 01 05")
                           << hex("30 00");
    QTest::newRow("split whole") << "split" << hex("30 00") << 0 << hex("30 00") << QByteArray();
    QTest::newRow("split runs past")
        << "split" << hex("04 05 61 62") << 2 << QByteArray() << QByteArray();
    QTest::newRow("split empty") << "split" << QByteArray() << 2 << QByteArray() << QByteArray();
    QTest::newRow("split identifier only")
        << "split" << hex("30") << 2 << QByteArray() << QByteArray();
}

void TestBerCodec::constructed()
{
    QFETCH(QString, decoder);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, rest);

    QByteArray content("untouched");
    QByteArray after("untouched");
    int result = -1;
    if (decoder == "seq")
        result = B::Decode_Sequence(input, content);
    else if (decoder == "response")
        result = B::Decode_Get_Response_Pdu(input, content);
    else if (decoder == "trap")
        result = B::Decode_Trap_Pdu(input, content);
    else
        result = B::Split_Element(input, content, after);
    QCOMPARE(result, code);
    if (code != 0) {
        QCOMPARE(content, QByteArray("untouched"));
        return;
    }
    QCOMPARE(dump(content), dump(first));
    if (decoder == "split")
        QCOMPARE(dump(after), dump(rest));
}

// Every finite value, normal or subnormal, comes back bit for bit.
void TestBerCodec::realRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("pi") << M_PI;
    QTest::newRow("-1e-300") << -1e-300;
    QTest::newRow("1e308") << 1e308;
    QTest::newRow("subnormal") << 3.5e-320;
    QTest::newRow("-min subnormal") << -std::numeric_limits<double>::denorm_min();
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("-123456.789") << -123456.789;
    quint64 state = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 40; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double v = 0;
        std::memcpy(&v, &state, sizeof v);
        if (std::isfinite(v) && v != 0)
            QTest::newRow(qPrintable(QString("bits %1").arg(state, 16, 16, QLatin1Char('0')))) << v;
    }
}

void TestBerCodec::realRoundTrip()
{
    QFETCH(double, value);
    const QByteArray encoded = B::Encode_Real(value);
    QCOMPARE(encoded.size(), 12);
    double back = 0;
    QByteArray rest;
    QCOMPARE(B::Decode_Real(encoded, rest, back), 0);
    quint64 a = 0, b = 0;
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &back, sizeof b);
    QCOMPARE(b, a);
}

void TestBerCodec::oidAppends()
{
    QString text = "prefix:";
    QByteArray rest;
    QCOMPARE(B::Decode_Oid(hex("06 07 2B 06 01 04 01 81 48"), rest, text), 0);
    QCOMPARE(text, QStringLiteral("prefix:1.3.6.1.4.1.200"));
}

// The parsers pass the buffer itself as the rest, so each call consumes one element.
void TestBerCodec::restMayBeTheBuffer()
{
    QByteArray buf = hex("02 01 05 04 02 61 62 06 03 2B 06 01 41 01 07 44 01 AA 30 00");
    qint32 i = 0;
    QString s, oid;
    quint32 c = 0;
    QByteArray o, element;
    QCOMPARE(B::Decode_Integer(buf, buf, i), 0);
    QCOMPARE(B::Decode_Octet_String(buf, buf, s), 0);
    QCOMPARE(B::Decode_Oid(buf, buf, oid), 0);
    QCOMPARE(B::Decode_Counter32(buf, buf, c), 0);
    QCOMPARE(B::Split_Element(buf, element, buf), 0);
    QCOMPARE(B::Decode_Sequence(buf, buf), 0);
    QCOMPARE(i, 5);
    QCOMPARE(s, QStringLiteral("ab"));
    QCOMPARE(oid, QStringLiteral("1.3.6.1"));
    QCOMPARE(c, 7u);
    QCOMPARE(dump(element), QStringLiteral("44 01 AA"));
    QVERIFY(buf.isEmpty());
}

QTEST_GUILESS_MAIN(TestBerCodec)
#include "tst_bercodec.moc"
