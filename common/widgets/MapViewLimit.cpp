#include "MapViewLimit.h"

#include <QWidget>

namespace MapViewLimit {

QSize forMap(int width, int height)
{
    const auto side = [](int mapSide) {
        return int(qBound<qint64>(0, qint64(mapSide) + 10, QWIDGETSIZE_MAX));
    };
    return QSize(side(width), side(height));
}

} // namespace MapViewLimit
