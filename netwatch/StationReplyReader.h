#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Takes the datagrams of the station socket off the kernel's queue on a thread of its own, as
// they arrive. The socket's buffer holds only a few hundred replies (about 208 KiB on a stock
// kernel), and a round over a big map has thousands under way: whenever the window's thread is
// busy elsewhere (painting the map, writing the log, or simply not scheduled on a loaded
// machine), the replies would overrun it and be lost. This thread does nothing but read, so it
// is back at the socket at once; the window's thread takes what it read.
//
// The socket stays owned by its QUdpSocket, which sends; stop() runs before it is closed.
class StationReplyReader : public QObject
{
    Q_OBJECT

public:
    struct Datagram
    {
        QByteArray octets;
        quint32 sender = 0;   // first octet in the lowest byte, as the map holds addresses
        qint64 arrivedMs = 0; // when it reached the socket (RoundPacing::clockMs())
        qint64 unreadMs = 0;  // how long it waited there unread
    };

    // What waits unread in a socket's receive buffer (octets, with the kernel's bookkeeping), and
    // how many datagrams the buffer has dropped since the socket was made.
    struct Queue
    {
        qint64 waitingOctets = 0;
        quint64 drops = 0;
    };
    // The queue of the socket `descriptor`; all 0 when the system does not tell.
    static Queue queueOf(int descriptor);

    // Datagrams beyond this many waiting are dropped, as a full socket buffer would drop them:
    // a flood of foreign datagrams never makes the queue grow without bound.
    static constexpr size_t MaxWaiting = 1 << 16;

    explicit StationReplyReader(QObject *parent = nullptr);
    ~StationReplyReader() override;

    // Starts reading `descriptor` (an IPv4 UDP socket), keeping only the datagrams that come from
    // `port` (the stations answer from it); false when the thread cannot run.
    bool start(int descriptor, quint16 port);
    void stop();
    bool running() const { return m_thread.joinable(); }

    // The most octets of the socket's buffer one datagram was seen to take (the queue's memory
    // figure over the datagrams it held, whenever the reader emptied it); 0 until measured, or
    // where the kernel tells no memory figure.
    qint64 datagramOctets() const { return m_datagramOctets.load(std::memory_order_relaxed); }

    // Called on the reader's thread in place of arrived() (set before start()): a reader
    // feeding a thread of its own wakes that thread, not the window's.
    void setNotify(std::function<void()> notify) { m_notify = std::move(notify); }

    // Appends what has been read since the last call to `out`.
    void take(std::deque<Datagram> &out);

signals:
    // Sent once after datagrams arrived that nobody has taken yet.
    void arrived();

private:
    void run();
    void announce();

    quint16 m_port = 0;
    std::unique_ptr<char[]> m_buffers; // one datagram's room per slot of a batch
    int m_descriptor = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::mutex m_lock;
    std::deque<Datagram> m_waiting;
    std::atomic<bool> m_announced{false};
    std::atomic<qint64> m_datagramOctets{0};
    std::function<void()> m_notify;
};
