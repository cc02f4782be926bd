#include "params/VarbindValue.h"

#include "platform/LegacyText.h"
#include "snmp/ProSNMP.h"

#include <QLocale>
#include <QStringList>
#include <QTextCodec>

namespace VarbindValue {

namespace {

// The bits of a number however the editor's reader gave it.
quint64 numberBits(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 signedValue = text.toLongLong(&ok);
        if (ok)
            return quint64(signedValue);
        const quint64 unsignedValue = text.toULongLong(&ok);
        return ok ? unsignedValue : 0;
    }
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toULongLong();
    default:
        return quint64(value.toLongLong());
    }
}

bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString;
}

qint32 low32Signed(quint64 v)
{
    return qint32(quint32(v));
}

} // namespace

Outcome outcomeOf(int type, Program program)
{
    switch (type) {
    case 0:
        return Outcome::Null;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 12: case 13: case 14: case 15: case 17: case 18: case 19: case 20: case 21:
    case 33: case 34: case 35: case 36: case 37: case 38:
        return Outcome::Set;
    case 64:
    case 66:
        return program == Program::Configurator ? Outcome::Set : Outcome::Stop;
    case 49:
        return program == Program::ParameterWindow ? Outcome::Set : Outcome::Stop;
    case 48:
    case 50:
    case 51:
        return program == Program::ParameterWindow ? Outcome::Null : Outcome::Stop;
    default:
        return Outcome::Stop;
    }
}

Outcome put(ProSNMP &m, int i, int type, const QVariant &value, const Options &options)
{
    const Outcome outcome = outcomeOf(type, options.program);
    if (outcome != Outcome::Set)
        return outcome;
    const quint64 n = numberBits(value);
    switch (type) {
    case 1:
    case 64:
        m.Set_Int_T1(i, low32Signed(n));
        break;
    case 66:
        m.Set_Int64_T66(i, low32Signed(n));
        break;
    case 6:
        m.Set_UInt32_T6(i, quint32(n));
        break;
    case 7:
        m.Set_Counter32_T7(i, quint32(n));
        break;
    case 8:
        m.Set_Gauge32_T8(i, quint32(n));
        break;
    case 9:
        m.Set_TimeTicks_T9(i, n);
        break;
    case 15:
        m.Set_Counter64_T15(i, n);
        break;
    case 13:
        m.Set_Int_T13(i, low32Signed(n));
        break;
    case 17:
        m.Set_UInt32_T17(i, quint32(n));
        break;
    case 18:
        m.Set_Counter32_T18(i, quint32(n));
        break;
    case 19:
        m.Set_Gauge32_T19(i, quint32(n));
        break;
    case 20:
        m.Set_Counter64_T20(i, n);
        break;
    case 21:
        m.Set_TimeTicks_T21(i, n);
        break;
    case 14:
        m.Set_TimeTicks_Raw_T14(i, QByteArray::number(n));
        break;
    case 2:
        m.Set_Real_T2(i, value.toDouble());
        break;
    case 3:
        m.Set_Text_T3(i, paddedText(value.toString(), options.codec, options.textLength));
        break;
    case 4:
        // Every octet goes out: a zero inside the container is an element's value, and cutting
        // there would drop the elements after it.
        m.Set_Text_T4(i, LegacyText::decode(value.toByteArray()));
        break;
    case 11:
        m.Set_Opaque_T11(i, value.toByteArray());
        break;
    case 33:
        m.Set_Int_T33_Bytes(i, value.toByteArray());
        break;
    case 34:
        m.Set_UInt32_T34_Bytes(i, value.toByteArray());
        break;
    case 35:
        m.Set_Counter32_T35_Bytes(i, value.toByteArray());
        break;
    case 36:
        m.Set_Gauge32_T36_Bytes(i, value.toByteArray());
        break;
    case 37:
        m.Set_Counter64_T37_Bytes(i, value.toByteArray());
        break;
    case 38:
        m.Set_TimeTicks_T38_Bytes(i, value.toByteArray());
        break;
    case 5:
        m.Set_IpAddress_T5(i, isText(value) ? addressNumber(value.toString()) : quint32(n));
        break;
    case 49:
        m.Set_UInt32_T49(i, isText(value) ? shortAddressNumber(value.toString()) : quint32(n));
        break;
    case 10:
        m.Set_Oid_T10(i, value.toString());
        break;
    case 12:
        m.Set_Octets_T12(i, isText(value) ? macOctets(value.toString()) : value.toByteArray());
        break;
    default:
        return Outcome::Stop;
    }
    return Outcome::Set;
}

void remove(ProSNMP &m, int i, int type)
{
    switch (type) {
    case 1: case 64: m.Remove_Int_T1(i); break;
    case 66: m.Remove_Int64_T66(i); break;
    case 6: m.Remove_UInt32_T6(i); break;
    case 7: m.Remove_Counter32_T7(i); break;
    case 8: m.Remove_Gauge32_T8(i); break;
    case 9: m.Remove_TimeTicks_T9(i); break;
    case 15: m.Remove_Counter64_T15(i); break;
    case 13: m.Remove_Int_T13(i); break;
    case 17: m.Remove_UInt32_T17(i); break;
    case 18: m.Remove_Counter32_T18(i); break;
    case 19: m.Remove_Gauge32_T19(i); break;
    case 20: m.Remove_Counter64_T20(i); break;
    case 21: m.Remove_TimeTicks_T21(i); break;
    case 14: m.Remove_TimeTicks_Raw_T14(i); break;
    case 2: m.Remove_Real_T2(i); break;
    case 3: m.Remove_Text_T3(i); break;
    case 4: m.Remove_Text_T4(i); break;
    case 11: m.Remove_Opaque_T11(i); break;
    case 33: m.Remove_Int_T33(i); break;
    case 34: m.Remove_UInt32_T34(i); break;
    case 35: m.Remove_Counter32_T35(i); break;
    case 36: m.Remove_Gauge32_T36(i); break;
    case 37: m.Remove_Counter64_T37(i); break;
    case 38: m.Remove_TimeTicks_T38(i); break;
    case 5: m.Remove_IpAddress_T5(i); break;
    case 49: m.Remove_UInt32_T49(i); break;
    case 10: m.Remove_Oid_T10(i); break;
    case 12: m.Remove_Octets_T12(i); break;
    case 48: m.Remove_Text_T48(i); break;
    case 50: m.Remove_Text_T50(i); break;
    case 51: m.Remove_Text_T51(i); break;
    default: break;
    }
}

QString loggedText(int type, const QVariant &value)
{
    const quint64 n = numberBits(value);
    const auto octets = [&value] {
        // A container given as text holds one character per octet.
        return isText(value) ? LegacyText::encode(value.toString()) : value.toByteArray();
    };
    switch (type) {
    case 1:
    case 64:
    case 66:
        return QString::number(low32Signed(n));
    case 6:
    case 7:
    case 8:
    case 13:
    case 17:
    case 18:
    case 19:
        return QString::number(quint32(n));
    case 9:
    case 15:
    case 14:
    case 20:
    case 21:
        return QString::number(n);
    case 2:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case 4:
    case 11:
    case 33: case 34: case 35: case 36: case 37: case 38:
        return QStringLiteral("0x") + QString::fromLatin1(octets().toHex().toUpper());
    case 12: {
        const QByteArray mac = isText(value) ? macOctets(value.toString()) : value.toByteArray();
        return QString::fromLatin1(mac.toHex(':').toUpper());
    }
    case 3:
    case 10:
        return value.toString();
    case 5:
    case 49:
        return isText(value) ? value.toString() : QString::number(quint32(n));
    default:
        return QString();
    }
}

quint32 addressNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | (i < parts.size() ? parts.at(i).toUInt() & 0xFF : 0u);
    return v;
}

quint32 shortAddressNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i).toUInt() : 0u; };
    return (part(0) << 24) | (part(1) << 16) | part(2);
}

QByteArray macOctets(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    QByteArray out;
    for (int i = 0; i < 6; ++i)
        out.append(char(i < parts.size() ? parts.at(i).toUInt(nullptr, 16) & 0xFF : 0));
    return out;
}

quint64 bitSetWritten(quint64 checked, quint8 flag, quint64 key)
{
    return flag != 0 ? checked : ~checked & key;
}

QString paddedText(const QString &text, QTextCodec *codec, int length)
{
    QByteArray octets = (codec ? codec : LegacyText::codec1251())->fromUnicode(text);
    const int zero = octets.indexOf('\0');
    if (zero >= 0)
        octets.truncate(zero);
    if (octets.size() < length)
        octets.append(QByteArray(length - octets.size(), '\0'));
    return LegacyText::decode(octets);
}

QByteArray replyOctets(ProSNMP &reply, int type, int i)
{
    switch (type) {
    case 4:
        return LegacyText::encode(reply.Get_Text_T4(i));
    case 11:
        return reply.Get_Opaque_T11(i);
    case 33:
        return reply.Get_Int_T33_Bytes(i);
    case 34:
        return reply.Get_UInt32_T34_Bytes(i);
    case 35:
        return reply.Get_Counter32_T35_Bytes(i);
    case 36:
        return reply.Get_Gauge32_T36_Bytes(i);
    case 37:
        return reply.Get_Counter64_T37_Bytes(i);
    case 38:
        return reply.Get_TimeTicks_T38_Bytes(i);
    default:
        return QByteArray();
    }
}

quint64 replyBits(ProSNMP &reply, int type, int i)
{
    switch (type) {
    case 13:
        return quint32(reply.Get_Int_T13(i));
    case 17:
        return reply.Get_UInt32_T17(i);
    case 18:
        return reply.Get_Counter32_T18(i);
    case 19:
        return reply.Get_Gauge32_T19(i);
    case 20:
        return reply.Get_Counter64_T20(i);
    case 21:
        return reply.Get_TimeTicks_T21(i);
    default:
        return 0;
    }
}

} // namespace VarbindValue
