#pragma once

#include <QHash>
#include <QVector>
#include <QtGlobal>

#include <deque>
#include <utility>
#include <vector>

// How fast a round sends its station requests, which requests have waited too long for their
// replies, and which must be asked again because their replies may have been lost.
//
// The replies wait in the station socket's receive buffer until the reply reader takes them. A
// stock kernel's buffer holds a few hundred; a round asks thousands of stations. A reply is lost
// when it comes while the buffer is full, that is while the reader is kept from the socket (on a
// loaded machine, where it may not run for a while): then every reply that comes in that time
// waits unread. How many requests are under way does not tell how many replies will come at once
// (silent stations never answer, and over a slow radio link every reply is a second away); how
// fast the round sends does. So requests go out no faster than the buffer's free room takes in
// the longest time the reader was seen to leave a reply unread: the requests sent in that time,
// with the replies waiting unread now, fit the room. When the buffer still drops replies (its
// drop counter rises), that time is taken twice as long, and every request of the round that was
// sent before and is still unanswered is asked again once it is overdue (which request lost its
// reply the socket does not tell).
//
// The room is counted as the socket shows it: the octets a datagram takes in the buffer with the
// kernel's bookkeeping as the reader measured them (replySize()), and the buffer less a margin
// for replies that come bunched closer than their requests went out, or unasked (the parameter
// window's, foreign datagrams). The margin is the most the arrivals of one burst time were seen
// to exceed the requests of the same time, and never less than a quarter of the buffer. Until a
// datagram was measured, or where the kernel tells no memory figure, the safe rule holds: a reply
// is taken to cost ReplyCost and half of the buffer is kept back.
//
// A request is under way from its sending until its reply comes, or until it has waited longer
// than a reply takes (its station is silent, or the reply was lost): that wait grows with the
// slowest reply of the round and of the round before, so over a slow link a request is overdue
// later, not sooner, and never later than the time a request is awaited at all (the polling
// period). An overdue request is not given up for its station: its reply is still taken, and
// tells how long replies take.
//
// The network between the round and its stations may drop requests and replies too, without a
// word: a slow link's queue overflows when the round sends faster than the link carries, and a
// radio link loses a share of what it carries. The requests to stations that answered their last
// question are the probes of that: when a probe has waited longer than a reply takes (see
// above), its reply is taken for lost on the way (unless the buffer dropped replies after it
// went out: then it makes no cut of the path's rate). Every overdue question is asked again,
// whoever its station (see overdue()); only the probes judge the path. When the probes lost
// lately are many (more than LossShareToSlow of them, and more than the path's usual loss
// explains, so that the few a lossy link loses at random leave the pace alone), the requests go
// out at CutShare of the rate that lost them, and the probes answered make it faster again by
// ClimbPerS for each second they were sent at it, up to what the buffer's room allows with its
// least margin, which always bounds it. A probe taken for lost whose reply comes after all was
// late, not lost: when the replies of half the probes that made a cut come
// late, the cut is undone (a reader or a simulator kept from its processor delays replies
// without losing them). A station not heard from in its last round is no probe (it may be
// silent), nor one not asked since monitoring began.
//
// Times are milliseconds of one monotonic clock (clockMs()).
class RoundPacing
{
public:
    // What a request tells of the path.
    enum class Probe : quint8 {
        None,    // its station not asked since monitoring began: its silence tells nothing
        Unknown, // a request asked again: asked again when it goes unanswered, telling
                 // nothing of the path's rate
        Answered, // its station answered its last question: a probe of the path
        Silent    // its station did not answer its last question (asked again or not): it
                  // takes the path's room like any other, but its reply is not awaited
    };
    // The share of the probes sent about the same time as a lost one (within RateWindowMs)
    // that must be lost too, and how many at least, for the path to be taken as overrun.
    // Besides, they must be more than the share the path lost before explains (the probes
    // kept from before those, UsualLossAtFirst while they are fewer than LeastProbesForUsual),
    // by LossSpread standard deviations. A queue that overflows drops a fifth of a round's
    // burst or more, among a thousand probes and more sent about the same time; a link losing
    // 5 % each way at random lost 4 of some 20 probes now and then, and a cut for that, to half
    // of what little went out at the time, slowed its rounds to many times the period.
    static constexpr double LossShareToSlow = 0.1;
    static constexpr int LeastLostToSlow = 4;
    static constexpr qint64 LeastProbesForUsual = 200;
    static constexpr double LossSpread = 4;
    static constexpr double UsualLossAtFirst = 0.1;
    // The most loss taken for the path's usual: a queue overrun round after round makes its own
    // losses the usual ones, and a 2 Mbit/s link went on being sent twice what it carries,
    // losing half of it, with no cut. A link that loses more than this at random all the time is
    // slowed for it, and loses no more for that.
    static constexpr double MostUsualLoss = 0.2;
    // The least rate the path is given (requests a second), and what it climbs back by for
    // each second of answered probes sent at it (requests a second): each answered probe adds
    // ClimbPerS / rate. A step of its own for each probe would climb by more the faster the
    // rate already is, which is no additive climb: over a big map's burst of 16 000 probes a
    // quarter a probe gave back 4 000 a second each round, and a 10 Mbit/s path was overrun
    // again every round after its cut.
    static constexpr double LeastRatePerS = 200;
    // The share of the rate that lost the probes a cut keeps. Halved, a 2 Mbit/s link (some 3400
    // requests a second) was sent three quarters of what it carries on the average, and a round
    // of 4000 stations of two parameters did not fit its period of 5 s now and then.
    static constexpr double CutShare = 0.7;
    static constexpr double ClimbPerS = 500;
    // What the path delivered: the most replies that reached the socket within DeliveredWindowMs
    // (the kernel's stamps, whenever the reader took them), as a rate, over the share of the
    // requests sent lately that went to stations answering (all but those Probe::Silent, which
    // take the path's room as much as the others and bring no reply: counted by the replies
    // alone, a map of 4000 stations with nine of ten silent, on loopback, seemed to deliver a
    // tenth of what it was sent, its rate was cut to 1110 requests a second, and 122 live
    // stations lost their link because their round no longer fitted its period). Through an overrun
    // bottleneck the replies come at the rate it carries, whatever the round sent; a simulator or
    // router kept from its processor for a moment sends them on in lumps, which made a 2 Mbit/s
    // link (some 3400 requests and replies a second) seem to deliver 3958 (over 500 ms, the
    // round's first burst overran the path for less than the window, and the first cut went to
    // half of what it carries). A
    // cut keeps DeliveredShare of what the path delivered since the lost probe went out, where
    // that is more than CutShare of the rate that lost it (and never more than the rate in
    // force): cut to CutShare of the rate sent in RateWindowMs alone, a window that fell in a
    // lull of the sender (a sanitizer build on a busy machine) took a 2 Mbit/s link's rate down
    // to 1213 requests a second, cut 17 times, and a round of 4000 stations no longer fitted its
    // period. The first cut (nothing bound the rate yet) keeps DeliveredShare of it outright:
    // the burst that overran the path went out at many times what it carries, and CutShare of
    // that took five cuts and two rounds of drops to come down.
    // The rate climbs only while what it lets out (whole requests in its window) is no more than
    // DeliveredHeadroom times the most the path was seen to deliver lately (DeliveredHalfLifeMs),
    // a little more than a rate sent in full is seen to be delivered (a window's count varies by
    // one; judged by the rate itself, 1751 a second let out 17 requests in 10 ms, 1700 were
    // delivered, and the rate stood there): a rate the path keeps up with climbs on, while
    // one above what an overrun path delivers loses no more than that share, too few to be told
    // from chance (with a tenth, the rate stood a tenth above a link, which dropped a tenth of
    // it and no cut came). Answered probes climbed the rate while the buffer's
    // room, not the rate, held the sending back, and the rate stood at 4109 requests a second
    // behind a link carrying some 2400; once the buffer's room came back, a round's burst went
    // out at that and its queue dropped 800 to 1600 requests a round. A rate the path keeps up
    // with is delivered as sent, so a path that carries more again (its rate restored) lets it
    // climb on, by ClimbPerS as before. Before any reply was seen the climb is unbound.
    static constexpr double DeliveredShare = 0.9;
    // The cuts kept to be undone when their probes come late after all. A far end kept from its
    // processor for seconds again and again (a loaded machine's simulator) makes a cut each
    // time: undoing the latest alone left the ones before it for good, and a loopback path's
    // rate was cut 10 to 13 times, 2 undone, to about 2300 requests a second (4000 stations,
    // half silent). Undone in turn, the latest first: a cut whose probes came late waits for the
    // cuts after it, which may have been the path's.
    static constexpr int MostCutsKept = 32;
    static constexpr double DeliveredHeadroom = 1.03;
    // A path that lost nothing worth a cut for this long climbs all the same while the requests
    // of the last DeliveredWindowMs went out at the rate (within DeliveredHeadroom): one that
    // loses a share at random delivers that much less than it is sent all the time, and held
    // within 3 %
    // of it, a rate cut behind a 2 Mbit/s link never climbed again on a link losing 5 % each way
    // (4000 stations of four parameters lost 10 096 and 12 888 of 80 000 values a round there).
    static constexpr qint64 ClimbFreelyAfterMs = 30000;
    static constexpr qint64 DeliveredWindowMs = 200;
    // The most share of silent stations' requests the replies are scaled by: a map almost all
    // silent has too few replies to tell the path's rate by, and bounds the climb little.
    static constexpr double MostSilentShare = 0.99;
    static constexpr qint64 DeliveredHalfLifeMs = 1000;
    // The time around a lost request over which its sending rate and its fellows are counted.
    static constexpr qint64 RateWindowMs = 100;
    // The time over which the path's rate is kept: the requests of a longer time (the buffer's
    // burst time grows to a second) sent as a lump overran a path's queue of 1000 packets at a
    // rate it carried with ease.
    static constexpr qint64 PathWindowMs = 10;
    // The receive buffer a reply is taken to need until one was measured, or where the kernel
    // does not tell: a small datagram with the kernel's bookkeeping takes about 0.8 KiB on
    // loopback, more on some network drivers.
    static constexpr int ReplyCost = 2048;
    // The least share of the buffer kept back once replies were measured: a quarter. The kernel
    // gives a UDP socket's memory back in lumps, holding up to a quarter of the buffer for
    // datagrams already read while more wait, so that much of the room may be taken by no
    // datagram at all; besides come replies nobody sent for in a burst time.
    static constexpr int MarginShare = 4;
    // A request is overdue no sooner than this after it was sent, and no later than the time
    // requests are awaited (start()).
    static constexpr qint64 ShortestWaitMs = 500;
    // How often a question unanswered within the wait is asked again within its period. The
    // wait is bounded so that these tries, each answered in the usual time of a reply, fit the
    // period: twice the slowest reply lately, on a machine so loaded that a reply now and then
    // took seconds, went past the period, and a question a lossy link lost was never asked
    // again (31 to 532 of 4000 live stations lost their link behind a link losing 5 %). The
    // wait is never shorter than twice the usual reply, so stations that are slow all the time
    // (a reply after 4.5 s in a period of 5 s) are not asked again for nothing.
    static constexpr int AskedAgainInPeriod = 2;
    // Whatever holds the replies unread, a request goes out at least this often, and the round's
    // requests are looked at at least this often.
    static constexpr qint64 LongestPauseMs = 5000;
    // The time whose requests must fit the buffer's room: four times the longest a reply waited
    // unread lately, no shorter than ShortestBurstMs and no longer than LongestBurstMs.
    static constexpr qint64 ShortestBurstMs = 5;
    static constexpr qint64 LongestBurstMs = 1000;
    // What a reply is taken to wait unread before any was seen.
    static constexpr qint64 FirstUnreadMs = 10;
    // What was seen of the reader, of drops and of bunched replies weighs half as much after
    // this time. A reader kept away once (the program stopped for a while) is soon back at its
    // socket, while a round paced for its absence sends many times slower: with a memory of 2 s
    // the round after a 300 ms stop took three times a round before it. A reader kept away
    // again drops replies again, and each drop doubles the burst time.
    static constexpr qint64 HalfLifeMs = 500;

    static qint64 clockMs();

    // Starts pacing the requests of a socket whose kernel-granted receive buffer is
    // `bufferOctets` (as SO_RCVBUF reports it), each awaited `awaitMs` at most. What was seen of
    // the reader and of the replies' delays is kept; a datagram's size is measured anew.
    void start(int bufferOctets, qint64 awaitMs, qint64 nowMs);
    // The most octets of the buffer one datagram was measured to take (0: not measured, or the
    // kernel tells no memory figure).
    void replySize(qint64 octets);
    // A new round: the slowest reply of the last one is remembered, the requests under way go on.
    void newRound();
    // Forgets every request (the socket is replaced, or monitoring ends).
    void clear();

    // The replies the buffer takes in one burst time (its room less the margin), and the most
    // it takes when the margin is at its least.
    int capacity() const;
    int mostCapacity() const;
    // The octets a reply is counted to take, and the octets kept back.
    qint64 replyOctets() const;
    qint64 marginOctets() const;
    int underWay() const { return m_sentAt.size(); }
    // The time whose requests must fit the buffer's room, at `nowMs`.
    qint64 burstMs(qint64 nowMs) const;

    // How many further requests may go out at `nowMs` while `waitingOctets` of replies wait
    // unread in the socket (0 or less: none).
    int room(qint64 nowMs, qint64 waitingOctets);
    // When room() grows by time alone (the oldest request of the burst leaves it); -1 when no
    // request is in the burst.
    qint64 nextRoom(qint64 nowMs);

    void sent(quint32 requestId, qint64 nowMs, Probe probe = Probe::None);
    // The request's reply reached the socket at `arrivedMs`.
    void replied(quint32 requestId, qint64 arrivedMs);
    // A datagram was taken from the socket after it had waited there `waitedMs`.
    void unread(qint64 waitedMs, qint64 nowMs);
    // The socket's count of dropped datagrams, as read at `nowMs`.
    void dropCount(quint64 drops, qint64 nowMs);

    // Gives up the requests that are overdue at `nowMs`, and returns those whose replies may
    // have been dropped: their stations are to be asked again. The other overdue requests go to
    // `unanswered`, whoever their stations: lost on the way, or their stations fell silent, they
    // are asked again to tell. Only the probes among them tell of the path's rate.
    QVector<quint32> overdue(qint64 nowMs, QVector<quint32> *unanswered = nullptr);
    // Whether requests given up before a drop wait to be returned by overdue().
    bool lostWaiting() const { return !m_lost.isEmpty(); }
    // When the oldest request under way gets overdue; -1 when none is under way.
    qint64 nextOverdue();
    qint64 giveUpAfter() const;
    // The usual time of a reply lately (a running mean; 0 before any).
    qint64 usualReplyMs() const { return qint64(m_usualReplyMs); }
    // The most requests a second the path was seen to deliver lately, at `nowMs` (0: none seen).
    double deliveredPeak(qint64 nowMs) const;

    // The rate the path was found to carry (requests a second); 0 while nothing was lost.
    double pathRate() const { return m_pathRate; }
    // Whether the path's rate lets one more request go at `nowMs` (always while it bounds
    // nothing).
    bool pathAllows(qint64 nowMs) const { return m_pathRate <= 0 || pathAllowance(nowMs) > 0; }
    // How often the rate was cut for the path, and the probes taken for lost on it.
    int slowings() const { return m_slowings; }
    int slowingsUndone() const { return m_undone; }
    quint64 lostProbes() const { return m_lostProbes; }
    // The most requests room() ever let go at once, the first burst after start() included: a
    // count of what the buffer's room allowed that the time the rounds took does not change.
    qint64 mostRoom() const { return m_mostRoom; }

private:
    // How long the times of requests, probes and lost probes are kept.
    qint64 keptMs() const;
    // A peak seen at `atMs`, halved every HalfLifeMs since.
    static qint64 fading(qint64 peak, qint64 atMs, qint64 nowMs);

    // The latest time pacing was told of is `nowMs` (or later).
    void told(qint64 nowMs);
    // How many of `times` (in order) lie after `sinceMs` until `untilMs`.
    static qint64 within(const std::deque<qint64> &times, qint64 sinceMs, qint64 untilMs);
    // The requests of the burst time up to `atMs`, as the peak of requests when they are more.
    void sentPeakAt(qint64 atMs, qint64 nowMs);
    // The rate bound of the path: the time it is counted over, and the requests it lets go in
    // that time up to `nowMs` (-1: no bound).
    qint64 pathWindowMs() const;
    qint64 pathAllowance(qint64 nowMs) const;
    // A probe got its answer, or the one sent at `sentMs` is taken for lost at `nowMs`.
    void probeAnswered();
    void probeLost(qint64 sentMs, qint64 nowMs);
    // The most requests a second the path delivered within DeliveredWindowMs between `sinceMs`
    // and `untilMs` (0: none), counted by the replies.
    double deliveredRate(qint64 sinceMs, qint64 untilMs) const;
    // What a reply stands for: the requests that passed the path with it, as the requests sent
    // in the kept time up to `nowMs` tell (1 while none to a silent station was sent).
    double passedPerReply(qint64 nowMs) const;

    qint64 m_bufferOctets = 0;
    qint64 m_replyOctets = 0; // measured; 0: not yet
    qint64 m_awaitMs = ShortestWaitMs;
    qint64 m_slowestReplyMs = 0;      // of this round
    qint64 m_earlierSlowestMs = 0;    // of the last round that had replies
    double m_usualReplyMs = 0;        // a running mean of the replies' times
    double m_deliveredPeak = 0;       // requests a second delivered, at their most lately
    qint64 m_deliveredAtMs = -1;
    QHash<quint32, qint64> m_sentAt;  // the requests under way, by request id
    QHash<quint32, qint64> m_givenUp; // overdue requests still awaited, for their late replies
    std::deque<std::pair<quint32, qint64>> m_givenUpOrder; // the same, in the order sent
    std::deque<quint32> m_order; // request ids in the order sent (ended ones linger)
    // When the requests of the last two longest burst times went out, and when the datagrams of
    // that time reached the socket (an arrival is counted up to a burst time after it).
    std::deque<qint64> m_burst;
    std::deque<qint64> m_arrivals;
    std::deque<qint64> m_silentTimes; // when the requests to silent stations went out
    qint64 m_sentPeak = 0; // the most requests within one burst time
    qint64 m_sentAtMs = 0;
    qint64 m_arrivedPeak = 0; // the most datagrams within one burst time
    qint64 m_arrivedAtMs = 0;
    qint64 m_unreadPeakMs = FirstUnreadMs;
    qint64 m_unreadAtMs = -1; // -1: from the first round's start on
    qint64 m_dropPeakMs = 0;  // the burst time taken after the last drop
    qint64 m_dropAtMs = 0;
    quint64 m_drops = 0;
    qint64 m_nowMs = 0;         // the latest time pacing was told of
    qint64 m_lostBeforeMs = -1; // requests sent before this may have lost their replies
    QVector<quint32> m_lost;    // given up before a drop: their replies may have been dropped
    QHash<quint32, Probe> m_probes; // requests under way that tell of the path
    double m_pathRate = 0;          // requests a second; 0: bound by the buffer alone
    // When the probes of the last period went out, and those of them taken for lost.
    std::deque<qint64> m_probeTimes;
    std::deque<qint64> m_lostTimes;
    qint64 m_slowedAtMs = -1; // requests sent before this went out at the rate cut then
    int m_slowings = 0;
    int m_undone = 0;
    // The probes taken for lost and still awaited, by id, with their sending times.
    QHash<quint32, qint64> m_lostProbeSent;
    // A cut not undone: the rate before it, the probes sent after `fromMs` until `atMs` that
    // made it (`lost`), and those of them answered late.
    struct Cut
    {
        double rateBefore;
        qint64 fromMs;
        qint64 atMs;
        qint64 lost;
        qint64 late;
    };
    // The cuts not undone, the latest last; at most MostCutsKept.
    std::vector<Cut> m_cuts;
    quint64 m_lostProbes = 0;
    qint64 m_mostRoom = 0;
};
