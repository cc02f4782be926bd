#include "ConsoleQuery.h"

#include "PsFrame.h"
#include "snmp/BerCodec.h"
#include "snmp/SnmpCommunity.h"

QByteArray ConsoleQuery::stateRequest(quint8 sequence)
{
    QByteArray payload(1, char(0xD2));
    payload += char(sequence);
    return PsFrame::datagram(payload);
}

bool ConsoleQuery::readStateAnswer(const QByteArray &datagram, quint8 sequence, QByteArray *text)
{
    QByteArray payload;
    if (!PsFrame::payloadOf(datagram, &payload) || payload.size() < 2 ||
        quint8(payload[0]) != 0xD3 || quint8(payload[1]) != sequence)
        return false;
    QByteArray piece = payload.mid(2, kMaxStateText);
    const int end = piece.indexOf('\0');
    if (end >= 0)
        piece.truncate(end);
    *text = piece;
    return true;
}

QByteArray ConsoleQuery::sysDescrRequest(quint8 r1, quint8 r2, const QString &community)
{
    // Request-id as two octets, error-status 0, error-index 0, one binding sysDescr.0 = NULL.
    QByteArray pdu = QByteArray::fromHex("0202");
    pdu += char(r1);
    pdu += char(r2);
    pdu += QByteArray::fromHex("020100"
                               "020100"
                               "300e"
                               "300c"
                               "06082b06010201010100"
                               "0500");
    return BerCodec::Encode_Sequence(BerCodec::Encode_Integer(1) +
                                     BerCodec::Encode_Octet_String(community) +
                                     BerCodec::Encode_Get_Request_Pdu(pdu));
}

bool ConsoleQuery::readSysDescr(const QByteArray &datagram, QByteArray *value,
                                const QString &community)
{
    static const QByteArray tail = QByteArray::fromHex("0601020101010004");
    if (datagram.isEmpty() || quint8(datagram[0]) != 0x30)
        return false;
    // The answer repeats the community before the binding: a community of another length than
    // the default's moves the binding by as many bytes.
    const int shift = BerCodec::Encode_Octet_String(community).size() -
                      BerCodec::Encode_Octet_String(SnmpCommunity::defaultCommunity()).size();
    for (int p = 30 + shift; p <= 39 + shift; ++p) {
        if (datagram.size() < p + tail.size() + 1)
            return false;
        if (datagram.mid(p, tail.size()) != tail)
            continue;
        // The string's length: short form, or the long form an agent uses past 127 bytes.
        int at = p + tail.size();
        const int first = quint8(datagram[at++]);
        qint64 length = first;
        if (first & 0x80) {
            const int bytes = first & 0x7F;
            if (bytes == 0 || bytes > 2 || datagram.size() < at + bytes)
                return false;
            length = 0;
            for (int i = 0; i < bytes; ++i)
                length = (length << 8) | quint8(datagram[at++]);
        }
        if (length > datagram.size() - at)
            return false;
        QByteArray string = datagram.mid(at, int(length));
        const int end = string.indexOf('\0');
        if (end >= 0)
            string.truncate(end);
        *value = string;
        return true;
    }
    return false;
}

QString ConsoleQuery::echoLine(const IcmpEcho::Result &result)
{
    if (result.error != 0)
        return QStringLiteral("Ping(ICMP): неудачно (error:%1)\r\n").arg(result.error);
    const QString time =
        result.roundTripMs == 0 ? QStringLiteral("<1") : QString::number(result.roundTripMs);
    return QStringLiteral("Ping(ICMP): ответ от %1: TTL=%2, время %3 мс\r\n")
        .arg(QHostAddress(result.from).toString())
        .arg(result.ttl)
        .arg(time);
}
