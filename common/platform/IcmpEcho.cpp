#include "platform/IcmpEcho.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint8 kEchoReply = 0;
constexpr quint8 kDestinationUnreachable = 3;
constexpr quint8 kEchoRequest = 8;
constexpr quint8 kTimeExceeded = 11;
constexpr quint8 kParameterProblem = 12;
constexpr int kHeaderSize = 8;

quint16 readBig16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 readBig32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The errno that the kernel itself gives for a destination-unreachable code.
int unreachableError(int code)
{
    switch (code) {
    case 0:  // network
    case 6:  // network unknown
    case 9:  // network prohibited
    case 11: // network for type of service
        return ENETUNREACH;
    case 2:
        return ENOPROTOOPT;
    case 3:
        return ECONNREFUSED;
    case 4:
        return EMSGSIZE;
    case 5:
        return EOPNOTSUPP;
    case 7:
        return EHOSTDOWN;
    case 8:
        return ENONET;
    default:
        return EHOSTUNREACH;
    }
}

// Errors that a datagram socket keeps from an earlier ICMP report and hands to the next call;
// such a failure says nothing about the request being sent now.
bool isReportedError(int error)
{
    switch (error) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENOPROTOOPT:
    case ECONNREFUSED:
    case EMSGSIZE:
    case EOPNOTSUPP:
    case EHOSTDOWN:
    case ENONET:
    case EPROTO:
        return true;
    default:
        return false;
    }
}

// Raw sockets see every echo reply of the machine; the identifier tells ours from other
// programs'. Two sockets of one process never share one.
quint16 nextIdentifier()
{
    static std::atomic<quint32> counter{0};
    return quint16((quint32(getpid()) * 2654435761u) + counter.fetch_add(1) * 40503u);
}

// One message of a datagram socket with its sender and its control data.
struct ReceivedMessage
{
    unsigned char data[2048];
    unsigned char controlBytes[512];
    sockaddr_in name{};
    msghdr header{};
    iovec io{};
    int length = -1;

    bool read(int fd, int flags)
    {
        io = {data, sizeof data};
        header.msg_name = &name;
        header.msg_namelen = sizeof name;
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = controlBytes;
        header.msg_controllen = sizeof controlBytes;
        const ssize_t n = ::recvmsg(fd, &header, flags | MSG_DONTWAIT);
        length = int(n);
        return n >= 0;
    }

    // The sender's address, 0 when the message named none.
    quint32 sender() const
    {
        return header.msg_namelen >= sizeof name && name.sin_family == AF_INET
                   ? ntohl(name.sin_addr.s_addr)
                   : 0;
    }

    // The IP-level control data of that type, when it holds at least size bytes.
    const unsigned char *control(int type, size_t size)
    {
        for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == type &&
                c->cmsg_len >= CMSG_LEN(size))
                return CMSG_DATA(c);
        }
        return nullptr;
    }
};

sockaddr_in socketAddress(quint32 address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

} // namespace

quint16 IcmpEcho::checksum(const char *data, int length)
{
    quint32 sum = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    int i = 0;
    for (; i + 1 < length; i += 2)
        sum += quint32(p[i] << 8 | p[i + 1]);
    if (i < length)
        sum += quint32(p[i] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

IcmpSocket::~IcmpSocket()
{
    close();
}

int IcmpSocket::open(Kind kind, int ttl)
{
    close();
    int error = 0;
    if (kind != Kind::Raw) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0) {
            m_kind = Kind::Datagram;
        } else {
            error = errno;
            if (kind == Kind::Datagram)
                return error;
        }
    }
    if (m_fd < 0) {
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd < 0)
            return errno;
        m_kind = Kind::Raw;
        m_identifier = nextIdentifier();
        // Only the types that can concern our requests reach the socket.
        icmp_filter filter{};
        filter.data = ~((1u << kEchoReply) | (1u << kDestinationUnreachable) |
                        (1u << kTimeExceeded) | (1u << kParameterProblem));
        ::setsockopt(m_fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }

    const int one = 1;
    if (::setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
        error = errno;
        close();
        return error;
    }
    if (m_kind == Kind::Datagram) {
        ::setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &one, sizeof one);
        ::setsockopt(m_fd, IPPROTO_IP, IP_RECVERR, &one, sizeof one);
    }
    // Room for a burst of answers from many addresses at once; the forced size needs root and
    // is only a wish.
    const int bytes = 4 << 20;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    return 0;
}

void IcmpSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int IcmpSocket::sendEcho(quint32 target, quint16 sequence, const QByteArray &payload)
{
    if (m_fd < 0)
        return EBADF;
    QByteArray packet(kHeaderSize, '\0');
    packet[0] = char(kEchoRequest);
    packet[4] = char(m_identifier >> 8);
    packet[5] = char(m_identifier & 0xFF);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence & 0xFF);
    packet += payload;
    // The datagram socket fills in identifier and checksum itself.
    const quint16 sum = IcmpEcho::checksum(packet.constData(), packet.size());
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xFF);

    const sockaddr_in to = socketAddress(target);
    for (int attempt = 0;; ++attempt) {
        const ssize_t sent = ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0,
                                      reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (sent == packet.size())
            return 0;
        const int error = sent < 0 ? errno : EMSGSIZE;
        if (error == EINTR)
            continue;
        if (attempt == 0 && m_kind == Kind::Datagram && isReportedError(error))
            continue;
        return error;
    }
}

bool IcmpSocket::receive(IcmpMessage *message)
{
    if (m_fd < 0)
        return false;
    if (m_kind == Kind::Datagram)
        return receiveError(message) || receiveDatagram(message);
    return receiveRaw(message);
}

// Reports that the datagram socket queued for its requests (IP_RECVERR).
bool IcmpSocket::receiveError(IcmpMessage *message)
{
    for (;;) {
        ReceivedMessage m;
        if (!m.read(m_fd, MSG_ERRQUEUE)) {
            if (errno == EINTR)
                continue;
            return false;
        }
        const auto *ee = reinterpret_cast<const sock_extended_err *>(
            m.control(IP_RECVERR, sizeof(sock_extended_err) + sizeof(sockaddr_in)));
        // The data are our own request as it was sent: its sequence number says which one.
        if (!ee || m.length < kHeaderSize || m.data[0] != kEchoRequest)
            continue;
        if (ee->ee_origin != SO_EE_ORIGIN_ICMP && ee->ee_origin != SO_EE_ORIGIN_LOCAL)
            continue;
        message->kind = IcmpMessage::ErrorReport;
        message->sequence = readBig16(m.data + 6);
        message->target = m.sender();
        const auto *offender = reinterpret_cast<const sockaddr_in *>(SO_EE_OFFENDER(ee));
        message->from = offender->sin_family == AF_INET ? ntohl(offender->sin_addr.s_addr) : 0;
        message->ttl = -1;
        message->error = ee->ee_errno ? int(ee->ee_errno) : EHOSTUNREACH;
        return true;
    }
}

bool IcmpSocket::receiveDatagram(IcmpMessage *message)
{
    for (;;) {
        ReceivedMessage m;
        if (!m.read(m_fd, 0)) {
            // A report's error is handed once to the next call: it was queued as well, so it
            // is read from the error queue, not here.
            if (errno == EINTR || isReportedError(errno))
                continue;
            return false;
        }
        if (m.length < kHeaderSize || m.data[0] != kEchoReply || m.sender() == 0)
            continue;
        message->kind = IcmpMessage::EchoReply;
        message->sequence = readBig16(m.data + 6);
        message->from = m.sender();
        message->target = message->from;
        message->error = 0;
        message->ttl = -1;
        if (const unsigned char *ttl = m.control(IP_TTL, sizeof(int))) {
            int value = 0;
            std::memcpy(&value, ttl, sizeof value);
            message->ttl = value;
        }
        return true;
    }
}

bool IcmpSocket::receiveRaw(IcmpMessage *message)
{
    for (;;) {
        unsigned char data[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, data, sizeof data, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Every length is held against what arrived before it is used.
        const int length = int(n);
        if (length < 20 || (data[0] >> 4) != 4)
            continue;
        const int ipLength = (data[0] & 0x0F) * 4;
        if (ipLength < 20 || length < ipLength + kHeaderSize)
            continue;
        const unsigned char *icmp = data + ipLength;
        const int icmpLength = length - ipLength;
        const quint8 type = icmp[0];

        if (type == kEchoReply) {
            if (IcmpEcho::checksum(reinterpret_cast<const char *>(icmp), icmpLength) != 0)
                continue;
            if (readBig16(icmp + 4) != m_identifier)
                continue;
            message->kind = IcmpMessage::EchoReply;
            message->sequence = readBig16(icmp + 6);
            message->from = readBig32(data + 12);
            message->target = message->from;
            message->ttl = data[8];
            message->error = 0;
            return true;
        }
        if (type != kDestinationUnreachable && type != kTimeExceeded && type != kParameterProblem)
            continue;
        // The report quotes the IP header of our request and the first 8 bytes of its ICMP part.
        const unsigned char *inner = icmp + kHeaderSize;
        const int innerLength = icmpLength - kHeaderSize;
        if (innerLength < 20 || (inner[0] >> 4) != 4)
            continue;
        const int innerIpLength = (inner[0] & 0x0F) * 4;
        if (innerIpLength < 20 || innerLength < innerIpLength + kHeaderSize)
            continue;
        const unsigned char *request = inner + innerIpLength;
        if (inner[9] != IPPROTO_ICMP || request[0] != kEchoRequest ||
            readBig16(request + 4) != m_identifier)
            continue;
        message->kind = IcmpMessage::ErrorReport;
        message->sequence = readBig16(request + 6);
        message->from = readBig32(data + 12);
        message->target = readBig32(inner + 16);
        message->ttl = data[8];
        if (type == kDestinationUnreachable)
            message->error = unreachableError(icmp[1]);
        else if (type == kTimeExceeded)
            message->error = EHOSTUNREACH;
        else
            message->error = EPROTO;
        return true;
    }
}

IcmpEcho::Result IcmpEcho::echo(quint32 target, const QByteArray &payload, int timeoutMs, int ttl)
{
    Result result;
    IcmpSocket socket;
    if (const int error = socket.open(IcmpSocket::Kind::Automatic, ttl)) {
        result.error = error;
        return result;
    }
    static std::atomic<quint32> sequences{0};
    const quint16 sequence = quint16(sequences.fetch_add(1) + 1);
    QElapsedTimer clock;
    clock.start();
    if (const int error = socket.sendEcho(target, sequence, payload)) {
        result.error = error;
        return result;
    }
    for (;;) {
        IcmpMessage message;
        while (socket.receive(&message)) {
            if (message.sequence != sequence)
                continue;
            if (message.kind == IcmpMessage::ErrorReport && message.target != 0 &&
                message.target != target)
                continue;
            result.error = message.kind == IcmpMessage::EchoReply ? 0 : message.error;
            result.from = message.from;
            result.ttl = message.ttl;
            result.roundTripMs = clock.elapsed();
            return result;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p{socket.descriptor(), POLLIN, 0};
        if (::poll(&p, 1, int(left)) < 0 && errno != EINTR)
            break;
    }
    result.error = ETIMEDOUT;
    return result;
}
