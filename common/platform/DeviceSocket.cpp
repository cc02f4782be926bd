#include "DeviceSocket.h"

#include <QUdpSocket>

namespace DeviceSocket {

QHostAddress localAddressFor(const QHostAddress &device)
{
    // Connecting a datagram socket sends nothing: the kernel only chooses the route and with
    // it the source address.
    QUdpSocket probe;
    probe.connectToHost(device, 9);
    if (!probe.waitForConnected(0) && probe.state() != QAbstractSocket::ConnectedState)
        return QHostAddress(QHostAddress::AnyIPv4);
    const QHostAddress local(probe.localAddress().toIPv4Address());
    probe.abort();
    return local.isNull() || local.toIPv4Address() == 0 ? QHostAddress(QHostAddress::AnyIPv4)
                                                        : local;
}

bool bindFor(QUdpSocket *socket, const QHostAddress &device, quint16 port)
{
    return socket->bind(localAddressFor(device), port, QUdpSocket::DontShareAddress);
}

} // namespace DeviceSocket
