#include "map/MapEncoding.h"

#include <QDataStream>

namespace MapEncoding {

namespace {

QByteArray int32List(const QVector<qint32> &values)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    stream << values;
    return out;
}

} // namespace

QByteArray background(const QImage &image)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    stream << image;
    return out;
}

QByteArray circleIds(const QVector<qint32> &ids)
{
    // Non-null, so the driver binds an empty value rather than NULL.
    return ids.isEmpty() ? QByteArray("") : int32List(ids);
}

QByteArray pickets(const QVector<qint32> &pickets)
{
    return int32List(pickets);
}

} // namespace MapEncoding
