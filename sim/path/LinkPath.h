#pragma once

#include <QtGlobal>

#include <deque>
#include <random>

namespace simpath {

// One direction of a network path between the monitor and its stations, in user space (the
// kernel's own emulation is not there on every machine): a bottleneck of a given rate fed by a
// tail-drop queue of a given number of packets, a link behind it that loses a share of what it
// carries at random, and a propagation delay. Whether a datagram is dropped and when it leaves
// depend only on the times it entered, never on when the program that moves it gets a
// processor, so a starved simulator loses no more than the path would.
class LinkPath
{
public:
    struct Settings
    {
        qint64 rateBitsPerSecond = 0; // 0: no bottleneck (no queue either)
        int queuePackets = 1000;      // datagrams waiting for the bottleneck, the one sent included
        double lossShare = 0;         // 0..1 of the datagrams carried are lost
        qint64 delayUs = 0;           // propagation delay
        quint64 seed = 1;
        bool active() const { return rateBitsPerSecond > 0 || lossShare > 0 || delayUs > 0; }
    };
    // What a datagram takes of the link besides its octets: the IPv4 and UDP headers.
    static constexpr int HeaderOctets = 28;

    explicit LinkPath(const Settings &settings);

    // A datagram of `octets` enters at `atNs` (times earlier than an earlier entry count as that
    // entry's): the time it reaches the far end, or -1 when the path drops it.
    qint64 offer(int octets, qint64 atNs);

    const Settings &settings() const { return m_settings; }
    quint64 carried() const { return m_carried; }
    quint64 queueDrops() const { return m_queueDrops; }
    quint64 lossDrops() const { return m_lossDrops; }

private:
    Settings m_settings;
    std::mt19937_64 m_random;
    std::deque<qint64> m_leaving; // when each datagram in the queue has left the bottleneck
    qint64 m_lastNs = 0;
    quint64 m_carried = 0;
    quint64 m_queueDrops = 0;
    quint64 m_lossDrops = 0;
};

} // namespace simpath
