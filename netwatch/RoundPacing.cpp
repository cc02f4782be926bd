#include "RoundPacing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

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
    m_sentAt.clear();
    m_givenUp.clear();
    m_givenUpOrder.clear();
    m_lost.clear();
    m_order.clear();
    m_burst.clear();
    m_arrivals.clear();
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
    // How much closer the replies came than their requests went out, as lately seen.
    const qint64 now = std::max(m_sentAtMs, m_arrivedAtMs);
    const qint64 bunched = std::max<qint64>(0, fading(m_arrivedPeak, m_arrivedAtMs, now) -
                                                   fading(m_sentPeak, m_sentAtMs, now));
    return std::max(m_bufferOctets / MarginShare, bunched * m_replyOctets);
}

int RoundPacing::capacity() const
{
    return int(std::max<qint64>(1, (m_bufferOctets - marginOctets()) / replyOctets()));
}

void RoundPacing::trim(std::deque<qint64> &times, qint64 atMs, qint64 nowMs) const
{
    const qint64 since = atMs - burstMs(nowMs);
    while (!times.empty() && times.front() <= since)
        times.pop_front();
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

int RoundPacing::room(qint64 nowMs, qint64 waitingOctets)
{
    trim(m_burst, nowMs, nowMs);
    const qint64 cost = replyOctets();
    const qint64 free = qint64(capacity()) * cost - std::max<qint64>(0, waitingOctets);
    return int(free / cost) - int(m_burst.size());
}

qint64 RoundPacing::nextRoom(qint64 nowMs)
{
    room(nowMs, 0);
    return m_burst.empty() ? -1 : m_burst.front() + burstMs(nowMs);
}

void RoundPacing::sent(quint32 requestId, qint64 nowMs)
{
    m_sentAt.insert(requestId, nowMs);
    m_order.push_back(requestId);
    m_burst.push_back(nowMs);
    trim(m_burst, nowMs, nowMs);
    if (qint64(m_burst.size()) > fading(m_sentPeak, m_sentAtMs, nowMs)) {
        m_sentPeak = qint64(m_burst.size());
        m_sentAtMs = nowMs;
    }
}

void RoundPacing::replied(quint32 requestId, qint64 arrivedMs)
{
    auto it = m_sentAt.find(requestId);
    if (it != m_sentAt.end()) {
        m_slowestReplyMs = std::max(m_slowestReplyMs, arrivedMs - it.value());
        m_sentAt.erase(it);
        return;
    }
    // Given up too soon: the wait grows for the requests to come.
    it = m_givenUp.find(requestId);
    if (it != m_givenUp.end()) {
        m_slowestReplyMs = std::max(m_slowestReplyMs, arrivedMs - it.value());
        m_givenUp.erase(it);
    }
}

void RoundPacing::unread(qint64 waitedMs, qint64 nowMs)
{
    // The datagrams come in the order they reached the socket (stamps of one millisecond).
    const qint64 arrived = nowMs - std::max<qint64>(0, waitedMs);
    m_arrivals.push_back(arrived);
    trim(m_arrivals, arrived, nowMs);
    if (qint64(m_arrivals.size()) > fading(m_arrivedPeak, m_arrivedAtMs, nowMs)) {
        m_arrivedPeak = qint64(m_arrivals.size());
        m_arrivedAtMs = nowMs;
    }
    if (waitedMs > fading(m_unreadPeakMs, m_unreadAtMs, nowMs)) {
        m_unreadPeakMs = waitedMs;
        m_unreadAtMs = nowMs;
    }
}

void RoundPacing::dropCount(quint64 drops, qint64 nowMs)
{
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
    return std::clamp(2 * std::max(m_slowestReplyMs, m_earlierSlowestMs), ShortestWaitMs,
                      m_awaitMs);
}

QVector<quint32> RoundPacing::overdue(qint64 nowMs)
{
    QVector<quint32> lost;
    lost.swap(m_lost);
    // A reply that comes after its request's whole wait is taken by nobody.
    while (!m_givenUpOrder.empty() && nowMs - m_givenUpOrder.front().second >= m_awaitMs) {
        m_givenUp.remove(m_givenUpOrder.front().first);
        m_givenUpOrder.pop_front();
    }
    const qint64 wait = giveUpAfter();
    while (!m_order.empty()) {
        const auto it = m_sentAt.constFind(m_order.front());
        if (it != m_sentAt.constEnd()) {
            if (nowMs - it.value() < wait)
                break;
            if (it.value() <= m_lostBeforeMs)
                lost << it.key();
            else {
                m_givenUp.insert(it.key(), it.value());
                m_givenUpOrder.emplace_back(it.key(), it.value());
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
