#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace stationsim {

// One non-blocking IPv4 UDP socket of a station. The simulator watches thousands of them through
// one readiness set (StationSimulator), so unlike a QUdpSocket it has no notifier of its own that
// the event loop would poll on every wake-up.
class UdpPort
{
public:
    UdpPort() = default;
    ~UdpPort();
    UdpPort(const UdpPort &) = delete;
    UdpPort &operator=(const UdpPort &) = delete;

    // Binds `address`:`port` (0: any free port) for this socket alone; false with the system's
    // reason in errorString() (and accessDenied() for a port that needs root).
    bool bind(const QHostAddress &address, quint16 port);
    // The next datagram that waits, into `datagram`; false when none waits. `arrivedNs`, when
    // given, gets the kernel's stamp of its arrival (CLOCK_REALTIME; 0 when there is none).
    bool receive(QByteArray &datagram, QHostAddress &from, quint16 &fromPort,
                 qint64 *arrivedNs = nullptr);
    // Sends the whole datagram; false with the reason in errorString().
    bool send(const QByteArray &datagram, const QHostAddress &to, quint16 port);

    int descriptor() const { return m_fd; }
    QHostAddress localAddress() const { return m_address; }
    quint16 localPort() const { return m_port; }
    QString errorString() const { return m_error; }
    bool accessDenied() const { return m_accessDenied; }

private:
    void fail();

    int m_fd = -1;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_error;
    bool m_accessDenied = false;
};

} // namespace stationsim
