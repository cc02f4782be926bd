#pragma once

#include <QByteArray>
#include <QString>

namespace stationsim {

// One element found by BerReader: its identifier and where its content lies in the buffer.
struct BerElement
{
    quint8 tag = 0;
    int start = 0; // the identifier octet
    int contentStart = 0;
    int contentLength = 0;
};

// The simulator's own reader of BER elements, kept apart from the suite's codec so that a fault
// shared by the codec's encoder and decoder cannot hide in a test. It reads a window of a buffer
// one element at a time and never looks outside that window: every length is held against the
// octets that remain before anything is read. Only what an SNMP request needs is accepted:
// single-octet identifiers and definite lengths of at most four length octets.
class BerReader
{
public:
    explicit BerReader(const QByteArray &data);
    // The content of an element read earlier, as a reader of its own.
    BerReader(const QByteArray &data, const BerElement &inside);

    bool atEnd() const { return m_pos == m_end; }
    // Reads the element at the cursor and moves past it; false, with the cursor unchanged, when
    // the octets there are not one well-formed element.
    bool next(BerElement &element);
    // next() that also requires the identifier.
    bool next(quint8 tag, BerElement &element);

    QByteArray content(const BerElement &element) const;
    // The whole element: identifier, length octets and content.
    QByteArray whole(const BerElement &element) const;

    // Content decoders; false when the content is not a valid value of the type.
    static bool toInteger(const QByteArray &content, qint32 &value);
    // An unsigned value of at most maxBits (32 or 64); one leading zero octet may precede a
    // value whose first octet has bit 8 set.
    static bool toUnsigned(const QByteArray &content, int maxBits, quint64 &value);
    static bool toOid(const QByteArray &content, QString &dotted);

private:
    const QByteArray &m_data;
    int m_pos;
    int m_end;
};

} // namespace stationsim
