#pragma once

#include "map/LinkRecord.h"
#include "map/QWayPoint.h"

#include <QVector>

class QGraphicsItem;

// A stretch of railway track between two stations of a map (a row of `rvs_way_sectors`) with its
// surveyed points in list order.
class QWaySector : public LinkRecord<QGraphicsItem>
{
public:
    // What Picket_At answers when it cannot interpolate: 4 000 000 000 as a 32-bit pattern.
    static constexpr int NoPicket = int(0xEE6B2800u);

    void Add_Point(const QWayPoint &point) { m_points.append(point); }
    void Clear_Points() { m_points.clear(); }
    // Erases the first point with this picket; nothing when there is none.
    void Remove_Point(int picket);
    // The first point with this picket, or an all-zero point with an empty text.
    QWayPoint Get_Point(int picket) const;
    // The picket at a position, interpolated between the nearest point and the one that was
    // nearest before it; NoPicket when the scan found fewer than two such improvements.
    int Picket_At(qint64 latitude, qint64 longitude) const;

private:
    QVector<QWayPoint> m_points;
};
