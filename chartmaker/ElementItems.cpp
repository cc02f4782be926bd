#include "ElementItems.h"

#include "proto/StationPrototype.h"

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <cmath>

namespace ElementItems {

StationPrototype *typeOf(QVector<StationPrototype> &types, quint8 type)
{
    for (StationPrototype &candidate : types) {
        if (candidate.Get_Type_Number() == qint32(type))
            return &candidate;
    }
    return nullptr;
}

QPixmap picture(StationPrototype &type, quint8 state)
{
    const PrototipePicture &picture = type.Get_Picture(state);
    if (picture.Get_Image().isNull())
        return QPixmap();
    return QPixmap::fromImage(picture.Get_Image().scaled(
        picture.Get_Width(), picture.Get_Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

QSizeF iconSize(const QGraphicsPixmapItem *icon)
{
    return QSizeF(icon->pixmap().size());
}

QPointF labelPos(const QPointF &icon, const QSizeF &iconSize, qreal labelWidth,
                 const QPoint &offset)
{
    return QPointF(icon.x() + iconSize.width() / 2 - labelWidth / 2 + offset.x(),
                   icon.y() + iconSize.height() + offset.y());
}

QPoint labelOffset(const QPointF &icon, const QSizeF &iconSize, qreal labelWidth,
                   const QPointF &label)
{
    const QPointF place = labelPos(icon, iconSize, labelWidth, QPoint());
    return QPoint(int(std::trunc(label.x() - place.x())), int(std::trunc(label.y() - place.y())));
}

QLineF linkLine(const QGraphicsPixmapItem *first, const QGraphicsPixmapItem *second)
{
    const QSizeF a = iconSize(first);
    const QSizeF b = iconSize(second);
    return QLineF(first->x() + a.width() / 2, first->y() + a.height() / 2,
                  second->x() + b.width() / 2, second->y() + b.height() / 2);
}

QPen linkPen()
{
    return QPen(QBrush(Qt::black, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin);
}

int roundHalfUp(qreal value)
{
    // Compared with the floor rather than adding 0.5 first, which rounds the largest double
    // below one half up to 1.
    const qreal down = std::floor(value);
    return int(value - down >= 0.5 ? down + 1 : down);
}

} // namespace ElementItems
