#pragma once

#include <QGraphicsPixmapItem>
// Whole, not declared ahead: connecting to the signals below needs the complete event type.
#include <QGraphicsSceneMouseEvent>
#include <QObject>
#include <QPointF>

// A station's picture on a map scene. The window holding the scene learns of presses, moves and
// releases on a station through the signals, each emitted after the scene item's own handling.
// With the drag enabled, pulling the picture with the left button farther than the platform's
// start-drag distance runs a drag whose text is the item's number.
class MyPixmapItem : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT
public:
    explicit MyPixmapItem(QObject *parent = nullptr);
    ~MyPixmapItem() override;

    void Set_Drag_Enabled(bool enabled) { m_dragEnabled = enabled; }
    bool Get_Drag_Enabled() const { return m_dragEnabled; }
    void Set_Accept_Drops(bool accept);
    bool Get_Accept_Drops() const { return m_acceptDrops; }
    void Set_Number(qint32 number) { m_number = number; }
    qint32 Get_Number() const { return m_number; }

signals:
    void myPressEvent(QGraphicsSceneMouseEvent *event);
    void myMoveEvent(QGraphicsSceneMouseEvent *event);
    void myReleaseEvent(QGraphicsSceneMouseEvent *event);
    void DragEvent(QGraphicsSceneMouseEvent *event);
    void DropEvent(QGraphicsSceneMouseEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool m_dragEnabled = false;
    bool m_acceptDrops = false;
    QPointF m_pressPos;
    qint32 m_number = 0;
};
