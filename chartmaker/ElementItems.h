#pragma once

#include <QLineF>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QVector>

class QGraphicsPixmapItem;
class StationPrototype;

// The rules by which an element of the open map becomes an icon with a name label and a link
// becomes a line. Opening a map, loading a map file and the element and links dialogs all place
// their items by them, so an element looks the same whichever way it reached the scene.
namespace ElementItems {

// The first station type whose number is the element's type, or null. Type numbers are 0..255.
StationPrototype *typeOf(QVector<StationPrototype> &types, quint8 type);

// The icon's picture for the element's state (0 out of monitoring, 1 monitored): the type's
// image for that state at the type's drawn size.
QPixmap picture(StationPrototype &type, quint8 state);

// The size an icon is measured by: its picture's.
QSizeF iconSize(const QGraphicsPixmapItem *icon);

// Where the name label goes: centred below the icon, moved by the element's label offset.
QPointF labelPos(const QPointF &icon, const QSizeF &iconSize, qreal labelWidth,
                 const QPoint &offset);
// The label offset that puts a label of that width where it is, each part cut toward zero.
QPoint labelOffset(const QPointF &icon, const QSizeF &iconSize, qreal labelWidth,
                   const QPointF &label);

// A link's line: from the centre of one end icon to the centre of the other, as they stand.
QLineF linkLine(const QGraphicsPixmapItem *first, const QGraphicsPixmapItem *second);
// Black, 2.0 wide, solid, square caps, bevel joins.
QPen linkPen();

// A clicked scene coordinate as a whole number, halves going upward (2.5 gives 3, -2.5 gives -2).
int roundHalfUp(qreal value);

} // namespace ElementItems
