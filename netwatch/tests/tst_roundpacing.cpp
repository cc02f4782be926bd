#include "RoundPacing.h"

#include <QTest>

#include <cmath>

#include <algorithm>
#include <deque>

namespace {
// How long a request is awaited at all: a polling period.
constexpr qint64 Await = 28000;
} // namespace

// How fast a round sends, when an unanswered request is given up, and which requests are asked
// again after the socket's buffer dropped replies.
class TestRoundPacing : public QObject
{
    Q_OBJECT

private slots:
    void roomIsHalfTheBufferLessWhatWaits_data();
    void roomIsHalfTheBufferLessWhatWaits();
    void measuredRepliesTakeTheBufferLessTheMargin_data();
    void measuredRepliesTakeTheBufferLessTheMargin();
    void bunchedArrivalsWidenTheMargin();
    void grownBurstTimeMakesNoBunch();
    void silentRequestsHoldNoRoom();
    void burstFollowsTheUnreadRepliesAndTheDrops();
    void requestsUnderWayWhenRepliesWereDroppedAreAskedAgain();
    void slowRepliesDelayTheGivingUp();
    void probesLostOnThePathSlowTheRate();
    void randomLossLeavesTheRateAlone();
    void rateFollowsWhatThePathDelivers();
};

void TestRoundPacing::roomIsHalfTheBufferLessWhatWaits_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("capacity");
    QTest::newRow("half a stock buffer, as granted") << 212992 << 52;
    QTest::newRow("a stock buffer asked for more") << 425984 << 104;
    QTest::newRow("a tuned 4 MiB buffer") << 8388608 << 2048;
    QTest::newRow("nothing granted still asks one") << 0 << 1;
}

// Within one burst time no more requests go than the buffer's room takes; replies waiting
// unread in the socket take their share of it.
void TestRoundPacing::roomIsHalfTheBufferLessWhatWaits()
{
    QFETCH(int, buffer);
    QFETCH(int, capacity);
    RoundPacing p;
    p.start(buffer, Await, 0);
    QCOMPARE(p.capacity(), capacity);
    QCOMPARE(p.room(0, 0), capacity);
    if (capacity > 1)
        QCOMPARE(p.room(0, 2 * RoundPacing::ReplyCost), capacity - 2);
    // Once the first guess of the reader has faded, the burst time stays put.
    const qint64 t = 10 * RoundPacing::HalfLifeMs;
    const qint64 burst = p.burstMs(t);
    for (int i = 0; i < capacity; ++i)
        p.sent(quint32(i + 1), t);
    QCOMPARE(p.room(t, 0), 0);
    QCOMPARE(p.room(t, RoundPacing::ReplyCost), -1);
    QCOMPARE(p.nextRoom(t), t + burst);
    QCOMPARE(p.room(t + burst - 1, 0), 0);
    QCOMPARE(p.room(t + burst, 0), capacity);
}

void TestRoundPacing::measuredRepliesTakeTheBufferLessTheMargin_data()
{
    QTest::addColumn<int>("buffer");
    QTest::addColumn<qint64>("measured");
    QTest::addColumn<int>("capacity");
    // A reply on loopback takes about 832 octets of a stock buffer: a quarter is kept back.
    QTest::newRow("a stock buffer, loopback replies") << 212992 << qint64(832) << 192;
    QTest::newRow("replies larger than assumed") << 212992 << qint64(4096) << 39;
    QTest::newRow("a buffer smaller than asked") << 4608 << qint64(832) << 4;
    QTest::newRow("no memory figure: the safe rule") << 212992 << qint64(0) << 52;
    QTest::newRow("a buffer too small for one") << 512 << qint64(832) << 1;
}

// Once the reader measured what a datagram takes, the room is the buffer less its margin in
// datagrams of that size; a larger datagram measured later counts, a smaller one does not.
void TestRoundPacing::measuredRepliesTakeTheBufferLessTheMargin()
{
    QFETCH(int, buffer);
    QFETCH(qint64, measured);
    QFETCH(int, capacity);
    RoundPacing p;
    p.start(buffer, Await, 0);
    p.replySize(measured);
    QCOMPARE(p.capacity(), capacity);
    QCOMPARE(p.room(0, 0), capacity);
    if (capacity > 2)
        QCOMPARE(p.room(0, 2 * p.replyOctets()), capacity - 2);
    p.replySize(measured / 2);
    QCOMPARE(p.capacity(), capacity);
    // A new socket is measured anew: the safe rule until then.
    p.start(buffer, Await, 0);
    QCOMPARE(p.replyOctets(), qint64(RoundPacing::ReplyCost));
    QCOMPARE(p.capacity(), qMax(1, buffer / 2 / RoundPacing::ReplyCost));
}

// Replies that come closer together than their requests went out (a station answering a pile
// at once, unasked datagrams) widen the margin by what they exceeded; the margin fades after.
void TestRoundPacing::bunchedArrivalsWidenTheMargin()
{
    RoundPacing p;
    const qint64 quiet = 10 * RoundPacing::HalfLifeMs;
    p.start(212992, Await, 0);
    p.replySize(832);
    const qint64 burst = p.burstMs(quiet);
    QCOMPARE(burst, RoundPacing::ShortestBurstMs);
    // Ten requests a burst time, their replies evenly after: the least margin.
    quint32 id = 0;
    qint64 now = quiet;
    for (int b = 0; b < 5; ++b, now += burst) {
        for (int i = 0; i < 10; ++i)
            p.sent(++id, now);
    }
    for (int i = 0; i < 40; ++i)
        p.unread(0, now + (i / 10) * burst);
    now += 4 * burst;
    QCOMPARE(p.marginOctets(), qint64(212992 / RoundPacing::MarginShare));
    QCOMPARE(p.capacity(), 192);
    // Then 80 datagrams within one burst time: 70 beyond the ten requests of one (71 once
    // the peak of ten has faded a little meanwhile).
    for (int i = 0; i < 80; ++i)
        p.unread(0, now);
    QVERIFY2(p.marginOctets() >= 70 * 832 && p.marginOctets() <= 71 * 832,
             qPrintable(QString::number(p.marginOctets())));
    QCOMPARE(p.capacity(), int((212992 - p.marginOctets()) / 832));
    // It fades as replies come evenly again.
    p.sent(++id, now + 20 * RoundPacing::HalfLifeMs);
    QCOMPARE(p.marginOctets(), qint64(212992 / RoundPacing::MarginShare));
}

// The program stopped for 300 ms while replies came (each 300 ms after its request, as the
// requests went out): the reader finds them waiting, and the burst time grows. The arrivals of
// the longer time are set against the requests of the same time, not against a peak of requests
// counted over the short time before, so replies that came as evenly as their requests went out
// widen no margin. A margin that did widen fades with the time pacing is told of, also while no
// request goes.
void TestRoundPacing::grownBurstTimeMakesNoBunch()
{
    RoundPacing p;
    const qint64 quiet = 10 * RoundPacing::HalfLifeMs;
    const qint64 least = 212992 / RoundPacing::MarginShare;
    p.start(212992, Await, 0);
    p.replySize(832);
    quint32 id = 0;
    std::deque<qint64> coming; // when the replies reach the socket
    qint64 now = quiet;
    const auto readUntil = [&](qint64 readMs) {
        while (!coming.empty() && coming.front() <= readMs) {
            p.unread(readMs - coming.front(), readMs);
            coming.pop_front();
        }
    };
    // Two requests a millisecond for 500 ms, the replies read as they come.
    for (; now < quiet + 500; ++now) {
        readUntil(now);
        for (int i = 0; i < 2; ++i) {
            p.sent(++id, now);
            coming.push_back(now + 300);
        }
    }
    QCOMPARE(p.marginOctets(), least);
    // Stopped for 300 ms: every reply of that time waits.
    now += 300;
    readUntil(now);
    QCOMPARE(p.burstMs(now), RoundPacing::LongestBurstMs);
    QCOMPARE(p.marginOctets(), least);
    QCOMPARE(p.capacity(), 192);

    // 400 unasked datagrams at once do widen it, until they are long past.
    for (int i = 0; i < 400; ++i)
        p.unread(0, now);
    QVERIFY(p.marginOctets() > least);
    p.room(now + 20 * RoundPacing::HalfLifeMs, 0);
    QCOMPARE(p.marginOctets(), least);
}

// A request that is never answered holds no room beyond its burst: a map of silent stations is
// asked as fast as one of answering stations.
void TestRoundPacing::silentRequestsHoldNoRoom()
{
    RoundPacing p;
    p.start(4 * 2 * RoundPacing::ReplyCost, Await, 0); // room for four
    const qint64 burst = p.burstMs(0);
    quint32 id = 0;
    qint64 now = 0;
    for (int b = 0; b < 10; ++b, now += burst) {
        QCOMPARE(p.room(now, 0), 4);
        for (int i = 0; i < 4; ++i)
            p.sent(++id, now);
        QCOMPARE(p.room(now, 0), 0);
    }
    QCOMPARE(p.underWay(), 40);
    // They are given up once they have waited the shortest wait, none of them lost.
    QCOMPARE(p.nextOverdue(), RoundPacing::ShortestWaitMs);
    QVERIFY(p.overdue(now + RoundPacing::ShortestWaitMs).isEmpty());
    QCOMPARE(p.underWay(), 0);
    QCOMPARE(p.nextOverdue(), qint64(-1));
}

// The burst time is four times the longest a reply waited unread, fading with time; a drop
// doubles it.
void TestRoundPacing::burstFollowsTheUnreadRepliesAndTheDrops()
{
    RoundPacing p;
    p.start(212992, Await, 0);
    QCOMPARE(p.burstMs(0), 4 * RoundPacing::FirstUnreadMs);
    QCOMPARE(p.burstMs(RoundPacing::HalfLifeMs), 2 * RoundPacing::FirstUnreadMs);
    const qint64 quiet = 10 * RoundPacing::HalfLifeMs;
    QCOMPARE(p.burstMs(quiet), RoundPacing::ShortestBurstMs);

    p.unread(30, quiet); // the reader was kept from the socket for 30 ms
    QCOMPARE(p.burstMs(quiet), qint64(120));
    p.unread(10, quiet); // less than what is remembered: no change
    QCOMPARE(p.burstMs(quiet), qint64(120));
    QCOMPARE(p.burstMs(quiet + RoundPacing::HalfLifeMs), qint64(60));
    p.unread(60 * 1000, quiet); // far beyond: the longest burst
    QCOMPARE(p.burstMs(quiet), RoundPacing::LongestBurstMs);

    RoundPacing q;
    q.start(212992, Await, 0);
    q.dropCount(0, quiet); // nothing dropped yet
    QCOMPARE(q.burstMs(quiet), RoundPacing::ShortestBurstMs);
    q.dropCount(3, quiet);
    QCOMPARE(q.burstMs(quiet), 2 * RoundPacing::ShortestBurstMs);
    q.dropCount(3, quiet + 1); // the same count: no further drop
    QCOMPARE(q.burstMs(quiet + 1), 2 * RoundPacing::ShortestBurstMs);
    q.dropCount(5, quiet + 1);
    QCOMPARE(q.burstMs(quiet + 1), 4 * RoundPacing::ShortestBurstMs);
    // A new socket counts its drops from 0.
    q.start(212992, Await, quiet + 2);
    q.dropCount(1, quiet + 2);
    QCOMPARE(q.burstMs(quiet + 2), 8 * RoundPacing::ShortestBurstMs);
}

// A drop may have hit the reply of any request of the round sent before it: those that stay
// unanswered are asked again once overdue; requests sent after it, and answered ones, are not.
void TestRoundPacing::requestsUnderWayWhenRepliesWereDroppedAreAskedAgain()
{
    RoundPacing p;
    p.start(212992, Await, 0);
    p.sent(1, 0);
    p.sent(2, 0);
    p.sent(3, 5);
    p.replied(2, 6);
    p.replied(99, 6); // no request of the round: changes nothing
    p.dropCount(1, 10);
    p.sent(4, 11);
    QCOMPARE(p.underWay(), 3);
    QVERIFY(p.overdue(RoundPacing::ShortestWaitMs - 1).isEmpty());
    QCOMPARE(p.overdue(RoundPacing::ShortestWaitMs), QVector<quint32>{1});
    QCOMPARE(p.overdue(RoundPacing::ShortestWaitMs + 5), QVector<quint32>{3});
    QVERIFY(p.overdue(RoundPacing::ShortestWaitMs + 11).isEmpty()); // 4 is only silent
    QCOMPARE(p.underWay(), 0);
    QVERIFY(!p.lostWaiting());
    // A drop after a request was given up may have taken its late reply: asked again at once.
    p.dropCount(2, 600);
    QVERIFY(p.lostWaiting());
    QCOMPARE(p.overdue(600), QVector<quint32>{4});
    QVERIFY(!p.lostWaiting());
    p.clear();
    QCOMPARE(p.nextOverdue(), qint64(-1));
}

// A request is overdue after twice the slowest reply of the round or of the round before, from
// half a second to the time a request is awaited at all (the polling period).
void TestRoundPacing::slowRepliesDelayTheGivingUp()
{
    struct Case
    {
        qint64 slowest;
        qint64 awaitMs;
        qint64 giveUpAfter;
    };
    const Case cases[] = {
        {10, Await, RoundPacing::ShortestWaitMs},
        {1000, Await, 2000},
        {6000, Await, 12000},
        {60000, Await, Await},
        {3000, 5000, 5000},
    };
    for (const Case &c : cases) {
        RoundPacing p;
        p.start(212992, c.awaitMs, 0);
        p.sent(1, 0);
        p.replied(1, c.slowest);
        p.sent(2, c.slowest);
        QCOMPARE(p.giveUpAfter(), c.giveUpAfter);
        QCOMPARE(p.nextOverdue(), c.slowest + c.giveUpAfter);
        QVERIFY(p.overdue(c.slowest + c.giveUpAfter - 1).isEmpty());
        QCOMPARE(p.underWay(), 1);
        QVERIFY(p.overdue(c.slowest + c.giveUpAfter).isEmpty());
        QCOMPARE(p.underWay(), 0);
        // The next round waits as long from its first request on.
        p.newRound();
        QCOMPARE(p.giveUpAfter(), c.giveUpAfter);
    }

    // A reply or two seconds late among thousands of quick ones (a machine so loaded that the
    // reader or the simulator were kept away for a while) leaves room for the question's tries
    // within the period: twice 3 s went past a period of 5 s, and a question lost on the way was
    // never asked again. Replies that are slow all the time are waited for as before: asked again
    // after half the period, a station answering after 4.5 s was asked twice for nothing.
    struct Usual
    {
        qint64 usualMs;
        qint64 slowest;
        qint64 awaitMs;
        qint64 giveUpAfter;
    };
    const Usual usual[] = {
        {40, 3000, 5000, (5000 - 40) / RoundPacing::AskedAgainInPeriod},
        {40, 800, 5000, 1600},
        {40, 3000, 28000, 6000},
        {4500, 4500, 5000, 5000},
        {1000, 1000, 10000, 2000},
        {1000, 3000, 5000, 2000},
    };
    for (const Usual &c : usual) {
        RoundPacing u;
        u.start(212992, c.awaitMs, 0);
        quint32 id = 0;
        for (int k = 0; k < 2000; ++k) {
            u.sent(++id, k);
            u.replied(id, k + c.usualMs);
        }
        u.sent(++id, 2000);
        u.replied(id, 2000 + c.slowest);
        QVERIFY2(qAbs(u.usualReplyMs() - c.usualMs) <= 1 + c.slowest / 32,
                 qPrintable(QString::number(u.usualReplyMs())));
        QVERIFY2(qAbs(u.giveUpAfter() - c.giveUpAfter) <= 2 * (1 + c.slowest / 32),
                 qPrintable(QStringLiteral("%1: waits %2, not %3")
                                .arg(c.slowest)
                                .arg(u.giveUpAfter())
                                .arg(c.giveUpAfter)));
    }

    // A reply that comes after its request was given up still tells how long replies take.
    RoundPacing p;
    p.start(212992, Await, 0);
    p.sent(1, 0);
    QVERIFY(p.overdue(RoundPacing::ShortestWaitMs).isEmpty());
    p.replied(1, 600);
    QCOMPARE(p.giveUpAfter(), qint64(1200));
    p.replied(1, 900); // taken once only
    QCOMPARE(p.giveUpAfter(), qint64(1200));
    // A round without any reply keeps what the last one with replies learnt.
    p.newRound();
    p.newRound();
    QCOMPARE(p.giveUpAfter(), qint64(1200));

    // A reply that comes after its request's whole wait tells nothing.
    RoundPacing q;
    q.start(212992, 1000, 0);
    q.sent(1, 0);
    QVERIFY(q.overdue(RoundPacing::ShortestWaitMs).isEmpty());
    QVERIFY(q.overdue(1000).isEmpty());
    q.replied(1, 1100);
    QCOMPARE(q.giveUpAfter(), RoundPacing::ShortestWaitMs);
}

// Requests to stations that answered their last question probe the path: lost in numbers, they
// cut the rate at which they went out, and answered ones step it up again; a lossy link's few
// losses leave it alone. Every overdue request is asked again, a silent station's too (it may
// have lost only its request), but tells nothing of the rate. The buffer's room bounds the rate
// in every case.
void TestRoundPacing::probesLostOnThePathSlowTheRate()
{
    using Probe = RoundPacing::Probe;
    // A small buffer: its room (4 replies in the shortest burst time) bounds the rate soon.
    RoundPacing p;
    p.start(4608, Await, 0);
    p.replySize(832);
    const int capacity = p.capacity();
    // 400 requests in 40 ms, each tenth to a silent station and each tenth asked again; one
    // probe in eight is lost (one a millisecond), the others answered.
    quint32 id = 0;
    QVector<quint32> expected;
    for (int ms = 0; ms < 40; ++ms) {
        for (int k = 0; k < 10; ++k) {
            const Probe probe = k == 0 ? Probe::None : k == 1 ? Probe::Unknown : Probe::Answered;
            p.sent(++id, ms, probe);
            if (probe != Probe::Answered || k == 2)
                expected << id;
            else if (probe == Probe::Answered)
                p.replied(id, ms + 20);
        }
    }
    // Asked again once overdue; the pace stays, as it does for a lossy link's few losses.
    QVector<quint32> again;
    QVERIFY(p.overdue(2000, &again).isEmpty());
    std::sort(again.begin(), again.end());
    QCOMPARE(again, expected);
    QCOMPARE(p.lostProbes(), quint64(40));
    QCOMPARE(p.pathRate(), 0.0);
    QCOMPARE(p.slowings(), 0);

    // 300 probes a millisecond apart: the first 100 answered, the others lost. The rate falls
    // to CutShare of the thousand a second that lost them.
    const qint64 t = 10000;
    for (int ms = 0; ms < 300; ++ms) {
        p.sent(++id, t + ms, Probe::Answered);
        if (ms < 100)
            p.replied(id, t + ms + 20);
    }
    p.overdue(t + 3000);
    QCOMPARE(p.slowings(), 1);
    QVERIFY2(qAbs(p.pathRate() - 1010 * RoundPacing::CutShare) <= 5,
             qPrintable(QString::number(p.pathRate())));
    // Probes sent before the cut and lost after it cut nothing more.
    for (int ms = 0; ms < 100; ++ms)
        p.sent(++id, t + 2000 + ms, Probe::Answered);
    p.overdue(t + 4500);
    QCOMPARE(p.slowings(), 1);
    // The rate bounds the room besides the buffer (with at least one request in its window):
    // once the buffer's burst time is over, its room is back, the path's only once the path's
    // window is over.
    const qint64 now = t + 9000;
    const qint64 window = std::max<qint64>(RoundPacing::PathWindowMs,
                                           qint64(std::ceil(1000 / p.pathRate())));
    const int allowed = int(p.pathRate() * double(window) / 1000);
    const int first = std::min(capacity, allowed);
    QCOMPARE(p.room(now, 0), first);
    for (int k = 0; k < first; ++k)
        p.sent(++id, now, Probe::None);
    const qint64 later = now + p.burstMs(now);
    QVERIFY(later < now + window);
    QCOMPARE(p.room(later, 0), std::min(capacity, allowed - first));
    QVERIFY(p.room(later, 0) < capacity);
    // The rate climbs back by the same for each second of answered probes, whatever it is: a
    // probe adds less the faster it already goes. Once the buffer's room is the tighter bound,
    // the path bounds nothing.
    const double before = p.pathRate();
    p.sent(++id, now, Probe::Answered);
    p.replied(id, now + 1);
    QCOMPARE(p.pathRate(), before + RoundPacing::ClimbPerS / before);
    // A tenth of a second's probes at the rate: about a tenth of the climb a second.
    const double rate = p.pathRate();
    for (int k = 0; k < int(rate / 10); ++k) {
        p.sent(++id, now + 2, Probe::Answered);
        p.replied(id, now + 3);
    }
    const double climbed = p.pathRate() - rate;
    QVERIFY2(qAbs(climbed - RoundPacing::ClimbPerS / 10) < RoundPacing::ClimbPerS / 100,
             qPrintable(QStringLiteral("climbed %1 from %2").arg(climbed).arg(rate)));
    int steps = 0;
    while (p.pathRate() > 0 && steps < 1000000) {
        p.sent(++id, now + 2, Probe::Answered);
        p.replied(id, now + 3);
        ++steps;
    }
    QCOMPARE(p.pathRate(), 0.0);
    QCOMPARE(p.room(now + 10000, 0), capacity);

    // 300 probes a millisecond apart on a fresh pacing, the first 100 answered; returns the
    // ids of the others.
    const auto lumpLosingTwoThirds = [&](RoundPacing &pacing) {
        pacing.start(212992, Await, 0);
        pacing.replySize(832);
        QVector<quint32> unansweredIds;
        for (quint32 k = 1; k <= 300; ++k) {
            pacing.sent(k, t + k, Probe::Answered);
            if (k <= 100)
                pacing.replied(k, t + k + 20);
            else
                unansweredIds << k;
        }
        return unansweredIds;
    };

    // A cut made by probes whose replies come after all (late, not lost) is undone once half
    // of them came.
    RoundPacing q;
    lumpLosingTwoThirds(q);
    q.overdue(t + 3000);
    QCOMPARE(q.slowings(), 1);
    const qint64 lost = qint64(q.lostProbes());
    for (quint32 r = 300; q.pathRate() > 0 && r > 100; --r)
        q.replied(r, t + 3100);
    QCOMPARE(q.pathRate(), 0.0);
    QCOMPARE(q.slowingsUndone(), 1);
    QVERIFY(lost > 0);

    // A far end kept from its processor again and again makes a cut each time, and the probes
    // of every one of them come late. Each cut is undone once half its probes came, the latest
    // first: the earlier one, whose probes came before the later one's, waits for it.
    RoundPacing twice;
    const QVector<quint32> firstLump = lumpLosingTwoThirds(twice);
    twice.overdue(t + 3000);
    QCOMPARE(twice.slowings(), 1);
    const double firstCut = twice.pathRate();
    QVector<quint32> secondLump;
    for (quint32 k = 1; k <= 300; ++k) {
        twice.sent(1000 + k, t + 4000 + k, Probe::Answered);
        if (k <= 100)
            twice.replied(1000 + k, t + 4000 + k + 20);
        else
            secondLump << 1000 + k;
    }
    twice.overdue(t + 7000);
    QCOMPARE(twice.slowings(), 2);
    const double secondCut = twice.pathRate();
    QVERIFY(secondCut < firstCut);
    for (const quint32 late : firstLump)
        twice.replied(late, t + 7100);
    QCOMPARE(twice.slowingsUndone(), 0);
    QCOMPARE(twice.pathRate(), secondCut);
    for (const quint32 late : secondLump)
        twice.replied(late, t + 7200);
    QCOMPARE(twice.slowingsUndone(), 2);
    QCOMPARE(twice.pathRate(), 0.0);

    // The same probes lost while our own buffer dropped replies (a reader kept from the socket)
    // tell nothing of the path: asked again, and the path's rate is left alone.
    RoundPacing r;
    const QVector<quint32> droppedIds = lumpLosingTwoThirds(r);
    r.dropCount(200, t + 400);
    QVector<quint32> unanswered;
    QCOMPARE(r.overdue(t + 3000, &unanswered), droppedIds);
    QCOMPARE(r.slowings(), 0);
    QCOMPARE(r.pathRate(), 0.0);

    // Probes judged only after the requests of their time are forgotten (the window's thread
    // kept away for seconds) are judged against none: asked again, and no cut.
    RoundPacing late;
    const QVector<quint32> lateIds = lumpLosingTwoThirds(late);
    unanswered.clear();
    QVERIFY(late.overdue(t + Await + RoundPacing::LongestPauseMs + 400, &unanswered).isEmpty());
    QCOMPARE(unanswered, lateIds);
    QCOMPARE(late.slowings(), 0);
    QCOMPARE(late.pathRate(), 0.0);

    // Replies bunched for a moment (a reader kept from its processor) narrow the buffer's room
    // below what the cut rate lets go in the shortest burst time: an answered probe climbs the
    // rate as ever, and it goes on bounding the path once the bunch has passed.
    RoundPacing bunched;
    lumpLosingTwoThirds(bunched);
    bunched.overdue(t + 3000);
    QCOMPARE(bunched.slowings(), 1);
    const double cutRate = bunched.pathRate();
    for (int i = 0; i < 400; ++i)
        bunched.unread(0, t + 3001);
    QCOMPARE(bunched.capacity(), 1);
    QVERIFY(cutRate * double(RoundPacing::ShortestBurstMs) / 1000 > bunched.capacity());
    bunched.sent(1000, t + 3002, Probe::Answered);
    bunched.replied(1000, t + 3003);
    QCOMPARE(bunched.pathRate(), cutRate + RoundPacing::ClimbPerS / cutRate);
    QCOMPARE(bunched.mostCapacity(), 192);
}

// A link that loses a tenth of the probes at random (5 % each way), sent sparsely, is no
// overrun path: windows of 20 probes with 4 lost come now and then, and a cut for one slowed
// the rounds to many times their period. A lump that loses half of its probes after that is, and
// so is a path that loses half of what it is sent from the start.
void TestRoundPacing::randomLossLeavesTheRateAlone()
{
    using Probe = RoundPacing::Probe;
    RoundPacing p;
    p.start(212992, Await, 0);
    p.replySize(832);
    quint32 id = 0;
    quint32 seed = 12345;
    qint64 lost = 0;
    // A probe each 5 ms for 200 s, each replied 20 ms after or lost, at 1 in 10.
    qint64 ms = 0;
    for (; ms < 200000; ms += 5) {
        p.sent(++id, ms, Probe::Answered);
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 10 == 0)
            ++lost;
        else
            p.replied(id, ms + 20);
        if (ms % 1000 == 0)
            p.overdue(ms);
    }
    p.overdue(ms + 3000);
    QVERIFY2(lost > 3600, qPrintable(QString::number(lost)));
    QCOMPARE(p.lostProbes(), quint64(lost));
    QCOMPARE(p.slowings(), 0);
    QCOMPARE(p.pathRate(), 0.0);

    // 400 probes in 40 ms, every second one lost: overrun.
    const qint64 t = ms + 10000;
    for (int k = 0; k < 400; ++k) {
        p.sent(++id, t + k / 10, Probe::Answered);
        if (k % 2 == 0)
            p.replied(id, t + k / 10 + 20);
    }
    p.overdue(t + 3000);
    QCOMPARE(p.slowings(), 1);
    QVERIFY(p.pathRate() > 0);

    // A path sent twice what it carries from the start, second after second, loses half of its
    // probes all the time: its loss is no usual one, and the rate is cut until it fits.
    RoundPacing over;
    over.start(212992, Await, 0);
    over.replySize(832);
    const double carried = 2000; // probes a second
    double rate = 4000;
    qint64 at = 0;
    for (int second = 0; second < 20; ++second) {
        const double sending = over.pathRate() > 0 ? std::min(rate, over.pathRate()) : rate;
        const int probes = int(sending);
        for (int k = 0; k < probes; ++k) {
            const qint64 sentMs = at + qint64(k) * 1000 / probes;
            over.sent(++id, sentMs, Probe::Answered);
            // What the path cannot carry is lost, spread over the second.
            if (double(k % 100) < 100 * std::min(1.0, carried / sending))
                over.replied(id, sentMs + 20);
        }
        at += 1000;
        over.overdue(at);
    }
    over.overdue(at + 3000);
    QVERIFY2(over.slowings() >= 2 && over.pathRate() > 0 && over.pathRate() <= 1.5 * carried,
             qPrintable(QStringLiteral("cut %1 times to %2 a second")
                            .arg(over.slowings())
                            .arg(over.pathRate())));
}

// Through a bottleneck with a tail-drop queue the rate settles near what the path carries: a cut
// keeps a share of what the path delivered (the replies' arrivals), never far below it, and the
// climb stops a little above what was delivered lately, never far above it, also while the
// sender could not send at the rate. A path that carries half for a while and then all again is
// followed down and back up.
void TestRoundPacing::rateFollowsWhatThePathDelivers()
{
    using Probe = RoundPacing::Probe;
    RoundPacing p;
    p.start(212992, Await, 0);
    p.replySize(832);
    // The path: `carried` a second through a queue of 200, replies 20 ms after they leave it.
    // The sender sends at the path's rate, or at `most` a second where that is less or nothing
    // bounds it (a burst, or the buffer's room).
    constexpr int Queue = 200;
    constexpr qint64 DelayMs = 20;
    quint32 id = 0;
    std::deque<quint32> queue;
    std::deque<std::pair<qint64, quint32>> replies;
    double sendCredit = 0;
    double leaveCredit = 0;
    qint64 ms = 0;
    qint64 drops = 0;
    // Requests to silent stations (`silentTenths` of ten) take their place in the queue and
    // bring no reply.
    int silentTenths = 0;
    const auto silent = [&](quint32 request) { return int(request % 10) < silentTenths; };
    const auto run = [&](qint64 untilMs, double carried, double most, double *least,
                         double *highest) {
        for (; ms < untilMs; ++ms) {
            const double rate = p.pathRate() > 0 ? std::min(p.pathRate(), most) : most;
            for (sendCredit += rate / 1000; sendCredit >= 1; sendCredit -= 1) {
                ++id;
                p.sent(id, ms, silent(id) ? Probe::Silent : Probe::Answered);
                if (int(queue.size()) < Queue)
                    queue.push_back(id);
                else
                    ++drops;
            }
            for (leaveCredit = std::min(leaveCredit + carried / 1000, double(Queue));
                 leaveCredit >= 1 && !queue.empty(); leaveCredit -= 1) {
                if (!silent(queue.front()))
                    replies.emplace_back(ms + DelayMs, queue.front());
                queue.pop_front();
            }
            while (!replies.empty() && replies.front().first <= ms) {
                p.unread(0, ms);
                p.replied(replies.front().second, ms);
                replies.pop_front();
            }
            if (ms % 10 == 0)
                p.overdue(ms);
            if (least && p.pathRate() > 0)
                *least = std::min(*least, p.pathRate());
            if (highest)
                *highest = std::max(*highest, p.pathRate());
        }
    };
    const auto report = [&](const char *what, double least, double highest) {
        return QStringLiteral("%1: the rate from %2 to %3 a second, cut %4 times, %5 dropped")
            .arg(QLatin1String(what))
            .arg(least)
            .arg(highest)
            .arg(p.slowings())
            .arg(drops);
    };
    // A burst at 8000 a second into a path that carries 2000: one cut takes the rate to what the
    // path delivered, and from then on the rate stays near it.
    run(4000, 2000, 8000, nullptr, nullptr);
    QVERIFY(p.slowings() >= 1);
    double least = 1e9;
    double highest = 0;
    drops = 0;
    run(12000, 2000, 8000, &least, &highest);
    QVERIFY2(least >= 0.8 * 2000 && highest <= 1.2 * 2000,
             qPrintable(report("2000 a second", least, highest)));
    QVERIFY2(drops <= 8 * 100, qPrintable(report("2000 a second", least, highest)));
    // Halved: followed down within a few seconds.
    run(15000, 1000, 8000, nullptr, nullptr);
    least = 1e9;
    highest = 0;
    run(21000, 1000, 8000, &least, &highest);
    QVERIFY2(least >= 0.8 * 1000 && highest <= 1.2 * 1000,
             qPrintable(report("halved", least, highest)));
    // Restored: it climbs back (ClimbPerS a second of answered probes at the rate).
    highest = 0;
    run(27000, 2000, 8000, nullptr, &highest);
    QVERIFY2(highest >= 0.9 * 2000, qPrintable(report("restored", 0, highest)));
    // The sender held to 1200 a second while the path carries 4000: the rate climbs no further
    // than a little above what was delivered, and a burst once the sender is free again is
    // not sent at some rate far above the path's.
    const double before = p.pathRate();
    highest = 0;
    run(35000, 4000, 1200, nullptr, &highest);
    QVERIFY2(highest <= RoundPacing::DeliveredHeadroom * std::max(before, 1200.0) + 10,
             qPrintable(report("sender held to 1200", before, highest)));
    // A path losing a tenth of the round trips at random (it delivers a tenth less than it is
    // sent, all the time), with a rate cut before: once no cut came for a while, the rate climbs
    // all the same. Sent sparsely, so that the case stays short.
    RoundPacing q;
    q.start(212992, Await, 0);
    q.replySize(832);
    std::deque<std::pair<qint64, quint32>> lossyReplies;
    double lossyCredit = 0;
    double cutTo = 0;
    double lossyHighest = 0;
    for (qint64 t = 0; t < 3000 + RoundPacing::ClimbFreelyAfterMs + 5000; ++t) {
        // A second's burst at 2000 a second into a path that carries 500, then the lossy path.
        const bool burst = t < 1000;
        // What the rate lets out: whole requests in its window.
        const double window = std::max(double(RoundPacing::PathWindowMs),
                                       std::ceil(1000 / std::max(1.0, q.pathRate())));
        const double rate = q.pathRate() > 0
                                ? std::floor(q.pathRate() * window / 1000) * 1000 / window
                                : 2000;
        for (lossyCredit += rate / 1000; lossyCredit >= 1; lossyCredit -= 1) {
            q.sent(++id, t, Probe::Answered);
            if (burst ? id % 4 == 0 : id % 10 != 0)
                lossyReplies.emplace_back(t + DelayMs, id);
        }
        while (!lossyReplies.empty() && lossyReplies.front().first <= t) {
            q.unread(0, t);
            q.replied(lossyReplies.front().second, t);
            lossyReplies.pop_front();
        }
        if (t % 10 == 0)
            q.overdue(t);
        if (t == 2000)
            cutTo = q.pathRate();
        if (t > 2000)
            lossyHighest = q.pathRate() > 0 ? std::max(lossyHighest, q.pathRate()) : 1e9;
    }
    qInfo("losing a tenth: cut to %.0f, then at most %.0f", cutTo, lossyHighest);
    QVERIFY2(cutTo > 0 && lossyHighest >= cutTo + 1500,
             qPrintable(QStringLiteral("losing a tenth: cut to %1, then at most %2")
                            .arg(cutTo)
                            .arg(lossyHighest)));

    // Free again, a path that carries more lets the rate climb on.
    highest = 0;
    run(45000, 4000, 8000, nullptr, &highest);
    QVERIFY2(highest >= 0.9 * 4000 || p.pathRate() == 0,
             qPrintable(report("carrying 4000", before, highest)));

    // Nine requests of ten to silent stations: the path carries them as it carries the probes,
    // so a burst into a path that carries 2000 a second is cut to about that, not to the tenth
    // that comes back, and the rate stays near it.
    p = RoundPacing();
    p.start(212992, Await, 0);
    p.replySize(832);
    ms = 0;
    queue.clear();
    replies.clear();
    sendCredit = leaveCredit = 0;
    silentTenths = 9;
    run(4000, 2000, 8000, nullptr, nullptr);
    QVERIFY(p.slowings() >= 1);
    least = 1e9;
    highest = 0;
    drops = 0;
    run(12000, 2000, 8000, &least, &highest);
    QVERIFY2(least >= 0.8 * 2000 && highest <= 1.2 * 2000,
             qPrintable(report("nine of ten silent", least, highest)));

    // Two parameters a station, as in the first round after monitoring began: the first
    // requests (no probes: their stations not asked before) go out in a burst, the second ones
    // (probes) as the first replies come, taken in by the path's queue as they come. The first
    // cut goes to about what the path carries (counted by the probes' replies over their share
    // of what was sent, to 2.6 times that: the queue let in more probes than their share).
    RoundPacing r;
    r.start(212992, Await, 0);
    r.replySize(832);
    std::deque<quint32> waiting;  // the second parameters to ask
    QSet<quint32> firsts;
    queue.clear();
    replies.clear();
    sendCredit = leaveCredit = 0;
    double firstCut = 0;
    quint32 coin = 7;
    for (ms = 0; ms < 4000 && firstCut == 0; ++ms) {
        const double rate = r.pathRate() > 0 ? r.pathRate() : 8000;
        for (sendCredit += rate / 1000; sendCredit >= 1; sendCredit -= 1) {
            if (waiting.empty() && firsts.size() >= 4000)
                break;
            ++id;
            // Either at random while both wait, so that what the queue lets in is no one kind.
            coin = coin * 1103515245u + 12345u;
            if (!waiting.empty() && (firsts.size() >= 4000 || (coin >> 16) % 2 == 0)) {
                waiting.pop_front();
                r.sent(id, ms, Probe::Answered);
            } else {
                firsts.insert(id);
                r.sent(id, ms, Probe::None);
            }
            if (int(queue.size()) < Queue)
                queue.push_back(id);
        }
        for (leaveCredit = std::min(leaveCredit + 2000.0 / 1000, double(Queue));
             leaveCredit >= 1 && !queue.empty(); leaveCredit -= 1) {
            replies.emplace_back(ms + DelayMs, queue.front());
            queue.pop_front();
        }
        while (!replies.empty() && replies.front().first <= ms) {
            r.unread(0, ms);
            r.replied(replies.front().second, ms);
            if (firsts.contains(replies.front().second))
                waiting.push_back(0);
            replies.pop_front();
        }
        if (ms % 10 == 0)
            r.overdue(ms);
        if (r.slowings() > 0)
            firstCut = r.pathRate();
    }
    QVERIFY2(firstCut >= 0.7 * 2000 && firstCut <= 1.2 * 2000,
             qPrintable(QStringLiteral("the first cut to %1 a second").arg(firstCut)));
}


QTEST_APPLESS_MAIN(TestRoundPacing)
#include "tst_roundpacing.moc"
