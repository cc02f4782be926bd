#include "RoundPacing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

qint64 RoundPacing::clockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RoundPacing::start(int bufferOctets, qint64 awaitMs, qint64 nowMs)
{
    clear();
    m_bufferOctets = std::max(0, bufferOctets);
    m_replyOctets = 0; // a new socket, measured anew
    m_awaitMs = std::max(ShortestWaitMs, awaitMs);
    if (m_unreadAtMs < 0)
        m_unreadAtMs = nowMs;
    m_drops = 0; // a new socket
    newRound();
}

void RoundPacing::newRound()
{
    if (m_slowestReplyMs > 0)
        m_earlierSlowestMs = m_slowestReplyMs;
    m_slowestReplyMs = 0;
}

void RoundPacing::clear()
{
    m_probes.clear();
    m_lostProbeSent.clear();
    m_cuts.clear(); // their probes' late replies will not be taken
    m_probeTimes.clear();
    m_lostTimes.clear();
    m_sentAt.clear();
    m_givenUp.clear();
    m_givenUpOrder.clear();
    m_lost.clear();
    m_order.clear();
    m_burst.clear();
    m_arrivals.clear();
    m_silentTimes.clear();
    m_lostBeforeMs = -1;
}

void RoundPacing::replySize(qint64 octets)
{
    if (octets > 0)
        m_replyOctets = std::max(m_replyOctets, octets);
}

qint64 RoundPacing::replyOctets() const
{
    return m_replyOctets > 0 ? m_replyOctets : ReplyCost;
}

qint64 RoundPacing::marginOctets() const
{
    if (m_replyOctets <= 0)
        return m_bufferOctets / 2;
    // How much closer the replies came than their requests went out, as seen until the latest
    // time pacing was told of.
    const qint64 bunched = std::max<qint64>(0, fading(m_arrivedPeak, m_arrivedAtMs, m_nowMs) -
                                                   fading(m_sentPeak, m_sentAtMs, m_nowMs));
    return std::max(m_bufferOctets / MarginShare, bunched * m_replyOctets);
}

int RoundPacing::capacity() const
{
    return int(std::max<qint64>(1, (m_bufferOctets - marginOctets()) / replyOctets()));
}

int RoundPacing::mostCapacity() const
{
    const qint64 least = m_replyOctets > 0 ? m_bufferOctets / MarginShare : m_bufferOctets / 2;
    return int(std::max<qint64>(1, (m_bufferOctets - least) / replyOctets()));
}

void RoundPacing::told(qint64 nowMs)
{
    m_nowMs = std::max(m_nowMs, nowMs);
    // Arrivals are kept as long as requests, two longest burst times at least (an arrival is
    // counted over a burst time before it, and may have waited unread that long): when the
    // burst time grows, the requests and arrivals of the longer time are still counted, alike;
    // and a probe found lost is judged against what the path delivered since it went out.
    for (std::deque<qint64> *times :
         {&m_arrivals, &m_burst, &m_probeTimes, &m_lostTimes, &m_silentTimes}) {
        while (!times->empty() && times->front() <= m_nowMs - keptMs())
            times->pop_front();
    }
}

qint64 RoundPacing::keptMs() const
{
    // The requests (and probes) sent about the time of a probe found lost: a request is
    // awaited a while after its sending (the round's period at most), and the look that finds
    // it overdue may come up to LongestPauseMs later, where the window's thread was kept from
    // its processor (seen: 5.3 to 8.2 s after sending, with a period of 5 s).
    return std::max(2 * LongestBurstMs, m_awaitMs + LongestPauseMs + RateWindowMs);
}

qint64 RoundPacing::within(const std::deque<qint64> &times, qint64 sinceMs, qint64 untilMs)
{
    const auto from = std::upper_bound(times.begin(), times.end(), sinceMs);
    const auto to = std::upper_bound(from, times.end(), untilMs);
    return qint64(to - from);
}

void RoundPacing::sentPeakAt(qint64 atMs, qint64 nowMs)
{
    const qint64 sent = within(m_burst, atMs - burstMs(nowMs), atMs);
    if (sent > fading(m_sentPeak, m_sentAtMs, nowMs)) {
        m_sentPeak = sent;
        m_sentAtMs = nowMs;
    }
}

qint64 RoundPacing::fading(qint64 peak, qint64 atMs, qint64 nowMs)
{
    if (atMs < 0 || nowMs <= atMs)
        return peak;
    return std::llround(double(peak) * std::exp2(-double(nowMs - atMs) / double(HalfLifeMs)));
}

qint64 RoundPacing::burstMs(qint64 nowMs) const
{
    const qint64 unread = fading(m_unreadPeakMs, m_unreadAtMs, nowMs);
    const qint64 afterDrop = fading(m_dropPeakMs, m_dropAtMs, nowMs);
    return std::clamp(std::max(4 * unread, afterDrop), ShortestBurstMs, LongestBurstMs);
}

qint64 RoundPacing::pathWindowMs() const
{
    // Short, so that the rate's requests go out spread and not as one lump, which a queue on
    // the path would drop; long enough that the rate lets at least one request go in it.
    return std::max<qint64>(PathWindowMs, qint64(std::ceil(1000.0 / m_pathRate)));
}

qint64 RoundPacing::pathAllowance(qint64 nowMs) const
{
    if (m_pathRate <= 0)
        return -1;
    const qint64 window = pathWindowMs();
    return qint64(m_pathRate * double(window) / 1000.0) - within(m_burst, nowMs - window, nowMs);
}

int RoundPacing::room(qint64 nowMs, qint64 waitingOctets)
{
    told(nowMs);
    const qint64 cost = replyOctets();
    const qint64 free = qint64(capacity()) * cost - std::max<qint64>(0, waitingOctets);
    const qint64 buffer = free / cost - within(m_burst, nowMs - burstMs(nowMs), nowMs);
    const qint64 path = pathAllowance(nowMs);
    const qint64 room = path >= 0 ? std::min(buffer, path) : buffer;
    m_mostRoom = std::max(m_mostRoom, room);
    return int(room);
}

qint64 RoundPacing::nextRoom(qint64 nowMs)
{
    told(nowMs);
    qint64 next = -1;
    for (const qint64 window :
         {burstMs(nowMs), m_pathRate > 0 ? pathWindowMs() : qint64(-1)}) {
        if (window < 0)
            continue;
        const auto oldest = std::upper_bound(m_burst.begin(), m_burst.end(), nowMs - window);
        if (oldest != m_burst.end())
            next = next < 0 ? *oldest + window : std::min(next, *oldest + window);
    }
    return next;
}

double RoundPacing::deliveredRate(qint64 sinceMs, qint64 untilMs) const
{
    auto from = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), sinceMs);
    const auto to = std::upper_bound(from, m_arrivals.end(), untilMs);
    qint64 most = 0;
    for (auto it = from; it != to; ++it) {
        while (*from <= *it - DeliveredWindowMs)
            ++from;
        most = std::max<qint64>(most, it - from + 1);
    }
    return double(most) * 1000.0 / double(DeliveredWindowMs) * passedPerReply(untilMs);
}

double RoundPacing::passedPerReply(qint64 nowMs) const
{
    const qint64 sent = within(m_burst, nowMs - keptMs(), nowMs);
    if (sent <= 0)
        return 1;
    const double silent = double(within(m_silentTimes, nowMs - keptMs(), nowMs)) / double(sent);
    return 1.0 / (1.0 - std::min(MostSilentShare, silent));
}

double RoundPacing::deliveredPeak(qint64 nowMs) const
{
    const double halves = m_deliveredAtMs < 0 || nowMs <= m_deliveredAtMs
                              ? 0
                              : double(nowMs - m_deliveredAtMs) / double(DeliveredHalfLifeMs);
    return m_deliveredPeak * std::exp2(-halves);
}

void RoundPacing::probeAnswered()
{
    if (m_pathRate <= 0)
        return;
    const double window = double(pathWindowMs());
    const double letOut = std::floor(m_pathRate * window / 1000.0) * 1000.0 / window;
    const auto heldBack = [&] {
        const double sent = double(within(m_burst, m_nowMs - DeliveredWindowMs, m_nowMs)) *
                            1000.0 / double(DeliveredWindowMs);
        return m_nowMs - m_slowedAtMs < ClimbFreelyAfterMs || sent * DeliveredHeadroom < letOut;
    };
    if (m_deliveredAtMs >= 0 && letOut > DeliveredHeadroom * deliveredPeak(m_nowMs) && heldBack())
        return;
    m_pathRate += ClimbPerS / m_pathRate;
    // Beyond what the buffer's room lets go in the shortest burst time the rate bounds nothing.
    // The room as it is with the least margin: replies bunched for a moment (a reader kept from
    // its processor) narrow it for that moment only, and a rate dropped then stayed dropped: the
    // next round went out unbounded into a 2 Mbit/s link and its queue dropped half of it.
    if (m_pathRate * double(ShortestBurstMs) / 1000.0 > mostCapacity())
        m_pathRate = 0;
}

void RoundPacing::probeLost(qint64 sentMs, qint64 nowMs)
{
    ++m_lostProbes;
    // Overdue requests are found in the order they were sent.
    m_lostTimes.push_back(std::max(sentMs, m_lostTimes.empty() ? sentMs : m_lostTimes.back()));
    // Lost at a rate cut already, or one of the few a lossy link loses at random.
    const qint64 from = sentMs - RateWindowMs / 2 - 1;
    const qint64 until = sentMs + RateWindowMs / 2;
    // A probe judged so late (the window's thread kept from its processor for seconds) that
    // the requests of its time are no longer kept would be judged against none: 4 lost of 0
    // sent cut the rate to its least, and a lossy path's rounds to many periods.
    if (from < std::max(m_nowMs, nowMs) - keptMs())
        return;
    const qint64 lost = within(m_lostTimes, from, until);
    const double probes = double(within(m_probeTimes, from, until));
    // What the path lost before, all the probes kept but these: a queue that overflows loses
    // a thousand probes in a few milliseconds, and counted with them the loss it is judged by
    // would be its own.
    const qint64 earliest = std::numeric_limits<qint64>::min();
    const qint64 probedBefore = within(m_probeTimes, earliest, from);
    const double usual =
        probedBefore >= LeastProbesForUsual
            ? std::min(MostUsualLoss,
                       double(within(m_lostTimes, earliest, from)) / double(probedBefore))
            : UsualLossAtFirst;
    // A probe sent before a drop of our own buffer may have lost its reply there, which tells
    // nothing of the path (the burst time grew for it already): it makes no cut, which outlasted
    // a reader kept away for 300 ms by seconds. It counts in the path's usual loss all the same:
    // left out of that, only the unanswered probes of the time would be, and the loss that
    // judges the path would seem smaller than it is.
    if (sentMs <= m_lostBeforeMs || sentMs <= m_slowedAtMs || lost < LeastLostToSlow ||
        double(lost) < LossShareToSlow * probes ||
        double(lost) < probes * usual + LossSpread * std::sqrt(probes * usual * (1 - usual)))
        return;
    const double sentRate = double(within(m_burst, from, until)) * 1000.0 / double(RateWindowMs);
    const double rate = m_pathRate > 0 ? std::min(m_pathRate, sentRate) : sentRate;
    double cut = rate * CutShare;
    const double delivered = DeliveredShare * deliveredRate(from, std::max(m_nowMs, nowMs));
    if (delivered > 0)
        cut = m_pathRate > 0 ? std::max(cut, std::min(delivered, m_pathRate))
                             : delivered;
    if (int(m_cuts.size()) >= MostCutsKept)
        m_cuts.erase(m_cuts.begin());
    m_cuts.push_back({m_pathRate, from, nowMs, lost, 0});
    m_pathRate = std::max(LeastRatePerS, cut);
    m_slowedAtMs = nowMs;
    ++m_slowings;
}

void RoundPacing::sent(quint32 requestId, qint64 nowMs, Probe probe)
{
    told(nowMs);
    m_sentAt.insert(requestId, nowMs);
    if (probe == Probe::Silent)
        m_silentTimes.push_back(std::max(nowMs, m_silentTimes.empty() ? 0 : m_silentTimes.back()));
    else if (probe != Probe::None)
        m_probes.insert(requestId, probe);
    if (probe == Probe::Answered)
        m_probeTimes.push_back(std::max(nowMs, m_probeTimes.empty() ? 0 : m_probeTimes.back()));
    m_order.push_back(requestId);
    m_burst.push_back(std::max(nowMs, m_burst.empty() ? 0 : m_burst.back()));
    sentPeakAt(nowMs, nowMs);
}

void RoundPacing::replied(quint32 requestId, qint64 arrivedMs)
{
    auto it = m_sentAt.find(requestId);
    if (it != m_sentAt.end()) {
        m_slowestReplyMs = std::max(m_slowestReplyMs, arrivedMs - it.value());
        // A mean over some dozens of replies: a reader or simulator kept away for a moment
        // moves it little, a link slow all the time moves it all the way.
        m_usualReplyMs += (double(std::max<qint64>(0, arrivedMs - it.value())) - m_usualReplyMs) /
                          (m_usualReplyMs > 0 ? 32.0 : 1.0);
        m_sentAt.erase(it);
        const auto probe = m_probes.find(requestId);
        if (probe != m_probes.end()) {
            if (probe.value() == Probe::Answered)
                probeAnswered();
            m_probes.erase(probe);
        }
        return;
    }
    // Given up too soon: the wait grows for the requests to come.
    it = m_givenUp.find(requestId);
    if (it != m_givenUp.end()) {
        m_slowestReplyMs = std::max(m_slowestReplyMs, arrivedMs - it.value());
        m_givenUp.erase(it);
    }
    // A probe taken for lost was late: it no longer counts, and a cut it helped make is undone
    // once half the probes that made it were late.
    const auto late = m_lostProbeSent.find(requestId);
    if (late == m_lostProbeSent.end())
        return;
    const qint64 sentMs = late.value();
    m_lostProbeSent.erase(late);
    const auto at = std::lower_bound(m_lostTimes.begin(), m_lostTimes.end(), sentMs);
    if (at != m_lostTimes.end() && *at == sentMs)
        m_lostTimes.erase(at);
    for (auto cut = m_cuts.rbegin(); cut != m_cuts.rend(); ++cut) {
        if (sentMs > cut->fromMs && sentMs <= cut->atMs) {
            ++cut->late;
            break;
        }
    }
    while (!m_cuts.empty() && 2 * m_cuts.back().late >= m_cuts.back().lost) {
        m_pathRate = m_cuts.back().rateBefore;
        m_cuts.pop_back();
        ++m_undone;
    }
}

void RoundPacing::unread(qint64 waitedMs, qint64 nowMs)
{
    told(nowMs);
    if (waitedMs > fading(m_unreadPeakMs, m_unreadAtMs, nowMs)) {
        m_unreadPeakMs = waitedMs;
        m_unreadAtMs = nowMs;
    }
    // The datagrams come in the order they reached the socket (stamps of one millisecond).
    const qint64 arrived =
        std::max(nowMs - std::max<qint64>(0, waitedMs), m_arrivals.empty() ? 0 : m_arrivals.back());
    m_arrivals.push_back(arrived);
    const double delivered = double(within(m_arrivals, arrived - DeliveredWindowMs, arrived)) *
                             1000.0 / double(DeliveredWindowMs) * passedPerReply(nowMs);
    if (m_deliveredAtMs < 0 || delivered >= deliveredPeak(nowMs)) {
        m_deliveredPeak = delivered;
        m_deliveredAtMs = nowMs;
    }
    const qint64 arrivals = within(m_arrivals, arrived - burstMs(nowMs), arrived);
    if (arrivals > fading(m_arrivedPeak, m_arrivedAtMs, nowMs)) {
        m_arrivedPeak = arrivals;
        m_arrivedAtMs = nowMs;
        // The requests of the same time, counted the same way: when the burst time grew (the
        // reader was kept away), a peak of requests counted over the shorter time before would
        // make arrivals that came no closer than their requests look bunched.
        sentPeakAt(arrived, nowMs);
    }
}

void RoundPacing::dropCount(quint64 drops, qint64 nowMs)
{
    told(nowMs);
    if (drops <= m_drops)
        return;
    m_drops = drops;
    m_dropPeakMs = std::min(LongestBurstMs, 2 * burstMs(nowMs));
    m_dropAtMs = nowMs;
    m_lostBeforeMs = nowMs;
    // A reply that comes after its request was given up may have been among the dropped.
    for (auto it = m_givenUp.begin(); it != m_givenUp.end();) {
        if (it.value() <= nowMs) {
            m_lost << it.key();
            it = m_givenUp.erase(it);
        } else {
            ++it;
        }
    }
}

qint64 RoundPacing::giveUpAfter() const
{
    const qint64 usual = usualReplyMs();
    const qint64 least = std::max(ShortestWaitMs, 2 * usual);
    // The tries of a question, each answered in the usual time, within the period.
    const qint64 most = std::min(m_awaitMs, std::max(least, (m_awaitMs - usual) / AskedAgainInPeriod));
    return std::min(most, std::max(least, 2 * std::max(m_slowestReplyMs, m_earlierSlowestMs)));
}

QVector<quint32> RoundPacing::overdue(qint64 nowMs, QVector<quint32> *unanswered)
{
    QVector<quint32> lost;
    lost.swap(m_lost);
    // A reply that comes after its request's whole wait is taken by nobody.
    while (!m_givenUpOrder.empty() && nowMs - m_givenUpOrder.front().second >= m_awaitMs) {
        m_givenUp.remove(m_givenUpOrder.front().first);
        m_lostProbeSent.remove(m_givenUpOrder.front().first);
        m_givenUpOrder.pop_front();
    }
    const qint64 wait = giveUpAfter();
    while (!m_order.empty()) {
        const auto it = m_sentAt.constFind(m_order.front());
        if (it != m_sentAt.constEnd()) {
            if (nowMs - it.value() < wait)
                break;
            const auto probe = m_probes.find(it.key());
            if (it.value() <= m_lostBeforeMs) {
                lost << it.key();
            } else {
                m_givenUp.insert(it.key(), it.value());
                m_givenUpOrder.emplace_back(it.key(), it.value());
                // Lost on the way, or its station fell silent: whoever the station, its question
                // is asked again (a station that answered nothing lately may have lost only its
                // request; asked once a round, a lossy link took a live one's link now and then).
                if (unanswered)
                    *unanswered << it.key();
            }
            if (probe != m_probes.end()) {
                if (probe.value() == Probe::Answered) {
                    if (it.value() > m_lostBeforeMs)
                        m_lostProbeSent.insert(it.key(), it.value());
                    probeLost(it.value(), nowMs);
                }
                m_probes.erase(probe);
            }
            m_sentAt.erase(it);
        }
        m_order.pop_front();
    }
    return lost;
}

qint64 RoundPacing::nextOverdue()
{
    // Requests answered meanwhile leave the front here, so that the next look is quick.
    while (!m_order.empty()) {
        const auto it = m_sentAt.constFind(m_order.front());
        if (it != m_sentAt.constEnd())
            return it.value() + giveUpAfter();
        m_order.pop_front();
    }
    return -1;
}
