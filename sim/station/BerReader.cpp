#include "BerReader.h"

namespace stationsim {

BerReader::BerReader(const QByteArray &data) : m_data(data), m_pos(0), m_end(data.size()) {}

BerReader::BerReader(const QByteArray &data, const BerElement &inside)
    : m_data(data), m_pos(inside.contentStart), m_end(inside.contentStart + inside.contentLength)
{
}

bool BerReader::next(BerElement &element)
{
    const auto *bytes = reinterpret_cast<const uchar *>(m_data.constData());
    int pos = m_pos;
    if (m_end - pos < 2)
        return false;
    const quint8 tag = bytes[pos++];
    // High-tag-number identifiers (low five bits all set) never occur in SNMP.
    if ((tag & 0x1F) == 0x1F)
        return false;
    const quint8 first = bytes[pos++];
    qint64 length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        // 0x80 is the indefinite form, which SNMP does not use; more than four length octets
        // cannot describe anything that fits a datagram.
        const int count = first & 0x7F;
        if (count == 0 || count > 4 || m_end - pos < count)
            return false;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | bytes[pos++];
    }
    if (length > m_end - pos)
        return false;
    element.tag = tag;
    element.start = m_pos;
    element.contentStart = pos;
    element.contentLength = static_cast<int>(length);
    m_pos = pos + static_cast<int>(length);
    return true;
}

bool BerReader::next(quint8 tag, BerElement &element)
{
    const int saved = m_pos;
    BerElement found;
    if (!next(found))
        return false;
    if (found.tag != tag) {
        m_pos = saved;
        return false;
    }
    element = found;
    return true;
}

QByteArray BerReader::content(const BerElement &element) const
{
    return m_data.mid(element.contentStart, element.contentLength);
}

QByteArray BerReader::whole(const BerElement &element) const
{
    return m_data.mid(element.start, element.contentStart + element.contentLength - element.start);
}

bool BerReader::toInteger(const QByteArray &content, qint32 &value)
{
    if (content.isEmpty() || content.size() > 4)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(content.constData());
    quint32 v = (bytes[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (int i = 0; i < content.size(); ++i)
        v = (v << 8) | bytes[i];
    value = static_cast<qint32>(v);
    return true;
}

bool BerReader::toUnsigned(const QByteArray &content, int maxBits, quint64 &value)
{
    const int maxOctets = maxBits / 8;
    const auto *bytes = reinterpret_cast<const uchar *>(content.constData());
    int n = content.size();
    int start = 0;
    if (n == 0)
        return false;
    if (n == maxOctets + 1) {
        if (bytes[0] != 0)
            return false;
        start = 1;
    } else if (n > maxOctets) {
        return false;
    } else if (bytes[0] & 0x80) {
        // Without a leading zero octet this would be a negative number.
        return false;
    }
    quint64 v = 0;
    for (int i = start; i < n; ++i)
        v = (v << 8) | bytes[i];
    value = v;
    return true;
}

bool BerReader::toOid(const QByteArray &content, QString &dotted)
{
    const auto *bytes = reinterpret_cast<const uchar *>(content.constData());
    const int n = content.size();
    if (n == 0)
        return false;
    QString text;
    bool first = true;
    int i = 0;
    while (i < n) {
        // A sub-identifier may not begin with the padding octet 0x80.
        if (bytes[i] == 0x80)
            return false;
        quint64 v = 0;
        bool done = false;
        while (i < n) {
            const uchar b = bytes[i++];
            v = (v << 7) | (b & 0x7F);
            if (v > 0xFFFFFFFFull)
                return false;
            if (!(b & 0x80)) {
                done = true;
                break;
            }
        }
        if (!done)
            return false;
        if (first) {
            const quint64 a = v < 80 ? v / 40 : 2;
            const quint64 b = v < 80 ? v % 40 : v - 80;
            text = QString::number(a) + '.' + QString::number(b);
            first = false;
        } else {
            text += '.' + QString::number(v);
        }
    }
    dotted = text;
    return true;
}

} // namespace stationsim
