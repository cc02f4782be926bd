#include "UdpPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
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
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&bound), &size);
    m_address = address;
    m_port = ntohs(bound.sin_port);
    return true;
}

bool UdpPort::receive(QByteArray &datagram, QHostAddress &from, quint16 &fromPort)
{
    if (m_fd < 0)
        return false;
    // Every station reads into the one buffer (the simulator has one thread); the datagram
    // gets a copy of its own size.
    static char buffer[kLargestDatagram];
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    ssize_t n;
    do {
        n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender),
                       &size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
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
