#include "ModernGraphics.h"

#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QWheelEvent>

QModernGraphicsView::QModernGraphicsView(QWidget *parent) : QGraphicsView(parent) {}

void QModernGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    emit myMoveEvent(event);
}

void QModernGraphicsView::wheelEvent(QWheelEvent *event)
{
    emit MyWheelEvent(event);
}

QModernGraphicsScene::QModernGraphicsScene(QObject *parent) : QGraphicsScene(parent) {}

void QModernGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mousePressEvent(event);
    emit myPressEvent(event);
}

QGraphicsModernLineItem::QGraphicsModernLineItem(QObject *parent) : QObject(parent) {}

void QGraphicsModernLineItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsLineItem::mousePressEvent(event);
    emit myPressEvent(event);
}
