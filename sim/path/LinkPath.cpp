#include "LinkPath.h"

#include <algorithm>

namespace simpath {

LinkPath::LinkPath(const Settings &settings) : m_settings(settings), m_random(settings.seed)
{
}

qint64 LinkPath::offer(int octets, qint64 atNs)
{
    atNs = std::max(atNs, m_lastNs);
    m_lastNs = atNs;
    qint64 leftNs = atNs;
    if (m_settings.rateBitsPerSecond > 0) {
        while (!m_leaving.empty() && m_leaving.front() <= atNs)
            m_leaving.pop_front();
        if (int(m_leaving.size()) >= std::max(1, m_settings.queuePackets)) {
            ++m_queueDrops;
            return -1;
        }
        const qint64 start = m_leaving.empty() ? atNs : std::max(atNs, m_leaving.back());
        const qint64 bits = qint64(octets + HeaderOctets) * 8;
        leftNs = start + bits * 1000000000 / m_settings.rateBitsPerSecond;
        m_leaving.push_back(leftNs);
    }
    // Lost on the link behind the queue: it took its time there all the same.
    if (m_settings.lossShare > 0 &&
        std::uniform_real_distribution<double>(0, 1)(m_random) < m_settings.lossShare) {
        ++m_lossDrops;
        return -1;
    }
    ++m_carried;
    return leftNs + m_settings.delayUs * 1000;
}

} // namespace simpath
