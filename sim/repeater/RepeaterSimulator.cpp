#include "RepeaterSimulator.h"

#include <QNetworkDatagram>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

namespace {
constexpr quint8 kStart = 0x80;
constexpr quint8 kRead = 0x88;
constexpr quint8 kWrite = 0x89;

quint8 at(const QByteArray &b, int i)
{
    return i >= 0 && i < b.size() ? quint8(b.at(i)) : 0;
}

void putNumber(QByteArray &b, int offset, int width, quint32 value)
{
    for (int i = 0; i < width; ++i)
        if (offset + i >= 0 && offset + i < b.size())
            b[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void putAddress(QByteArray &b, int offset, const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | (i < parts.size() ? (parts.at(i).toUInt() & 0xFF) : 0);
    putNumber(b, offset, 4, v);
}
} // namespace

RepeaterSimulator::RepeaterSimulator(QObject *parent)
    : QObject(parent), m_config(sampleConfiguration())
{
    qRegisterMetaType<RepeaterSimulator::Capture>();
}

QByteArray RepeaterSimulator::sampleConfiguration()
{
    QByteArray c(kSize, '\0');
    c[0] = char(kStart);
    c[1] = char(kRead);
    putNumber(c, 4, 2, 2024); // year
    putNumber(c, 6, 2, 4711); // number
    putAddress(c, 8, QStringLiteral("10.20.30.40"));
    putAddress(c, 12, QStringLiteral("255.255.0.0"));
    putAddress(c, 16, QStringLiteral("10.20.0.1"));
    putNumber(c, 20, 1, 2); // 10 Mbit/s full duplex
    putAddress(c, 21, QStringLiteral("10.20.30.99"));
    putNumber(c, 25, 4, 151250000); // receive, a list entry
    putNumber(c, 29, 4, 156800000); // transmit, a list entry
    putNumber(c, 33, 1, 1);         // nominal power
    putNumber(c, 34, 1, 77);        // squelch
    putNumber(c, 35, 1, 1);         // attenuator on
    putNumber(c, 36, 1, 1);         // DMR
    putNumber(c, 37, 1, 9);         // colour code
    putNumber(c, 38, 2, 120);       // sleep time-out
    putNumber(c, 40, 1, 30);        // answer wait
    putNumber(c, 41, 1, 59);        // latitude 59°56'19"
    putNumber(c, 42, 1, 56);
    putNumber(c, 43, 1, 19);
    putNumber(c, 44, 1, 30); // longitude 30°18'44"
    putNumber(c, 45, 1, 18);
    putNumber(c, 46, 1, 44);
    putAddress(c, 47, QStringLiteral("239.10.0.5"));
    putNumber(c, 51, 1, 1); // single frequency
    return c;
}

bool RepeaterSimulator::setConfiguration(const QByteArray &bytes)
{
    if (bytes.size() < kSize)
        return false;
    m_config = bytes.left(kSize);
    return true;
}

void RepeaterSimulator::setNumber(int offset, int width, quint32 value)
{
    putNumber(m_config, offset, width, value);
}

quint32 RepeaterSimulator::number(int offset, int width) const
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v |= quint32(at(m_config, offset + i)) << (8 * i);
    return v;
}

void RepeaterSimulator::setAddress(int offset, const QString &dotted)
{
    putAddress(m_config, offset, dotted);
}

QString RepeaterSimulator::address(int offset) const
{
    const quint32 v = number(offset, 4);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

bool RepeaterSimulator::bindSlot(QUdpSocket *&slot, const QHostAddress &address, quint16 port,
                                 QString *error)
{
    delete slot;
    slot = new QUdpSocket(this);
    if (!slot->bind(address, port, QUdpSocket::DontShareAddress)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(slot->errorString());
        delete slot;
        slot = nullptr;
        return false;
    }
    return true;
}

bool RepeaterSimulator::take(QUdpSocket *&slot, qintptr descriptor, QString *error)
{
    delete slot;
    slot = new QUdpSocket(this);
    if (!slot->setSocketDescriptor(descriptor, QAbstractSocket::BoundState)) {
        if (error)
            *error = QStringLiteral("cannot take socket %1: %2")
                         .arg(descriptor)
                         .arg(slot->errorString());
        delete slot;
        slot = nullptr;
        return false;
    }
    return true;
}

bool RepeaterSimulator::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!bindSlot(m_socket, address, port, error))
        return false;
    connect(m_socket, &QUdpSocket::readyRead, this, &RepeaterSimulator::readDatagrams);
    return true;
}

bool RepeaterSimulator::adopt(qintptr descriptor, QString *error)
{
    if (!take(m_socket, descriptor, error))
        return false;
    connect(m_socket, &QUdpSocket::readyRead, this, &RepeaterSimulator::readDatagrams);
    return true;
}

bool RepeaterSimulator::listenForeign(const QHostAddress &address, QString *error)
{
    return bindSlot(m_foreign, address, kPort, error);
}

bool RepeaterSimulator::adoptForeign(qintptr descriptor, QString *error)
{
    return take(m_foreign, descriptor, error);
}

bool RepeaterSimulator::onItsAddress() const
{
    return !m_followsAddress || !m_socket ||
           QHostAddress(address(8)).isEqual(m_socket->localAddress());
}

void RepeaterSimulator::readDatagrams()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram(65536);
        Capture c;
        c.from = d.senderAddress();
        c.port = quint16(d.senderPort());
        c.bytes = d.data();
        m_captured << c;
        emit requestReceived(c);

        // Gone to another address: what comes to the old one is heard by nobody.
        if (!onItsAddress())
            continue;
        const QByteArray &b = c.bytes;
        if (b.size() < 4 || at(b, 0) != kStart)
            continue;
        const quint16 id = quint16(at(b, 2) | (at(b, 3) << 8));
        if (at(b, 1) == kWrite) {
            if (b.size() < kSize)
                continue;
            m_config = b.left(kSize);
            m_config[1] = char(kRead);
        } else if (at(b, 1) != kRead) {
            continue;
        }
        switch (m_mode) {
        case Mode::Silent:
            break;
        case Mode::Late:
            QTimer::singleShot(m_lateMs, this, [this, to = c.from, id] { answer(to, id); });
            break;
        default:
            answer(c.from, id);
        }
    }
}

void RepeaterSimulator::answer(const QHostAddress &to, quint16 id)
{
    setNumber(2, 2, id);
    QByteArray reply = m_config;
    if (m_mode == Mode::WrongKind)
        reply[1] = char(kWrite);
    if (m_mode == Mode::Short)
        reply.chop(1);
    QUdpSocket *from = m_mode == Mode::Foreign && m_foreign ? m_foreign : m_socket;
    if (!from)
        return;
    from->writeDatagram(reply, to, kPort);
    ++m_answers;
    emit answered(reply);
}
