#include "path/LinkPath.h"

#include <QTest>

using simpath::LinkPath;

// The path's decisions follow from the times datagrams entered it alone.
class TestLinkPath : public QObject
{
    Q_OBJECT

private slots:
    void bottleneckQueuesAndDropsTheTail();
    void randomLossTakesItsShare();
    void lateEntriesKeepTheOrder();
};

void TestLinkPath::bottleneckQueuesAndDropsTheTail()
{
    // 97 octets and the headers are 1000 bits: one a millisecond through 1 Mbit/s.
    LinkPath::Settings s;
    s.rateBitsPerSecond = 1000000;
    s.queuePackets = 100;
    s.delayUs = 3000;
    LinkPath path(s);
    QVector<qint64> leaves;
    for (int i = 0; i < 250; ++i)
        leaves << path.offer(97, 0);
    QCOMPARE(path.carried(), quint64(100));
    QCOMPARE(path.queueDrops(), quint64(150));
    for (int i = 0; i < 100; ++i)
        QCOMPARE(leaves.at(i), qint64(i + 1) * 1000000 + 3000000);
    QCOMPARE(leaves.at(100), qint64(-1));
    // Once half the queue has gone, half of a burst goes in again.
    int taken = 0;
    for (int i = 0; i < 80; ++i)
        taken += path.offer(97, 50000000) >= 0 ? 1 : 0;
    QCOMPARE(taken, 50);
    // A datagram sent no faster than the rate never waits.
    LinkPath even(s);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(even.offer(97, qint64(i) * 1000000), qint64(i + 1) * 1000000 + 3000000);
    QCOMPARE(even.queueDrops(), quint64(0));
}

void TestLinkPath::randomLossTakesItsShare()
{
    LinkPath::Settings s;
    s.lossShare = 0.05;
    s.seed = 7;
    LinkPath path(s);
    for (int i = 0; i < 20000; ++i)
        path.offer(60, i);
    // 1000 expected; five standard deviations (31) either way.
    QVERIFY2(path.lossDrops() > 845 && path.lossDrops() < 1155,
             qPrintable(QString::number(path.lossDrops())));
    QCOMPARE(path.carried() + path.lossDrops(), quint64(20000));
    // The same seed loses the same datagrams.
    LinkPath again(s);
    for (int i = 0; i < 20000; ++i)
        again.offer(60, i);
    QCOMPARE(again.lossDrops(), path.lossDrops());
}

void TestLinkPath::lateEntriesKeepTheOrder()
{
    LinkPath::Settings s;
    s.rateBitsPerSecond = 1000000;
    LinkPath path(s);
    const qint64 first = path.offer(97, 10000000);
    // Read late, stamped earlier: it still leaves after the one before it.
    const qint64 second = path.offer(97, 5000000);
    QCOMPARE(first, qint64(11000000));
    QCOMPARE(second, qint64(12000000));
}

QTEST_APPLESS_MAIN(TestLinkPath)
#include "tst_linkpath.moc"
