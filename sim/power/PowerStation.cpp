#include "PowerStation.h"

#include <QUdpSocket>

#include <cstring>
#include <sys/socket.h>
#include <time.h>

PowerStation::PowerStation(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<PowerStation::Capture>();
    // Distinct sets per slot, so that an answer shown on the wrong page shows.
    for (int s = 0; s < kSlots; ++s) {
        const char current[kSetSize] = {char(90 + s),  char(140 + s), char(190 + s), char(80 + s),
                                        char(200 + s), char(240 + s), char(150 + s), char(110 + s)};
        const char factory[kSetSize] = {char(95 - s),  char(135 - s), char(185 - s), char(75 - s),
                                        char(195 - s), char(235 - s), char(145 - s), char(105 - s)};
        m_current[s] = QByteArray(current, kSetSize);
        m_factory[s] = QByteArray(factory, kSetSize);
    }
}

bool PowerStation::listen(const QHostAddress &address, QString *error)
{
    for (int i = 0; i <= kSlots; ++i) {
        auto *socket = new QUdpSocket(this);
        const quint16 port = quint16(kFirstPort + i);
        if (!socket->bind(address, port)) {
            if (error)
                *error = QStringLiteral("powersim: cannot listen on %1:%2: %3")
                             .arg(address.toString())
                             .arg(port)
                             .arg(socket->errorString());
            delete socket;
            return false;
        }
        // The kernel stamps each datagram as it arrives: the capture's time is when the client
        // sent it, however late this loop comes to read it.
        const int on = 1;
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        m_sockets[i] = socket;
        connect(socket, &QUdpSocket::readyRead, this, [this, i] { readDatagrams(i); });
    }
    m_address = address;
    m_clock.start();
    return true;
}

bool PowerStation::listenOther(const QHostAddress &address, QString *error)
{
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address, kFirstPort)) {
        if (error)
            *error = QStringLiteral("powersim: cannot listen on %1:%2: %3")
                         .arg(address.toString())
                         .arg(kFirstPort)
                         .arg(socket->errorString());
        delete socket;
        return false;
    }
    m_other = socket;
    return true;
}

bool PowerStation::setCurrent(int slot, const QByteArray &set)
{
    if (slot < 1 || slot > kSlots || set.size() != kSetSize)
        return false;
    m_current[slot - 1] = set;
    return true;
}

bool PowerStation::setFactory(int slot, const QByteArray &set)
{
    if (slot < 1 || slot > kSlots || set.size() != kSetSize)
        return false;
    m_factory[slot - 1] = set;
    return true;
}

QByteArray PowerStation::current(int slot) const
{
    return slot >= 1 && slot <= kSlots ? m_current[slot - 1] : QByteArray();
}

QByteArray PowerStation::factory(int slot) const
{
    return slot >= 1 && slot <= kSlots ? m_factory[slot - 1] : QByteArray();
}

void PowerStation::setSilent(int slot, bool silent)
{
    if (slot >= 1 && slot <= kSlots)
        m_silent[slot - 1] = silent;
}

QByteArray PowerStation::header(quint8 command)
{
    QByteArray bytes;
    bytes.append(char(0x80)).append(char(0x8A)).append(char(command));
    return bytes;
}

QByteArray PowerStation::readAnswer(int slot) const
{
    QByteArray bytes = header(0x00) + current(slot) + factory(slot);
    if (m_readLength < bytes.size())
        bytes.truncate(qMax(0, m_readLength));
    else
        bytes.append(QByteArray(m_readLength - bytes.size(), '\0'));
    return bytes;
}

QList<PowerStation::Capture> PowerStation::capturedCommand(int command) const
{
    QList<Capture> found;
    for (const Capture &c : m_captured)
        if (c.bytes.size() >= 3 && quint8(c.bytes[0]) == 0x80 && quint8(c.bytes[1]) == 0x8A &&
            quint8(c.bytes[2]) == command)
            found << c;
    return found;
}

bool PowerStation::sendFrom(quint16 sourcePort, const QByteArray &bytes, const QHostAddress &to,
                            quint16 toPort, bool fromOther)
{
    QUdpSocket *socket = nullptr;
    if (fromOther)
        socket = sourcePort == kFirstPort ? m_other : nullptr;
    else if (sourcePort >= kFirstPort && sourcePort <= kFirstPort + kSlots)
        socket = m_sockets[sourcePort - kFirstPort];
    return socket && socket->writeDatagram(bytes, to, toPort) == bytes.size();
}

qint64 PowerStation::arrival(QUdpSocket *socket) const
{
    // The next datagram's kernel stamp, peeked at (the datagram stays for Qt to read): its age
    // now, taken from the station's own steady clock. Both clocks are read together, before the
    // peek: a station kept from the CPU between them would date the datagram that much earlier.
    const qint64 now = m_clock.elapsed();
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(int(socket->socketDescriptor()), &message, MSG_PEEK | MSG_DONTWAIT) < 0)
        return now;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        const qint64 ageNs =
            (qint64(wall.tv_sec) - stamp.tv_sec) * 1000000000 + (wall.tv_nsec - stamp.tv_nsec);
        return now - qMax<qint64>(0, ageNs / 1000000);
    }
    return now;
}

void PowerStation::readDatagrams(int index)
{
    QUdpSocket *socket = m_sockets[index];
    while (socket->hasPendingDatagrams()) {
        const qint64 arrived = arrival(socket);
        const qint64 size = socket->pendingDatagramSize();
        if (size < 0)
            break;
        QByteArray bytes(int(size), '\0');
        QHostAddress from;
        quint16 port = 0;
        const qint64 read = socket->readDatagram(bytes.data(), size, &from, &port);
        if (read < 0)
            break;
        bytes.resize(int(read));
        if (index == kSlots)
            continue; // 3005 only sends
        Capture capture;
        capture.msecs = arrived;
        capture.slot = index + 1;
        capture.from = from;
        capture.sourcePort = port;
        capture.bytes = bytes;
        m_captured << capture;
        emit received(capture);
        if (!m_silent[index])
            answer(index + 1, bytes, from, port);
    }
}

void PowerStation::answer(int slot, const QByteArray &request, const QHostAddress &to,
                          quint16 toPort)
{
    if (request.size() < 3 || quint8(request[0]) != 0x80 || quint8(request[1]) != 0x8A)
        return;
    switch (quint8(request[2])) {
    case 0x00:
        reply(slot, readAnswer(slot), to, toPort);
        break;
    case 0x01: {
        if (request.size() < 4 || m_regulationEcho == RegulationEcho::None)
            break;
        const quint8 value = quint8(request[3]);
        reply(slot,
              header(0x01) +
                  char(m_regulationEcho == RegulationEcho::Right ? value : quint8(value ^ 0x01)),
              to, toPort);
        break;
    }
    case 0x02: {
        if (request.size() != 4 + kSetSize)
            break;
        // Both modes carry the set to hold; what the factory mode means is the device's matter.
        m_current[slot - 1] = request.mid(4, kSetSize);
        if (m_writeEcho == WriteEcho::None)
            break;
        QByteArray held = m_current[slot - 1];
        if (m_writeEcho == WriteEcho::Altered)
            held[kSetSize - 1] = char(quint8(held[kSetSize - 1]) ^ 0x01);
        reply(slot, header(0x02) + held, to, toPort);
        break;
    }
    default:
        break;
    }
}

void PowerStation::reply(int slot, const QByteArray &bytes, const QHostAddress &to, quint16 toPort)
{
    switch (m_source) {
    case Source::SlotPort:
        sendFrom(quint16(kFirstPort + slot - 1), bytes, to, toPort);
        break;
    case Source::Port3005:
        sendFrom(quint16(kFirstPort + kSlots), bytes, to, toPort);
        break;
    case Source::OtherAddress:
        sendFrom(kFirstPort, bytes, to, toPort, true);
        break;
    }
}
