#include "NetworkNamespace.h"
#include "platform/IcmpEcho.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>

#include <cerrno>
#include <poll.h>

Q_DECLARE_METATYPE(IcmpSocket::Kind)

namespace {
const QByteArray kPayload = [] {
    QByteArray p;
    for (int i = 0; i < 32; ++i)
        p += char(0x30 + i % 79);
    return p;
}();

quint32 ip(const char *dotted)
{
    return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address();
}

// The next message of the socket, waiting at most timeoutMs for it.
bool nextMessage(IcmpSocket &socket, IcmpMessage *message, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (socket.receive(message))
            return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{socket.descriptor(), POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
}

void addKinds()
{
    QTest::addColumn<IcmpSocket::Kind>("kind");
    QTest::newRow("raw") << IcmpSocket::Kind::Raw;
    QTest::newRow("datagram") << IcmpSocket::Kind::Datagram;
}
} // namespace

class TestIcmpEcho : public QObject
{
    Q_OBJECT
private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        // RFC 1071's example; an odd length pads with a zero byte.
        QTest::newRow("rfc1071") << QByteArray::fromHex("0001f203f4f5f6f7") << 0x220d;
        QTest::newRow("odd") << QByteArray::fromHex("0001f203f4f5f6") << 0x2304;
        QTest::newRow("empty") << QByteArray() << 0xffff;
        // A packet that carries its own checksum sums to zero.
        QTest::newRow("self") << QByteArray::fromHex("0800f7fe00000001") << 0;
    }
    void checksum()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QCOMPARE(int(IcmpEcho::checksum(bytes.constData(), bytes.size())), expected);
    }

    void loopbackAnswers_data() { addKinds(); }
    void loopbackAnswers()
    {
        QFETCH(IcmpSocket::Kind, kind);
        IcmpSocket socket;
        QCOMPARE(socket.open(kind), 0);
        QCOMPARE(socket.kind(), kind);
        for (const char *target : {"127.0.0.1", "127.0.0.2"}) {
            QCOMPARE(socket.sendEcho(ip(target), 0x1234, kPayload), 0);
            IcmpMessage m;
            QVERIFY(nextMessage(socket, &m, 5000));
            QCOMPARE(int(m.kind), int(IcmpMessage::EchoReply));
            QCOMPARE(m.sequence, quint16(0x1234));
            QCOMPARE(QHostAddress(m.from).toString(), QString::fromLatin1(target));
            QCOMPARE(m.ttl, 64); // the stack's own answer leaves with its default
        }
    }

    void silentHostSendsNothing_data() { addKinds(); }
    void silentHostSendsNothing()
    {
        QFETCH(IcmpSocket::Kind, kind);
        IcmpSocket socket;
        QCOMPARE(socket.open(kind), 0);
        QCOMPARE(socket.sendEcho(ip("10.99.3.4"), 1, kPayload), 0);
        IcmpMessage m;
        QVERIFY(!nextMessage(socket, &m, 300));
    }

    void unreachableHostIsReported_data() { addKinds(); }
    void unreachableHostIsReported()
    {
        QFETCH(IcmpSocket::Kind, kind);
        IcmpSocket socket;
        QCOMPARE(socket.open(kind), 0);
        QCOMPARE(socket.sendEcho(ip("10.97.0.5"), 77, kPayload), 0);
        IcmpMessage m;
        QVERIFY(nextMessage(socket, &m, 5000));
        QCOMPARE(int(m.kind), int(IcmpMessage::ErrorReport));
        QCOMPARE(m.sequence, quint16(77));
        QCOMPARE(QHostAddress(m.target).toString(), QStringLiteral("10.97.0.5"));
        QCOMPARE(QHostAddress(m.from).toString(), QStringLiteral("10.97.0.1"));
        QCOMPARE(m.error, EHOSTUNREACH);
    }

    // A datagram socket hands a reported error to its next call once; that must not fail the
    // request to another host that follows.
    void reportDoesNotFailTheNextRequest_data() { addKinds(); }
    void reportDoesNotFailTheNextRequest()
    {
        QFETCH(IcmpSocket::Kind, kind);
        IcmpSocket socket;
        QCOMPARE(socket.open(kind), 0);
        QCOMPARE(socket.sendEcho(ip("10.97.0.6"), 1, kPayload), 0);
        pollfd p{socket.descriptor(), POLLIN, 0};
        QVERIFY(::poll(&p, 1, 5000) == 1); // the report is there, unread
        QCOMPARE(socket.sendEcho(ip("127.0.0.1"), 2, kPayload), 0);
        QSet<int> sequences;
        IcmpMessage m;
        while (sequences.size() < 2 && nextMessage(socket, &m, 5000))
            sequences << m.sequence;
        QCOMPARE(sequences, (QSet<int>{1, 2}));
    }

    void noRouteFailsAtOnce_data() { addKinds(); }
    void noRouteFailsAtOnce()
    {
        QFETCH(IcmpSocket::Kind, kind);
        IcmpSocket socket;
        QCOMPARE(socket.open(kind), 0);
        QCOMPARE(socket.sendEcho(ip("192.0.2.1"), 1, kPayload), ENETUNREACH);
    }

    // Raw sockets see every reply of the machine: each must take only its own.
    void rawSocketsKeepApart()
    {
        IcmpSocket a, b;
        QCOMPARE(a.open(IcmpSocket::Kind::Raw), 0);
        QCOMPARE(b.open(IcmpSocket::Kind::Raw), 0);
        QCOMPARE(a.sendEcho(ip("127.0.0.1"), 5, kPayload), 0);
        IcmpMessage m;
        QVERIFY(nextMessage(a, &m, 5000));
        QCOMPARE(m.sequence, quint16(5));
        QVERIFY(!b.receive(&m));
    }

    void blockingEcho_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("error");
        QTest::newRow("answers") << "127.0.0.3" << 5000 << 0;
        QTest::newRow("silent") << "10.99.0.9" << 300 << ETIMEDOUT;
        QTest::newRow("unreachable") << "10.97.0.9" << 5000 << EHOSTUNREACH;
        QTest::newRow("no route") << "192.0.2.7" << 5000 << ENETUNREACH;
    }
    void blockingEcho()
    {
        QFETCH(QString, target);
        QFETCH(int, timeoutMs);
        QFETCH(int, error);
        const IcmpEcho::Result r =
            IcmpEcho::echo(QHostAddress(target).toIPv4Address(), kPayload, timeoutMs);
        QCOMPARE(r.error, error);
        if (error == 0) {
            QCOMPARE(QHostAddress(r.from).toString(), target);
            QCOMPARE(r.ttl, 64);
            QVERIFY(r.roundTripMs >= 0);
        }
    }
};

ZELKON_NETNS_TEST_MAIN(QCoreApplication, TestIcmpEcho, "--silent", "10.99.0.0/16", "--unreachable",
                       "10.97.0.1/24", "--ping-group")

#include "tst_icmpecho.moc"
