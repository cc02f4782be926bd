#pragma once

#include <QAbstractSocket>
#include <QHostAddress>

class QUdpSocket;

// The device tools talk to a device from the device's own fixed UDP port (consoles 17476,
// repeaters 4000), as the device answers to that port. The port is bound on the local address
// that the routing table gives for the device, not on every address: the tool then receives
// all the device answers it, and a simulator of the device may hold the same port on its own
// address of this machine. A second copy of the tool, or anyone holding the port on every
// address, still makes the bind fail.
namespace DeviceSocket {

// The local address the system sends from to reach `device`; AnyIPv4 when no route is known.
QHostAddress localAddressFor(const QHostAddress &device);

// Binds `socket` to `port` on localAddressFor(device), without sharing the port.
bool bindFor(QUdpSocket *socket, const QHostAddress &device, quint16 port);

} // namespace DeviceSocket
