#include "map/MyPixmapItem.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPointer>

MyPixmapItem::MyPixmapItem(QObject *parent) : QObject(parent), QGraphicsPixmapItem(nullptr) {}

MyPixmapItem::~MyPixmapItem() = default;

void MyPixmapItem::Set_Accept_Drops(bool accept)
{
    m_acceptDrops = accept;
    setAcceptDrops(accept);
}

void MyPixmapItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_dragEnabled && event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    QGraphicsPixmapItem::mousePressEvent(event);
    emit myPressEvent(event);
}

void MyPixmapItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_dragEnabled && event->buttons() == Qt::LeftButton &&
        (event->pos() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        auto *mime = new QMimeData;
        mime->setImageData(pixmap());
        mime->setText(QString::number(m_number));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(pixmap());
        // The drag runs its own event loop; the scene may be cleared (and this item deleted)
        // before it returns.
        QPointer<MyPixmapItem> alive(this);
        drag->exec(Qt::MoveAction);
        if (!alive)
            return;
        emit DragEvent(event);
    }
    QGraphicsPixmapItem::mouseMoveEvent(event);
    emit myMoveEvent(event);
}

void MyPixmapItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsPixmapItem::mouseReleaseEvent(event);
    emit myReleaseEvent(event);
}
