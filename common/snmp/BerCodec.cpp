#include "snmp/BerCodec.h"

#include "platform/LegacyText.h"

#include <QStringList>
#include <QVarLengthArray>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Span = BerCodec::Span;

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
bool readHeader(const Span &in, Header &header)
{
    const int size = in.size;
    if (size < 2)
        return false;
    const quint8 first = in.data[1];
    quint64 length = 0;
    int headerSize = 2;
    if (first < 0x80) {
        length = first;
    } else {
        const int count = first & 0x7F;
        if (count < 1 || count > 4 || size < 2 + count)
            return false;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | in.data[2 + i];
        headerSize = 2 + count;
    }
    if (length > quint64(size - headerSize))
        return false;
    header.headerSize = headerSize;
    header.contentSize = int(length);
    return true;
}

// Common start of every decoder: the identifier, then a length that fits the buffer.
int openElement(const Span &in, quint8 tag, int wrongTagCode, Header &header)
{
    if (in.size == 0 || in.data[0] != tag)
        return wrongTagCode;
    if (!readHeader(in, header))
        return BerCodec::BadLength;
    return BerCodec::Ok;
}

const uchar *contentOf(const Span &in, const Header &h)
{
    return in.data + h.headerSize;
}

void skip(Span &in, const Header &h)
{
    in.data += h.end();
    in.size -= h.end();
}

QByteArray element(quint8 tag, const QByteArray &content)
{
    QByteArray out(BerCodec::Header_Size(content.size()) + content.size(), Qt::Uninitialized);
    char *at = BerCodec::Write_Header(out.data(), tag, content.size());
    if (!content.isEmpty())
        std::memcpy(at, content.constData(), size_t(content.size()));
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

// The widest content a reader of each unsigned type takes, in octets (a sign octet included).
int maxUnsignedOctets(quint8 tag)
{
    return tag == BerCodec::TagTimeTicks || tag == BerCodec::TagCounter64 ? 9 : 5;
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

// An arc of dotted text: plain decimal digits are read here; anything else (a sign, blanks, a
// number beyond 32 bits, no number at all) as QString reads it, a negative number keeping its
// two's-complement bits and a part that is no number counting as 0.
qint64 oidArc(const QChar *part, int length)
{
    if (length > 0 && length <= 9) {
        quint32 arc = 0;
        int i = 0;
        for (; i < length; ++i) {
            const ushort c = part[i].unicode();
            if (c < '0' || c > '9')
                break;
            arc = arc * 10 + (c - '0');
        }
        if (i == length)
            return arc;
    }
    const QString text(part, length);
    bool ok = false;
    qint64 arc = text.toUInt(&ok);
    if (!ok)
        arc = text.toInt();
    return arc;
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
    char content[4];
    const int n = Integer_Content(value, content);
    QByteArray out(2 + n, Qt::Uninitialized);
    std::memcpy(Write_Header(out.data(), TagInteger, n), content, size_t(n));
    return out;
}

int BerCodec::Integer_Content(qint32 value, char out[4])
{
    // Leading octets that only repeat the sign of the next one are left out.
    int skipped = 0;
    while (skipped < 3) {
        const quint32 top = quint32(value) >> (23 - 8 * skipped);
        const quint32 nine = top & 0x1FF;
        if (nine != 0 && nine != 0x1FF)
            break;
        ++skipped;
    }
    const int n = 4 - skipped;
    for (int i = 0; i < n; ++i)
        out[i] = char((quint32(value) >> (8 * (n - 1 - i))) & 0xFF);
    return n;
}

int BerCodec::Header_Size(int length)
{
    if (length < 0x80)
        return 2;
    int octets = 0;
    for (quint32 rest = quint32(length); rest != 0; rest >>= 8)
        ++octets;
    return 2 + octets;
}

char *BerCodec::Write_Header(char *out, quint8 tag, int length)
{
    *out++ = char(tag);
    if (length < 0x80) {
        *out++ = char(length);
        return out;
    }
    const int octets = Header_Size(length) - 2;
    *out++ = char(0x80 + octets);
    for (int i = octets - 1; i >= 0; --i)
        *out++ = char((quint32(length) >> (8 * i)) & 0xFF);
    return out;
}

QByteArray BerCodec::Encode_Octet_String(const QString &text)
{
    return element(TagOctetString, LegacyText::encode(text));
}

QByteArray BerCodec::Encode_Octets(const QByteArray &octets)
{
    return element(TagOctetString, octets);
}

QByteArray BerCodec::Encode_Null()
{
    return QByteArray("\x05\x00", 2);
}

QByteArray BerCodec::Encode_Oid(const QString &oid)
{
    QByteArray content;
    Append_Oid_Content(content, oid);
    return element(TagOid, content);
}

void BerCodec::Append_Oid_Content(QByteArray &out, const QString &oid)
{
    // Arcs run to 2^32 - 1 on the wire; the first two share one sub-identifier, and missing
    // ones count as 0.
    const QChar *text = oid.constData();
    const int size = oid.size();
    qint64 first = 0;
    int arcs = 0;
    int start = 0;
    for (int i = 0; i <= size; ++i) {
        if (i < size && text[i] != QLatin1Char('.'))
            continue;
        const qint64 arc = oidArc(text + start, i - start);
        start = i + 1;
        if (arcs == 0)
            first = arc;
        else if (arcs == 1)
            appendBase128(out, quint32(40 * first + arc));
        else
            appendBase128(out, quint32(arc));
        ++arcs;
    }
    if (arcs < 2)
        appendBase128(out, quint32(40 * first));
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

// ---- Reading in place ----

int BerCodec::Read_Integer(Span &in, qint32 &value)
{
    Header h;
    const int code = openElement(in, TagInteger, NotInteger, h);
    if (code != Ok)
        return code;
    if (h.contentSize > 4)
        return BadLength;
    const uchar *c = contentOf(in, h);
    quint32 v = 0;
    if (h.contentSize > 0 && (c[0] & 0x80))
        v = 0xFFFFFFFFu;
    for (int i = 0; i < h.contentSize; ++i)
        v = (v << 8) | c[i];
    value = qint32(v);
    skip(in, h);
    return Ok;
}

int BerCodec::Read_Octets(Span &in, quint8 tag, int wrongTagCode, Span &content)
{
    Header h;
    const int code = openElement(in, tag, wrongTagCode, h);
    if (code != Ok)
        return code;
    const Span inner(contentOf(in, h), h.contentSize);
    skip(in, h);
    content = inner; // may be `in` itself
    return Ok;
}

int BerCodec::Read_Octet_String(Span &in, QString &text)
{
    Span content;
    const int code = Read_Octets(in, TagOctetString, NotOctetString, content);
    if (code == Ok)
        text = LegacyText::decode(QByteArray::fromRawData(
            reinterpret_cast<const char *>(content.data), content.size));
    return code;
}

namespace {
// Writes a number in decimal and returns the position after it.
ushort *writeNumber(ushort *out, quint32 number)
{
    if (number < 10) { // most arcs
        *out++ = ushort('0' + number);
        return out;
    }
    if (number < 100) {
        out[0] = ushort('0' + number / 10);
        out[1] = ushort('0' + number % 10);
        return out + 2;
    }
    ushort digits[10];
    int n = 0;
    do {
        digits[n++] = ushort('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}
} // namespace

int BerCodec::Read_Oid(Span &in, OidText &text)
{
    Header h;
    const int code = openElement(in, TagOid, NotOid, h);
    if (code != Ok)
        return code;
    const uchar *c = contentOf(in, h);
    const int n = h.contentSize;
    // Every sub-identifier ends in an octet of its own and is written as at most ten digits and
    // a dot; the first one as two numbers: room for all of them is taken once.
    ushort *const begin = text.room(11 * n + 2);
    ushort *out = begin;
    bool first = true;
    int i = 0;
    while (i < n) {
        quint8 octet = c[i++];
        quint32 arc = octet;
        if (octet & 0x80) {
            quint64 value = octet & 0x7F;
            do {
                if (i == n)
                    return BadLength; // the last sub-identifier never ended
                octet = c[i++];
                value = (value << 7) | (octet & 0x7F);
                if (value > 0xFFFFFFFFu)
                    return BadLength; // an arc beyond 32 bits would come out as another OID
            } while (octet & 0x80);
            arc = quint32(value);
        }
        if (first) {
            out = writeNumber(out, arc < 80 ? arc / 40 : 2);
            *out++ = '.';
            out = writeNumber(out, arc < 80 ? arc % 40 : arc - 80);
            first = false;
        } else {
            *out++ = '.';
            out = writeNumber(out, arc);
        }
    }
    text.m_size = int(out - begin);
    skip(in, h);
    return Ok;
}

int BerCodec::Read_Oid(Span &in, QString &oid)
{
    OidText text;
    const int code = Read_Oid(in, text);
    if (code == Ok)
        oid.append(text.constData(), text.size());
    return code;
}

int BerCodec::Read_Real(Span &in, double &value)
{
    if (in.size == 0)
        return NotReal;
    const quint8 tag = in.data[0];
    if (tag != TagReal && tag != TagOpaque)
        return NotReal;
    Header h;
    if (!readHeader(in, h))
        return BadLength;
    const uchar *content = contentOf(in, h);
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
    skip(in, h);
    return Ok;
}

int BerCodec::Read_Ip_Address(Span &in, quint32 &address)
{
    if (in.size == 0 || in.data[0] != TagIpAddress)
        return NotSequence;
    if (in.size < 2 || in.data[1] != 4 || in.size < 6)
        return BadLength;
    quint32 v = 0;
    for (int i = 2; i < 6; ++i)
        v = (v << 8) | in.data[i];
    address = v;
    in.data += 6;
    in.size -= 6;
    return Ok;
}

int BerCodec::Read_Unsigned(Span &in, quint8 tag, quint64 &value)
{
    Header h;
    const int code = openElement(in, tag, NotInteger, h);
    if (code != Ok)
        return code;
    if (h.contentSize > maxUnsignedOctets(tag))
        return BadLength;
    const uchar *c = contentOf(in, h);
    quint64 v = 0;
    for (int i = 0; i < h.contentSize; ++i)
        v = (v << 8) | c[i];
    value = v;
    skip(in, h);
    return Ok;
}

int BerCodec::Read_Opaque(Span &in, QByteArray &octets)
{
    Header h;
    const int code = openElement(in, TagOpaque, NotOctetString, h);
    if (code != Ok)
        return code;
    octets = QByteArray(reinterpret_cast<const char *>(contentOf(in, h)), h.contentSize);
    skip(in, h);
    return Ok;
}

int BerCodec::Read_Constructed(Span &in, quint8 tag, int wrongTagCode, int lengthCode,
                               Span &content)
{
    if (in.size == 0 || in.data[0] != tag)
        return wrongTagCode;
    Header h;
    if (!readHeader(in, h) || h.end() != in.size)
        return lengthCode;
    const Span inner(contentOf(in, h), h.contentSize);
    skip(in, h);
    content = inner; // may be `in` itself
    return Ok;
}

int BerCodec::Read_Element(Span &in, Span &element)
{
    Header h;
    if (!readHeader(in, h))
        return BadLength;
    const Span whole(in.data, h.end());
    skip(in, h);
    element = whole; // may be `in` itself
    return Ok;
}

// ---- The QByteArray forms ----

namespace {

// Runs an in-place reader over `buffer` and hands back what follows the element in `rest`.
template <typename Reader>
int readFrom(const QByteArray &buffer, QByteArray &rest, Reader read)
{
    Span in(buffer);
    const int code = read(in);
    if (code == BerCodec::Ok)
        rest = buffer.mid(buffer.size() - in.size);
    return code;
}

int decodeConstructed(const QByteArray &buffer, QByteArray &content, quint8 tag, int wrongTagCode,
                      int lengthCode)
{
    Span in(buffer);
    Span inner;
    const int code = BerCodec::Read_Constructed(in, tag, wrongTagCode, lengthCode, inner);
    if (code == BerCodec::Ok)
        content = buffer.mid(int(inner.data - reinterpret_cast<const uchar *>(buffer.constData())),
                             inner.size);
    return code;
}

int decodeUnsigned32(const QByteArray &buffer, QByteArray &rest, quint32 &value, quint8 tag)
{
    quint64 v = 0;
    const int code =
        readFrom(buffer, rest, [&](Span &in) { return BerCodec::Read_Unsigned(in, tag, v); });
    if (code == BerCodec::Ok)
        value = quint32(v);
    return code;
}

} // namespace

int BerCodec::Decode_Integer(const QByteArray &buffer, QByteArray &rest, qint32 &value)
{
    return readFrom(buffer, rest, [&](Span &in) { return Read_Integer(in, value); });
}

int BerCodec::Decode_Octet_String(const QByteArray &buffer, QByteArray &rest, QString &text)
{
    return readFrom(buffer, rest, [&](Span &in) { return Read_Octet_String(in, text); });
}

int BerCodec::Decode_Oid(const QByteArray &buffer, QByteArray &rest, QString &oid)
{
    return readFrom(buffer, rest, [&](Span &in) { return Read_Oid(in, oid); });
}

int BerCodec::Decode_Real(const QByteArray &buffer, QByteArray &rest, double &value)
{
    return readFrom(buffer, rest, [&](Span &in) { return Read_Real(in, value); });
}

int BerCodec::Decode_Ip_Address(const QByteArray &buffer, QByteArray &rest, quint32 &address)
{
    return readFrom(buffer, rest, [&](Span &in) { return Read_Ip_Address(in, address); });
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
    return readFrom(buffer, rest, [&](Span &in) { return Read_Unsigned(in, TagTimeTicks, value); });
}

int BerCodec::Decode_Counter64(const QByteArray &buffer, QByteArray &rest, quint64 &value)
{
    return readFrom(buffer, rest,
                    [&](Span &in) { return Read_Unsigned(in, TagCounter64, value); });
}

int BerCodec::Decode_Opaque(const QByteArray &buffer, QByteArray &rest, QByteArray &octets)
{
    QByteArray content;
    const int code = readFrom(buffer, rest, [&](Span &in) { return Read_Opaque(in, content); });
    if (code == Ok)
        octets = content;
    return code;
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
    Span in(buffer);
    Span first;
    const int code = Read_Element(in, first);
    if (code != Ok)
        return code;
    const QByteArray head = buffer.left(first.size);
    rest = buffer.mid(first.size);
    element = head;
    return Ok;
}
