#include "StationRequestBatch.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtEndian>
#include <QTest>
#include <QSignalSpy>

// Requests sent together go out whole, in the order they were asked, from the round's socket;
// one the system refuses is reported through that socket's error signal and keeps none of the
// others from going out.
class TestStationRequestBatch : public QObject
{
    Q_OBJECT

    // The map's form of 127.0.0.1: first octet in the lowest byte.
    static constexpr quint32 kLoopback = 0x0100007F;

    static QList<QByteArray> receive(QUdpSocket &station, int count, quint16 fromPort)
    {
        QList<QByteArray> out;
        while (out.size() < count && station.waitForReadyRead(5000)) {
            while (station.hasPendingDatagrams()) {
                const QNetworkDatagram d = station.receiveDatagram();
                if (d.senderPort() == fromPort)
                    out << d.data();
            }
        }
        return out;
    }

private slots:
    void sendsEveryRequestInOrder();
    void refusedRequestIsReportedAndTheRestGoOut();
    void clearedOrSocketlessBatchSendsNothing();
};

void TestStationRequestBatch::sendsEveryRequestInOrder()
{
    QUdpSocket station, round;
    QVERIFY(station.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(round.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    StationRequestBatch batch;
    QList<QByteArray> sent;
    // More than one system call's worth, of differing sizes.
    for (int i = 0; i < 150; ++i) {
        sent << QByteArray(1 + i % 40, char('a' + i % 26)) + QByteArray::number(i);
        batch.add(sent.last(), kLoopback, station.localPort());
    }
    QCOMPARE(batch.size(), size_t(150));
    batch.send(&round);
    QVERIFY(batch.empty());
    QCOMPARE(receive(station, 150, round.localPort()), sent);
}

void TestStationRequestBatch::refusedRequestIsReportedAndTheRestGoOut()
{
    QUdpSocket station, round;
    QVERIFY(station.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(round.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    QSignalSpy errors(&round, &QAbstractSocket::errorOccurred);
    StationRequestBatch batch;
    batch.add("first", kLoopback, station.localPort());
    batch.add(QByteArray(70000, 'x'), kLoopback, station.localPort()); // more than UDP carries
    batch.add("third", kLoopback, station.localPort());
    batch.send(&round);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::DatagramTooLargeError);
    QCOMPARE(receive(station, 2, round.localPort()), (QList<QByteArray>{"first", "third"}));
}

void TestStationRequestBatch::clearedOrSocketlessBatchSendsNothing()
{
    QUdpSocket station, round;
    QVERIFY(station.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(round.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    StationRequestBatch batch;
    batch.add("old round", kLoopback, station.localPort());
    batch.clear();
    batch.send(&round);
    batch.add("no socket", kLoopback, station.localPort());
    batch.send(nullptr);
    QVERIFY(batch.empty());
    batch.add("new round", kLoopback, station.localPort());
    batch.send(&round);
    QCOMPARE(receive(station, 1, round.localPort()), QList<QByteArray>{"new round"});
    QVERIFY(!station.waitForReadyRead(100));
}

QTEST_GUILESS_MAIN(TestStationRequestBatch)
#include "tst_stationrequestbatch.moc"
