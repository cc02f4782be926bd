#pragma once

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QObject>

class QGraphicsSceneMouseEvent;
class QMouseEvent;
class QWheelEvent;

// The track view's graphics classes: each reports the input the track dialog handles as a
// signal.

// Reports mouse moves and wheel turns instead of handling them: the wheel zooms, never scrolls.
class QModernGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit QModernGraphicsView(QWidget *parent = nullptr);

signals:
    void myMoveEvent(QMouseEvent *event);
    void MyWheelEvent(QWheelEvent *event);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// Reports a press after its items under the cursor had theirs.
class QModernGraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit QModernGraphicsScene(QObject *parent = nullptr);

signals:
    void myPressEvent(QGraphicsSceneMouseEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};

// A track line that reports presses; it leaves the press to the items beneath it too.
class QGraphicsModernLineItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
public:
    explicit QGraphicsModernLineItem(QObject *parent = nullptr);

signals:
    void myPressEvent(QGraphicsSceneMouseEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};
