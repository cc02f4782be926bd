#pragma once

#include <QSize>

// The map view of the editor and of the monitor grows no larger than the map and 10 pixels.
namespace MapViewLimit {

// That largest size for a map of `width` x `height`, within what a widget can be: a map row or
// file may give any int, up to 2147483647 a side.
QSize forMap(int width, int height);

} // namespace MapViewLimit
