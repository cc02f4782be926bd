#include "ConsoleDevice.h"

#include "ConsoleSimulator.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

ConsoleDevice::ConsoleDevice(QObject *parent) : QObject(parent), image(kImageSize, '\0')
{
    for (int u = 0; u < 12; ++u)
        for (int i = 0; i < 16; ++i)
            users[u].salt += char(u * 17 + i * 3 + 1);
}

QByteArray ConsoleDevice::imageAt(const QHostAddress &own)
{
    QByteArray b(kImageSize, '\0');
    b.replace(0, 10, "PS_KALVIS ");
    const quint32 address = own.toIPv4Address();
    for (int i = 0; i < 4; ++i)
        b[16 + i] = char(address >> (24 - 8 * i));
    b[20] = char(24);
    return b;
}

QByteArray ConsoleDevice::deriveKey(const QByteArray &codes, const QByteArray &salt)
{
    QByteArray b = codes.left(32).leftJustified(32, '\0') + salt;
    for (int round = 0; round < 40000; ++round)
        b.replace(0, 32, QCryptographicHash::hash(b, QCryptographicHash::Sha256));
    return b.left(32);
}

QByteArray ConsoleDevice::hmacSha256(const QByteArray &key, const QByteArray &message)
{
    QByteArray k = key.size() > 64 ? QCryptographicHash::hash(key, QCryptographicHash::Sha256)
                                   : key;
    k = k.leftJustified(64, '\0');
    QByteArray inner(64, '\0'), outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = char(k.at(i) ^ 0x36);
        outer[i] = char(k.at(i) ^ 0x5C);
    }
    return QCryptographicHash::hash(
        outer + QCryptographicHash::hash(inner + message, QCryptographicHash::Sha256),
        QCryptographicHash::Sha256);
}

void ConsoleDevice::setPassword(int user, const QByteArray &codes)
{
    users[user].key = deriveKey(codes, users[user].salt);
}

void ConsoleDevice::setUser(int user, const QString &name, const QByteArray &codes)
{
    users[user].name = name;
    setPassword(user, codes);
    if (user >= 1)
        passwordRecords.replace(
            (user - 1) * 64, 64,
            users[user].key + users[user].salt +
                ConsoleSimulator::toCp866(name).left(16).leftJustified(16, '\0'));
}

void ConsoleDevice::takePasswordRecords(const QByteArray &records)
{
    passwordRecords = records;
    for (int k = 1; k <= 11; ++k) {
        const QByteArray record = records.mid((k - 1) * 64, 64);
        const bool hasPassword = record.left(48).count('\0') != 48;
        users[k].key = hasPassword ? record.left(32) : QByteArray();
        users[k].salt = record.mid(32, 16);
        users[k].name = ConsoleSimulator::fromCp866(record.mid(48, 16));
    }
}

QByteArray ConsoleDevice::adminList()
{
    challenge.clear();
    nonce2.clear();
    for (int i = 0; i < 8; ++i) {
        const quint32 a = QRandomGenerator::global()->generate();
        const quint32 b = QRandomGenerator::global()->generate();
        challenge += QByteArray(reinterpret_cast<const char *>(&a), 4);
        nonce2 += QByteArray(reinterpret_cast<const char *>(&b), 4);
    }
    QByteArray body = challenge + nonce2 + users[0].salt;
    for (int k = 1; k <= 11; ++k)
        body += users[k].salt +
                ConsoleSimulator::toCp866(users[k].name).left(16).leftJustified(16, '\0');
    QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    if (listAnswer == ListAnswer::WrongDigest)
        digest[0] = char(digest.at(0) ^ 1);
    QByteArray out = QByteArray("\xF9\x00\x00\x00", 4) + digest + body;
    if (listAnswer == ListAnswer::Short)
        out.chop(1);
    return out;
}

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

bool ConsoleDevice::listenUdp(const QHostAddress &address, QString *error, quint16 port)
{
    auto *socket = new QUdpSocket(this);
    const bool bound = socket->bind(address, port, QUdpSocket::DontShareAddress);
    if (!bound)
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(socket->errorString());
    return takeUdp(socket, bound);
}

bool ConsoleDevice::adoptUdp(qintptr descriptor, QString *error)
{
    auto *socket = new QUdpSocket(this);
    const bool bound = socket->setSocketDescriptor(descriptor, QAbstractSocket::BoundState);
    if (!bound)
        *error = QStringLiteral("cannot take socket %1: %2")
                     .arg(descriptor)
                     .arg(socket->errorString());
    return takeUdp(socket, bound);
}

bool ConsoleDevice::takeUdp(QUdpSocket *socket, bool bound)
{
    delete m_udp;
    m_udp = nullptr;
    if (!bound) {
        delete socket;
        return false;
    }
    m_udp = socket;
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
    m_received << Received{payload, raw, 0};
    emit payloadReceived(payload, raw);
    if (silent || (raw && answers == Framing::FramedOnly) ||
        (!raw && answers == Framing::RawOnly))
        return;
    for (const QByteArray &out : answer(payload, false))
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
        if (otherDatagram && data.size() >= 3 && quint8(data.at(2)) == 0xD2) {
            const QByteArray reply = otherDatagram(data);
            if (!reply.isEmpty())
                m_udp->writeDatagram(reply, datagram.senderAddress(),
                                     quint16(datagram.senderPort()));
            continue;
        }
        const QByteArray payload = data.mid(2);
        m_received << Received{payload, false, quint16(datagram.senderPort())};
        emit payloadReceived(payload, false);
        if (silent)
            continue;
        for (const QByteArray &out : answer(payload, true))
            m_udp->writeDatagram(QByteArray("PS") + out, datagram.senderAddress(),
                                 quint16(datagram.senderPort()));
    }
}

QByteArray ConsoleDevice::serialStream(const QByteArray &nonce)
{
    QByteArray out;
    QByteArray k = nonce;
    while (out.size() < 736) {
        k = QCryptographicHash::hash(k, QCryptographicHash::Sha256);
        out += k;
    }
    return out;
}

QByteArray ConsoleDevice::networkStream(const QByteArray &n2, const QByteArray &key)
{
    QByteArray out;
    QByteArray b = n2;
    while (out.size() < 736) {
        b = QCryptographicHash::hash(b + key, QCryptographicHash::Sha256);
        out += b;
    }
    return out;
}

namespace {

QByteArray xorBytes(const QByteArray &a, const QByteArray &b)
{
    QByteArray out = a;
    for (int i = 0; i < out.size() && i < b.size(); ++i)
        out[i] = char(out.at(i) ^ b.at(i));
    return out;
}

QByteArray randomBytes(int n)
{
    QByteArray out;
    while (out.size() < n)
        out += char(QRandomGenerator::global()->bounded(256));
    return out;
}

} // namespace

QList<QByteArray> ConsoleDevice::passwordAnswer(const QByteArray &payload, bool udp)
{
    const quint8 kind = quint8(payload.at(0));
    const int user = payload.size() > 2 ? quint8(payload.at(2)) : 0;
    const QByteArray key = user < 12 ? users[user].key : QByteArray();
    const bool knownUser = key.size() == 32 && challenge.size() == 32;
    if (!udp && kind == 0xFA) {
        const QByteArray nonce = randomBytes(32);
        QByteArray masked = xorBytes(
            QCryptographicHash::hash(passwordRecords, QCryptographicHash::Sha256) +
                passwordRecords,
            serialStream(nonce));
        if (flipMaskedByte)
            masked[400] = char(masked.at(400) ^ 0x04);
        return {QByteArray("\xFB\x00\x00\x00", 4) + nonce + masked};
    }
    if (!udp && kind == 0xFC && payload.size() >= 772) {
        const QByteArray plain = xorBytes(payload.mid(36, 736), serialStream(payload.mid(4, 32)));
        const bool good =
            QCryptographicHash::hash(plain.mid(32), QCryptographicHash::Sha256) == plain.left(32);
        if (good && !refuseWrite)
            takePasswordRecords(plain.mid(32));
        return {QByteArray("\xFD\x00", 2) + char(good && !refuseWrite ? 0 : 1)};
    }
    if (udp && kind == 0xFA && payload.size() >= 36) {
        const bool good = knownUser && !refusePassword &&
                          hmacSha256(challenge + key, nonce2) == payload.mid(4, 32);
        if (!good)
            return {QByteArray("\xFB\x00\x01\x00", 4) + QByteArray(736, '\0')};
        QByteArray masked = xorBytes(hmacSha256(challenge + key, passwordRecords) +
                                         passwordRecords,
                                     networkStream(nonce2, key));
        if (flipMaskedByte)
            masked[400] = char(masked.at(400) ^ 0x04);
        return {QByteArray("\xFB\x00\x00\x00", 4) + masked};
    }
    if (udp && kind == 0xFC && payload.size() >= 740) {
        signedBy = user;
        bool good = knownUser;
        if (good) {
            const QByteArray plain = xorBytes(payload.mid(4, 736), networkStream(nonce2, key));
            good = hmacSha256(challenge + key, plain.mid(32)) == plain.left(32) && !refuseWrite;
            if (good)
                takePasswordRecords(plain.mid(32));
        }
        return {QByteArray("\xFD\x00", 2) + char(good ? 0 : 1) + '\0'};
    }
    return {};
}

QList<QByteArray> ConsoleDevice::answer(const QByteArray &payload, bool udp)
{
    if (!payload.isEmpty() && quint8(payload.at(0)) >= 0xFA && quint8(payload.at(0)) <= 0xFC) {
        QList<QByteArray> out = passwordAnswer(payload, udp);
        if (udp && wrongByte3)
            for (QByteArray &a : out)
                a[1] = 1;
        return out;
    }
    if (udp && payload.size() >= 1 && quint8(payload.at(0)) == 0xF8) {
        QByteArray list = adminList();
        if (wrongByte3)
            list[1] = 1;
        if (listAnswer == ListAnswer::Repeated)
            return {list, list};
        return {list};
    }
    if (payload.size() < 2 || payload.at(0) != '\x09')
        return {};
    const char kind = payload.at(1);
    if (kind == '\x20') {
        QByteArray buffer =
            QCryptographicHash::hash(image, QCryptographicHash::Sha256) + image;
        if (badDigest)
            buffer[5] = char(buffer.at(5) ^ 0x10);
        const QByteArray second = QByteArray("\x09\x22\x00\x00", 4) + buffer.mid(1280);
        if (secondBlockOnly)
            return {second};
        return {QByteArray("\x09\x21\x00\x00", 4) + buffer.left(1280), second};
    }
    if (kind == '0' || kind == '1') {
        m_writeBlocks[kind - '0'] = payload.mid(4);
        if (kind == '0')
            return {};
        const QByteArray buffer = m_writeBlocks[0] + m_writeBlocks[1];
        const QByteArray written = buffer.mid(32);
        // Over the line a plain digest with user 0; over the network the user's signature
        // keyed with the last challenge and the user's stored key.
        const int user = payload.size() > 2 ? quint8(payload.at(2)) : 0;
        QByteArray check;
        if (!udp)
            check = user == 0 ? QCryptographicHash::hash(written, QCryptographicHash::Sha256)
                              : QByteArray();
        else if (user < 12 && !users[user].key.isEmpty() && challenge.size() == 32)
            check = hmacSha256(challenge + users[user].key, written);
        if (udp)
            signedBy = user;
        const bool good = written.size() == kImageSize && !check.isEmpty() &&
                          check == buffer.left(32);
        if (good && !refuseWrite) {
            m_written = written;
            image = written;
            return {QByteArray("\x09\x3F\x00", 3)};
        }
        return {QByteArray("\x09\x3F\x01", 3)};
    }
    return {};
}

bool ConsoleDevice::waitReceived(int count, int ms)
{
    while (m_received.size() < count) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(this, &ConsoleDevice::payloadReceived, &loop, &QEventLoop::quit);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(ms);
        loop.exec();
        if (!timer.isActive() && m_received.size() < count)
            return false;
    }
    return true;
}
