#include "widgets/SceneGrab.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

void SceneGrab::end(QGraphicsScene *scene)
{
    if (!scene)
        return;
    // Grabs stack; the top one goes first. An item that keeps its grab (none of Qt's do) ends
    // the loop rather than holding it.
    for (QGraphicsItem *grabber = scene->mouseGrabberItem(); grabber;) {
        grabber->ungrabMouse();
        QGraphicsItem *next = scene->mouseGrabberItem();
        if (next == grabber)
            break;
        grabber = next;
    }
}
