// The simulator's own reader and encoders, and its request handling fed with damaged input,
// in process so that the sanitizers see every read.
#include "station/BerReader.h"
#include "station/BerWriter.h"
#include "station/SimValue.h"
#include "station/StationModel.h"

#include <QRandomGenerator>
#include <QTest>

using namespace stationsim;

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A GetRequest (or SetRequest) for 1.3.6.1.4.1.99.1.0, community "kestrel".
QByteArray request(const char *pdu = "a0", const char *value = "0500")
{
    const QByteArray binding = hex("06082b06010401630100") + hex(value);
    const QByteArray list = ber::element(0x30, ber::element(0x30, binding));
    return ber::element(0x30,
                        hex("020101") + ber::element(0x04, "kestrel") +
                            ber::element(quint8(hex(pdu)[0]), hex("020107020100020100") + list));
}

StationModel station()
{
    StationModel m;
    m.address = QHostAddress("127.0.0.2");
    QString error;
    SimValue::parse("INTEGER", "3", m.values["1.3.6.1.4.1.99.1.0"].value, error);
    return m;
}
} // namespace

class TestStationModel : public QObject
{
    Q_OBJECT
private slots:
    void elementLengths_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("contentLength");
        QTest::newRow("short form") << hex("0401aa") << true << 1;
        QTest::newRow("empty content") << hex("0500") << true << 0;
        QTest::newRow("long form, one octet") << hex("048101aa") << true << 1;
        QTest::newRow("long form, four octets") << hex("048400000001aa") << true << 1;
        QTest::newRow("five length octets") << hex("04850000000001aa") << false << 0;
        QTest::newRow("indefinite") << hex("3080") + hex("0000") << false << 0;
        QTest::newRow("length octets cut off") << hex("0482 01") << false << 0;
        QTest::newRow("content cut off") << hex("0403aaaa") << false << 0;
        QTest::newRow("largest length") << hex("0484ffffffffaa") << false << 0;
        QTest::newRow("identifier only") << hex("04") << false << 0;
        QTest::newRow("high tag number") << hex("1f0100") << false << 0;
    }

    void elementLengths()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, valid);
        QFETCH(int, contentLength);
        BerReader reader(input);
        BerElement e;
        QCOMPARE(reader.next(e), valid);
        if (valid) {
            QCOMPARE(e.contentLength, contentLength);
            QVERIFY(reader.atEnd());
            QCOMPARE(reader.whole(e), input);
        } else {
            QVERIFY(reader.atEnd() == input.isEmpty()); // the cursor did not move
        }
    }

    void contentDecoders()
    {
        qint32 i = 0;
        QVERIFY(BerReader::toInteger(hex("fe"), i) && i == -2);
        QVERIFY(BerReader::toInteger(hex("80000000"), i) && i == INT32_MIN);
        QVERIFY(!BerReader::toInteger(QByteArray(), i));
        QVERIFY(!BerReader::toInteger(hex("0000000001"), i));
        quint64 u = 0;
        QVERIFY(BerReader::toUnsigned(hex("00ffffffff"), 32, u) && u == 0xFFFFFFFFu);
        QVERIFY(!BerReader::toUnsigned(hex("0100000000"), 32, u));
        QVERIFY(!BerReader::toUnsigned(hex("80"), 32, u)); // would be negative
        QVERIFY(BerReader::toUnsigned(hex("00ffffffffffffffff"), 64, u) && u == ~0ull);
        QString oid;
        QVERIFY(BerReader::toOid(hex("883703"), oid) && oid == "2.999.3");
        QVERIFY(BerReader::toOid(hex("2b0601040181 48"), oid) && oid == "1.3.6.1.4.1.200");
        QVERIFY(BerReader::toOid(hex("2b8fffffff7f"), oid) && oid == "1.3.4294967295");
        QVERIFY(!BerReader::toOid(hex("2b908080 8000"), oid)); // 2^32
        QVERIFY(!BerReader::toOid(hex("2b86"), oid));
    }

    void encoders()
    {
        QCOMPARE(ber::integerContent(0), hex("00"));
        QCOMPARE(ber::integerContent(128), hex("0080"));
        QCOMPARE(ber::integerContent(-128), hex("80"));
        QCOMPARE(ber::integerContent(INT32_MIN), hex("80000000"));
        QCOMPARE(ber::unsignedContent(0), hex("00"));
        QCOMPARE(ber::unsignedContent(0x80000000u), hex("0080000000"));
        QCOMPARE(ber::element(0x04, QByteArray(200, 'x')).left(3), hex("0481c8"));
        QCOMPARE(ber::element(0x04, QByteArray(300, 'x')).left(4), hex("0482012c"));
        QByteArray c;
        QVERIFY(!ber::oidContent("1", c));
        QVERIFY(!ber::oidContent("3.1", c));
        QVERIFY(!ber::oidContent("1.40", c));
        QVERIFY(!ber::oidContent("1.3.-6", c));
        QVERIFY(!ber::oidContent("1.3.4294967296", c));
        QVERIFY(!ber::oidContent("1..3", c));
    }

    // Every REAL the simulator sends must read back as the same number.
    void realValuesReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        for (const char *t : {"1.5", "-1", "0.1", "1e+300", "-2.5e-300", "5e-324",
                              "1.7976931348623157e+308", "inf", "-inf", "nan", "-0", "0"})
            QTest::newRow(t) << t << t;
        QTest::newRow("subnormal written long") << "4.9406564584124654e-324"
                                                << "5e-324";
        QTest::newRow("decimal form read") << "hex:03312e35"
                                           << "1.5";
        QTest::newRow("base 16") << "hex:a0ff01"
                                 << "0.0625";
        QTest::newRow("reserved base") << "hex:b00001"
                                       << "hex:b00001";
    }

    void realValuesReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        SimValue v;
        QString error;
        QVERIFY2(SimValue::parse("REAL", text, v, error), qPrintable(error));
        QCOMPARE(v.text(), shown);
    }

    void requestsAreAnswered()
    {
        StationModel m = station();
        Reply r = m.handle(request());
        QCOMPARE(r.outcome, Reply::Send);
        QCOMPARE(r.datagram.toHex(), request("a2", "020103").toHex());
        r = m.handle(request("a3", "020109"));
        QCOMPARE(r.outcome, Reply::Send);
        QCOMPARE(m.values.value("1.3.6.1.4.1.99.1.0").value.text(), QString("9"));
    }

    void changesAfterRequestsApplyFromTheNextRequest()
    {
        StationModel m = station();
        Change silence;
        silence.afterRequests = 1;
        silence.silent = true;
        m.changesAfterRequests.append(silence);
        QCOMPARE(m.handle(request()).outcome, Reply::Send);
        QCOMPARE(m.handle(request()).outcome, Reply::Silenced);
        QCOMPARE(m.counters.requests, 2u);
        QCOMPARE(m.counters.silenced, 1u);
    }

    // Random damage to valid requests and plain noise: the model must never read outside its
    // input, and every datagram must land in exactly one counter.
    void damagedInputNeverEscapes()
    {
        QRandomGenerator random(20240611);
        StationModel m = station();
        const QVector<QByteArray> seeds{request(), request("a3", "020109"),
                                        request("a3", "04820100") + QByteArray(256, 'x')};
        const int rounds = 20000;
        for (int i = 0; i < rounds; ++i) {
            QByteArray d = seeds[random.bounded(seeds.size())];
            switch (random.bounded(4)) {
            case 0:
                d.truncate(random.bounded(d.size() + 1));
                break;
            case 1:
                for (int k = random.bounded(1, 4); k > 0; --k)
                    d[random.bounded(d.size())] = char(random.bounded(256));
                break;
            case 2:
                d.insert(random.bounded(d.size() + 1), char(random.bounded(256)));
                break;
            default:
                d = QByteArray(random.bounded(64), '\0');
                for (char &c : d)
                    c = char(random.bounded(256));
            }
            // A detached copy of exactly the datagram's size, so any overread is seen.
            const QByteArray exact(d.constData(), d.size());
            m.handle(exact);
        }
        const Counters &c = m.counters;
        QCOMPARE(c.received, quint64(rounds));
        QCOMPARE(c.malformed + c.wrongCommunity + c.requests, c.received);
        QVERIFY(c.malformed > 0);
        QVERIFY(c.requests > 0);
    }
};

QTEST_GUILESS_MAIN(TestStationModel)
#include "tst_stationmodel.moc"
