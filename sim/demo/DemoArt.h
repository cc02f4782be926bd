#pragma once

#include <QImage>
#include <QPoint>
#include <QVector>
#include <QtGlobal>

// The demo's pictures, drawn rather than shipped as files: a station type's picture for each
// state and the map's background. They need no fonts, so they draw the same on every machine.
namespace demo {

// Side of the square station pictures as stored; the map draws them at PictureSize.
constexpr int PictureImageSize = 64;

// The picture of a station type (RadioType, RepeaterType, ConsoleType) in a state 0..4, in the
// state colours the monitor uses for its texts: grey not monitored, dark yellow waiting, dark
// magenta no link, dark green working, red faulty.
QImage stationPicture(quint8 type, int state);

// Countryside with a river, a lake, woods, villages and the railway through `line` (centres of
// the stations on the line, in order), MapWidth x MapHeight.
QImage mapBackground(const QVector<QPoint> &line);

} // namespace demo
