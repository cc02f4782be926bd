#include "ConfigImage.h"

#include "Cp866Field.h"
#include "map/StationAddress.h"

#include <QDateTime>
#include <cstring>

namespace {

ConfigImage buildFactory()
{
    ConfigImage image;
    std::memcpy(image.data() + ConfigImage::MagicAt, "PS_KALVIS ", 10);
    std::memset(image.data() + 12, 0xFF, 4);
    image[76] = 3; // silence detector level "4"
    image[77] = 2; // silence detector delay 1000 ms
    image[79] = 3; // screen saver after 15 minutes
    image.setWord16(ConfigImage::SipPortAt, 5060);
    std::memcpy(image.data() + ConfigImage::PbxNonceAt, "58213764", 8);
    std::memcpy(image.data() + ConfigImage::PbxPasswordAt, "The password has never been set.", 32);
    return image;
}

} // namespace

const ConfigImage &ConfigImage::factory()
{
    static const ConfigImage image = buildFactory();
    return image;
}

bool ConfigImage::operator==(const ConfigImage &other) const
{
    return std::memcmp(m_bytes, other.m_bytes, kSize) == 0;
}

quint16 ConfigImage::word16(int offset) const
{
    if (!holds(offset, 2))
        return 0;
    return quint16(m_bytes[offset] | m_bytes[offset + 1] << 8);
}

void ConfigImage::setWord16(int offset, quint16 value)
{
    if (!holds(offset, 2))
        return;
    m_bytes[offset] = quint8(value);
    m_bytes[offset + 1] = quint8(value >> 8);
}

quint32 ConfigImage::word32(int offset) const
{
    if (!holds(offset, 4))
        return 0;
    return quint32(m_bytes[offset]) | quint32(m_bytes[offset + 1]) << 8 |
           quint32(m_bytes[offset + 2]) << 16 | quint32(m_bytes[offset + 3]) << 24;
}

void ConfigImage::setWord32(int offset, quint32 value)
{
    if (!holds(offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + i] = quint8(value >> (8 * i));
}

void ConfigImage::QStrToIP4(const QString &text, int offset)
{
    if (!holds(offset, 4))
        return;
    const quint32 address = StationAddress::lenient(text).toIPv4Address();
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + i] = quint8(address >> (24 - 8 * i));
}

QString ConfigImage::IP4ToQStr(unsigned offset) const
{
    if (offset > unsigned(kSize - 4))
        return QStringLiteral("ОШИБКА! (IP4ToQStr, offset=%1)").arg(offset);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(m_bytes[offset])
        .arg(m_bytes[offset + 1])
        .arg(m_bytes[offset + 2])
        .arg(m_bytes[offset + 3]);
}

void ConfigImage::QStrToDmrId(const QString &text, int offset)
{
    bool ok = false;
    qlonglong id = text.toLongLong(&ok, 10);
    if (!ok || id < 0)
        id = 0;
    setWord32(offset, quint32(qMin<qlonglong>(id, kMaxDmrId)));
}

QString ConfigImage::DmrIdToQStr(int offset) const
{
    return QString::number(word32(offset) & kMaxDmrId);
}

void ConfigImage::setText(const QString &text, int offset, int length, int filter)
{
    if (holds(offset, length))
        QStrToCP866(text, m_bytes + offset, unsigned(length), filter);
}

QString ConfigImage::text(int offset, int length) const
{
    return holds(offset, length) ? CP866ToQStr(m_bytes + offset, unsigned(length)) : QString();
}

QHostAddress QStrToHostAddr(const QString &text)
{
    return StationAddress::lenient(text);
}

QString Time_Stamp_Str()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%02d.%02d.%04d %d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(),
                             t.minute(), t.second());
}
