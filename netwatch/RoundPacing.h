#pragma once

#include <QHash>
#include <QtGlobal>

#include <deque>

// How many of a round's station requests may be under way at once. A round asks thousands of
// stations, and their replies wait in the station socket's receive buffer until the reader takes
// them; on a loaded machine, where the reader may not run for a while, a buffer that holds only a
// few hundred replies would overflow and live stations would count as silent. So a station's
// first request goes out only while fewer requests are under way than the buffer has room for
// replies; the next parameter's request takes the place of the reply just taken.
//
// A request is under way from its sending until its reply is taken, or until it has waited
// longer than a reply takes (its station is silent, or the reply was lost): it then no longer
// holds a place, although a late reply is still taken. That wait grows with the slowest reply of
// the round, so on a slow, loaded machine a request is given up later, not sooner.
class RoundPacing
{
public:
    // The receive buffer taken by one reply: a small datagram with the kernel's bookkeeping
    // (about 0.8 KiB on loopback, more on some network drivers).
    static constexpr int ReplyCost = 2048;
    // A request is given up no sooner than this after it was sent, and no later than
    // LongestWaitMs (a whole silent part of the network must not hold the round for long).
    static constexpr qint64 ShortestWaitMs = 500;
    static constexpr qint64 LongestWaitMs = 5000;

    // Starts a round for a socket whose kernel-granted receive buffer is `bufferOctets` (as
    // SO_RCVBUF reports it). Half of it is kept for replies that come late, for the parameter
    // window's replies and for foreign datagrams.
    void start(int bufferOctets);
    // Forgets every request (the round's socket is replaced, or monitoring ends).
    void clear();

    int capacity() const { return m_capacity; }
    int underWay() const { return m_sentAt.size(); }
    // Whether a further request may go out at `nowMs`; gives up the requests that waited too
    // long.
    bool mayAsk(qint64 nowMs);
    // When the oldest request under way will be given up (the time to look again when mayAsk()
    // refused), or -1 when none is under way.
    qint64 nextGiveUp() const;

    void sent(quint32 requestId, qint64 nowMs);
    // The request's reply was taken.
    void replied(quint32 requestId, qint64 nowMs);

private:
    qint64 giveUpAfter() const;

    int m_capacity = 1;
    qint64 m_slowestReplyMs = 0;
    QHash<quint32, qint64> m_sentAt; // the requests under way, by request id
    std::deque<quint32> m_order;     // request ids in the order sent (ended ones linger)
};
