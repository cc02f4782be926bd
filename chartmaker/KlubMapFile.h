#pragma once

#include "map/QWayPoint.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

// The track map file of the outside train-safety system КЛУБ, as far as the track view needs it:
// the entries' ids and coordinates (radians × 10^8, 0 = none) and their bounds. The file is the
// outside party's; only its header and entry table are read, never the record area.
class KlubMapFile
{
public:
    KlubMapFile();

    // 0 = read, 1 = 40 bytes or fewer, 2 = too short for the entries the header counts.
    int Parse(const uchar *data, int length);

    int Point_Count() const { return m_entries.size(); }
    // An index outside the entries gives a point with key and coordinates 0.
    QWayPoint Get_Point(int index) const;

    quint32 Get_Min_Latitude() const { return m_minLatitude; }
    quint32 Get_Max_Latitude() const { return m_maxLatitude; }
    quint32 Get_Min_Longitude() const { return m_minLongitude; }
    quint32 Get_Max_Longitude() const { return m_maxLongitude; }

    static constexpr int HeaderSize = 41;
    static constexpr int EntrySize = 47;

private:
    struct Entry
    {
        qint32 id;
        quint32 latitude;
        quint32 longitude;
    };
    QVector<Entry> m_entries;
    quint32 m_minLatitude;
    quint32 m_maxLatitude;
    quint32 m_minLongitude;
    quint32 m_maxLongitude;
};

// An element's GPS text ("N 55° 45.0000’ E  37° 37.0000’") in the track's unit.
struct GpsTextCoordinates
{
    quint64 latitude = 0;
    quint64 longitude = 0;
    quint8 north = 0; // 1 for a northern latitude
    quint8 west = 0;  // 1 for a western longitude
};
// The hemisphere letters set only the two flags, never a sign. A piece the text lacks (no "’" or
// no "°") and a piece that is no number count as 0.
GpsTextCoordinates Convert_GPS_Text(const QString &text);
