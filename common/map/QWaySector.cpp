#include "map/QWaySector.h"

#include <cmath>
#include <limits>

namespace {
// The position arithmetic is that of signed 64-bit numbers; it wraps instead of being undefined
// when a caller passes coordinates far outside any survey.
qint64 diff(qint64 a, qint64 b)
{
    return qint64(quint64(a) - quint64(b));
}

qint64 mul(qint64 a, qint64 b)
{
    return qint64(quint64(a) * quint64(b));
}

qint64 add(qint64 a, qint64 b)
{
    return qint64(quint64(a) + quint64(b));
}

int roundHalfUp(double value)
{
    const double rounded = std::floor(value + 0.5);
    if (!(rounded >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (rounded > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}
} // namespace

void QWaySector::Remove_Point(int picket)
{
    for (int i = 0; i < m_points.size(); ++i) {
        if (m_points.at(i).picket == picket) {
            m_points.remove(i);
            return;
        }
    }
}

QWayPoint QWaySector::Get_Point(int picket) const
{
    for (const QWayPoint &point : m_points) {
        if (point.picket == picket)
            return point;
    }
    return QWayPoint();
}

int QWaySector::Picket_At(qint64 latitude, qint64 longitude) const
{
    if (m_points.isEmpty())
        return 0;

    const double far = 4.0e9;
    const QWayPoint *best = nullptr;
    const QWayPoint *runnerUp = nullptr;
    double bestDistance = far;
    double runnerUpDistance = far;

    for (const QWayPoint &point : m_points) {
        if (point.latitude == latitude && point.longitude == longitude)
            return point.picket;
        const double dLat = double(diff(point.latitude, latitude));
        const double dLon = double(diff(point.longitude, longitude));
        const double distance = std::sqrt(dLat * dLat + dLon * dLon);
        if (distance < bestDistance) {
            runnerUp = best;
            runnerUpDistance = bestDistance;
            best = &point;
            bestDistance = distance;
        }
    }

    if (runnerUpDistance == far || !runnerUp)
        return NoPicket;

    const qint64 alongLat = diff(best->latitude, runnerUp->latitude);
    const qint64 alongLon = diff(best->longitude, runnerUp->longitude);
    const qint64 num = add(mul(diff(best->latitude, latitude), alongLat),
                           mul(diff(best->longitude, longitude), alongLon));
    const qint64 den = add(mul(alongLat, alongLat), mul(alongLon, alongLon));
    if (den == 0)
        return NoPicket;
    const double step = double(qint64(best->picket) - qint64(runnerUp->picket));
    return roundHalfUp(double(best->picket) - step * double(num) / double(den));
}
