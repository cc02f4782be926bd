#include "ConsoleSimulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

ConsoleSimulator::ConsoleSimulator(QObject *parent) : QObject(parent) {}

void ConsoleSimulator::setPages(const QStringList &pages)
{
    m_pages.clear();
    for (const QString &page : pages)
        m_pages << toCp866(page);
}

bool ConsoleSimulator::listen(const QHostAddress &address, quint16 port, QString *error)
{
    delete m_socket;
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port, QUdpSocket::DontShareAddress)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_socket->errorString());
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &ConsoleSimulator::readDatagrams);
    return true;
}

void ConsoleSimulator::readDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram request = m_socket->receiveDatagram(65536);
        const QByteArray reply = answer(request.data());
        if (!reply.isEmpty())
            m_socket->writeDatagram(reply, request.senderAddress(), quint16(request.senderPort()));
    }
}

QByteArray ConsoleSimulator::answer(const QByteArray &data)
{
    if (data.size() != 4 || data[0] != 'P' || data[1] != 'S' || quint8(data[2]) != 0xD2)
        return {};
    const int sequence = quint8(data[3]);
    m_requests << sequence;
    emit requestReceived(sequence);
    if (m_silent)
        return {};
    // Sequence 1 asks for the first page, and so on; past the last page the text is empty.
    const int page = (sequence + 255) % 256;
    QByteArray reply("PS\xD3", 3);
    reply += char(quint8(sequence + m_sequenceOffset));
    if (page < m_pages.size())
        reply += m_pages.at(page);
    reply += '\0';
    return reply;
}

QByteArray ConsoleSimulator::toCp866(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x043F) // А..Я а..п
            out += char(0x80 + (u - 0x0410));
        else if (u >= 0x0440 && u <= 0x044F) // р..я
            out += char(0xE0 + (u - 0x0440));
        else if (u == 0x0401) // Ё
            out += char(0xF0);
        else if (u == 0x0451) // ё
            out += char(0xF1);
        else if (u == 0x2116) // №
            out += char(0xFC);
        else if (const int at = QStringLiteral("ЄєЇїЎў").indexOf(c); at >= 0)
            out += char(0xF2 + at);
        else
            out += '?';
    }
    return out;
}

QString ConsoleSimulator::fromCp866(const QByteArray &bytes)
{
    QString out;
    for (const char byte : bytes) {
        const quint8 b = quint8(byte);
        if (b == 0)
            break;
        if (b < 0x80)
            out += QChar(b);
        else if (b <= 0xAF) // А..Я а..п
            out += QChar(0x0410 + (b - 0x80));
        else if (b >= 0xE0 && b <= 0xEF) // р..я
            out += QChar(0x0440 + (b - 0xE0));
        else if (b == 0xF0)
            out += QChar(0x0401);
        else if (b == 0xF1)
            out += QChar(0x0451);
        else if (b == 0xFC)
            out += QChar(0x2116);
        else if (b >= 0xF2 && b <= 0xF7)
            out += QStringLiteral("ЄєЇїЎў").at(b - 0xF2);
        else
            out += QLatin1Char('?');
    }
    return out;
}
