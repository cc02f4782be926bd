#include "RoundPacing.h"

#include <QtTest>

// How many requests a round keeps under way, and when an unanswered one stops holding its place.
class TestRoundPacing : public QObject
{
    Q_OBJECT

private slots:
    void capacityIsHalfTheBufferInReplies_data();
    void capacityIsHalfTheBufferInReplies();
    void replyMakesRoomAndSilenceIsGivenUp();
    void slowRepliesDelayTheGivingUp();
};

void TestRoundPacing::capacityIsHalfTheBufferInReplies_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("capacity");
    QTest::newRow("half a stock buffer, as granted") << 212992 << 52;
    QTest::newRow("a stock buffer asked for more") << 425984 << 104;
    QTest::newRow("a tuned 4 MiB buffer") << 8388608 << 2048;
    QTest::newRow("nothing granted still asks one") << 0 << 1;
}

void TestRoundPacing::capacityIsHalfTheBufferInReplies()
{
    QFETCH(int, buffer);
    QFETCH(int, capacity);
    RoundPacing p;
    p.start(buffer);
    QCOMPARE(p.capacity(), capacity);
    for (int i = 0; i < capacity; ++i) {
        QVERIFY(p.mayAsk(0));
        p.sent(quint32(i + 1), 0);
    }
    QVERIFY(!p.mayAsk(0));
    QCOMPARE(p.underWay(), capacity);
}

void TestRoundPacing::replyMakesRoomAndSilenceIsGivenUp()
{
    RoundPacing p;
    p.start(2 * 2 * RoundPacing::ReplyCost); // room for two
    p.sent(1, 0);
    p.sent(2, 10);
    QVERIFY(!p.mayAsk(20));
    QCOMPARE(p.nextGiveUp(), RoundPacing::ShortestWaitMs);
    p.replied(2, 20);
    QVERIFY(p.mayAsk(20));
    p.sent(3, 20);
    p.replied(99, 20); // no request of the round: changes nothing
    QVERIFY(!p.mayAsk(RoundPacing::ShortestWaitMs - 1));
    // Request 1 was never answered: it is given up, and its place is free again.
    QVERIFY(p.mayAsk(RoundPacing::ShortestWaitMs));
    QCOMPARE(p.underWay(), 1);
    QCOMPARE(p.nextGiveUp(), 20 + RoundPacing::ShortestWaitMs);
    p.clear();
    QCOMPARE(p.underWay(), 0);
    QCOMPARE(p.nextGiveUp(), qint64(-1));
}

void TestRoundPacing::slowRepliesDelayTheGivingUp()
{
    struct Case
    {
        qint64 slowest;
        qint64 giveUpAfter;
    };
    const Case cases[] = {
        {10, RoundPacing::ShortestWaitMs},
        {1000, 2000},
        {60000, RoundPacing::LongestWaitMs},
    };
    for (const Case &c : cases) {
        RoundPacing p;
        p.start(2 * RoundPacing::ReplyCost); // room for one
        p.sent(1, 0);
        p.replied(1, c.slowest);
        p.sent(2, c.slowest);
        QCOMPARE(p.nextGiveUp(), c.slowest + c.giveUpAfter);
        QVERIFY(!p.mayAsk(c.slowest + c.giveUpAfter - 1));
        QVERIFY(p.mayAsk(c.slowest + c.giveUpAfter));
    }
}

QTEST_APPLESS_MAIN(TestRoundPacing)
#include "tst_roundpacing.moc"
