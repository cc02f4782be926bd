#pragma once

#include "station/BerReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// BER written out by hand, apart from the suite's codec.
inline QByteArray tlv(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    if (content.size() < 0x80) {
        out.append(char(content.size()));
    } else if (content.size() < 0x100) {
        out.append(char(0x81));
        out.append(char(content.size()));
    } else {
        out.append(char(0x82));
        out.append(char(content.size() >> 8));
        out.append(char(content.size() & 0xFF));
    }
    return out + content;
}

inline QByteArray integer(int value)
{
    QByteArray c;
    if (value < 0x80)
        c.append(char(value));
    else if (value < 0x8000)
        c.append(char(value >> 8)).append(char(value & 0xFF));
    else
        c.append(char(0)).append(char(value >> 8)).append(char(value & 0xFF));
    return tlv(0x02, c);
}

inline QByteArray oid(const QString &text)
{
    const QStringList arcs = text.split('.');
    QByteArray c(1, char(40 * arcs.at(0).toInt() + arcs.at(1).toInt()));
    for (int i = 2; i < arcs.size(); ++i) {
        quint32 v = arcs.at(i).toUInt();
        QByteArray enc(1, char(v & 0x7F));
        while (v >>= 7)
            enc.prepend(char(0x80 | (v & 0x7F)));
        c += enc;
    }
    return tlv(0x06, c);
}


// A request (its PDU tag, and a SetRequest's one binding) as the simulator's own reader sees it.
struct SetSeen
{
    bool ok = false;
    quint8 pdu = 0;
    QString community;
    qint32 requestId = -1;
    QString oid;
    quint8 valueTag = 0;
    qint32 value = -1;
};

inline SetSeen readSet(const QByteArray &octets)
{
    using stationsim::BerElement;
    using stationsim::BerReader;
    SetSeen seen;
    BerReader top(octets);
    BerElement message, version, community, pdu, id, status, index, list, binding, name, value;
    if (!top.next(0x30, message))
        return seen;
    BerReader in(octets, message);
    if (!in.next(0x02, version) || !in.next(0x04, community) || !in.next(pdu))
        return seen;
    seen.pdu = pdu.tag;
    seen.community = QString::fromLatin1(in.content(community));
    BerReader body(octets, pdu);
    if (!body.next(0x02, id) || !body.next(0x02, status) || !body.next(0x02, index)
        || !body.next(0x30, list))
        return seen;
    BerReader::toInteger(body.content(id), seen.requestId);
    BerReader bindings(octets, list);
    if (!bindings.next(0x30, binding) || !bindings.atEnd())
        return seen;
    BerReader pair(octets, binding);
    if (!pair.next(0x06, name) || !pair.next(value))
        return seen;
    BerReader::toOid(pair.content(name), seen.oid);
    seen.valueTag = value.tag;
    BerReader::toInteger(pair.content(value), seen.value);
    seen.ok = true;
    return seen;
}

