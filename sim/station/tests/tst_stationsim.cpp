// Drives the stationsim program over real UDP sockets with hand-written requests and checks its
// replies octet by octet. Its stations live in the address block it declared ("@0.1" below is
// that block's 127.x.0.1).
#include "TestAddresses.h"
#include "station/driver/StationSimProcess.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTest>
#include <QRegularExpression>
#include <QRegularExpressionMatch>

using stationsim::StationSimProcess;

namespace {

// `text` with every "@third.fourth" made an address of this test's block.
QString here(const QString &text)
{
    static const QRegularExpression mark(QStringLiteral("@([0-9]+)\\.([0-9]+)"));
    QString out;
    int from = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from) +
               TestAddresses::address(m.captured(1).toInt(), m.captured(2).toInt());
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Identifier, definite length and content, written out here so that the expected replies do
// not come from the code under test.
QByteArray tlv(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    const int n = content.size();
    if (n < 0x80)
        out.append(char(n));
    else if (n < 0x100)
        out.append("\x81").append(char(n));
    else
        out.append("\x82").append(char(n >> 8)).append(char(n & 0xFF));
    return out + content;
}

QByteArray integer(int v)
{
    QByteArray c;
    if (v >= -128 && v <= 127)
        c.append(char(v));
    else if (v >= -32768 && v <= 32767)
        c.append(char(v >> 8)).append(char(v & 0xFF));
    else
        c.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return tlv(0x02, c);
}

// 1.3.6.1.4.1.99.<n>.0
QByteArray oid99(int n)
{
    return tlv(0x06, hex("2b06010401") + QByteArray(1, char(0x63)) + QByteArray(1, char(n)) +
                         QByteArray(1, '\0'));
}

QByteArray binding(const QByteArray &name, const QByteArray &value)
{
    return tlv(0x30, name + value);
}

QByteArray nullBinding(int n)
{
    return binding(oid99(n), hex("0500"));
}

QByteArray message(quint8 pdu, int id, const QByteArray &bindings, int status = 0, int index = 0,
                   const QByteArray &community = "kestrel")
{
    return tlv(0x30,
               hex("020101") + tlv(0x04, community) +
                   tlv(pdu, integer(id) + integer(status) + integer(index) + tlv(0x30, bindings)));
}

QByteArray get(int id, const QByteArray &bindings, const QByteArray &community = "kestrel")
{
    return message(0xA0, id, bindings, 0, 0, community);
}

QByteArray set(int id, const QByteArray &bindings)
{
    return message(0xA3, id, bindings);
}

QByteArray integerBinding(int n, int v)
{
    return binding(oid99(n), integer(v));
}

QByteArray response(int id, const QByteArray &bindings, int status = 0, int index = 0,
                    const QByteArray &community = "kestrel")
{
    return message(0xA2, id, bindings, status, index, community);
}

// A client socket of the test; replies come back to it.
class Client
{
public:
    Client() { socket.bind(QHostAddress("127.0.0.1"), 0); }

    void send(const QString &station, const QByteArray &datagram, quint16 port = 161)
    {
        QCOMPARE(socket.writeDatagram(datagram, QHostAddress(station), port),
                 qint64(datagram.size()));
    }

    // The next datagram that arrives, or an invalid one after five seconds.
    QNetworkDatagram receive()
    {
        if (!socket.hasPendingDatagrams())
            socket.waitForReadyRead(5000);
        if (!socket.hasPendingDatagrams())
            return QNetworkDatagram();
        return socket.receiveDatagram();
    }

    QByteArray exchange(const QString &station, const QByteArray &request)
    {
        send(station, request);
        return receive().data();
    }

    QUdpSocket socket;
};

QByteArray mainScenario()
{
    return here(R"({
  "stations": [
    {"address": "@0.1", "values": {
       "1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 0},
       "1.3.6.1.4.1.99.2.0": "Станция",
       "1.3.6.1.4.1.99.3.0": {"type": "Gauge32", "value": 7, "readOnly": true},
       "1.3.6.1.4.1.99.4.0": {"error": 2},
       "1.3.6.1.4.1.99.5.0": {"type": "UInteger32", "value": 150, "writableAs": ["INTEGER"]}}},
    {"address": "@0.2", "community": "other",
     "values": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 2}}},
    {"address": "@0.3",
     "values": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 3}}}
  ]
})").toUtf8();
}

const QString kMain = TestAddresses::address(0, 1);

} // namespace

class TestStationSim : public QObject
{
    Q_OBJECT

    StationSimProcess sim;

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(mainScenario()), qPrintable(sim.errorText()));
        QCOMPARE(sim.readyLine(), QString("ready port=161 stations=3"));
    }

    void cleanupTestCase() { QCOMPARE(sim.stop(), 0); }

    void getRequestIsAnsweredWithTheExactReply()
    {
        Client client;
        // GetRequest, request-id 1, community "kestrel", 1.3.6.1.4.1.99.1.0 = NULL.
        const QByteArray request = hex("302702010104076b65737472656c"
                                       "a019020101020100020100"
                                       "300e300c06082b06010401630100"
                                       "0500");
        QCOMPARE(client.exchange(kMain, request).toHex(' '), hex("302802010104076b65737472656c"
                                                                 "a21a020101020100020100"
                                                                 "300f300d06082b06010401630100"
                                                                 "020100")
                                                                 .toHex(' '));
    }

    void everySyntaxGoesOutAsItsExactOctets_data()
    {
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("shown"); // the syntax and text "get" gives back

        QTest::newRow("INTEGER 0") << "INTEGER"
                                   << "0" << hex("020100") << "INTEGER 0";
        QTest::newRow("INTEGER -129") << "INTEGER"
                                      << "-129" << hex("0202ff7f") << "INTEGER -129";
        QTest::newRow("INTEGER max") << "Integer32"
                                     << "2147483647" << hex("02047fffffff") << "INTEGER 2147483647";
        QTest::newRow("INTEGER hex mask") << "INTEGER"
                                          << "0xFFFFFFF0" << hex("0201f0") << "INTEGER -16";
        QTest::newRow("OCTET STRING Cyrillic")
            << "OCTET_STRING"
            << "Станция №5" << hex("040ad1f2e0edf6e8ff20b935") << "OctetString Станция №5";
        QTest::newRow("OCTET STRING empty") << "STRING"
                                            << "" << hex("0400") << "OctetString";
        QTest::newRow("OCTET STRING hex")
            << "OctetString"
            << "hex:00ff0a" << hex("040300ff0a") << "OctetString hex:00ff0a";
        QTest::newRow("OCTET STRING long")
            << "OctetString" << QString(300, 'a') << hex("0482012c") + QByteArray(300, 'a')
            << "OctetString " + QString(300, 'a');
        QTest::newRow("NULL") << "NULL"
                              << "" << hex("0500") << "NULL";
        QTest::newRow("OID") << "OID"
                             << "1.3.6.1.4.1.200" << hex("06072b060104018148")
                             << "OID 1.3.6.1.4.1.200";
        QTest::newRow("OID 2.999.3") << "OBJECT_IDENTIFIER"
                                     << "2.999.3" << hex("0603883703") << "OID 2.999.3";
        QTest::newRow("IpAddress") << "IpAddress"
                                   << "10.1.2.3" << hex("40040a010203") << "IpAddress 10.1.2.3";
        QTest::newRow("Counter32 high bit")
            << "Counter32"
            << "2147483648" << hex("41050080000000") << "Counter32 2147483648";
        QTest::newRow("Gauge32 0") << "Gauge32"
                                   << "0" << hex("420100") << "Gauge32 0";
        QTest::newRow("TimeTicks max")
            << "TimeTicks"
            << "4294967295" << hex("430500ffffffff") << "TimeTicks 4294967295";
        QTest::newRow("Counter64 max") << "Counter64"
                                       << "18446744073709551615" << hex("460900ffffffffffffffff")
                                       << "Counter64 18446744073709551615";
        QTest::newRow("Counter64 2^32")
            << "Counter64"
            << "4294967296" << hex("46050100000000") << "Counter64 4294967296";
        QTest::newRow("UInteger32") << "UInteger32"
                                    << "5" << hex("470105") << "UInteger32 5";
        QTest::newRow("Opaque") << "Opaque"
                                << "010203" << hex("4403010203") << "Opaque 010203";
        QTest::newRow("Opaque float") << "OpaqueFloat"
                                      << "1.5" << hex("44079f78043fc00000") << "OpaqueFloat 1.5";
        QTest::newRow("REAL 1.5") << "REAL"
                                  << "1.5" << hex("090380ff03") << "REAL 1.5";
        QTest::newRow("REAL -0") << "REAL"
                                 << "-0" << hex("090143") << "REAL -0";
        QTest::newRow("REAL +0") << "REAL"
                                 << "0" << hex("0900") << "REAL 0";
        QTest::newRow("noSuchObject") << "noSuchObject"
                                      << "" << hex("8000") << "noSuchObject";
        QTest::newRow("noSuchInstance") << "noSuchInstance"
                                        << "" << hex("8100") << "noSuchInstance";
        QTest::newRow("endOfMibView") << "endOfMibView"
                                      << "" << hex("8200") << "endOfMibView";
        QTest::newRow("INTEGER of five octets")
            << "INTEGER"
            << "hex:0000000005" << hex("02050000000005") << "INTEGER hex:0000000005";
        QTest::newRow("raw element") << "raw"
                                     << "9f0101" << hex("9f0101") << "raw 9f0101";
        QTest::newRow("binding without a value") << "raw"
                                                 << "" << QByteArray() << "raw";
    }

    void everySyntaxGoesOutAsItsExactOctets()
    {
        QFETCH(QString, syntax);
        QFETCH(QString, text);
        QFETCH(QByteArray, element);
        QFETCH(QString, shown);
        QVERIFY2(sim.send(QString("set %1 1.3.6.1.4.1.99.9.0 %2 %3").arg(kMain, syntax, text)),
                 qPrintable(sim.errorText()));
        QCOMPARE(sim.command(here("get @0.1 1.3.6.1.4.1.99.9.0")),
                 here("value @0.1 1.3.6.1.4.1.99.9.0 ") + shown);

        Client client;
        const QByteArray reply = client.exchange(kMain, get(300, nullBinding(9)));
        QCOMPARE(reply.toHex(' '), response(300, binding(oid99(9), element)).toHex(' '));
    }

    void severalOidsAreAnsweredInOrder()
    {
        Client client;
        const QByteArray reply =
            client.exchange(kMain, get(7, nullBinding(1) + nullBinding(77) + nullBinding(2)));
        QCOMPARE(reply.toHex(' '),
                 response(7, binding(oid99(1), hex("020100")) + binding(oid99(77), hex("8000")) +
                                 binding(oid99(2), hex("0407d1f2e0edf6e8ff")))
                     .toHex(' '));
    }

    void anOidWithAnErrorNamesItsPosition()
    {
        Client client;
        const QByteArray bindings = nullBinding(1) + nullBinding(4);
        const QByteArray reply = client.exchange(kMain, get(8, bindings));
        QCOMPARE(reply.toHex(' '), response(8, bindings, 2, 2).toHex(' '));
    }

    void aStationErrorStatusAnswersEveryRequest()
    {
        Client client;
        QVERIFY(sim.send(here("error @0.1 5 3")));
        const QByteArray bindings = nullBinding(1);
        QCOMPARE(client.exchange(kMain, get(9, bindings)).toHex(' '),
                 response(9, bindings, 5, 3).toHex(' '));
        QVERIFY(sim.send(here("error @0.1 0")));
        QCOMPARE(client.exchange(kMain, get(10, bindings)).toHex(' '),
                 response(10, binding(oid99(1), hex("020100"))).toHex(' '));
    }

    void setRequests_data()
    {
        QTest::addColumn<QByteArray>("bindings");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("answered"); // the reply's bindings
        QTest::addColumn<QString>("valueAfter");  // of 1.3.6.1.4.1.99.1.0

        const QByteArray minusFive = binding(oid99(1), hex("0201fb"));
        QTest::newRow("INTEGER written") << minusFive << 0 << 0 << minusFive << "INTEGER -5";
        QTest::newRow("non-minimal INTEGER stored shortest")
            << binding(oid99(1), hex("0203ffff7f")) << 0 << 0 << binding(oid99(1), hex("0202ff7f"))
            << "INTEGER -129";
        const QList<QPair<const char *, QByteArray>> refused{
            {"wrong syntax", binding(oid99(1), hex("040161"))},
            {"malformed INTEGER", binding(oid99(1), hex("02050000000001"))},
            {"read-only OID", binding(oid99(3), hex("420101"))},
            {"unknown OID", binding(oid99(50), hex("020101"))},
            {"OID with an error", binding(oid99(4), hex("020101"))}};
        const QVector<int> statuses{7, 9, 17, 17, 2};
        for (int i = 0; i < refused.size(); ++i)
            QTest::newRow(refused[i].first)
                << refused[i].second << statuses[i] << 1 << refused[i].second << "INTEGER 0";
        const QByteArray both = minusFive + binding(oid99(2), hex("020101"));
        QTest::newRow("second binding fails, nothing stored")
            << both << 7 << 2 << both << "INTEGER 0";
    }

    void setRequests()
    {
        QFETCH(QByteArray, bindings);
        QFETCH(int, status);
        QFETCH(int, index);
        QFETCH(QByteArray, answered);
        QFETCH(QString, valueAfter);
        QVERIFY(sim.send(here("set @0.1 1.3.6.1.4.1.99.1.0 INTEGER 0")));

        Client client;
        QCOMPARE(client.exchange(kMain, message(0xA3, 20, bindings)).toHex(' '),
                 response(20, answered, status, index).toHex(' '));
        QCOMPARE(sim.command(here("get @0.1 1.3.6.1.4.1.99.1.0")),
                 here("value @0.1 1.3.6.1.4.1.99.1.0 ") + valueAfter);
        QCOMPARE(sim.command(here("get @0.1 1.3.6.1.4.1.99.2.0")),
                 QString(here("value @0.1 1.3.6.1.4.1.99.2.0 OctetString Станция")));
        QVERIFY(sim.send(here("set @0.1 1.3.6.1.4.1.99.1.0 INTEGER 0")));
    }

    // An unsigned object that also takes an INTEGER, as a station's squelch threshold does:
    // the number is kept and answered in the object's own syntax; one it cannot hold, and a
    // syntax it does not take, are refused and change nothing.
    void writesInAnotherSyntax_data()
    {
        QTest::addColumn<QByteArray>("value");    // the SetRequest's value element
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answered"); // the reply's value element
        QTest::addColumn<QString>("valueAfter");
        QTest::newRow("INTEGER 170") << hex("020200aa") << 0 << hex("470200aa") << "UInteger32 170";
        QTest::newRow("UInteger32 171") << hex("470200ab") << 0 << hex("470200ab")
                                        << "UInteger32 171";
        QTest::newRow("negative INTEGER") << hex("0201ff") << 10 << hex("0201ff") << "UInteger32 150";
        QTest::newRow("Counter32 not taken") << hex("410101") << 7 << hex("410101")
                                             << "UInteger32 150";
    }
    void writesInAnotherSyntax()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, status);
        QFETCH(QByteArray, answered);
        QFETCH(QString, valueAfter);
        QVERIFY(sim.send(here("set @0.1 1.3.6.1.4.1.99.5.0 UInteger32 150")));
        Client client;
        QCOMPARE(client.exchange(kMain, message(0xA3, 21, binding(oid99(5), value))).toHex(' '),
                 response(21, binding(oid99(5), answered), status, status ? 1 : 0).toHex(' '));
        QCOMPARE(sim.command(here("get @0.1 1.3.6.1.4.1.99.5.0")),
                 here("value @0.1 1.3.6.1.4.1.99.5.0 ") + valueAfter);
    }

    void aRequestWithAnotherCommunityIsIgnored()
    {
        Client client;
        const qint64 before = sim.counter(here("@0.2"), "wrongcommunity");
        client.send(here("@0.2"), get(30, nullBinding(1), "kestrel"));
        client.send(here("@0.2"), get(31, nullBinding(1), "other"));
        // Requests on one socket are handled in order, so the first reply tells.
        QCOMPARE(client.receive().data().toHex(' '),
                 response(31, binding(oid99(1), hex("020102")), 0, 0, "other").toHex(' '));
        QCOMPARE(sim.counter(here("@0.2"), "wrongcommunity"), before + 1);
    }

    void aSilentStationAnswersNothing()
    {
        Client client;
        const qint64 before = sim.counter(kMain, "silenced");
        QVERIFY(sim.send(here("silent @0.1 on")));
        client.send(kMain, get(40, nullBinding(1)));
        QTRY_COMPARE(sim.counter(kMain, "silenced"), before + 1);
        QVERIFY(sim.send(here("silent @0.1 off")));
        client.send(kMain, get(41, nullBinding(1)));
        QCOMPARE(client.receive().data(), response(41, binding(oid99(1), hex("020100"))));
        QVERIFY(!client.socket.hasPendingDatagrams());
    }

    void repliesFromAWrongSourcePort()
    {
        Client client;
        QVERIFY(sim.send(here("wrongport @0.1 on")));
        client.send(kMain, get(50, nullBinding(1)));
        const QNetworkDatagram wrong = client.receive();
        QCOMPARE(wrong.senderAddress(), QHostAddress(kMain));
        QVERIFY(wrong.senderPort() != 161);
        QCOMPARE(wrong.data(), response(50, binding(oid99(1), hex("020100"))));

        QVERIFY(sim.send(here("wrongport @0.1 off")));
        client.send(kMain, get(51, nullBinding(1)));
        const QNetworkDatagram right = client.receive();
        QCOMPARE(right.senderAddress(), QHostAddress(kMain));
        QCOMPARE(right.senderPort(), 161);
    }

    void repliesWithAWrongRequestId()
    {
        Client client;
        QVERIFY(sim.send(here("wrongid @0.1 on")));
        QCOMPARE(client.exchange(kMain, get(5, nullBinding(1))),
                 response(~5, binding(oid99(1), hex("020100"))));
        QVERIFY(sim.send(here("wrongid @0.1 off")));
        QCOMPARE(client.exchange(kMain, get(5, nullBinding(1))),
                 response(5, binding(oid99(1), hex("020100"))));
    }

    void heldRepliesGoOutInOrderWhenReleased()
    {
        Client client;
        QVERIFY(sim.send(here("hold @0.1 on")));
        client.send(kMain, get(70, nullBinding(1)));
        client.send(kMain, get(71, nullBinding(1)));
        QTRY_COMPARE(sim.counter(kMain, "held"), qint64(2));
        QVERIFY(!client.socket.hasPendingDatagrams());
        QVERIFY(sim.send(here("hold @0.1 off")));
        QCOMPARE(client.receive().data(), response(70, binding(oid99(1), hex("020100"))));
        QCOMPARE(client.receive().data(), response(71, binding(oid99(1), hex("020100"))));
        QCOMPARE(sim.counter(kMain, "held"), qint64(0));
    }

    // A slow radio link: a reply leaves its delay after the request, and a station's replies keep
    // their order when the delay changes in between.
    void delayedRepliesKeepTheirOrder()
    {
        Client client;
        QVERIFY(sim.send(here("delay @0.1 300")));
        const qint64 requests = sim.counter(kMain, "requests");
        QElapsedTimer sent;
        sent.start();
        client.send(kMain, get(72, nullBinding(1)));
        // The station has read it, and so given its reply the delay.
        QTRY_COMPARE(sim.counter(kMain, "requests"), requests + 1);
        QVERIFY(sim.send(here("delay @0.1 0")));
        client.send(kMain, get(73, nullBinding(1)));
        QCOMPARE(client.receive().data(), response(72, binding(oid99(1), hex("020100"))));
        // Not before its delay; the station counts whole milliseconds, as this clock does.
        QVERIFY(sent.elapsed() >= 300 - 1);
        QCOMPARE(client.receive().data(), response(73, binding(oid99(1), hex("020100"))));
        QCOMPARE(sim.counter(kMain, "delayed"), qint64(0));
    }

    void changesAfterRequestsAndInTime()
    {
        StationSimProcess changing;
        QVERIFY2(changing.start(here(R"({"stations": [
            {"address": "@1.1",
             "values": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 0}},
             "changes": [
               {"afterRequests": 3, "silent": true},
               {"afterRequests": 2, "values": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 4}}}
             ]},
            {"address": "@1.2",
             "values": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 0}},
             "changes": [{"atMs": 1, "values": {"1.3.6.1.4.1.99.1.0": 9}}]}
          ]})").toUtf8()),
                 qPrintable(changing.errorText()));
        Client client;
        const QByteArray zero = binding(oid99(1), hex("020100"));
        QCOMPARE(client.exchange(here("@1.1"), get(1, nullBinding(1))), response(1, zero));
        QCOMPARE(client.exchange(here("@1.1"), get(2, nullBinding(1))), response(2, zero));
        QCOMPARE(client.exchange(here("@1.1"), get(3, nullBinding(1))),
                 response(3, binding(oid99(1), hex("020104"))));
        client.send(here("@1.1"), get(4, nullBinding(1)));
        QTRY_COMPARE(changing.counter(here("@1.1"), "silenced"), qint64(1));

        QTRY_COMPARE(changing.command(here("get @1.2 1.3.6.1.4.1.99.1.0")),
                     QString(here("value @1.2 1.3.6.1.4.1.99.1.0 INTEGER 9")));
        QCOMPARE(changing.stop(), 0);
    }

    void severalStationsEachOnItsOwnAddress()
    {
        StationSimProcess many;
        QVERIFY2(many.start(here(R"({"community": "public",
          "profiles": {"radio": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 1},
                                 "1.3.6.1.4.1.99.2.0": "R"}},
          "stations": [
            {"address": "@2.254", "count": 3, "profile": "radio"},
            {"address": "@3.1", "profile": "radio",
             "values": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 4}}}
          ]})").toUtf8()),
                 qPrintable(many.errorText()));
        QCOMPARE(many.readyLine(), QString("ready port=161 stations=4"));
        Client client;
        const QStringList addresses{here("@2.254"), here("@2.255"), here("@3.0"), here("@3.1")};
        for (const QString &address : addresses) {
            client.send(address, get(1, nullBinding(1) + nullBinding(2), "public"));
            const QNetworkDatagram d = client.receive();
            QCOMPARE(d.senderAddress(), QHostAddress(address));
            QCOMPARE(d.senderPort(), 161);
            const char value = address == here("@3.1") ? 4 : 1;
            QCOMPARE(d.data(), response(1,
                                        binding(oid99(1), hex("0201") + QByteArray(1, value)) +
                                            binding(oid99(2), hex("040152")),
                                        0, 0, "public"));
        }
        QCOMPARE(many.counter("*", "answered"), qint64(4));
        QCOMPARE(many.stop(), 0);
    }

    void malformedDatagramsAreIgnoredAndCounted_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        const QByteArray header = hex("020101") + tlv(0x04, "kestrel");
        const QByteArray pduHead = hex("020101020100020100");
        auto withPdu = [&](const QByteArray &pdu) { return tlv(0x30, header + pdu); };
        auto withBindings = [&](const QByteArray &list) {
            return withPdu(tlv(0xA0, pduHead + tlv(0x30, list)));
        };

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one octet") << hex("30");
        QTest::newRow("empty sequence") << hex("3000");
        QTest::newRow("not a sequence") << hex("0400");
        QTest::newRow("length past the end") << hex("307f020101");
        QTest::newRow("five length octets") << hex("30850000000003020101");
        QTest::newRow("huge length") << hex("3084ffffffff020101");
        QTest::newRow("indefinite length") << hex("3080020101040000") + hex("0000");
        QTest::newRow("high tag number") << hex("3f8101020101");
        QTest::newRow("octet after the message") << get(1, nullBinding(1)) + hex("00");
        QTest::newRow("SNMPv1") << tlv(0x30, hex("020100") + tlv(0x04, "kestrel") +
                                                 tlv(0xA0, pduHead + tlv(0x30, nullBinding(1))));
        QTest::newRow("version 3")
            << tlv(0x30, hex("020103") + tlv(0x04, "kestrel") + tlv(0xA0, pduHead + tlv(0x30, {})));
        QTest::newRow("community not a string")
            << tlv(0x30, hex("020101020101") + tlv(0xA0, pduHead + tlv(0x30, {})));
        QTest::newRow("GetNextRequest") << withPdu(tlv(0xA1, pduHead + tlv(0x30, {})));
        QTest::newRow("a response") << withPdu(tlv(0xA2, pduHead + tlv(0x30, {})));
        QTest::newRow("a trap") << withPdu(tlv(0xA4, pduHead + tlv(0x30, {})));
        QTest::newRow("request-id of five octets")
            << withPdu(tlv(0xA0, hex("02050100000000020100020100") + tlv(0x30, {})));
        QTest::newRow("empty request-id")
            << withPdu(tlv(0xA0, hex("0200020100020100") + tlv(0x30, {})));
        QTest::newRow("no binding list") << withPdu(tlv(0xA0, pduHead));
        QTest::newRow("binding not a sequence") << withBindings(hex("0500"));
        QTest::newRow("binding without a value") << withBindings(tlv(0x30, oid99(1)));
        QTest::newRow("binding with three elements")
            << withBindings(tlv(0x30, oid99(1) + hex("05000500")));
        QTest::newRow("name not an OID") << withBindings(tlv(0x30, hex("04010105 00")));
        QTest::newRow("OID ends inside a sub-identifier")
            << withBindings(tlv(0x30, hex("06022b86") + hex("0500")));
        QTest::newRow("OID padded with 0x80")
            << withBindings(tlv(0x30, hex("06032b8001") + hex("0500")));
        QTest::newRow("OID sub-identifier above 2^32")
            << withBindings(tlv(0x30, hex("06062b9080808000") + hex("0500")));
        QTest::newRow("empty OID") << withBindings(tlv(0x30, hex("0600") + hex("0500")));
        QTest::newRow("value runs past the binding")
            << withBindings(hex("300c") + oid99(1) + hex("0405"));
    }

    void malformedDatagramsAreIgnoredAndCounted()
    {
        QFETCH(QByteArray, datagram);
        Client client;
        const qint64 before = sim.counter(here("@0.3"), "malformed");
        client.send(here("@0.3"), datagram);
        client.send(here("@0.3"), get(90, nullBinding(1)));
        QCOMPARE(client.receive().data(), response(90, binding(oid99(1), hex("020103"))));
        QCOMPARE(sim.counter(here("@0.3"), "malformed"), before + 1);
    }

    void survivesEveryTruncationAndMutation_data()
    {
        QTest::addColumn<QStringList>("switches"); // commands before, each undone after
        QTest::addColumn<QStringList>("undo");
        QTest::addColumn<QByteArray>("community"); // of the replies
        QTest::newRow("plain") << QStringList() << QStringList() << QByteArray("kestrel");
        QTest::newRow("scripted answers")
            << QStringList{here("setanswer @0.3 1.3.6.1.4.1.99.1.0 INTEGER 5"),
                           here("omit @0.3 1.3.6.1.4.1.99.2.0 on"), here("errornull @0.3 on"),
                           here("replycommunity @0.3 other"), here("replyfrom @0.3 @0.1"),
                           here("capture @0.3 on")}
            << QStringList{here("setanswer @0.3 1.3.6.1.4.1.99.1.0 off"),
                           here("omit @0.3 1.3.6.1.4.1.99.2.0 off"), here("errornull @0.3 off"),
                           here("replycommunity @0.3 off"), here("replyfrom @0.3 off"),
                           here("capture @0.3 off"), here("capture @0.3 clear")}
            << QByteArray("other");
    }

    void survivesEveryTruncationAndMutation()
    {
        QFETCH(QStringList, switches);
        QFETCH(QStringList, undo);
        QFETCH(QByteArray, community);
        for (const QString &command : switches)
            QVERIFY2(sim.send(command), qPrintable(command + ": " + sim.errorText()));
        Client client;
        const QByteArray request =
            message(0xA3, 4660, binding(oid99(1), hex("020103")) + nullBinding(2));
        const qint64 before = sim.counter(here("@0.3"), "malformed");
        for (int n = 0; n < request.size(); ++n)
            client.send(here("@0.3"), request.left(n));
        QCOMPARE(sim.counter(here("@0.3"), "malformed"), before + request.size());

        // Changed octets may still make a valid request; the station must only stay alive.
        const QVector<int> changes{0x00, 0xFF, 0x80, 0x7F, -1};
        for (int i = 0; i < request.size(); ++i) {
            for (int c : changes) {
                QByteArray mutated = request;
                mutated[i] = c < 0 ? char(mutated[i] ^ 0x01) : char(c);
                client.send(here("@0.3"), mutated);
            }
            QVERIFY(sim.counter(here("@0.3"), "received") > 0); // lets it drain its socket
        }
        client.send(here("@0.3"), get(0x7ABC, QByteArray()));
        const QByteArray last = response(0x7ABC, QByteArray(), 0, 0, community);
        QByteArray reply;
        while ((reply = client.receive().data()) != last)
            QVERIFY2(!reply.isEmpty(), "no answer after the damaged requests");
        QVERIFY(sim.isRunning());
        for (const QString &command : undo)
            QVERIFY2(sim.send(command), qPrintable(command + ": " + sim.errorText()));
    }

    void aTakenAddressIsReportedAndEndsTheSimulator()
    {
        StationSimProcess second;
        QVERIFY(!second.start(here(R"({"stations": [{"address": "@0.1"}]})").toUtf8()));
        QCOMPARE(second.process().exitCode(), 2);
        QVERIFY2(second.errorText().contains(here("cannot bind @0.1:161")),
                 qPrintable(second.errorText()));

        StationSimProcess foreign;
        QVERIFY(!foreign.start(R"({"stations": [{"address": "192.0.2.1"}]})"));
        QCOMPARE(foreign.process().exitCode(), 2);
        QVERIFY2(foreign.errorText().contains("cannot bind 192.0.2.1:161"),
                 qPrintable(foreign.errorText()));
    }

    void anotherPortOnRequest()
    {
        StationSimProcess other;
        QVERIFY2(other.start(here(R"({"stations": [{"address": "@4.1",
                                  "values": {"1.3.6.1.4.1.99.1.0": 1}}]})").toUtf8(),
                             {"--port", "16161"}),
                 qPrintable(other.errorText()));
        QCOMPARE(other.readyLine(), QString("ready port=16161 stations=1"));
        Client client;
        client.send(here("@4.1"), get(1, nullBinding(1)), 16161);
        const QNetworkDatagram d = client.receive();
        QCOMPARE(d.senderPort(), 16161);
        QCOMPARE(d.data(), response(1, binding(oid99(1), hex("020101"))));
    }

    // Stations that answer a write with other values, a read in part, an error without values,
    // with another community or from another address, for the programs that must notice.
    static QByteArray scriptedScenario()
    {
        return here(R"({"stations": [
            {"address": "@6.1", "profile": "three",
             "setAnswers": {"1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 5}}},
            {"address": "@6.2", "profile": "three"},
            {"address": "@6.3", "profile": "three", "omit": ["1.3.6.1.4.1.99.2.0"]},
            {"address": "@6.4", "profile": "three", "errorNull": true},
            {"address": "@6.5", "profile": "three", "replyCommunity": "other"},
            {"address": "@6.6", "profile": "three", "replyFrom": "@6.9"},
            {"address": "@6.7", "profile": "three", "replyFrom": "@6.1"},
            {"address": "@6.8", "profile": "three", "capture": true}
          ],
          "profiles": {"three": {
            "1.3.6.1.4.1.99.1.0": {"type": "INTEGER", "value": 1},
            "1.3.6.1.4.1.99.2.0": {"type": "INTEGER", "value": 2},
            "1.3.6.1.4.1.99.3.0": {"type": "INTEGER", "value": 3},
            "1.3.6.1.4.1.99.4.0": {"type": "INTEGER", "value": 4, "readOnly": true}}}
          })")
            .toUtf8();
    }

    void writeAnsweredWithAScriptedValue_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("command"); // that scripts the answer, if the scenario did not
        QTest::newRow("from the scenario") << here("@6.1") << QString();
        QTest::newRow("by command")
            << here("@6.2") << here("setanswer @6.2 1.3.6.1.4.1.99.1.0 INTEGER 5");
    }

    void writeAnsweredWithAScriptedValue()
    {
        QFETCH(QString, station);
        QFETCH(QString, command);
        StationSimProcess scripted;
        QVERIFY2(scripted.start(scriptedScenario()), qPrintable(scripted.errorText()));
        if (!command.isEmpty())
            QVERIFY2(scripted.send(command), qPrintable(scripted.errorText()));
        Client client;
        // 99.1 := 7 comes back as 5 while the station keeps 1; 99.3 := 9 is written as usual.
        QCOMPARE(client.exchange(station, set(11, integerBinding(1, 7) + integerBinding(3, 9)))
                     .toHex(' '),
                 response(11, integerBinding(1, 5) + integerBinding(3, 9)).toHex(' '));
        QCOMPARE(client.exchange(station, get(12, nullBinding(1) + nullBinding(3))).toHex(' '),
                 response(12, integerBinding(1, 1) + integerBinding(3, 9)).toHex(' '));
        QCOMPARE(scripted.command("get " + station + " 1.3.6.1.4.1.99.1.0"),
                 "value " + station + " 1.3.6.1.4.1.99.1.0 INTEGER 1");
        // Without the script the write is stored and echoed again.
        QVERIFY(scripted.send("setanswer " + station + " 1.3.6.1.4.1.99.1.0 off"));
        QCOMPARE(client.exchange(station, set(13, integerBinding(1, 7))).toHex(' '),
                 response(13, integerBinding(1, 7)).toHex(' '));
        QCOMPARE(scripted.command("get " + station + " 1.3.6.1.4.1.99.1.0"),
                 "value " + station + " 1.3.6.1.4.1.99.1.0 INTEGER 7");
        QCOMPARE(scripted.stop(), 0);
    }

    void readAnsweredInPart()
    {
        StationSimProcess scripted;
        QVERIFY2(scripted.start(scriptedScenario()), qPrintable(scripted.errorText()));
        Client client;
        const QString station = here("@6.3");
        const QByteArray all = nullBinding(1) + nullBinding(2) + nullBinding(3);
        QCOMPARE(client.exchange(station, get(21, all)).toHex(' '),
                 response(21, integerBinding(1, 1) + integerBinding(3, 3)).toHex(' '));
        QVERIFY(scripted.send("omit " + station + " 1.3.6.1.4.1.99.2.0 off"));
        QVERIFY(scripted.send("omit " + station + " 1.3.6.1.4.1.99.1.0 on"));
        QVERIFY(scripted.send("omit " + station + " 1.3.6.1.4.1.99.3.0 on"));
        QCOMPARE(client.exchange(station, get(22, all)).toHex(' '),
                 response(22, integerBinding(2, 2)).toHex(' '));
        // Nothing left to answer: a GetResponse without bindings.
        QVERIFY(scripted.send("omit " + station + " 1.3.6.1.4.1.99.2.0 on"));
        QCOMPARE(client.exchange(station, get(23, all)).toHex(' '),
                 response(23, QByteArray()).toHex(' '));
        // A write is answered whole.
        QCOMPARE(client.exchange(station, set(24, integerBinding(2, 6))).toHex(' '),
                 response(24, integerBinding(2, 6)).toHex(' '));
        QCOMPARE(scripted.stop(), 0);
    }

    void errorRepliesWithNullBindings_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray nulls = nullBinding(1) + nullBinding(4);
        // notWritable (17) at the read-only 99.4, the second binding.
        QTest::newRow("SetRequest, scenario")
            << here("@6.4") << QStringList()
            << set(31, integerBinding(1, 7) + integerBinding(4, 9)) << response(31, nulls, 17, 2);
        QTest::newRow("SetRequest, station error by command")
            << here("@6.2") << QStringList{here("errornull @6.2 on"), here("error @6.2 5 1")}
            << set(32, integerBinding(1, 7) + integerBinding(4, 9)) << response(32, nulls, 5, 1);
        QTest::newRow("GetRequest, OID error by command")
            << here("@6.2")
            << QStringList{here("errornull @6.2 on"), here("oiderror @6.2 1.3.6.1.4.1.99.4.0 5")}
            << get(33, nulls) << response(33, nulls, 5, 2);
        // Switched off: the request's bindings come back as they were sent.
        QTest::newRow("SetRequest, echoed again")
            << here("@6.4") << QStringList{here("errornull @6.4 off")}
            << set(34, integerBinding(1, 7) + integerBinding(4, 9))
            << response(34, integerBinding(1, 7) + integerBinding(4, 9), 17, 2);
    }

    void errorRepliesWithNullBindings()
    {
        QFETCH(QString, station);
        QFETCH(QStringList, commands);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        StationSimProcess scripted;
        QVERIFY2(scripted.start(scriptedScenario()), qPrintable(scripted.errorText()));
        for (const QString &command : commands)
            QVERIFY2(scripted.send(command), qPrintable(scripted.errorText()));
        Client client;
        QCOMPARE(client.exchange(station, request).toHex(' '), reply.toHex(' '));
        // Nothing was written.
        QCOMPARE(scripted.command("get " + station + " 1.3.6.1.4.1.99.1.0"),
                 "value " + station + " 1.3.6.1.4.1.99.1.0 INTEGER 1");
        QCOMPARE(scripted.stop(), 0);
    }

    void replyWithAnotherCommunity()
    {
        StationSimProcess scripted;
        QVERIFY2(scripted.start(scriptedScenario()), qPrintable(scripted.errorText()));
        Client client;
        // 30 27 02 01 01 04 05 "other" a2 ...: the request said "kestrel".
        QCOMPARE(client.exchange(here("@6.5"), get(41, nullBinding(1))).toHex(' '),
                 response(41, integerBinding(1, 1), 0, 0, "other").toHex(' '));
        QVERIFY(scripted.send(here("replycommunity @6.2 kestrel2")));
        QCOMPARE(client.exchange(here("@6.2"), get(42, nullBinding(1))).toHex(' '),
                 response(42, integerBinding(1, 1), 0, 0, "kestrel2").toHex(' '));
        QVERIFY(scripted.send(here("replycommunity @6.5 off")));
        QCOMPARE(client.exchange(here("@6.5"), get(43, nullBinding(1))).toHex(' '),
                 response(43, integerBinding(1, 1)).toHex(' '));
        QCOMPARE(scripted.stop(), 0);
    }

    void replyFromAnotherAddressOfTheBlock_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sender");
        QTest::newRow("no station there") << here("@6.6") << QString() << here("@6.9");
        QTest::newRow("another station") << here("@6.7") << QString() << here("@6.1");
        QTest::newRow("by command") << here("@6.2") << here("replyfrom @6.2 @6.10")
                                    << here("@6.10");
    }

    void replyFromAnotherAddressOfTheBlock()
    {
        QFETCH(QString, station);
        QFETCH(QString, command);
        QFETCH(QString, sender);
        StationSimProcess scripted;
        QVERIFY2(scripted.start(scriptedScenario()), qPrintable(scripted.errorText()));
        if (!command.isEmpty())
            QVERIFY2(scripted.send(command), qPrintable(scripted.errorText()));
        Client client;
        client.send(station, get(51, nullBinding(1)));
        QNetworkDatagram d = client.receive();
        QCOMPARE(d.senderAddress(), QHostAddress(sender));
        QCOMPARE(d.senderPort(), 161);
        QCOMPARE(d.data().toHex(' '), response(51, integerBinding(1, 1)).toHex(' '));
        QVERIFY(scripted.send("replyfrom " + station + " off"));
        client.send(station, get(52, nullBinding(1)));
        d = client.receive();
        QCOMPARE(d.senderAddress(), QHostAddress(station));
        QCOMPARE(d.data().toHex(' '), response(52, integerBinding(1, 1)).toHex(' '));
        QCOMPARE(scripted.stop(), 0);
    }

    void captureListsEveryDatagramInOrder()
    {
        StationSimProcess scripted;
        QVERIFY2(scripted.start(scriptedScenario()), qPrintable(scripted.errorText()));
        Client client;
        const QString station = here("@6.8");
        const QHostAddress us("127.0.0.1");
        const quint16 ourPort = client.socket.localPort();
        const QByteArray request = set(61, integerBinding(1, 7));
        const QByteArray damaged = request.left(10);
        QCOMPARE(client.exchange(station, request), response(61, integerBinding(1, 7)));
        client.send(station, damaged);
        QCOMPARE(client.exchange(station, get(62, nullBinding(1))),
                 response(62, integerBinding(1, 7)));

        QVector<StationSimProcess::Datagram> seen;
        QVERIFY2(scripted.capture(station, seen, true), qPrintable(scripted.errorText()));
        const QVector<QByteArray> octets{request, response(61, integerBinding(1, 7)), damaged,
                                         get(62, nullBinding(1)),
                                         response(62, integerBinding(1, 7))};
        const QVector<bool> sent{false, true, false, false, true};
        QCOMPARE(seen.size(), octets.size());
        for (int i = 0; i < seen.size(); ++i) {
            const StationSimProcess::Datagram &d = seen[i];
            QCOMPARE(d.octets.toHex(' '), octets[i].toHex(' '));
            QCOMPARE(d.sent, sent[i]);
            QCOMPARE(d.sent ? d.from : d.to, QHostAddress(station));
            QCOMPARE(d.sent ? d.fromPort : d.toPort, quint16(161));
            QCOMPARE(d.sent ? d.to : d.from, us);
            QCOMPARE(d.sent ? d.toPort : d.fromPort, ourPort);
            if (i > 0)
                QVERIFY(d.atMs >= seen[i - 1].atMs);
        }
        // Taken: the capture begins afresh; switched off, it records nothing.
        QVERIFY(scripted.capture(station, seen));
        QVERIFY(seen.isEmpty());
        QVERIFY(scripted.send("capture " + station + " off"));
        QCOMPARE(client.exchange(station, get(63, nullBinding(1))),
                 response(63, integerBinding(1, 7)));
        QVERIFY(scripted.capture("*", seen));
        QVERIFY(seen.isEmpty());

        // Every station at once, in the order of the datagrams; the reply of a foreign sender
        // with that sender's address.
        QVERIFY(scripted.send("capture * on"));
        QCOMPARE(client.exchange(here("@6.1"), get(64, nullBinding(1))),
                 response(64, integerBinding(1, 1)));
        QCOMPARE(client.exchange(here("@6.6"), get(65, nullBinding(1))),
                 response(65, integerBinding(1, 1)));
        QVERIFY(scripted.capture("*", seen));
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0].to, QHostAddress(here("@6.1")));
        QCOMPARE(seen[1].from, QHostAddress(here("@6.1")));
        QCOMPARE(seen[2].to, QHostAddress(here("@6.6")));
        QCOMPARE(seen[3].from, QHostAddress(here("@6.9")));
        QCOMPARE(seen[3].fromPort, quint16(161));
        QCOMPARE(scripted.stop(), 0);
    }

    // Another scenario in place of the running one leaves nothing of the old behind: not its
    // stations, values, counters, held replies, captures, changes to come or foreign senders.
    void loadPutsAnotherScenarioInPlace()
    {
        StationSimProcess loading;
        QVERIFY2(loading.load(here(R"({"stations": [
            {"address": "@7.1", "hold": true, "capture": true,
             "values": {"1.3.6.1.4.1.99.1.0": 1},
             "changes": [{"afterRequests": 1, "silent": true}]},
            {"address": "@7.2", "replyFrom": "@7.3", "values": {"1.3.6.1.4.1.99.1.0": 2}}
          ]})").toUtf8()),
                 qPrintable(loading.errorText()));
        QCOMPARE(loading.readyLine(), QString("ready port=161 stations=2"));
        Client client;
        client.send(here("@7.1"), get(1, nullBinding(1)));
        QTRY_COMPARE(loading.counter(here("@7.1"), "held"), qint64(1));
        // The reply from a foreign sender binds @7.3, which the next scenario makes a station.
        QCOMPARE(client.exchange(here("@7.2"), get(2, nullBinding(1))),
                 response(2, integerBinding(1, 2)));

        QVERIFY2(loading.load(here(R"({"stations": [
            {"address": "@7.1", "capture": true, "values": {"1.3.6.1.4.1.99.1.0": 5}},
            {"address": "@7.3", "values": {"1.3.6.1.4.1.99.1.0": 3}}
          ]})").toUtf8()),
                 qPrintable(loading.errorText()));
        // The held reply is gone: the first datagram back answers the new request.
        QCOMPARE(client.exchange(here("@7.1"), get(3, nullBinding(1))),
                 response(3, integerBinding(1, 5)));
        QCOMPARE(client.exchange(here("@7.1"), get(4, nullBinding(1))),
                 response(4, integerBinding(1, 5)));
        QCOMPARE(client.exchange(here("@7.3"), get(5, nullBinding(1))),
                 response(5, integerBinding(1, 3)));
        QCOMPARE(loading.command(here("stats @7.1")),
                 QString(here("stats @7.1 received=2 requests=2 answered=2 silenced=0 "
                              "wrongcommunity=0 malformed=0 held=0 delayed=0")));
        QCOMPARE(loading.command(here("stats @7.2")), QString(here("error no station @7.2")));
        QVector<StationSimProcess::Datagram> seen;
        QVERIFY(loading.capture(here("@7.1"), seen));
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0].octets, get(3, nullBinding(1)));

        // A scenario that cannot be read changes nothing.
        QVERIFY(!loading.load("{\n\"stations\": [\n}"));
        QVERIFY2(loading.errorText().contains("scenario.json: line 3"),
                 qPrintable(loading.errorText()));
        QCOMPARE(client.exchange(here("@7.1"), get(6, nullBinding(1))),
                 response(6, integerBinding(1, 5)));
        // One that cannot be bound leaves no station until the next load.
        QVERIFY(!loading.load(R"({"stations": [{"address": "192.0.2.1"}]})"));
        QVERIFY2(loading.errorText().contains("cannot bind 192.0.2.1:161"),
                 qPrintable(loading.errorText()));
        QCOMPARE(loading.command(here("stats *")),
                 QString("stats * received=0 requests=0 answered=0 silenced=0 wrongcommunity=0 "
                         "malformed=0 held=0 delayed=0"));
        QVERIFY2(loading.load(here(R"({"stations": [{"address": "@7.1",
                                  "values": {"1.3.6.1.4.1.99.1.0": 7}}]})").toUtf8()),
                 qPrintable(loading.errorText()));
        QCOMPARE(client.exchange(here("@7.1"), get(7, nullBinding(1))),
                 response(7, integerBinding(1, 7)));
        QCOMPARE(loading.stop(), 0);
    }

    void aDamagedScenarioIsReported_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{\n\"stations\": [\n}") << "scenario.json: line 3";
        QTest::newRow("unknown syntax")
            << here(R"({"stations": [{"address": "@5.1", "values":
                 {"1.3.6.1.4.1.99.1.0": {"type": "Float", "value": 1}}}]})").toUtf8()
            << R"(stations[0].values["1.3.6.1.4.1.99.1.0"]: unknown syntax "Float")";
        QTest::newRow("value out of range")
            << here(R"({"stations": [{"address": "@5.1", "values":
                 {"1.3.6.1.4.1.99.1.0": {"type": "Counter32", "value": 4294967296}}}]})").toUtf8()
            << R"("4294967296" is not a value of Counter32)";
        QTest::newRow("unknown further syntax")
            << here(R"({"stations": [{"address": "@5.1", "values":
                 {"1.3.6.1.4.1.99.1.0": {"type": "Gauge32", "value": 1, "writableAs": ["Word"]}}}]})")
                   .toUtf8()
            << R"(stations[0].values["1.3.6.1.4.1.99.1.0"].writableAs: unknown syntax "Word")";
        QTest::newRow("address twice")
            << here(R"({"stations": [{"address": "@5.1", "count": 2},
                                             {"address": "@5.2"}]})").toUtf8()
            << here("stations[1].address: @5.2 is given twice");
        QTest::newRow("misspelt key")
            << here(R"({"stations": [{"address": "@5.1", "silnet": true}]})").toUtf8()
            << R"(stations[0]: unknown key "silnet")";
        QTest::newRow("bad OID")
            << here(R"({"stations": [{"address": "@5.1", "values": {"1.x": 1}}]})").toUtf8()
            << R"(stations[0].values["1.x"]: not an OID)";
        QTest::newRow("scripted answer of no syntax")
            << here(R"({"stations": [{"address": "@5.1", "setAnswers":
                 {"1.3.6.1.4.1.99.1.0": {"type": "Float", "value": 1}}}]})").toUtf8()
            << R"(stations[0].setAnswers["1.3.6.1.4.1.99.1.0"]: unknown syntax "Float")";
        QTest::newRow("scripted error")
            << here(R"({"stations": [{"address": "@5.1", "setAnswers":
                 {"1.3.6.1.4.1.99.1.0": {"error": 5}}}]})").toUtf8()
            << R"(stations[0].setAnswers["1.3.6.1.4.1.99.1.0"]: an answer is a value)";
        QTest::newRow("omitted bad OID")
            << here(R"({"stations": [{"address": "@5.1", "omit": ["1.3.6.1.4.1.99.1.0", "x"]}]})")
                   .toUtf8()
            << R"(stations[0].omit: "x" is not an OID)";
        QTest::newRow("reply from no address")
            << here(R"({"stations": [{"address": "@5.1",
                 "changes": [{"afterRequests": 1, "replyFrom": "127.0.5"}]}]})").toUtf8()
            << "stations[0].changes[0].replyFrom: expected a dotted IPv4 address or null";
        QTest::newRow("reply community of a number")
            << here(R"({"stations": [{"address": "@5.1", "replyCommunity": 5}]})").toUtf8()
            << "stations[0].replyCommunity: expected a text or null";
        QTest::newRow("capture maybe")
            << here(R"({"stations": [{"address": "@5.1", "capture": "yes"}]})").toUtf8()
            << "stations[0].capture: expected true or false";
        QTest::newRow("delay below nothing")
            << here(R"({"stations": [{"address": "@5.1",
                 "changes": [{"afterRequests": 1, "delayMs": -1}]}]})").toUtf8()
            << "stations[0].changes[0].delayMs: expected a whole number from 0 to 600000";
        QTest::newRow("path losing more than all")
            << here(R"({"path": {"lossPercent": 101}, "stations": [{"address": "@5.1"}]})")
                   .toUtf8()
            << "path.lossPercent: expected a number from 0 to 100";
        QTest::newRow("path of a misspelt rate")
            << here(R"({"path": {"rate": 1000000}, "stations": [{"address": "@5.1"}]})").toUtf8()
            << R"(path: unknown key "rate")";
    }

    void aDamagedScenarioIsReported()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, message);
        StationSimProcess bad;
        QVERIFY(!bad.start(scenario));
        QCOMPARE(bad.process().exitCode(), 1);
        QVERIFY2(bad.errorText().contains(message), qPrintable(bad.errorText()));
    }

    void badCommandsAreAnsweredAndChangeNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::newRow("unknown command") << here("sing @0.1")
                                         << R"(error unknown command "sing")";
        QTest::newRow("unknown station") << here("silent @9.9 on")
                                         << here("error no station @9.9");
        QTest::newRow("bad OID") << here("set @0.1 1.3.x INTEGER 1")
                                 << R"(error "1.3.x" is not an OID)";
        QTest::newRow("bad value") << here("set @0.1 1.3.6.1.4.1.99.1.0 INTEGER 1e9")
                                   << R"(error "1e9" is not a value of INTEGER)";
        QTest::newRow("bad switch") << here("hold @0.1 maybe")
                                    << "error hold wants on or off";
        QTest::newRow("scripted answer of no syntax")
            << here("setanswer @0.1 1.3.6.1.4.1.99.1.0 Float 1") << R"(error unknown syntax "Float")";
        QTest::newRow("scripted answer of a bad OID")
            << here("setanswer @0.1 1.3.x INTEGER 1") << R"(error "1.3.x" is not an OID)";
        QTest::newRow("omit without switch") << here("omit @0.1 1.3.6.1.4.1.99.1.0")
                                             << "error omit wants on or off";
        QTest::newRow("errornull of no station") << here("errornull @9.9 on")
                                                 << here("error no station @9.9");
        QTest::newRow("reply from no address") << here("replyfrom @0.1 127.0.0")
                                               << R"(error "127.0.0" is not a dotted IPv4 address)";
        QTest::newRow("reply from two addresses")
            << here("replyfrom @0.1 @0.2 @0.3") << here(R"(error unexpected "@0.3")");
        QTest::newRow("capture what") << here("capture @0.1 maybe")
                                      << "error capture wants on, off, clear, take or nothing";
        QTest::newRow("delay of no number") << here("delay @0.1 1s")
                                            << "error delay wants milliseconds from 0 to 600000";
    }

    void badCommandsAreAnsweredAndChangeNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QCOMPARE(sim.command(command), answer);
        QCOMPARE(sim.command(here("get @0.1 1.3.6.1.4.1.99.1.0")),
                 QString(here("value @0.1 1.3.6.1.4.1.99.1.0 INTEGER 0")));
        QCOMPARE(sim.command(here("stats @0.1")).section(' ', 0, 1), QString(here("stats @0.1")));
    }
};

QTEST_GUILESS_MAIN(TestStationSim)
#include "tst_stationsim.moc"
