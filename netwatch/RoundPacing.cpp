#include "RoundPacing.h"

#include <algorithm>

void RoundPacing::start(int bufferOctets)
{
    clear();
    m_capacity = std::max(1, bufferOctets / 2 / ReplyCost);
}

void RoundPacing::clear()
{
    m_sentAt.clear();
    m_order.clear();
    m_slowestReplyMs = 0;
}

qint64 RoundPacing::giveUpAfter() const
{
    return std::clamp(2 * m_slowestReplyMs, ShortestWaitMs, LongestWaitMs);
}

bool RoundPacing::mayAsk(qint64 nowMs)
{
    const qint64 wait = giveUpAfter();
    while (!m_order.empty()) {
        const auto it = m_sentAt.constFind(m_order.front());
        if (it != m_sentAt.constEnd()) {
            if (nowMs - it.value() < wait)
                break;
            m_sentAt.erase(it);
        }
        m_order.pop_front();
    }
    return m_sentAt.size() < m_capacity;
}

qint64 RoundPacing::nextGiveUp() const
{
    for (const quint32 id : m_order) {
        const auto it = m_sentAt.constFind(id);
        if (it != m_sentAt.constEnd())
            return it.value() + giveUpAfter();
    }
    return -1;
}

void RoundPacing::sent(quint32 requestId, qint64 nowMs)
{
    m_sentAt.insert(requestId, nowMs);
    m_order.push_back(requestId);
}

void RoundPacing::replied(quint32 requestId, qint64 nowMs)
{
    const auto it = m_sentAt.constFind(requestId);
    if (it == m_sentAt.constEnd())
        return;
    m_slowestReplyMs = std::max(m_slowestReplyMs, nowMs - it.value());
    m_sentAt.erase(it);
}
