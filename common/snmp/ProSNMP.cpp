#include "snmp/ProSNMP.h"

#include "platform/LegacyText.h"
#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"
#include "snmp/BerCodec.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

QByteArray bigEndian(quint64 value, int octets)
{
    QByteArray out(octets, '\0');
    for (int i = octets - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
    return out;
}

// The octets read most significant first as an unsigned number; longer input keeps its low bits.
quint64 unsignedFromOctets(const QByteArray &octets)
{
    quint64 value = 0;
    for (char c : octets)
        value = (value << 8) | quint8(c);
    return value;
}

// Messages are parsed by the thousand: a map that holds nothing is left as it is.
template <typename Map>
void clearUsed(Map &map)
{
    if (!map.isEmpty())
        map.clear();
}

QString textUpToZero(const QByteArray &utf8)
{
    const int zero = utf8.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? utf8 : utf8.left(zero));
}

// Looks for `index` in one value map; on a hit encodes its value into `out`.
template <typename Map, typename Encode>
bool encodeFrom(const Map &map, int index, Encode encode, QByteArray &out)
{
    const auto *value = map.find(index);
    if (!value)
        return false;
    out = encode(*value);
    return true;
}

QByteArray message(quint8 version, const QString &community, const QByteArray &pdu)
{
    return BerCodec::Encode_Sequence(BerCodec::Encode_Integer(version) +
                                     BerCodec::Encode_Octet_String(community) + pdu);
}

QByteArray requestHeader(qint32 requestId)
{
    return BerCodec::Encode_Integer(requestId) + BerCodec::Encode_Integer(0) +
           BerCodec::Encode_Integer(0);
}

} // namespace

ProSNMP::ProSNMP() = default;

ProSNMP::~ProSNMP() = default;

void ProSNMP::Clear_Values()
{
    m_count = 0;
    m_oids.clear();
    m_errorStatus = 0;
    m_errorIndex = 0;
    clearUsed(m_t1);
    clearUsed(m_t2);
    clearUsed(m_t3);
    clearUsed(m_t4);
    clearUsed(m_t5);
    clearUsed(m_t6);
    clearUsed(m_t7);
    clearUsed(m_t8);
    clearUsed(m_t9);
    clearUsed(m_t10);
    clearUsed(m_t11);
    clearUsed(m_t12);
    clearUsed(m_t13);
    clearUsed(m_t14);
    clearUsed(m_t15);
    clearUsed(m_t17);
    clearUsed(m_t18);
    clearUsed(m_t19);
    clearUsed(m_t20);
    clearUsed(m_t21);
    clearUsed(m_t33);
    clearUsed(m_t34);
    clearUsed(m_t35);
    clearUsed(m_t36);
    clearUsed(m_t37);
    clearUsed(m_t38);
    clearUsed(m_t48);
    clearUsed(m_t49);
    clearUsed(m_t50);
    clearUsed(m_t51);
    clearUsed(m_t66);
}

void ProSNMP::Clear_All()
{
    Clear_Values();
    m_wrongType.clear();
    m_nullOids.clear();
}

QString ProSNMP::Get_Oid(int index) const
{
    if (index < 0 || index >= m_oids.size())
        return QStringLiteral("empty");
    return m_oids.at(index);
}

QByteArray ProSNMP::Get_Int_T33_Bytes(int i)
{
    return bigEndian(quint32(m_t33[i]), 4);
}

QByteArray ProSNMP::Get_UInt32_T34_Bytes(int i)
{
    return bigEndian(m_t34[i], 4);
}

QByteArray ProSNMP::Get_Counter32_T35_Bytes(int i)
{
    return bigEndian(m_t35[i], 4);
}

QByteArray ProSNMP::Get_Gauge32_T36_Bytes(int i)
{
    return bigEndian(m_t36[i], 4);
}

QByteArray ProSNMP::Get_Counter64_T37_Bytes(int i)
{
    return bigEndian(m_t37[i], 8);
}

QByteArray ProSNMP::Get_TimeTicks_T38_Bytes(int i)
{
    return bigEndian(m_t38[i], 8);
}

void ProSNMP::Set_Int_T33_Bytes(int i, const QByteArray &octets)
{
    m_t33.insert(i, qint32(quint32(unsignedFromOctets(octets))));
}

void ProSNMP::Set_UInt32_T34_Bytes(int i, const QByteArray &octets)
{
    m_t34.insert(i, quint32(unsignedFromOctets(octets)));
}

void ProSNMP::Set_Counter32_T35_Bytes(int i, const QByteArray &octets)
{
    m_t35.insert(i, quint32(unsignedFromOctets(octets)));
}

void ProSNMP::Set_Gauge32_T36_Bytes(int i, const QByteArray &octets)
{
    m_t36.insert(i, quint32(unsignedFromOctets(octets)));
}

void ProSNMP::Set_Counter64_T37_Bytes(int i, const QByteArray &octets)
{
    m_t37.insert(i, unsignedFromOctets(octets));
}

void ProSNMP::Set_TimeTicks_T38_Bytes(int i, const QByteArray &octets)
{
    m_t38.insert(i, unsignedFromOctets(octets));
}

void ProSNMP::Set_Text_T48_Utf8(int i, const QByteArray &octets)
{
    m_t48.insert(i, textUpToZero(octets));
}

void ProSNMP::Set_Text_T50_Utf8(int i, const QByteArray &octets)
{
    m_t50.insert(i, textUpToZero(octets));
}

void ProSNMP::Set_Text_T51_Utf8(int i, const QByteArray &octets)
{
    m_t51.insert(i, textUpToZero(octets));
}

QByteArray ProSNMP::Build_Get_Request(const QString &oid, const QString &community,
                                      qint32 requestId, quint8 version)
{
    return Build_Get_Request_List(QStringList{oid}, community, requestId, version);
}

QByteArray ProSNMP::Build_Get_Request_List(const QStringList &oids, const QString &community,
                                           qint32 requestId, quint8 version)
{
    using B = BerCodec;
    // The message is laid out in one buffer: the lengths first, from the inside out.
    const int n = qMin(oids.size(), MaxRequestOids);
    QByteArray names;
    QVarLengthArray<int, 8> nameEnds;
    int listLength = 0;
    for (int i = 0; i < n; ++i) {
        const int before = names.size();
        B::Append_Oid_Content(names, oids.at(i));
        nameEnds.append(names.size());
        const int nameLength = names.size() - before;
        const int bindingLength = B::Header_Size(nameLength) + nameLength + 2;
        listLength += B::Header_Size(bindingLength) + bindingLength;
    }
    const QByteArray communityOctets = LegacyText::encode(community);
    char idOctets[4];
    const int idLength = B::Integer_Content(requestId, idOctets);
    char versionOctets[4];
    const int versionLength = B::Integer_Content(version, versionOctets);
    const int pduLength = 2 + idLength + 3 + 3 + B::Header_Size(listLength) + listLength;
    const int messageLength = 2 + versionLength + B::Header_Size(communityOctets.size()) +
                              communityOctets.size() + B::Header_Size(pduLength) + pduLength;

    QByteArray out(B::Header_Size(messageLength) + messageLength, Qt::Uninitialized);
    char *at = B::Write_Header(out.data(), B::TagSequence, messageLength);
    const auto put = [&at](const char *octets, int count) {
        std::memcpy(at, octets, size_t(count));
        at += count;
    };
    at = B::Write_Header(at, B::TagInteger, versionLength);
    put(versionOctets, versionLength);
    at = B::Write_Header(at, B::TagOctetString, communityOctets.size());
    put(communityOctets.constData(), communityOctets.size());
    at = B::Write_Header(at, B::TagGetRequestPdu, pduLength);
    at = B::Write_Header(at, B::TagInteger, idLength);
    put(idOctets, idLength);
    put("\x02\x01\x00\x02\x01\x00", 6); // error-status and error-index 0
    at = B::Write_Header(at, B::TagSequence, listLength);
    int nameStart = 0;
    for (int i = 0; i < n; ++i) {
        const int nameLength = nameEnds.at(i) - nameStart;
        at = B::Write_Header(at, B::TagSequence, B::Header_Size(nameLength) + nameLength + 2);
        at = B::Write_Header(at, B::TagOid, nameLength);
        put(names.constData() + nameStart, nameLength);
        put("\x05\x00", 2);
        nameStart = nameEnds.at(i);
    }
    Q_ASSERT(at == out.constData() + out.size());
    return out;
}

QByteArray ProSNMP::Build_Set_Request(const QString &community, qint32 requestId,
                                      quint8 version) const
{
    return message(version, community,
                   BerCodec::Encode_Set_Request_Pdu(requestHeader(requestId) + bindingList()));
}

// The value of one binding: the first map, in the builders' fixed order, that holds the index.
QByteArray ProSNMP::encodeValue(int i) const
{
    using B = BerCodec;
    const auto integer = [](qint32 v) { return B::Encode_Integer(v); };
    const auto uint32 = [](quint32 v) { return B::Encode_UInteger32(v); };
    const auto counter32 = [](quint32 v) { return B::Encode_Counter32(v); };
    const auto gauge32 = [](quint32 v) { return B::Encode_Gauge32(v); };
    const auto counter64 = [](quint64 v) { return B::Encode_Counter64(v); };
    const auto ticks = [](quint64 v) { return B::Encode_TimeTicks(v); };
    const auto text = [](const QString &v) { return B::Encode_Octet_String(v); };
    const auto rawTicks = [](const QByteArray &v) { return B::Encode_TimeTicks_Raw(v); };
    const auto real = [](double v) { return B::Encode_Real(v); };
    const auto opaque = [](const QByteArray &v) { return B::Encode_Opaque(v); };
    const auto ip = [](quint32 v) { return B::Encode_Ip_Address(v); };
    const auto oid = [](const QString &v) { return B::Encode_Oid(v); };
    // Octets kept as octets go out whole: cut at the first zero octet, as a text would be, a MAC
    // address beginning with 00 went out empty and one with a 00 inside went out short.
    const auto octets = [](const QByteArray &v) { return B::Encode_Octets(v); };
    const auto int64 = [](qint64 v) { return B::Encode_Integer(qint32(quint32(quint64(v)))); };

    QByteArray out;
    if (encodeFrom(m_t1, i, integer, out) || encodeFrom(m_t6, i, uint32, out) ||
        encodeFrom(m_t13, i, integer, out) || encodeFrom(m_t17, i, uint32, out) ||
        encodeFrom(m_t18, i, counter32, out) || encodeFrom(m_t19, i, gauge32, out) ||
        encodeFrom(m_t20, i, counter64, out) || encodeFrom(m_t21, i, ticks, out) ||
        encodeFrom(m_t14, i, rawTicks, out) || encodeFrom(m_t7, i, counter32, out) ||
        encodeFrom(m_t15, i, counter64, out) || encodeFrom(m_t8, i, gauge32, out) ||
        encodeFrom(m_t9, i, ticks, out) || encodeFrom(m_t2, i, real, out) ||
        encodeFrom(m_t3, i, text, out) || encodeFrom(m_t4, i, text, out) ||
        encodeFrom(m_t11, i, opaque, out) || encodeFrom(m_t5, i, ip, out) ||
        encodeFrom(m_t10, i, oid, out) || encodeFrom(m_t12, i, octets, out) ||
        encodeFrom(m_t33, i, integer, out) || encodeFrom(m_t34, i, uint32, out) ||
        encodeFrom(m_t35, i, counter32, out) || encodeFrom(m_t36, i, gauge32, out) ||
        encodeFrom(m_t37, i, counter64, out) || encodeFrom(m_t38, i, ticks, out) ||
        encodeFrom(m_t50, i, text, out) || encodeFrom(m_t51, i, text, out) ||
        encodeFrom(m_t48, i, text, out) || encodeFrom(m_t49, i, uint32, out) ||
        encodeFrom(m_t66, i, int64, out))
        return out;
    return B::Encode_Null();
}

// One binding per index below count. A count above the number of OIDs added is a caller's slip;
// the bindings without an OID are left out rather than sent under an invented name.
QByteArray ProSNMP::bindingList() const
{
    QByteArray bindings;
    const int n = qMin(m_count, m_oids.size());
    for (int i = 0; i < n; ++i)
        bindings += BerCodec::Encode_Sequence(BerCodec::Encode_Oid(m_oids.at(i)) + encodeValue(i));
    return BerCodec::Encode_Sequence(bindings);
}

namespace {

// One binding's value as its identifier says, decoded but not yet filed.
struct BindingValue
{
    quint8 tag = BerCodec::TagNull;
    qint32 integer = 0;
    quint64 number = 0;
    double real = 0;
    QString text;
    QByteArray octets;
};

enum { UnknownIdentifier = -1 };

// Decodes the value that follows a binding's name. NULL (or nothing at all, which the caller
// tells apart) decodes to nothing; an identifier outside the SNMP types gives UnknownIdentifier.
// An Opaque is read as a float when `opaqueFloat` is set, else as its content octets.
int decodeBindingValue(BerCodec::Span bytes, bool opaqueFloat, BindingValue &v)
{
    using B = BerCodec;
    v.tag = bytes.isEmpty() ? quint8(B::TagNull) : bytes.data[0];
    switch (v.tag) {
    case B::TagNull:
        return B::Ok;
    case B::TagInteger:
        return B::Read_Integer(bytes, v.integer);
    case B::TagOctetString:
        return B::Read_Octet_String(bytes, v.text);
    case B::TagOid:
        return B::Read_Oid(bytes, v.text);
    case B::TagReal:
        return B::Read_Real(bytes, v.real);
    case B::TagOpaque:
        return opaqueFloat ? B::Read_Real(bytes, v.real) : B::Read_Opaque(bytes, v.octets);
    case B::TagIpAddress: {
        quint32 address = 0;
        const int code = B::Read_Ip_Address(bytes, address);
        v.number = address;
        return code;
    }
    case B::TagCounter32:
    case B::TagGauge32:
    case B::TagUInteger32:
    case B::TagTimeTicks:
    case B::TagCounter64:
        return B::Read_Unsigned(bytes, v.tag, v.number);
    default:
        return UnknownIdentifier;
    }
}

} // namespace

QString ProSNMP::Get_Community() const
{
    if (!m_hasCommunity)
        return QString();
    return LegacyText::decode(QByteArray::fromRawData(m_community.constData(), m_community.size()));
}

int ProSNMP::readCommunity(BerCodec::Span &in)
{
    BerCodec::Span octets;
    const int code = BerCodec::Read_Octets(in, BerCodec::TagOctetString, BerCodec::NotOctetString,
                                           octets);
    if (code != BerCodec::Ok)
        return code;
    m_community.resize(octets.size);
    if (octets.size > 0)
        std::memcpy(m_community.data(), octets.data, size_t(octets.size));
    m_hasCommunity = true;
    return code;
}

int ProSNMP::nextBinding(BerCodec::Span &list, BerCodec::OidText &oid, BerCodec::Span &value)
{
    using B = BerCodec;
    B::Span binding;
    int code = B::Read_Element(list, binding);
    if (code == B::Ok)
        code = B::Read_Constructed(binding, B::TagSequence, B::NotSequence, B::BadLength, binding);
    if (code == B::Ok)
        code = B::Read_Oid(binding, oid);
    if (code == B::Ok)
        value = binding;
    return code;
}

QByteArray ProSNMP::Build_Trap_V1(const QString &community, const QString &enterprise,
                                  quint32 agentAddress, quint8 genericTrap, quint8 specificTrap,
                                  quint64 timeStamp) const
{
    // The time stamp is written as its significant octets alone, with no sign octet in front.
    QByteArray stamp;
    do {
        stamp.prepend(char(timeStamp & 0xFF));
        timeStamp >>= 8;
    } while (timeStamp != 0);
    const QByteArray pdu =
        BerCodec::Encode_Oid(enterprise) + BerCodec::Encode_Ip_Address(agentAddress) +
        BerCodec::Encode_Integer(genericTrap) + BerCodec::Encode_Integer(specificTrap) +
        BerCodec::Encode_TimeTicks_Raw(stamp) + bindingList();
    return message(1, community, BerCodec::Encode_Trap_Pdu(pdu));
}

int ProSNMP::Parse_Trap_V1(const QByteArray &datagram)
{
    // The maps a trap can fill; the UTF-8 maps, map 66, the marks and the NULL OIDs stay.
    m_oids.clear();
    for (auto *map : {&m_t1, &m_t13, &m_t33})
        map->clear();
    for (auto *map : {&m_t6, &m_t17, &m_t18, &m_t19, &m_t7, &m_t8, &m_t5, &m_t34, &m_t35, &m_t36})
        map->clear();
    for (auto *map : {&m_t20, &m_t21, &m_t15, &m_t9, &m_t37, &m_t38})
        map->clear();
    for (auto *map : {&m_t14, &m_t11, &m_t12})
        map->clear();
    for (auto *map : {&m_t3, &m_t4, &m_t10})
        map->clear();
    m_t2.clear();
    m_errorStatus = 0;
    m_errorIndex = 0;
    m_enterprise.clear();
    m_agentAddress = 0;
    m_genericTrap = 0;
    m_specificTrap = 0;
    m_timeStamp = 0;

    using B = BerCodec;
    QByteArray buf;
    qint32 number = 0;
    int code = B::Decode_Sequence(datagram, buf);
    if (code != B::Ok)
        return code;
    if ((code = B::Decode_Integer(buf, buf, m_version)) != B::Ok)
        return code;
    B::Span rest(buf);
    if ((code = readCommunity(rest)) != B::Ok)
        return code;
    buf = buf.mid(buf.size() - rest.size);
    if ((code = B::Decode_Trap_Pdu(buf, buf)) != B::Ok)
        return code;
    if ((code = B::Decode_Oid(buf, buf, m_enterprise)) != B::Ok)
        return code;
    if ((code = B::Decode_Ip_Address(buf, buf, m_agentAddress)) != B::Ok)
        return code;
    if ((code = B::Decode_Integer(buf, buf, number)) != B::Ok)
        return code;
    m_genericTrap = quint8(number);
    if ((code = B::Decode_Integer(buf, buf, number)) != B::Ok)
        return code;
    m_specificTrap = quint8(number);
    if ((code = B::Decode_TimeTicks(buf, buf, m_timeStamp)) != B::Ok)
        return code;
    if ((code = B::Decode_Sequence(buf, buf)) != B::Ok)
        return code;

    // Values are filed by their identifier alone, into the base map of each syntax.
    int i = 0;
    B::Span list(buf);
    B::OidText oid;
    while (!list.isEmpty()) {
        B::Span bytes;
        if ((code = nextBinding(list, oid, bytes)) != B::Ok)
            return code;
        m_oids.append(oid.copy());
        BindingValue v;
        code = decodeBindingValue(bytes, false, v);
        if (code > 0)
            return code;
        if (code == B::Ok) {
            switch (v.tag) {
            case B::TagInteger:
                m_t1.insert(i, v.integer);
                break;
            case B::TagOctetString:
                m_t3.insert(i, v.text);
                break;
            case B::TagOid:
                m_t10.insert(i, v.text);
                break;
            case B::TagReal:
                m_t2.insert(i, v.real);
                break;
            case B::TagIpAddress:
                m_t5.insert(i, quint32(v.number));
                break;
            case B::TagCounter32:
                m_t7.insert(i, quint32(v.number));
                break;
            case B::TagGauge32:
                m_t8.insert(i, quint32(v.number));
                break;
            case B::TagTimeTicks:
                m_t9.insert(i, v.number);
                break;
            case B::TagOpaque:
                m_t11.insert(i, v.octets);
                break;
            case B::TagCounter64:
                m_t15.insert(i, v.number);
                break;
            case B::TagUInteger32:
                m_t6.insert(i, quint32(v.number));
                break;
            default:
                break; // NULL: a binding without a value
            }
        }
        ++i;
    }
    m_count = i;
    return B::Ok;
}

bool ProSNMP::Peek_Request_Id(const QByteArray &datagram, qint32 &requestId)
{
    using B = BerCodec;
    B::Span in(datagram);
    B::Span buf;
    B::Span community;
    qint32 version = 0;
    return B::Read_Constructed(in, B::TagSequence, B::NotSequence, B::BadLength, buf) == B::Ok &&
           B::Read_Integer(buf, version) == B::Ok && !buf.isEmpty() &&
           buf.data[0] == B::TagOctetString && B::Read_Element(buf, community) == B::Ok &&
           B::Read_Constructed(buf, B::TagGetResponsePdu, B::NotExpectedPdu, B::PduLength,
                               buf) == B::Ok &&
           B::Read_Integer(buf, requestId) == B::Ok;
}

// A GetResponse from a station, each value filed by the type code of the station type's
// parameter with that OID. Stops at the first fault and returns its code; a value of the wrong
// syntax is only marked. A positive error-status of the agent is returned as it is.
int ProSNMP::Parse_Get_Response(const QByteArray &datagram, const StationPrototype &type,
                                quint8 version)
{
    // Everything the reply fills, but not the count: after an early return it keeps its value.
    const qint32 count = m_count;
    Clear_Values();
    m_count = count;
    clearUsed(m_wrongType);

    using B = BerCodec;
    // Every level is read in place, within the datagram.
    B::Span in(datagram);
    B::Span buf;
    int code = B::Read_Constructed(in, B::TagSequence, B::NotSequence, B::BadLength, buf);
    if (code != B::Ok)
        return code;
    if ((code = B::Read_Integer(buf, m_version)) != B::Ok)
        return code;
    if (m_version != version)
        return VersionMismatch;
    if ((code = readCommunity(buf)) != B::Ok)
        return code;
    if ((code = B::Read_Constructed(buf, B::TagGetResponsePdu, B::NotExpectedPdu, B::PduLength,
                                    buf)) != B::Ok)
        return code;
    if ((code = B::Read_Integer(buf, m_requestId)) != B::Ok)
        return code;
    if ((code = B::Read_Integer(buf, m_errorStatus)) != B::Ok)
        return code;
    if ((code = B::Read_Integer(buf, m_errorIndex)) != B::Ok)
        return code;
    if ((code = B::Read_Constructed(buf, B::TagSequence, B::NotSequence, B::BadLength, buf)) !=
        B::Ok)
        return code;

    clearUsed(m_nullOids);
    int i = 0;
    // Room grows with the bindings read whole: a list that only claims to hold many (thousands
    // of two-octet elements after a few bindings) takes none for them.
    const auto file = [&i](auto &map, auto value) { map.insert(i, value); };
    B::OidText oid;
    while (!buf.isEmpty()) {
        B::Span bytes;
        if ((code = nextBinding(buf, oid, bytes)) != B::Ok)
            return code;
        // The OID is looked up in place; what the object keeps is the station type's own text
        // of it, shared rather than copied.
        const OIDPrototipe *parameter = type.Find_Parameter(oid.view());
        if (!parameter) {
            m_oids.append(oid.copy());
            return UnknownOid;
        }
        const QString &name = parameter->Get_OID();
        m_oids.append(name);
        const quint8 t = parameter->Get_Type();
        if (bytes.isEmpty())
            return UnexpectedValue;
        BindingValue v;
        code = decodeBindingValue(bytes, t == 2, v);
        if (code == UnknownIdentifier)
            return UnexpectedValue;
        if (code != B::Ok)
            return code;

        const quint32 u32 = quint32(v.number);
        bool accepted = true;
        switch (v.tag) {
        case B::TagNull:
            // No value and no mark; under an error the agent names the OIDs it could not serve.
            if (m_errorStatus > 0)
                m_nullOids.append(name);
            break;
        case B::TagInteger:
            if (t == 1 || t == 64)
                file(m_t1, v.integer);
            else if (t == 13)
                file(m_t13, v.integer);
            else if (t == 33)
                file(m_t33, v.integer);
            else if (t == 66)
                file(m_t66, qint64(v.integer));
            else
                accepted = false;
            break;
        case B::TagOctetString:
            if (t == 3)
                file(m_t3, v.text);
            else if (t == 4)
                file(m_t4, v.text);
            else if (t == 48)
                file(m_t48, v.text);
            else if (t == 50)
                file(m_t50, v.text);
            else if (t == 51)
                file(m_t51, v.text);
            else if (t == 12)
                file(m_t12, LegacyText::encode(v.text));
            else
                accepted = false;
            break;
        case B::TagOid:
            if ((accepted = t == 10))
                file(m_t10, v.text);
            break;
        case B::TagReal:
            if ((accepted = t == 2))
                file(m_t2, v.real);
            break;
        case B::TagOpaque:
            if (t == 2)
                file(m_t2, v.real);
            else if (t == 11)
                file(m_t11, v.octets);
            else
                accepted = false;
            break;
        case B::TagIpAddress:
            if ((accepted = t == 5))
                file(m_t5, u32);
            break;
        case B::TagCounter32:
            if (t == 7 || t == 18 || t == 35)
                file(t == 7 ? m_t7 : t == 18 ? m_t18 : m_t35, u32);
            else
                accepted = false;
            break;
        case B::TagGauge32:
            if (t == 8 || t == 19 || t == 36)
                file(t == 8 ? m_t8 : t == 19 ? m_t19 : m_t36, u32);
            else
                accepted = false;
            break;
        case B::TagUInteger32:
            if (t == 6 || t == 17 || t == 34 || t == 49)
                file(t == 6 ? m_t6 : t == 17 ? m_t17 : t == 34 ? m_t34 : m_t49, u32);
            else
                accepted = false;
            break;
        case B::TagTimeTicks:
            if (t == 9 || t == 21 || t == 38)
                file(t == 9 ? m_t9 : t == 21 ? m_t21 : m_t38, v.number);
            else
                accepted = false;
            break;
        case B::TagCounter64:
            if (t == 15 || t == 20 || t == 37)
                file(t == 15 ? m_t15 : t == 20 ? m_t20 : m_t37, v.number);
            else
                accepted = false;
            break;
        }
        if (!accepted)
            m_wrongType.insert(i, 1);
        ++i;
    }
    m_count = i;
    return m_errorStatus > 0 ? m_errorStatus : B::Ok;
}

bool ProSNMP::Holds_Value(int index) const
{
    if (index < 0 || index >= m_count || m_wrongType.contains(index))
        return false;
    return m_t1.contains(index) || m_t2.contains(index) || m_t3.contains(index) ||
           m_t4.contains(index) || m_t5.contains(index) || m_t6.contains(index) ||
           m_t7.contains(index) || m_t8.contains(index) || m_t9.contains(index) ||
           m_t10.contains(index) || m_t11.contains(index) || m_t12.contains(index) ||
           m_t13.contains(index) || m_t14.contains(index) || m_t15.contains(index) ||
           m_t17.contains(index) || m_t18.contains(index) || m_t19.contains(index) ||
           m_t20.contains(index) || m_t21.contains(index) || m_t33.contains(index) ||
           m_t34.contains(index) || m_t35.contains(index) || m_t36.contains(index) ||
           m_t37.contains(index) || m_t38.contains(index) || m_t48.contains(index) ||
           m_t49.contains(index) || m_t50.contains(index) || m_t51.contains(index) ||
           m_t66.contains(index);
}
