#pragma once

#include <QByteArray>
#include <QString>

// The simulator's own encoders: every reply is put together from these pieces, never from the
// suite's codec.
namespace stationsim::ber {

enum Tag : quint8 {
    Integer = 0x02,
    OctetString = 0x04,
    Null = 0x05,
    ObjectId = 0x06,
    Real = 0x09,
    Sequence = 0x30,
    IpAddress = 0x40,
    Counter32 = 0x41,
    Gauge32 = 0x42,
    TimeTicks = 0x43,
    Opaque = 0x44,
    Counter64 = 0x46,
    UInteger32 = 0x47,
    NoSuchObject = 0x80,
    NoSuchInstance = 0x81,
    EndOfMibView = 0x82,
    GetRequest = 0xA0,
    GetNextRequest = 0xA1,
    GetResponse = 0xA2,
    SetRequest = 0xA3,
};

// Identifier, definite length (short form up to 127, else 0x81.. with the fewest octets) and
// content.
QByteArray element(quint8 tag, const QByteArray &content);

// Shortest two's-complement content.
QByteArray integerContent(qint32 value);
// Significant octets, with a 00 in front when the first has bit 8 set; 0 is one 00 octet.
QByteArray unsignedContent(quint64 value);
// Dotted text to sub-identifiers; false when the text is not an OID (fewer than two arcs, a
// first arc above 2, a second arc of 40 or more under 0 or 1, an arc above 2^32 - 1).
bool oidContent(const QString &dotted, QByteArray &content);
// The X.690 forms: empty for +0, 43 for -0, 40/41/42 for the infinities and NaN, otherwise the
// binary form with base 2, an odd mantissa and the shortest exponent.
QByteArray realContent(double value);

QByteArray integer(qint32 value);

} // namespace stationsim::ber
