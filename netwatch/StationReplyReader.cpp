#include "StationReplyReader.h"

#include "RoundPacing.h"

#include <QtEndian>

#include <linux/sock_diag.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>

namespace {

// Datagrams taken per system call, and the largest one UDP carries.
constexpr int kBatch = 64;
constexpr int kLargest = 65536;
// After handing a batch over, the reader lets the next replies gather this long before it reads
// again: a wake-up costs as much as the handling of a reply, and replies that trickle in one by
// one would each cost one. In this time a nearby network's answers fill only a fraction of the
// socket's buffer.
constexpr long kGatherNs = 200 * 1000;
// Only a trickle is gathered: when this many came since the last read, the next ones may come
// fast enough to fill the buffer within the gathering time, so they are read at once.
constexpr int kGatherBelow = 16;
// Room for a datagram's arrival time.
constexpr size_t kControl = CMSG_SPACE(sizeof(timespec));
// An arrival time further back than this is taken for a clock that was set meanwhile.
constexpr qint64 kLongestUnreadMs = 60000;

} // namespace

StationReplyReader::Queue StationReplyReader::queueOf(int descriptor)
{
    Queue queue;
    quint32 memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0)
        return queue;
    if (size > socklen_t(SK_MEMINFO_RMEM_ALLOC * sizeof(quint32)))
        queue.waitingOctets = memory[SK_MEMINFO_RMEM_ALLOC];
    if (size > socklen_t(SK_MEMINFO_DROPS * sizeof(quint32)))
        queue.drops = memory[SK_MEMINFO_DROPS];
    return queue;
}

StationReplyReader::StationReplyReader(QObject *parent)
    : QObject(parent), m_buffers(new char[size_t(kBatch) * kLargest])
{
    // Left uninitialised: the system maps a page of it only when a datagram is written there.
}

StationReplyReader::~StationReplyReader()
{
    stop();
}

bool StationReplyReader::start(int descriptor, quint16 port)
{
    stop();
    m_port = port;
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0 || descriptor < 0)
        return false;
    m_descriptor = descriptor;
    m_announced = false;
    m_datagramOctets = 0;
    // The kernel stamps each datagram with its arrival, so the round learns how long replies
    // waited unread and how long stations took to answer, whenever the reader came to them.
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    try {
        m_thread = std::thread(&StationReplyReader::run, this);
    } catch (const std::system_error &) {
        ::close(m_wake);
        m_wake = -1;
        return false;
    }
    return true;
}

void StationReplyReader::stop()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
    m_wake = -1;
    m_descriptor = -1;
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.clear();
}

void StationReplyReader::take(std::deque<Datagram> &out)
{
    // Cleared first: a datagram that comes after the swap below announces itself again.
    m_announced = false;
    std::lock_guard<std::mutex> hold(m_lock);
    if (out.empty())
        out.swap(m_waiting);
    else {
        for (Datagram &d : m_waiting)
            out.push_back(std::move(d));
        m_waiting.clear();
    }
}

void StationReplyReader::announce()
{
    if (m_announced.exchange(true))
        return;
    if (m_notify)
        m_notify();
    else
        emit arrived();
}

void StationReplyReader::run()
{
    // Woken by a reply, the reader must run at once, also while the machine is busy: the few
    // hundred replies the buffer holds come from a nearby network within a millisecond or two,
    // about the time a thread of ordinary priority may wait for a processor under load. Real-time
    // priority is granted to root or through RLIMIT_RTPRIO; without it the reader runs as any
    // thread. It only reads and hands over, so it holds no processor for long.
    sched_param priority{};
    priority.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    char *const buffers = m_buffers.get();
    mmsghdr messages[kBatch];
    iovec parts[kBatch];
    sockaddr_in senders[kBatch];
    alignas(cmsghdr) char controls[kBatch][kControl];
    pollfd watched[2] = {{m_descriptor, POLLIN, 0}, {m_wake, POLLIN, 0}};
    std::deque<Datagram> read; // read, not yet handed over
    // The kernel gives a UDP socket's memory back in lumps once its queue is empty: the queue's
    // figure before a read that emptied it, after one that did too, is what its datagrams take.
    bool emptied = true;
    const auto handOver = [&] {
        std::unique_lock<std::mutex> hold(m_lock, std::try_to_lock);
        if (!hold.owns_lock())
            return false;
        for (Datagram &d : read) {
            if (m_waiting.size() < MaxWaiting)
                m_waiting.push_back(std::move(d));
        }
        read.clear();
        return true;
    };
    for (;;) {
        for (int i = 0; i < kBatch; ++i) {
            parts[i] = {buffers + size_t(i) * kLargest, size_t(kLargest)};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_control = controls[i];
            messages[i].msg_hdr.msg_controllen = kControl;
        }
        const qint64 held = emptied ? queueOf(m_descriptor).waitingOctets : 0;
        const int count = ::recvmmsg(m_descriptor, messages, kBatch, MSG_DONTWAIT, nullptr);
        const bool wasEmptied = emptied;
        emptied = count < kBatch;
        // Measured only when nothing came meanwhile (the queue is empty again).
        if (wasEmptied && count > 0 && count < kBatch && held > 0 &&
            queueOf(m_descriptor).waitingOctets == 0) {
            const qint64 each = (held + count - 1) / count;
            if (each > m_datagramOctets.load(std::memory_order_relaxed))
                m_datagramOctets.store(each, std::memory_order_relaxed);
        }
        // The arrival stamps are of the wall clock; the round counts on a monotonic one.
        timespec wall{};
        ::clock_gettime(CLOCK_REALTIME, &wall);
        const qint64 nowMs = RoundPacing::clockMs();
        if (count < 0 && (errno == EBADF || errno == ENOTSOCK || errno == EINVAL))
            return;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            continue; // an interruption, or a pending socket error that the call has now taken
        if (count <= 0) {
            if (!read.empty() && handOver()) {
                announce();
            }
            // Nothing waits: sleep until something comes, the reader is stopped, or (with
            // datagrams not yet handed over) a moment has passed.
            watched[0].revents = watched[1].revents = 0;
            if (::poll(watched, 2, read.empty() ? -1 : 1) < 0 && errno != EINTR)
                return;
            if (watched[1].revents || (watched[0].revents & POLLNVAL))
                return;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const sockaddr_in &from = senders[i];
            if (messages[i].msg_hdr.msg_namelen < sizeof from || from.sin_family != AF_INET ||
                ntohs(from.sin_port) != m_port || read.size() >= MaxWaiting)
                continue;
            qint64 unread = 0;
            for (cmsghdr *c = CMSG_FIRSTHDR(&messages[i].msg_hdr); c;
                 c = CMSG_NXTHDR(&messages[i].msg_hdr, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
                    continue;
                timespec at{};
                std::memcpy(&at, CMSG_DATA(c), sizeof at);
                unread = std::clamp<qint64>((qint64(wall.tv_sec) - at.tv_sec) * 1000 +
                                                (wall.tv_nsec - at.tv_nsec) / 1000000,
                                            0, kLongestUnreadMs);
            }
            read.push_back(
                {QByteArray(static_cast<const char *>(parts[i].iov_base), int(messages[i].msg_len)),
                 qbswap(quint32(ntohl(from.sin_addr.s_addr))), nowMs - unread, unread});
        }
        // Handed over only when the window's thread does not hold the queue: waiting for a
        // thread of lower priority that was interrupted while taking would keep the reader from
        // the socket. What is not handed over goes with the next batch, or after a short wait.
        if (read.empty() || !handOver())
            continue;
        announce();
        if (count >= kGatherBelow)
            continue; // they come fast: read on at once
        const timespec gather{0, kGatherNs};
        watched[1].revents = 0;
        if (::ppoll(&watched[1], 1, &gather, nullptr) > 0 && watched[1].revents)
            return;
    }
}
