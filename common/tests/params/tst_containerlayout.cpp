#include "params/ContainerLayout.h"

#include <QTextCodec>
#include <QTest>

using namespace ContainerLayout;

namespace {

constexpr quint64 kRowKey = 0x0305; // the container row's widget key
constexpr quint64 kAllOnes = ~quint64(0);

struct ElementSpec
{
    quint32 k;
    quint64 mask;
    int type;
};
using Elements = QVector<ElementSpec>;
using Values = QVector<QPair<quint64, QVariant>>;

// A container parameter (type 4) whose table 0 names the given elements with their masks and
// whose element tables hold their type codes.
OIDPrototipe container(const Elements &elements)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.77.2.0"));
    p.Set_Key(0x1000);
    p.Set_Type(4);
    p.Add_Text(0x1001, QStringLiteral("Запись"));
    for (const ElementSpec &e : elements) {
        p.Add_Text(qint64(e.k), QString::number(e.mask));
        // An all-ones mask reads its texts from the next table.
        p.Add_Sub_Text(qint64(e.mask + 5), QString::number(e.type),
                       e.mask == kAllOnes ? e.k + 1 : e.k);
    }
    return p;
}

quint64 key(quint32 k)
{
    return ParamRows::elementKey(kRowKey, k);
}

QVariant number(quint64 v)
{
    return QVariant::fromValue<qulonglong>(v);
}

} // namespace

Q_DECLARE_METATYPE(Elements)
Q_DECLARE_METATYPE(Values)

class TestContainerLayout : public QObject
{
    Q_OBJECT
private slots:
    // Octets written by hand decode to the element values; where `encoded` is given, the values
    // read encode to exactly those octets.
    void decodeAndEncode_data()
    {
        QTest::addColumn<Elements>("elements");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<Values>("values");
        QTest::addColumn<QByteArray>("encoded");

        const QByteArray same("same");
        QTest::newRow("one-octet numbers")
            << Elements{{1, 255, 6}, {2, 255, 6}, {3, 255, 1}} << QByteArray::fromHex("010203")
            << Values{{key(1), number(1)}, {key(2), number(2)}, {key(3), number(3)}} << same;
        QTest::newRow("multi-octet numbers, least significant first; four octets signed")
            << Elements{{1, 0xFFFF, 6}, {2, 0xFFFFFFFF, 1}, {3, 0xFFFFFF, 7}}
            << QByteArray::fromHex("3412feffffff563412")
            << Values{{key(1), number(0x1234)},
                      {key(2), number(quint64(-2))},
                      {key(3), number(0x123456)}}
            << same;
        QTest::newRow("sub-octet widths share octets from the lowest bit")
            << Elements{{1, 0x7, 6}, {2, 0x1F, 6}, {3, 0x3, 6}, {4, 0xFF, 6}}
            << QByteArray::fromHex("8d0e03")
            << Values{{key(1), number(5)}, {key(2), number(17)}, {key(3), number(2)},
                      {key(4), number(0xC3)}}
            << same;
        QTest::newRow("bit sets of four and eight bits")
            << Elements{{1, 0x0F, 13}, {2, 0xF0, 17}} << QByteArray::fromHex("350a")
            << Values{{key(1), number(0x5)}, {key(2), number(0xA3)}} << same;
        QTest::newRow("real number")
            << Elements{{1, 0xFFFFFFFFFFFFFFFEull, 2}, {2, 255, 6}}
            << QByteArray::fromHex("000000000000f03f07")
            << Values{{key(1), 1.0}, {key(2), number(7)}} << same;
        QTest::newRow("text filling its field (Windows-1251 octets)")
            << Elements{{1, 0xFFFFFFFF, 3}, {2, 255, 6}} << QByteArray::fromHex("c0e1e2e309")
            << Values{{key(1), QByteArray("\xC0\xE1\xE2\xE3")}, {key(2), number(9)}} << same;
        QTest::newRow("text ends at its first zero octet")
            << Elements{{1, 0xFFFFFFFF, 3}, {2, 255, 6}} << QByteArray::fromHex("41000000ff")
            << Values{{key(1), QByteArray("A")}, {key(2), number(255)}} << same;
        QTest::newRow("address, first octet most significant")
            << Elements{{1, 0xFFFFFFFF, 5}} << QByteArray::fromHex("c0a80001")
            << Values{{key(1), number(0xC0A80001)}} << same;
        QTest::newRow("MAC")
            << Elements{{1, 0xFFFFFFFFFFFFull, 12}} << QByteArray::fromHex("001a2b3c4d5e")
            << Values{{key(1), QByteArray::fromHex("001a2b3c4d5e")}} << same;
        QTest::newRow("OID")
            << Elements{{1, 0xFFFFFFFFFFull, 10}} << QByteArray::fromHex("2b06010401")
            << Values{{key(1), QStringLiteral("1.3.6.1.4.1")}} << same;
        // Without a value the OID's field is zeros, so the next element keeps its place.
        QTest::newRow("OID that never ends is no value")
            << Elements{{1, 0xFFFF, 10}, {2, 255, 6}} << QByteArray::fromHex("2b8604")
            << Values{{key(2), number(4)}} << QByteArray::fromHex("000004");
        QTest::newRow("nested container takes its own width")
            << Elements{{1, 255, 6}, {2, 0xFFFF, 4}, {33, 255, 6}, {34, 0xF, 6}, {3, 255, 6}}
            << QByteArray::fromHex("09210507")
            << Values{{key(1), number(9)},
                      {ParamRows::elementKey(key(2), 33), number(0x21)},
                      {ParamRows::elementKey(key(2), 34), number(5)},
                      {key(3), number(7)}}
            << same;
        // Element 4 is not read, so it has no value and is written as 0.
        QTest::newRow("gap in element numbers: reading stops, writing skips")
            << Elements{{1, 255, 6}, {2, 255, 6}, {4, 255, 6}} << QByteArray::fromHex("010203")
            << Values{{key(1), number(1)}, {key(2), number(2)}} << QByteArray::fromHex("010200");
        QTest::newRow("fewer octets than the elements take")
            << Elements{{1, 255, 6}, {2, 0xFFFF, 6}, {3, 255, 6}} << QByteArray::fromHex("0102")
            << Values{{key(1), number(1)}} << QByteArray();
        QTest::newRow("more octets than the elements take")
            << Elements{{1, 255, 6}, {2, 255, 6}} << QByteArray::fromHex("01020304")
            << Values{{key(1), number(1)}, {key(2), number(2)}} << QByteArray::fromHex("0102");
        QTest::newRow("mask 0 takes nothing")
            << Elements{{1, 0, 6}, {2, 255, 6}} << QByteArray::fromHex("05")
            << Values{{key(2), number(5)}} << same;
        QTest::newRow("mask of all ones takes eight octets")
            << Elements{{1, kAllOnes, 6}} << QByteArray::fromHex("0102030405060708")
            << Values{{key(1), number(0x0807060504030201ull)}} << same;
        QTest::newRow("empty octets")
            << Elements{{1, 255, 6}} << QByteArray() << Values{} << QByteArray();
    }

    void decodeAndEncode()
    {
        QFETCH(Elements, elements);
        QFETCH(QByteArray, octets);
        QFETCH(Values, values);
        QFETCH(QByteArray, encoded);

        const OIDPrototipe p = container(elements);
        const QVector<Value> read = decode(octets, p, kRowKey);
        QCOMPARE(read.size(), values.size());
        QMap<quint64, QVariant> byKey;
        for (int i = 0; i < read.size(); ++i) {
            QCOMPARE(read.at(i).key, values.at(i).first);
            QCOMPARE(read.at(i).value, values.at(i).second);
            byKey.insert(read.at(i).key, read.at(i).value);
        }
        if (encoded.isEmpty())
            return;
        if (encoded == "same")
            encoded = octets;
        const QByteArray written = encode(
            p, kRowKey, [&](const ParamRows::Row &, quint64 k) { return byKey.value(k); },
            nullptr);
        QCOMPARE(written.toHex(' '), encoded.toHex(' '));
    }

    // The octets each kind writes from the values editors give.
    void fieldOctets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("octets");

        const int n = int(Kind::Number);
        QTest::newRow("number 0") << n << number(0) << 8 << QByteArray::fromHex("00");
        QTest::newRow("negative text") << n << QVariant(QStringLiteral("-5")) << 8
                                       << QByteArray::fromHex("00");
        QTest::newRow("decimal text") << n << QVariant(QStringLiteral("258")) << 16
                                      << QByteArray::fromHex("0201");
        QTest::newRow("cut to the width") << n << number(0x1FF) << 8 << QByteArray::fromHex("ff");
        QTest::newRow("last octet cut to its bits") << n << number(0xFF) << 4
                                                    << QByteArray::fromHex("0f");
        QTest::newRow("no value is 0") << n << QVariant() << 16 << QByteArray::fromHex("0000");
        QTest::newRow("width 0") << n << number(7) << 0 << QByteArray();
        QTest::newRow("real 1.0") << int(Kind::Real) << QVariant(1.0) << 64
                                  << QByteArray::fromHex("000000000000f03f");
        QTest::newRow("real 0.0") << int(Kind::Real) << QVariant(0.0) << 64
                                  << QByteArray::fromHex("00");
        QTest::newRow("address text") << int(Kind::Address)
                                      << QVariant(QStringLiteral("192.168.0.1")) << 32
                                      << QByteArray::fromHex("c0a80001");
        QTest::newRow("short address text") << int(Kind::Address)
                                            << QVariant(QStringLiteral("10.x")) << 32
                                            << QByteArray::fromHex("0a000000");
        QTest::newRow("MAC text") << int(Kind::Mac)
                                  << QVariant(QStringLiteral("00:1A:2B:3C:4D:5E")) << 48
                                  << QByteArray::fromHex("001a2b3c4d5e");
        QTest::newRow("OID") << int(Kind::Oid) << QVariant(QStringLiteral("1.3.6.1.4.1")) << 40
                             << QByteArray::fromHex("2b06010401");
        QTest::newRow("OID first arc 128") << int(Kind::Oid) << QVariant(QStringLiteral("2.48"))
                                           << 16 << QByteArray::fromHex("8100");
        QTest::newRow("OID of one part") << int(Kind::Oid) << QVariant(QStringLiteral("1")) << 8
                                         << QByteArray::fromHex("28");
        QTest::newRow("empty OID") << int(Kind::Oid) << QVariant(QString()) << 8 << QByteArray();
        QTest::newRow("empty text") << int(Kind::Text) << QVariant(QString()) << 32
                                    << QByteArray();
        QTest::newRow("Cyrillic text") << int(Kind::Text)
                                       << QVariant(QStringLiteral("Аб")) << 32
                                       << QByteArray::fromHex("c0e1");
        QTest::newRow("other kind") << int(Kind::Other) << number(5) << 8 << QByteArray();
    }

    void fieldOctets()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(int, width);
        QFETCH(QByteArray, octets);
        QCOMPARE(ContainerLayout::fieldOctets(Kind(kind), value, width, nullptr).toHex(' '),
                 octets.toHex(' '));
    }

    // A codec name no codec answers to reads and writes Windows-1251, so every octet
    // round-trips.
    void unknownCodecIsWindows1251()
    {
        QTextCodec *codec = codecFor("no-such-codec");
        QCOMPARE(codec->name(), QByteArray("windows-1251"));
        QCOMPARE(codecFor(QByteArray())->name(), QByteArray("windows-1251"));
        QCOMPARE(codecFor("KOI8-R")->name(), QByteArray("KOI8-R"));
        QByteArray all;
        for (int i = 1; i < 256; ++i)
            all.append(char(i));
        QCOMPARE(codec->fromUnicode(codec->toUnicode(all)).size(), all.size());
    }

    // A parameter that is no container, or has no texts, has no elements.
    void noElements()
    {
        OIDPrototipe p = container({{1, 255, 6}});
        p.Set_Type(6);
        QVERIFY(decode(QByteArray::fromHex("01"), p, kRowKey).isEmpty());
        QVERIFY(encode(p, kRowKey, [](const ParamRows::Row &, quint64) { return QVariant(1); },
                       nullptr)
                    .isEmpty());
        OIDPrototipe bare;
        bare.Set_Type(4);
        QVERIFY(decode(QByteArray::fromHex("01"), bare, kRowKey).isEmpty());
    }

    // An element of number 2 has the elements 33 to 47; 48 is not one of them.
    void nestedElementRange()
    {
        const OIDPrototipe p =
            container({{1, 255, 6}, {2, 0xFFFF, 4}, {33, 255, 6}, {47, 255, 6}, {48, 255, 6}});
        // 34 is missing, so reading element 2 stops after 33; its field is still 16 bits.
        const QVector<Value> read = decode(QByteArray::fromHex("050102"), p, kRowKey);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(1).key, ParamRows::elementKey(key(2), 33));
        QCOMPARE(read.at(1).value, number(1));
        const QByteArray written = encode(
            p, kRowKey,
            [](const ParamRows::Row &, quint64 k) { return number(k >> 24); }, nullptr);
        QCOMPARE(written.toHex(' '), QByteArray("01 21 2f"));
    }
};

QTEST_GUILESS_MAIN(TestContainerLayout)
#include "tst_containerlayout.moc"
