#include "ConsoleDevice.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

ConsoleDevice::ConsoleDevice(QObject *parent) : QObject(parent), image(kImageSize, '\0') {}

ConsoleDevice::~ConsoleDevice()
{
    closeSerial();
}

quint16 ConsoleDevice::crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char c : bytes) {
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray ConsoleDevice::frame(const QByteArray &payload, bool raw)
{
    QByteArray inner = raw ? payload : QByteArray("PS") + payload;
    if (!raw) {
        const quint16 crc = crc16(inner);
        inner += char(crc & 0xFF);
        inner += char(crc >> 8);
    }
    QByteArray out(1, '\x7E');
    for (const char c : inner) {
        if (c == '\x7E' || c == '\x65')
            out += '\x65';
        out += c;
    }
    out += '\x7E';
    return out;
}

bool ConsoleDevice::openSerial(QString *slaveName, QString *error)
{
    closeSerial();
    int slave = -1;
    char name[256] = {};
    if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Bytes pass unchanged: no echo, no line discipline on either end.
    for (const int fd : {m_master, slave}) {
        termios mode {};
        ::tcgetattr(fd, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(fd, TCSANOW, &mode);
    }
    // Kept open, so the master never reads as hung up while the tool has its end closed.
    m_slave = slave;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    *slaveName = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ConsoleDevice::readSerial);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ConsoleDevice::flushSerial);
    return true;
}

void ConsoleDevice::closeSerial()
{
    delete m_notifier;
    m_notifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_out.clear();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
}

bool ConsoleDevice::listenUdp(const QHostAddress &address, QString *error)
{
    delete m_udp;
    m_udp = new QUdpSocket(this);
    if (!m_udp->bind(address, kPort, QUdpSocket::DontShareAddress)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address.toString())
                     .arg(kPort)
                     .arg(m_udp->errorString());
        delete m_udp;
        m_udp = nullptr;
        return false;
    }
    connect(m_udp, &QUdpSocket::readyRead, this, &ConsoleDevice::readUdp);
    return true;
}

void ConsoleDevice::readSerial()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (m_escape) {
                m_escape = false;
                m_frame += c;
            } else if (c == '\x7E') {
                frameEnded();
                m_frame.clear();
            } else if (c == '\x65') {
                m_escape = true;
            } else {
                m_frame += c;
            }
        }
    }
}

void ConsoleDevice::frameEnded()
{
    if (m_frame.isEmpty())
        return;
    bool raw = true;
    QByteArray payload = m_frame;
    if (m_frame.size() >= 4 && m_frame.startsWith("PS")) {
        const QByteArray inner = m_frame.left(m_frame.size() - 2);
        const quint16 crc = quint16(quint8(m_frame.at(m_frame.size() - 2)) |
                                    quint8(m_frame.at(m_frame.size() - 1)) << 8);
        if (crc16(inner) == crc) {
            raw = false;
            payload = inner.mid(2);
        }
    }
    m_received << Received{payload, raw};
    emit payloadReceived(payload, raw);
    if (silent || (raw && answers == Framing::FramedOnly) ||
        (!raw && answers == Framing::RawOnly))
        return;
    for (const QByteArray &out : answer(payload))
        sendSerial(out, raw);
}

void ConsoleDevice::sendSerial(const QByteArray &payload, bool raw)
{
    m_out += frame(payload, raw);
    flushSerial();
}

void ConsoleDevice::flushSerial()
{
    // The line takes what fits; the rest goes when the tool has read some (the tool may run on
    // this very thread, so the simulator never waits for it).
    while (m_master >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n <= 0)
            break;
        m_out.remove(0, int(n));
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void ConsoleDevice::readUdp()
{
    while (m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram(65536);
        const QByteArray data = datagram.data();
        if (!data.startsWith("PS"))
            continue;
        const QByteArray payload = data.mid(2);
        m_received << Received{payload, false};
        emit payloadReceived(payload, false);
        if (silent)
            continue;
        for (const QByteArray &out : answer(payload))
            m_udp->writeDatagram(QByteArray("PS") + out, datagram.senderAddress(),
                                 quint16(datagram.senderPort()));
    }
}

QList<QByteArray> ConsoleDevice::answer(const QByteArray &payload)
{
    if (payload.size() < 2 || payload.at(0) != '\x09')
        return {};
    const char kind = payload.at(1);
    if (kind == '\x20') {
        QByteArray buffer =
            QCryptographicHash::hash(image, QCryptographicHash::Sha256) + image;
        if (badDigest)
            buffer[5] = char(buffer.at(5) ^ 0x10);
        return {QByteArray("\x09\x21\x00\x00", 4) + buffer.left(1280),
                QByteArray("\x09\x22\x00\x00", 4) + buffer.mid(1280)};
    }
    if (kind == '0' || kind == '1') {
        m_writeBlocks[kind - '0'] = payload.mid(4);
        if (kind == '0')
            return {};
        const QByteArray buffer = m_writeBlocks[0] + m_writeBlocks[1];
        const QByteArray written = buffer.mid(32);
        const bool good = written.size() == kImageSize &&
                          QCryptographicHash::hash(written, QCryptographicHash::Sha256) ==
                              buffer.left(32);
        if (good && !refuseWrite) {
            m_written = written;
            image = written;
            return {QByteArray("\x09\x3F\x00", 3)};
        }
        return {QByteArray("\x09\x3F\x01", 3)};
    }
    return {};
}
