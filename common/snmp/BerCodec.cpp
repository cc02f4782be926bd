#include "snmp/BerCodec.h"

#include "platform/LegacyText.h"

#include <QStringList>
#include <QVarLengthArray>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Identifier and length octets of the element at the front of a buffer.
struct Header
{
    int headerSize = 0;
    int contentSize = 0;
    int end() const { return headerSize + contentSize; }
};

// Reads the definite length form (short, or long with one to four octets) and checks that the
// content lies within the buffer. The indefinite form (0x80) and longer length fields are refused:
// the stations never send them.
bool readHeader(const QByteArray &buffer, Header &header)
{
    const int size = buffer.size();
    if (size < 2)
        return false;
    const quint8 first = quint8(buffer.at(1));
    quint64 length = 0;
    int headerSize = 2;
    if (first < 0x80) {
        length = first;
    } else {
        const int count = first & 0x7F;
        if (count < 1 || count > 4 || size < 2 + count)
            return false;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(buffer.at(2 + i));
        headerSize = 2 + count;
    }
    if (length > quint64(size - headerSize))
        return false;
    header.headerSize = headerSize;
    header.contentSize = int(length);
    return true;
}

// Common start of every decoder: the identifier, then a length that fits the buffer.
int openElement(const QByteArray &buffer, quint8 tag, int wrongTagCode, Header &header)
{
    if (buffer.isEmpty() || quint8(buffer.at(0)) != tag)
        return wrongTagCode;
    if (!readHeader(buffer, header))
        return BerCodec::BadLength;
    return BerCodec::Ok;
}

QByteArray lengthOctets(int length)
{
    QByteArray out;
    if (length < 0x80) {
        out.append(char(length));
        return out;
    }
    QByteArray digits;
    for (quint32 rest = quint32(length); rest != 0; rest >>= 8)
        digits.prepend(char(rest & 0xFF));
    out.append(char(0x80 + digits.size()));
    out.append(digits);
    return out;
}

QByteArray element(quint8 tag, const QByteArray &content)
{
    QByteArray out;
    out.reserve(content.size() + 6);
    out.append(char(tag));
    out.append(lengthOctets(content.size()));
    out.append(content);
    return out;
}

// Significant octets of an unsigned number, with a 00 in front when the first has bit 8 set, so
// that a reader taking the content as two's complement still sees a positive number.
QByteArray unsignedContent(quint64 value)
{
    QByteArray digits;
    do {
        digits.prepend(char(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    if (quint8(digits.at(0)) & 0x80)
        digits.prepend('\0');
    return digits;
}

// Reads an unsigned content of at most maxOctets octets; the value keeps its low 64 bits.
int decodeUnsigned(const QByteArray &buffer, QByteArray &rest, quint64 &value, quint8 tag,
                   int maxOctets)
{
    Header h;
    const int code = openElement(buffer, tag, BerCodec::NotInteger, h);
    if (code != BerCodec::Ok)
        return code;
    if (h.contentSize > maxOctets)
        return BerCodec::BadLength;
    quint64 v = 0;
    for (int i = 0; i < h.contentSize; ++i)
        v = (v << 8) | quint8(buffer.at(h.headerSize + i));
    value = v;
    rest = buffer.mid(h.end());
    return BerCodec::Ok;
}

int decodeUnsigned32(const QByteArray &buffer, QByteArray &rest, quint32 &value, quint8 tag)
{
    quint64 v = 0;
    const int code = decodeUnsigned(buffer, rest, v, tag, 5);
    if (code == BerCodec::Ok)
        value = quint32(v);
    return code;
}

int decodeConstructed(const QByteArray &buffer, QByteArray &content, quint8 tag, int wrongTagCode,
                      int lengthCode)
{
    if (buffer.isEmpty() || quint8(buffer.at(0)) != tag)
        return wrongTagCode;
    Header h;
    if (!readHeader(buffer, h) || h.end() != buffer.size())
        return lengthCode;
    content = buffer.mid(h.headerSize, h.contentSize);
    return BerCodec::Ok;
}

void appendBase128(QByteArray &out, quint32 value)
{
    char groups[5];
    int n = 0;
    do {
        groups[n++] = char(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.append(char(groups[--n] | 0x80));
    out.append(groups[0]);
}

// Value of a binary REAL: sign, base, scale and exponent from the first octet, then the mantissa.
int decodeBinaryReal(const uchar *content, int size, double &value)
{
    const quint8 first = content[0];
    const int baseBits = (first >> 4) & 0x03;
    if (baseBits == 3)
        return BerCodec::BadRealBase;
    const int bitsPerDigit = baseBits == 0 ? 1 : (baseBits == 1 ? 3 : 4);
    const int scale = (first >> 2) & 0x03;
    int pos = 1;
    int exponentSize = (first & 0x03) + 1;
    if ((first & 0x03) == 3) {
        if (pos >= size)
            return BerCodec::BadLength;
        exponentSize = content[pos++];
    }
    if (exponentSize > size - pos)
        return BerCodec::BadLength;
    // Exponents beyond ±2^40 are far outside any double; clamping keeps the arithmetic defined.
    const qint64 limit = qint64(1) << 40;
    qint64 exponent = 0;
    if (exponentSize >= 1 && (content[pos] & 0x80))
        exponent = -1;
    for (int i = 0; i < exponentSize; ++i) {
        exponent = exponent * 256 + content[pos + i];
        exponent = qBound(-limit, exponent, limit);
    }
    pos += exponentSize;
    double mantissa = 0;
    for (int i = pos; i < size; ++i)
        mantissa = mantissa * 256 + content[i];
    const qint64 shift = qBound<qint64>(-100000, exponent * bitsPerDigit + scale, 100000);
    const double magnitude = std::ldexp(mantissa, int(shift));
    value = (first & 0x40) ? -magnitude : magnitude;
    return BerCodec::Ok;
}

} // namespace

QByteArray BerCodec::Encode_Integer(qint32 value)
{
    QByteArray digits;
    for (int shift = 24; shift >= 0; shift -= 8)
        digits.append(char((quint32(value) >> shift) & 0xFF));
    while (digits.size() > 1) {
        const quint8 lead = quint8(digits.at(0));
        const quint8 next = quint8(digits.at(1));
        if ((lead == 0x00 && !(next & 0x80)) || (lead == 0xFF && (next & 0x80)))
            digits.remove(0, 1);
        else
            break;
    }
    return element(TagInteger, digits);
}

QByteArray BerCodec::Encode_Octet_String(const QString &text)
{
    return element(TagOctetString, LegacyText::encode(text));
}

QByteArray BerCodec::Encode_Null()
{
    return QByteArray("\x05\x00", 2);
}

QByteArray BerCodec::Encode_Oid(const QString &oid)
{
    // Arcs run to 2^32 - 1 on the wire; a negative number keeps its two's-complement bits, and
    // a part that is no number (an empty one included) counts as 0.
    QVarLengthArray<qint64, 32> arcs;
    for (const QStringRef &part : oid.splitRef(QLatin1Char('.'))) {
        bool ok = false;
        qint64 arc = part.toUInt(&ok);
        if (!ok)
            arc = part.toInt();
        arcs.append(arc);
    }
    while (arcs.size() < 2)
        arcs.append(0);
    QByteArray content;
    content.reserve(arcs.size() * 2 + 4);
    appendBase128(content, quint32(40 * arcs.at(0) + arcs.at(1)));
    for (int i = 2; i < arcs.size(); ++i)
        appendBase128(content, quint32(arcs.at(i)));
    return element(TagOid, content);
}

QByteArray BerCodec::Encode_Real(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    if (std::isnan(value))
        return QByteArray("\x09\x01\x42", 3);
    if (std::isinf(value))
        return negative ? QByteArray("\x09\x01\x41", 3) : QByteArray("\x09\x01\x40", 3);
    if (value == 0)
        return negative ? QByteArray("\x09\x01\x43", 3) : QByteArray("\x09\x03\x80\x00\x00", 5);

    const int biased = int((bits >> 52) & 0x7FF);
    quint64 mantissa = bits & ((quint64(1) << 52) - 1);
    int exponent = -1074; // subnormal numbers
    if (biased != 0) {
        mantissa |= quint64(1) << 52;
        exponent = biased - 1075;
    }
    QByteArray content;
    content.append(char(negative ? 0xC1 : 0x81));
    content.append(char((quint16(exponent) >> 8) & 0xFF));
    content.append(char(quint16(exponent) & 0xFF));
    for (int shift = 48; shift >= 0; shift -= 8)
        content.append(char((mantissa >> shift) & 0xFF));
    return element(TagReal, content);
}

QByteArray BerCodec::Encode_Sequence(const QByteArray &content)
{
    return element(TagSequence, content);
}

QByteArray BerCodec::Encode_Ip_Address(quint32 address)
{
    QByteArray content;
    for (int shift = 24; shift >= 0; shift -= 8)
        content.append(char((address >> shift) & 0xFF));
    return element(TagIpAddress, content);
}

QByteArray BerCodec::Encode_Counter32(quint32 value)
{
    return element(TagCounter32, unsignedContent(value));
}

QByteArray BerCodec::Encode_Gauge32(quint32 value)
{
    return element(TagGauge32, unsignedContent(value));
}

QByteArray BerCodec::Encode_TimeTicks(quint64 value)
{
    return element(TagTimeTicks, unsignedContent(value & 0xFFFFFFFFu));
}

QByteArray BerCodec::Encode_TimeTicks_Raw(const QByteArray &content)
{
    return element(TagTimeTicks, content);
}

QByteArray BerCodec::Encode_Opaque(const QByteArray &octets)
{
    return element(TagOpaque, octets);
}

QByteArray BerCodec::Encode_Counter64(quint64 value)
{
    return element(TagCounter64, unsignedContent(value));
}

QByteArray BerCodec::Encode_UInteger32(quint32 value)
{
    return element(TagUInteger32, unsignedContent(value));
}

QByteArray BerCodec::Encode_Get_Request_Pdu(const QByteArray &content)
{
    return element(TagGetRequestPdu, content);
}

QByteArray BerCodec::Encode_Get_Next_Request_Pdu(const QByteArray &content)
{
    return element(TagGetNextRequestPdu, content);
}

QByteArray BerCodec::Encode_Get_Response_Pdu(const QByteArray &content)
{
    return element(TagGetResponsePdu, content);
}

QByteArray BerCodec::Encode_Set_Request_Pdu(const QByteArray &content)
{
    return element(TagSetRequestPdu, content);
}

QByteArray BerCodec::Encode_Trap_Pdu(const QByteArray &content)
{
    return element(TagTrapPdu, content);
}

int BerCodec::Decode_Integer(const QByteArray &buffer, QByteArray &rest, qint32 &value)
{
    Header h;
    const int code = openElement(buffer, TagInteger, NotInteger, h);
    if (code != Ok)
        return code;
    if (h.contentSize > 4)
        return BadLength;
    quint32 v = 0;
    if (h.contentSize > 0 && (quint8(buffer.at(h.headerSize)) & 0x80))
        v = 0xFFFFFFFFu;
    for (int i = 0; i < h.contentSize; ++i)
        v = (v << 8) | quint8(buffer.at(h.headerSize + i));
    value = qint32(v);
    rest = buffer.mid(h.end());
    return Ok;
}

int BerCodec::Decode_Octet_String(const QByteArray &buffer, QByteArray &rest, QString &text)
{
    Header h;
    const int code = openElement(buffer, TagOctetString, NotOctetString, h);
    if (code != Ok)
        return code;
    text = LegacyText::decode(buffer.mid(h.headerSize, h.contentSize));
    rest = buffer.mid(h.end());
    return Ok;
}

int BerCodec::Decode_Oid(const QByteArray &buffer, QByteArray &rest, QString &oid)
{
    Header h;
    const int code = openElement(buffer, TagOid, NotOid, h);
    if (code != Ok)
        return code;
    // Up to 11 characters per arc ("." and ten digits), converted to a QString once.
    QVarLengthArray<char, 128> text;
    const auto appendNumber = [&text](quint64 number) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = char('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (n > 0)
            text.append(digits[--n]);
    };
    quint64 value = 0;
    bool first = true;
    bool pending = false;
    for (int i = 0; i < h.contentSize; ++i) {
        const quint8 octet = quint8(buffer.at(h.headerSize + i));
        value = (value << 7) | (octet & 0x7F);
        pending = true;
        if (value > 0xFFFFFFFFu)
            return BadLength; // an arc beyond 32 bits would come out as another OID
        if (octet & 0x80)
            continue;
        if (first) {
            appendNumber(value < 80 ? value / 40 : 2);
            text.append('.');
            appendNumber(value < 80 ? value % 40 : value - 80);
            first = false;
        } else {
            text.append('.');
            appendNumber(value);
        }
        value = 0;
        pending = false;
    }
    if (pending)
        return BadLength; // the last sub-identifier never ended
    oid += QLatin1String(text.constData(), text.size());
    rest = buffer.mid(h.end());
    return Ok;
}

int BerCodec::Decode_Real(const QByteArray &buffer, QByteArray &rest, double &value)
{
    if (buffer.isEmpty())
        return NotReal;
    const quint8 tag = quint8(buffer.at(0));
    if (tag != TagReal && tag != TagOpaque)
        return NotReal;
    Header h;
    if (!readHeader(buffer, h))
        return BadLength;
    const uchar *content = reinterpret_cast<const uchar *>(buffer.constData()) + h.headerSize;
    const int size = h.contentSize;
    double v = 0;

    if (tag == TagOpaque) {
        // An Opaque float: 9F 78 04 and the IEEE single, most significant octet first.
        if (size > 3) {
            quint32 bits = 0;
            for (int i = 3; i < size; ++i)
                bits = (bits << 8) | content[i];
            float f = 0;
            std::memcpy(&f, &bits, sizeof f);
            v = double(f);
        }
    } else if (size > 0) {
        const quint8 first = content[0];
        if (first & 0x80) {
            const int code = decodeBinaryReal(content, size, v);
            if (code != Ok)
                return code;
        } else if (first & 0x40) {
            switch (first) {
            case 0x40:
                v = std::numeric_limits<double>::infinity();
                break;
            case 0x41:
                v = -std::numeric_limits<double>::infinity();
                break;
            case 0x42:
                v = std::numeric_limits<double>::quiet_NaN();
                break;
            case 0x43:
                v = 0.0;
                break;
            default:
                return BadRealSpecial;
            }
        } else {
            bool ok = false;
            const QString text =
                QString::fromLatin1(reinterpret_cast<const char *>(content) + 1, size - 1);
            v = text.toDouble(&ok);
            if (!ok)
                v = 0;
        }
    }
    value = v;
    rest = buffer.mid(h.end());
    return Ok;
}

int BerCodec::Decode_Ip_Address(const QByteArray &buffer, QByteArray &rest, quint32 &address)
{
    if (buffer.isEmpty() || quint8(buffer.at(0)) != TagIpAddress)
        return NotSequence;
    if (buffer.size() < 2 || quint8(buffer.at(1)) != 4 || buffer.size() < 6)
        return BadLength;
    quint32 v = 0;
    for (int i = 2; i < 6; ++i)
        v = (v << 8) | quint8(buffer.at(i));
    address = v;
    rest = buffer.mid(6);
    return Ok;
}

int BerCodec::Decode_Counter32(const QByteArray &buffer, QByteArray &rest, quint32 &value)
{
    return decodeUnsigned32(buffer, rest, value, TagCounter32);
}

int BerCodec::Decode_Gauge32(const QByteArray &buffer, QByteArray &rest, quint32 &value)
{
    return decodeUnsigned32(buffer, rest, value, TagGauge32);
}

int BerCodec::Decode_UInteger32(const QByteArray &buffer, QByteArray &rest, quint32 &value)
{
    return decodeUnsigned32(buffer, rest, value, TagUInteger32);
}

int BerCodec::Decode_TimeTicks(const QByteArray &buffer, QByteArray &rest, quint64 &value)
{
    return decodeUnsigned(buffer, rest, value, TagTimeTicks, 9);
}

int BerCodec::Decode_Counter64(const QByteArray &buffer, QByteArray &rest, quint64 &value)
{
    return decodeUnsigned(buffer, rest, value, TagCounter64, 9);
}

int BerCodec::Decode_Opaque(const QByteArray &buffer, QByteArray &rest, QByteArray &octets)
{
    Header h;
    const int code = openElement(buffer, TagOpaque, NotOctetString, h);
    if (code != Ok)
        return code;
    const QByteArray content = buffer.mid(h.headerSize, h.contentSize);
    rest = buffer.mid(h.end());
    octets = content;
    return Ok;
}

int BerCodec::Decode_Sequence(const QByteArray &buffer, QByteArray &content)
{
    return decodeConstructed(buffer, content, TagSequence, NotSequence, BadLength);
}

int BerCodec::Decode_Get_Response_Pdu(const QByteArray &buffer, QByteArray &content)
{
    return decodeConstructed(buffer, content, TagGetResponsePdu, NotExpectedPdu, PduLength);
}

int BerCodec::Decode_Trap_Pdu(const QByteArray &buffer, QByteArray &content)
{
    return decodeConstructed(buffer, content, TagTrapPdu, NotExpectedPdu, PduLength);
}

int BerCodec::Split_Element(const QByteArray &buffer, QByteArray &element, QByteArray &rest)
{
    Header h;
    if (!readHeader(buffer, h))
        return BadLength;
    const QByteArray first = buffer.left(h.end());
    rest = buffer.mid(h.end());
    element = first;
    return Ok;
}
