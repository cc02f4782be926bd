#include "PsFrame.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

struct Collected
{
    QList<QByteArray> payloads;
    void operator()(const quint8 *p, int n)
    {
        payloads << QByteArray(reinterpret_cast<const char *>(p), n);
    }
};

QList<QByteArray> deframe(PsDeframer &d, const QByteArray &bytes, bool raw)
{
    Collected c;
    d.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), raw, c);
    return c.payloads;
}

} // namespace

class TestPsFrame : public QObject
{
    Q_OBJECT

    CrcTables m_crc;

private slots:
    void initTestCase() { m_crc.fill(); }

    // Frames written by hand from the framing rule (their CRCs by Python's binascii.crc_hqx).
    void frames_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("empty payload") << QByteArray() << false << hex("7e50532964 7e");
        QTest::newRow("read request") << hex("09200000") << false << hex("7e5053092000 00c5fe7e");
        QTest::newRow("escapes in the payload")
            << hex("7e65") << false << hex("7e5053 657e 6565 f0 6565 7e");
        QTest::newRow("both CRC bytes escaped")
            << hex("094b84") << false << hex("7e5053094b84 657e 6565 7e");
        QTest::newRow("CRC high byte escaped")
            << hex("093f77") << false << hex("7e5053093f77 9f 657e 7e");
        QTest::newRow("raw") << hex("093f00") << true << hex("7e093f007e");
        QTest::newRow("raw, escaped") << hex("097e65") << true << hex("7e09657e65657e");
        QTest::newRow("raw, empty") << QByteArray() << true << hex("7e7e");
    }
    void frames()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, raw);
        QFETCH(QByteArray, frame);
        QCOMPARE(PsFrame::build(m_crc, payload, raw).toHex(' '), frame.toHex(' '));
        PsDeframer d(m_crc, 1288, raw ? 1 : 4);
        const QList<QByteArray> back = deframe(d, frame, raw);
        if (raw && payload.isEmpty()) {
            QVERIFY(back.isEmpty()); // two delimiters in a row carry nothing
        } else {
            QCOMPARE(back.size(), 1);
            QCOMPARE(back[0].toHex(), payload.toHex());
        }
    }

    void receiving_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QList<QByteArray>>("payloads");
        const QByteArray request = hex("7e5053092000 00c5fe7e");
        QTest::newRow("65 7E inside a frame does not end it")
            << hex("7e5053 657e 6565 f0 6565 7e") << false << QList<QByteArray>{hex("7e65")};
        QTest::newRow("two frames sharing no delimiter, 7E 7E between")
            << request + request << false
            << QList<QByteArray>{hex("09200000"), hex("09200000")};
        QTest::newRow("garbage before a frame")
            << hex("0102035053") + request << false << QList<QByteArray>{hex("09200000")};
        QTest::newRow("bad CRC dropped") << hex("7e5053092000 00c5ff7e") << false
                                         << QList<QByteArray>{};
        QTest::newRow("wrong signature dropped") << hex("7e5054092000 00c5fe7e") << false
                                                 << QList<QByteArray>{};
        QTest::newRow("raw frame while framed ones are expected")
            << hex("7e093f007e") << false << QList<QByteArray>{};
        QTest::newRow("frame under four bytes") << hex("7e50537e") << false << QList<QByteArray>{};
        QTest::newRow("escape as last byte before 7E stores 7E")
            << hex("7e093f0065 7e 7e") << true << QList<QByteArray>{hex("093f007e")};
    }
    void receiving()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, raw);
        QFETCH(QList<QByteArray>, payloads);
        PsDeframer d(m_crc, 1288, 4);
        QCOMPARE(deframe(d, bytes, raw), payloads);
        // Byte by byte gives the same.
        PsDeframer one(m_crc, 1288, 4);
        QList<QByteArray> got;
        for (const char c : bytes)
            got += deframe(one, QByteArray(1, c), raw);
        QCOMPARE(got, payloads);
    }

    void limits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("smallest");
        QTest::newRow("consolesetup") << 1288 << 4;
        QTest::newRow("keykeeper") << 1535 << 2;
    }
    void limits()
    {
        QFETCH(int, limit);
        QFETCH(int, smallest);
        PsDeframer d(m_crc, limit, smallest);
        // "PS" + payload + CRC: exactly the limit passes, one byte more is dropped whole and
        // the frame after it is received normally.
        const QByteArray fits(limit - 4, '\x09');
        const QByteArray over(limit - 3, '\x09');
        const QByteArray small = hex("093f00");
        const QList<QByteArray> got = deframe(
            d, PsFrame::build(m_crc, over, false) + PsFrame::build(m_crc, small, false) +
                   PsFrame::build(m_crc, fits, false),
            false);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], small);
        QCOMPARE(got[1], fits);
        // Raw frames: the smallest size counts.
        QCOMPARE(deframe(d, hex("7e") + QByteArray(smallest - 1, '\x09') + hex("7e"), true).size(),
                 0);
        QCOMPARE(deframe(d, hex("7e") + QByteArray(smallest, '\x09') + hex("7e"), true).size(), 1);
    }

    void datagrams()
    {
        QCOMPARE(PsFrame::datagram(hex("09200000")), hex("505309200000"));
        QByteArray payload;
        QVERIFY(PsFrame::payloadOf(hex("5053093f00"), &payload));
        QCOMPARE(payload, hex("093f00"));
        QVERIFY(PsFrame::payloadOf(hex("5053"), &payload));
        QVERIFY(payload.isEmpty());
        QVERIFY(!PsFrame::payloadOf(hex("50"), &payload));
        QVERIFY(!PsFrame::payloadOf(hex("5054093f00"), &payload));
    }

    // Random lines, with and without delimiters and escapes, under the sanitizers: no fault,
    // and nothing longer than the limit allows ever comes out.
    void randomStreams()
    {
        QRandomGenerator random(69);
        PsDeframer d(m_crc, 1288, 4);
        for (int stream = 0; stream < 5000; ++stream) {
            QByteArray bytes(int(random.bounded(3000)), '\0');
            for (char &c : bytes) {
                const quint32 pick = random.bounded(16u);
                c = pick == 0 ? '\x7e' : pick == 1 ? '\x65' : char(random.bounded(256u));
            }
            if (stream % 3 == 0)
                bytes += PsFrame::build(m_crc, bytes.left(int(random.bounded(1400))), false);
            const bool raw = stream % 2;
            d.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), raw,
                   [](const quint8 *, int n) { QVERIFY(n >= 0 && n <= 1288); });
        }
    }
};

QTEST_GUILESS_MAIN(TestPsFrame)
#include "tst_psframe.moc"
