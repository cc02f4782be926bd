#pragma once

#include <QByteArray>
#include <QtGlobal>

// ICMP echo for the probes. An ICMP datagram socket (SOCK_DGRAM, IPPROTO_ICMP) is used when
// net.ipv4.ping_group_range admits the process's group; otherwise a raw ICMP socket, which needs
// root (CAP_NET_RAW). Addresses are IPv4 numbers in host order, as QHostAddress gives them.

// One message that concerns an echo request of the socket: the echo reply, or a router's (or the
// local stack's) report that the request could not be delivered.
struct IcmpMessage
{
    enum Kind { EchoReply, ErrorReport };

    Kind kind = EchoReply;
    quint16 sequence = 0;
    quint32 from = 0;   // who sent this message: the answering host, or the reporting router
    quint32 target = 0; // error report: the destination of the request it concerns (0: unknown)
    int ttl = -1;       // time to live of the message's IP header, -1 when unknown
    int error = 0;      // error report: the reason as an errno value (EHOSTUNREACH, ...)
};

class IcmpSocket
{
public:
    enum class Kind { Automatic, Datagram, Raw };

    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket &) = delete;
    IcmpSocket &operator=(const IcmpSocket &) = delete;

    // Opens a non-blocking socket whose requests leave with the given time to live. Automatic
    // takes the datagram socket when the system allows it, else the raw one. 0 or an errno value.
    int open(Kind kind = Kind::Automatic, int ttl = 128);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    Kind kind() const { return m_kind; }
    int descriptor() const { return m_fd; }

    // Sends one echo request. 0, or an errno value; EAGAIN and ENOBUFS mean "the queue is full,
    // try again a little later".
    int sendEcho(quint32 target, quint16 sequence, const QByteArray &payload);

    // Takes the next pending message about this socket's requests, passing over everything else
    // the socket sees. False when none is pending.
    bool receive(IcmpMessage *message);

private:
    bool receiveError(IcmpMessage *message);
    bool receiveDatagram(IcmpMessage *message);
    bool receiveRaw(IcmpMessage *message);

    int m_fd = -1;
    Kind m_kind = Kind::Automatic;
    quint16 m_identifier = 0; // raw sockets only: the datagram socket's is the kernel's
};

namespace IcmpEcho {

struct Result
{
    int error = 0;          // 0: an echo reply came; else an errno value (ETIMEDOUT: no answer)
    quint32 from = 0;       // the address that replied
    int ttl = -1;           // time to live of the reply
    qint64 roundTripMs = 0; // whole milliseconds from the request to the reply
};

// One echo request to one address; blocks until the reply, an error report or the time-out.
Result echo(quint32 target, const QByteArray &payload, int timeoutMs, int ttl = 128);

// The Internet checksum (RFC 1071) of the bytes.
quint16 checksum(const char *data, int length);

} // namespace IcmpEcho
