#include "UdpPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stationsim {

namespace {

constexpr int kLargestDatagram = 65536;

sockaddr_in socketAddress(const QHostAddress &address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address.toIPv4Address());
    return a;
}

} // namespace

UdpPort::~UdpPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void UdpPort::fail()
{
    m_accessDenied = errno == EACCES;
    m_error = QString::fromLocal8Bit(std::strerror(errno));
}

bool UdpPort::bind(const QHostAddress &address, quint16 port)
{
    bool ipv4 = false;
    address.toIPv4Address(&ipv4);
    if (!ipv4) {
        m_error = QStringLiteral("not an IPv4 address");
        return false;
    }
    if (m_fd < 0)
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        fail();
        return false;
    }
    const sockaddr_in a = socketAddress(address, port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        fail();
        return false;
    }
    // The kernel stamps each datagram with its arrival: a path between the stations and their
    // peer times what it carries by that, not by when the simulator came to read it.
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&bound), &size);
    m_address = address;
    m_port = ntohs(bound.sin_port);
    return true;
}

bool UdpPort::receive(QByteArray &datagram, QHostAddress &from, quint16 &fromPort,
                      qint64 *arrivedNs)
{
    if (m_fd < 0)
        return false;
    // Every station reads into the one buffer (the simulator has one thread); the datagram
    // gets a copy of its own size.
    static char buffer[kLargestDatagram];
    sockaddr_in sender{};
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(m_fd, &message, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    if (arrivedNs) {
        *arrivedNs = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec at{};
                std::memcpy(&at, CMSG_DATA(c), sizeof at);
                *arrivedNs = qint64(at.tv_sec) * 1000000000 + at.tv_nsec;
            }
        }
    }
    datagram = QByteArray(buffer, int(n));
    from = QHostAddress(ntohl(sender.sin_addr.s_addr));
    fromPort = ntohs(sender.sin_port);
    return true;
}

bool UdpPort::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    const sockaddr_in a = socketAddress(to, port);
    ssize_t n;
    do {
        n = ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                     reinterpret_cast<const sockaddr *>(&a), sizeof a);
    } while (n < 0 && errno == EINTR);
    if (n == datagram.size())
        return true;
    if (n < 0)
        fail();
    else
        m_error = QStringLiteral("datagram cut short");
    return false;
}

} // namespace stationsim
