#include "RepeaterPacket.h"

#include "RepiterConfig.h"

#include <QStringList>

namespace RepeaterPacket {
namespace {
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint8 byteAt(const QByteArray &b, int i)
{
    return quint8(b.at(i));
}

quint16 get16(const QByteArray &b, int i)
{
    return quint16(byteAt(b, i) | (byteAt(b, i + 1) << 8));
}

quint32 get32(const QByteArray &b, int i)
{
    return quint32(byteAt(b, i)) | (quint32(byteAt(b, i + 1)) << 8) |
           (quint32(byteAt(b, i + 2)) << 16) | (quint32(byteAt(b, i + 3)) << 24);
}
} // namespace

QByteArray addressBytes(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    QByteArray out(4, '\0');
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const qulonglong v = parts.at(i).toULongLong(&ok, 10);
        out[3 - i] = ok ? char(v & 0xFF) : '\0';
    }
    return out;
}

QString addressText(const char *bytes)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(bytes[3]))
        .arg(quint8(bytes[2]))
        .arg(quint8(bytes[1]))
        .arg(quint8(bytes[0]));
}

QByteArray encode(const RepiterConfig &c, quint16 packetId)
{
    QByteArray out;
    out.reserve(kSize);
    out.append(kStart);
    out.append(kKindWrite);
    put16(out, packetId);
    put16(out, c.Get_Year());
    put16(out, c.Get_Number());
    out.append(addressBytes(c.Get_IP()));
    out.append(addressBytes(c.Get_Mask()));
    out.append(addressBytes(c.Get_Gateway()));
    out.append(char(c.Get_Eth_Speed()));
    out.append(addressBytes(c.Get_IP_Pult()));
    put32(out, c.Get_Frec_In());
    put32(out, c.Get_Frec_Out());
    out.append(char(c.Get_Power()));
    out.append(char(c.Get_PSh()));
    out.append(char(c.Get_Attenuator()));
    out.append(char(c.Get_Mode()));
    out.append(char(c.Get_Color_Code()));
    put16(out, c.Get_Timeout_Sleep());
    out.append(char(c.Get_Timer_Answer()));
    out.append(char(c.Get_Lat_Grad()));
    out.append(char(c.Get_Lat_Minute()));
    out.append(char(c.Get_Lat_Secunde()));
    out.append(char(c.Get_Lon_Grad()));
    out.append(char(c.Get_Lon_Minute()));
    out.append(char(c.Get_Lon_Secunde()));
    out.append(addressBytes(c.Get_Multicast()));
    out.append(char(c.Get_One_Frec()));
    return out;
}

QByteArray readRequest(quint16 packetId)
{
    QByteArray out;
    out.append(kStart);
    out.append(kKindConfig);
    put16(out, packetId);
    return out;
}

bool decode(const QByteArray &b, RepiterConfig *c, quint16 *packetId)
{
    // A short packet that starts like a reply is refused with the wrong kinds: reading its
    // missing bytes would run past its end.
    if (b.size() < kSize || b.at(0) != kStart || b.at(1) != kKindConfig)
        return false;
    const char *d = b.constData();
    *packetId = get16(b, 2);
    c->Set_Year(get16(b, 4));
    c->Set_Number(get16(b, 6));
    c->Set_IP(addressText(d + 8));
    c->Set_Mask(addressText(d + 12));
    c->Set_Gateway(addressText(d + 16));
    c->Set_Eth_Speed(byteAt(b, 20) & 7);
    c->Set_IP_Pult(addressText(d + 21));
    c->Set_Frec_In(get32(b, 25));
    c->Set_Frec_Out(get32(b, 29));
    c->Set_Power(byteAt(b, 33) & 3);
    c->Set_PSh(byteAt(b, 34));
    c->Set_Attenuator(byteAt(b, 35) & 1);
    c->Set_Mode(byteAt(b, 36) & 1);
    c->Set_Color_Code(byteAt(b, 37) & 15);
    c->Set_Timeout_Sleep(quint16(((byteAt(b, 39) & 1) << 8) | byteAt(b, 38)));
    c->Set_Timer_Answer(byteAt(b, 40));
    c->Set_Lat_Grad(byteAt(b, 41));
    c->Set_Lat_Minute(byteAt(b, 42));
    c->Set_Lat_Secunde(byteAt(b, 43));
    c->Set_Lon_Grad(byteAt(b, 44));
    c->Set_Lon_Minute(byteAt(b, 45));
    c->Set_Lon_Secunde(byteAt(b, 46));
    c->Set_Multicast(addressText(d + 47));
    c->Set_One_Frec(byteAt(b, 51));
    return true;
}

} // namespace RepeaterPacket
