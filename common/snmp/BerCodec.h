#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// The suite's own encoder and decoder for the BER forms that SNMP uses with the stations.
// It holds no state: every operation is static, and a BerCodec object on the stack serves as a
// plain handle for callers that prefer to write codec.Encode_Integer(...).
//
// Encoders return the whole element (identifier, definite length, content). Decoders read the
// element at the front of `buffer`; on success they store the value, hand back what follows the
// element in `rest` (which may be the same object as `buffer`) and return 0. On any other result
// nothing is stored and `rest` is untouched. Every length is held against the octets that remain,
// so a damaged datagram gives a result code, never a read outside the buffer.
class BerCodec
{
public:
    // Identifiers of the types the suite speaks.
    enum Identifier : quint8 {
        TagInteger = 0x02,
        TagOctetString = 0x04,
        TagNull = 0x05,
        TagOid = 0x06,
        TagReal = 0x09,
        TagSequence = 0x30,
        TagIpAddress = 0x40,
        TagCounter32 = 0x41,
        TagGauge32 = 0x42,
        TagTimeTicks = 0x43,
        TagOpaque = 0x44,
        TagCounter64 = 0x46,
        TagUInteger32 = 0x47,
        TagGetRequestPdu = 0xA0,
        TagGetNextRequestPdu = 0xA1,
        TagGetResponsePdu = 0xA2,
        TagSetRequestPdu = 0xA3,
        TagTrapPdu = 0xA4,
    };

    // Result codes of the decoders.
    enum Result : int {
        Ok = 0,
        // Decode_Sequence / Decode_Ip_Address: wrong identifier.
        NotSequence = 1,
        // Lengths: content not filling the buffer, running past it, or a malformed length.
        BadLength = 2,
        NotInteger = 3,
        NotOctetString = 4,
        NotExpectedPdu = 5,
        // Decode_Oid: wrong identifier; PDU decoders: content does not fill the buffer.
        NotOid = 6,
        PduLength = 6,
        NotReal = 20,
        BadRealSpecial = 21,
        BadRealBase = 23,
    };

    static QByteArray Encode_Integer(qint32 value);
    // Text goes out in Windows-1251, the same code page that Decode_Octet_String reads.
    static QByteArray Encode_Octet_String(const QString &text);
    // The octets as they are, zeros included (a MAC address may begin with 00).
    static QByteArray Encode_Octets(const QByteArray &octets);
    static QByteArray Encode_Null();
    static QByteArray Encode_Oid(const QString &oid);
    static QByteArray Encode_Real(double value);
    static QByteArray Encode_Sequence(const QByteArray &content);
    static QByteArray Encode_Ip_Address(quint32 address);
    static QByteArray Encode_Counter32(quint32 value);
    static QByteArray Encode_Gauge32(quint32 value);
    // Only the low 32 bits are encoded, the range of the type.
    static QByteArray Encode_TimeTicks(quint64 value);
    static QByteArray Encode_TimeTicks_Raw(const QByteArray &content);
    static QByteArray Encode_Opaque(const QByteArray &octets);
    static QByteArray Encode_Counter64(quint64 value);
    static QByteArray Encode_UInteger32(quint32 value);
    static QByteArray Encode_Get_Request_Pdu(const QByteArray &content);
    static QByteArray Encode_Get_Next_Request_Pdu(const QByteArray &content);
    static QByteArray Encode_Get_Response_Pdu(const QByteArray &content);
    static QByteArray Encode_Set_Request_Pdu(const QByteArray &content);
    static QByteArray Encode_Trap_Pdu(const QByteArray &content);

    static int Decode_Integer(const QByteArray &buffer, QByteArray &rest, qint32 &value);
    static int Decode_Octet_String(const QByteArray &buffer, QByteArray &rest, QString &text);
    // Appends the dotted text to `oid`; the caller empties it first when it wants only this one.
    static int Decode_Oid(const QByteArray &buffer, QByteArray &rest, QString &oid);
    // Reads a REAL (0x09) or an Opaque (0x44) that carries an IEEE single.
    static int Decode_Real(const QByteArray &buffer, QByteArray &rest, double &value);
    static int Decode_Ip_Address(const QByteArray &buffer, QByteArray &rest, quint32 &address);
    static int Decode_Counter32(const QByteArray &buffer, QByteArray &rest, quint32 &value);
    static int Decode_Gauge32(const QByteArray &buffer, QByteArray &rest, quint32 &value);
    static int Decode_TimeTicks(const QByteArray &buffer, QByteArray &rest, quint64 &value);
    static int Decode_Opaque(const QByteArray &buffer, QByteArray &rest, QByteArray &octets);
    static int Decode_Counter64(const QByteArray &buffer, QByteArray &rest, quint64 &value);
    static int Decode_UInteger32(const QByteArray &buffer, QByteArray &rest, quint32 &value);

    // The element must fill `buffer` exactly; `content` (may be `buffer`) receives its content.
    static int Decode_Sequence(const QByteArray &buffer, QByteArray &content);
    static int Decode_Get_Response_Pdu(const QByteArray &buffer, QByteArray &content);
    static int Decode_Trap_Pdu(const QByteArray &buffer, QByteArray &content);

    // Cuts the first element, whatever its identifier, off `buffer`. `rest` may be `buffer`.
    static int Split_Element(const QByteArray &buffer, QByteArray &element, QByteArray &rest);

    // Reading in place, for the parsers of whole messages: a window on octets that the caller
    // keeps alive. Each reader takes the element at the front of `in` and, on success, moves
    // `in` past it; on any other result nothing is stored and `in` is untouched. The result
    // codes are those of the Decode_ forms above.
    struct Span
    {
        const uchar *data = nullptr;
        int size = 0;
        Span() = default;
        Span(const uchar *d, int n) : data(d), size(n) {}
        explicit Span(const QByteArray &bytes)
            : data(reinterpret_cast<const uchar *>(bytes.constData())), size(bytes.size())
        {
        }
        bool isEmpty() const { return size == 0; }
    };
    static int Read_Integer(Span &in, qint32 &value);
    static int Read_Octet_String(Span &in, QString &text);
    // The content of a primitive element of identifier `tag`, in place. Wrong identifier:
    // `wrongTagCode`; bad or short length: BadLength.
    static int Read_Octets(Span &in, quint8 tag, int wrongTagCode, Span &content);
    static int Read_Oid(Span &in, QString &oid);
    // The dotted text of an OID in the caller's buffer (UTF-16 code units, replacing what it
    // held), for a parser that looks the OID up before it decides to keep it: no text object is
    // made until then. view() lends it without copying, valid while `text` lives unchanged;
    // copy() makes the text to keep.
    class OidText
    {
    public:
        OidText() = default;
        OidText(const OidText &) = delete;
        OidText &operator=(const OidText &) = delete;
        const QChar *constData() const { return reinterpret_cast<const QChar *>(m_data); }
        int size() const { return m_size; }
        QStringView view() const { return QStringView(constData(), m_size); }
        QString copy() const { return QString(constData(), m_size); }

    private:
        friend class BerCodec;
        // Room for `n` code units: on the stack for the OIDs of the stations, else on the heap.
        ushort *room(int n)
        {
            if (n <= Inline)
                return m_data = m_inline;
            m_heap.resize(size_t(n));
            return m_data = m_heap.data();
        }
        static constexpr int Inline = 512;
        ushort m_inline[Inline];
        std::vector<ushort> m_heap;
        ushort *m_data = m_inline;
        int m_size = 0;
    };
    static int Read_Oid(Span &in, OidText &text);
    static int Read_Real(Span &in, double &value);
    static int Read_Ip_Address(Span &in, quint32 &address);
    static int Read_Unsigned(Span &in, quint8 tag, quint64 &value);
    static int Read_Opaque(Span &in, QByteArray &octets);
    // A constructed element of identifier `tag` that must fill `in` exactly; `content` receives
    // its content. Wrong identifier: `wrongTagCode`; bad or short length: `lengthCode`.
    static int Read_Constructed(Span &in, quint8 tag, int wrongTagCode, int lengthCode,
                                Span &content);
    static int Read_Element(Span &in, Span &element);

    // Pieces for writers that lay a whole message out in one buffer.
    // Octets of an identifier and a definite length of `length`.
    static int Header_Size(int length);
    // Writes them at `out` and returns the position after them.
    static char *Write_Header(char *out, quint8 tag, int length);
    // The content octets of an INTEGER (two's complement, fewest octets); returns their count.
    static int Integer_Content(qint32 value, char out[4]);
    // Appends the content octets of an OBJECT IDENTIFIER given as dotted text.
    static void Append_Oid_Content(QByteArray &out, const QString &oid);
};
