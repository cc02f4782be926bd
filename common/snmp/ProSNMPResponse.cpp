#include "snmp/ProSNMP.h"

#include "platform/LegacyText.h"
#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"
#include "snmp/BerCodec.h"

namespace {

bool isOneOf(quint8 type, std::initializer_list<quint8> accepted)
{
    for (quint8 a : accepted)
        if (a == type)
            return true;
    return false;
}

} // namespace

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
    m_wrongType.clear();

    using B = BerCodec;
    QByteArray buf;
    int code = B::Decode_Sequence(datagram, buf);
    if (code != B::Ok)
        return code;
    if ((code = B::Decode_Integer(buf, buf, m_version)) != B::Ok)
        return code;
    if (m_version != version)
        return VersionMismatch;
    if ((code = B::Decode_Octet_String(buf, buf, m_community)) != B::Ok)
        return code;
    if ((code = B::Decode_Get_Response_Pdu(buf, buf)) != B::Ok)
        return code;
    if ((code = B::Decode_Integer(buf, buf, m_requestId)) != B::Ok)
        return code;
    if ((code = B::Decode_Integer(buf, buf, m_errorStatus)) != B::Ok)
        return code;
    if ((code = B::Decode_Integer(buf, buf, m_errorIndex)) != B::Ok)
        return code;
    if ((code = B::Decode_Sequence(buf, buf)) != B::Ok)
        return code;

    m_nullOids.clear();
    int i = 0;
    while (!buf.isEmpty()) {
        QString oid;
        QByteArray value;
        if ((code = nextBinding(buf, oid, value)) != B::Ok)
            return code;
        m_oids.append(oid);
        if (!type.Has_Parameter(oid))
            return UnknownOid;
        const quint8 t = type.Copy_Parameter(oid).Get_Type();
        if (value.isEmpty())
            return UnexpectedValue;

        bool accepted = false;
        switch (quint8(value.at(0))) {
        case B::TagNull:
            if (m_errorStatus > 0)
                m_nullOids.append(oid);
            accepted = true; // no value, and no mark either way
            break;
        case B::TagInteger: {
            qint32 v = 0;
            if ((code = B::Decode_Integer(value, value, v)) != B::Ok)
                return code;
            if ((accepted = isOneOf(t, {1, 64})))
                m_t1.insert(i, v);
            else if ((accepted = t == 13))
                m_t13.insert(i, v);
            else if ((accepted = t == 33))
                m_t33.insert(i, v);
            else if ((accepted = t == 66))
                m_t66.insert(i, qint64(v));
            break;
        }
        case B::TagOctetString: {
            QString v;
            if ((code = B::Decode_Octet_String(value, value, v)) != B::Ok)
                return code;
            accepted = true;
            switch (t) {
            case 3:
                m_t3.insert(i, v);
                break;
            case 4:
                m_t4.insert(i, v);
                break;
            case 48:
                m_t48.insert(i, v);
                break;
            case 50:
                m_t50.insert(i, v);
                break;
            case 51:
                m_t51.insert(i, v);
                break;
            case 12:
                m_t12.insert(i, LegacyText::encode(v));
                break;
            default:
                accepted = false;
            }
            break;
        }
        case B::TagOid: {
            QString v;
            if ((code = B::Decode_Oid(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 10))
                m_t10.insert(i, v);
            break;
        }
        case B::TagReal: {
            double v = 0;
            if ((code = B::Decode_Real(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 2))
                m_t2.insert(i, v);
            break;
        }
        case B::TagIpAddress: {
            quint32 v = 0;
            if ((code = B::Decode_Ip_Address(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 5))
                m_t5.insert(i, v);
            break;
        }
        case B::TagCounter32: {
            quint32 v = 0;
            if ((code = B::Decode_Counter32(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 7))
                m_t7.insert(i, v);
            else if ((accepted = t == 18))
                m_t18.insert(i, v);
            else if ((accepted = t == 35))
                m_t35.insert(i, v);
            break;
        }
        case B::TagGauge32: {
            quint32 v = 0;
            if ((code = B::Decode_Gauge32(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 8))
                m_t8.insert(i, v);
            else if ((accepted = t == 19))
                m_t19.insert(i, v);
            else if ((accepted = t == 36))
                m_t36.insert(i, v);
            break;
        }
        case B::TagTimeTicks: {
            quint64 v = 0;
            if ((code = B::Decode_TimeTicks(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 9))
                m_t9.insert(i, v);
            else if ((accepted = t == 21))
                m_t21.insert(i, v);
            else if ((accepted = t == 38))
                m_t38.insert(i, v);
            break;
        }
        case B::TagOpaque: {
            if (t == 2) {
                double v = 0;
                if ((code = B::Decode_Real(value, value, v)) != B::Ok)
                    return code;
                m_t2.insert(i, v);
                accepted = true;
            } else {
                QByteArray v;
                if ((code = B::Decode_Opaque(value, value, v)) != B::Ok)
                    return code;
                if ((accepted = t == 11))
                    m_t11.insert(i, v);
            }
            break;
        }
        case B::TagCounter64: {
            quint64 v = 0;
            if ((code = B::Decode_Counter64(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 15))
                m_t15.insert(i, v);
            else if ((accepted = t == 20))
                m_t20.insert(i, v);
            else if ((accepted = t == 37))
                m_t37.insert(i, v);
            break;
        }
        case B::TagUInteger32: {
            quint32 v = 0;
            if ((code = B::Decode_UInteger32(value, value, v)) != B::Ok)
                return code;
            if ((accepted = t == 6))
                m_t6.insert(i, v);
            else if ((accepted = t == 17))
                m_t17.insert(i, v);
            else if ((accepted = t == 34))
                m_t34.insert(i, v);
            else if ((accepted = t == 49))
                m_t49.insert(i, v);
            break;
        }
        default:
            return UnexpectedValue;
        }
        if (!accepted)
            m_wrongType.insert(i, 1);
        ++i;
    }
    m_count = i;
    return m_errorStatus > 0 ? m_errorStatus : B::Ok;
}
