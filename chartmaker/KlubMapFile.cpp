#include "KlubMapFile.h"

#include <QStringList>
#include <QtEndian>
#include <limits>

namespace {

constexpr int CountOffset = 15;
constexpr quint32 BoundsMargin = 10000;
constexpr double UnitsPerHalfTurn = 314159265.3589793;

void widen(quint32 value, quint32 &minimum, quint32 &maximum)
{
    if (value == 0)
        return;
    if (value < minimum)
        minimum = value;
    if (value > maximum)
        maximum = value;
}

// Degrees and minutes of one part ("55°45.0000"); pieces that are missing count as 0.
quint64 partValue(const QString &part)
{
    const QStringList pieces = part.split(QChar(0x00B0));
    const double degrees = pieces.value(0).toDouble();
    const double minutes = pieces.value(1).toDouble();
    const double units = (degrees + minutes / 60) * UnitsPerHalfTurn / 180;
    // Negative or absurd texts give no coordinate rather than an undefined conversion.
    if (!(units > 0) || units >= 18446744073709551615.0)
        return 0;
    return quint64(units);
}

} // namespace

KlubMapFile::KlubMapFile()
    : m_minLatitude(std::numeric_limits<quint32>::max()), m_maxLatitude(0),
      m_minLongitude(std::numeric_limits<quint32>::max()), m_maxLongitude(0)
{
}

int KlubMapFile::Parse(const uchar *data, int length)
{
    if (length <= HeaderSize - 1)
        return 1;
    const int count = qFromLittleEndian<quint16>(data + CountOffset);
    if (qint64(count) * EntrySize + HeaderSize - 1 >= length)
        return 2;
    m_entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uchar *e = data + HeaderSize + EntrySize * i;
        Entry entry{qFromLittleEndian<qint32>(e), qFromLittleEndian<quint32>(e + 4),
                    qFromLittleEndian<quint32>(e + 8)};
        widen(entry.latitude, m_minLatitude, m_maxLatitude);
        widen(entry.longitude, m_minLongitude, m_maxLongitude);
        m_entries.append(entry);
    }
    // Unsigned on purpose: a file without a latitude keeps a minimum just below the largest
    // value and a maximum of 10000, as the track view expects.
    m_minLatitude -= BoundsMargin;
    m_maxLatitude += BoundsMargin;
    m_minLongitude -= BoundsMargin;
    m_maxLongitude += BoundsMargin;
    return 0;
}

QWayPoint KlubMapFile::Get_Point(int index) const
{
    QWayPoint point;
    if (index < 0 || index >= m_entries.size())
        return point;
    const Entry &e = m_entries.at(index);
    point.picket = e.id;
    point.latitude = qint64(e.latitude);
    point.longitude = qint64(e.longitude);
    return point;
}

GpsTextCoordinates Convert_GPS_Text(const QString &text)
{
    GpsTextCoordinates out;
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (t.contains(QLatin1Char('N'))) {
        out.north = 1;
        t.remove(QLatin1Char('N'));
    } else {
        t.remove(QLatin1Char('S'));
    }
    if (t.contains(QLatin1Char('W'))) {
        out.west = 1;
        t.remove(QLatin1Char('W'));
    } else {
        t.remove(QLatin1Char('E'));
    }
    const QStringList parts = t.split(QChar(0x2019));
    out.latitude = partValue(parts.value(0));
    out.longitude = partValue(parts.value(1));
    return out;
}
