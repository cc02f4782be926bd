#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

// The byte columns of the map tables as the map editor writes them; MapReader reads them back.
// Every stream is written with QDataStream's version Qt_5_15 into an empty buffer.
namespace MapEncoding {

// QDataStream's form of the image; a map without a background writes a null image's form.
QByteArray background(const QImage &image);
// `kruglist`: a signed 32-bit count and the circle ids; an element in no circle writes an empty
// byte array (not a NULL).
QByteArray circleIds(const QVector<qint32> &ids);
// `Piket_km`: a signed 32-bit count and the values; always a count, 0 for none.
QByteArray pickets(const QVector<qint32> &pickets);

} // namespace MapEncoding
