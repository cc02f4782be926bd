#include "map/MyPixmapItem.h"

#include <QDrag>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QTest>

#include <limits>

// A map scene with one station picture at (100, 100); mouse events go to the view's viewport as
// the window system would deliver them.
class SceneFixture
{
public:
    SceneFixture() : view(&scene)
    {
        scene.setSceneRect(0, 0, 300, 300);
        QPixmap picture(40, 40);
        picture.fill(Qt::darkGreen);
        item = new MyPixmapItem;
        item->setPixmap(picture);
        item->setPos(100, 100);
        item->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
        scene.addItem(item);
        view.resize(400, 400);
        view.show();

        record(&MyPixmapItem::myPressEvent, "press", QEvent::GraphicsSceneMousePress);
        record(&MyPixmapItem::myMoveEvent, "move", QEvent::GraphicsSceneMouseMove);
        record(&MyPixmapItem::myReleaseEvent, "release", QEvent::GraphicsSceneMouseRelease);
        record(&MyPixmapItem::DragEvent, "drag", QEvent::GraphicsSceneMouseMove);
        record(&MyPixmapItem::DropEvent, "drop", QEvent::None);
        // The drag has ended when DragEvent is emitted; its object is still the item's child.
        QObject::connect(item, &MyPixmapItem::DragEvent, item, [this] {
            const QDrag *drag = item->findChild<QDrag *>();
            if (!drag)
                return;
            dragText = drag->mimeData()->text();
            dragHasImage = drag->mimeData()->hasImage();
            dragPixmapSize = drag->pixmap().size();
        });
    }

    // Sends a mouse event at a point given in the item's coordinates.
    void send(QEvent::Type type, QPointF itemPos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPoint at = view.mapFromScene(item->mapToScene(itemPos));
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }

    QGraphicsScene scene;
    QGraphicsView view;
    MyPixmapItem *item = nullptr;
    QStringList log;
    QString dragText;
    bool dragHasImage = false;
    QSize dragPixmapSize;

private:
    void record(void (MyPixmapItem::*signal)(QGraphicsSceneMouseEvent *), const QString &name,
                QEvent::Type expected)
    {
        QObject::connect(item, signal, item, [this, name, expected](QGraphicsSceneMouseEvent *e) {
            log << (e && e->type() == expected ? name : name + "(wrong event)");
        });
    }
};

class TestMyPixmapItem : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        MyPixmapItem item;
        QVERIFY(!item.Get_Drag_Enabled());
        QVERIFY(!item.Get_Accept_Drops());
        QCOMPARE(item.Get_Number(), 0);
        QVERIFY(!item.parentItem());
        item.Set_Accept_Drops(true);
        QVERIFY(item.Get_Accept_Drops());
        QVERIFY(item.acceptDrops());
        item.Set_Accept_Drops(false);
        QVERIFY(!item.acceptDrops());

        QObject owner;
        auto *owned = new MyPixmapItem(&owner);
        QCOMPARE(owned->parent(), &owner);
    }

    void pressMoveRelease_data()
    {
        const int d = QApplication::startDragDistance();
        QTest::addColumn<bool>("dragEnabled");
        QTest::addColumn<int>("moveButtons");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QStringList>("expected");

        const QStringList plain{"press", "move", "release"};
        const QStringList dragged{"press", "drag", "move", "release"};
        const int left = Qt::LeftButton;
        QTest::newRow("drag off, far move") << false << left << QPoint(30, 30) << plain;
        QTest::newRow("drag on, far move") << true << left << QPoint(30, 30) << dragged;
        QTest::newRow("drag on, backwards") << true << left << QPoint(-(d + 1), 0) << dragged;
        QTest::newRow("drag on, left and right held")
            << true << int(Qt::LeftButton | Qt::RightButton) << QPoint(30, 30) << plain;
        QTest::newRow("drag on, exactly the start distance")
            << true << left << QPoint(d / 2, d - d / 2) << plain;
        QTest::newRow("drag on, one pixel more")
            << true << left << QPoint(d / 2, d - d / 2 + 1) << dragged;
    }

    void pressMoveRelease()
    {
        QFETCH(bool, dragEnabled);
        QFETCH(int, moveButtons);
        QFETCH(QPoint, delta);
        QFETCH(QStringList, expected);

        SceneFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.item->Set_Drag_Enabled(dragEnabled);
        f.item->Set_Number(17);
        const QPointF start(15, 15);
        const QPointF end = start + delta;

        f.send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.log, QStringList{"press"});
        QVERIFY(f.item->isSelected());
        QCOMPARE(f.scene.mouseGrabberItem(), f.item);

        f.send(QEvent::MouseMove, end, Qt::NoButton, Qt::MouseButtons(moveButtons));
        f.send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.log, expected);
        if (expected.contains("drag")) {
            QCOMPARE(f.dragText, QString("17"));
            QVERIFY(f.dragHasImage);
            QCOMPARE(f.dragPixmapSize, QSize(40, 40));
        }
        // The default handling still ran after the signals' conditions: the item followed the
        // move as a movable item does.
        QCOMPARE(f.item->pos(), QPointF(100, 100) + delta);
    }

    void dragTextIsTheNumber_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("positive") << 1200 << "1200";
        QTest::newRow("negative") << -42 << "-42";
        QTest::newRow("smallest") << std::numeric_limits<int>::min() << "-2147483648";
    }

    void dragTextIsTheNumber()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        SceneFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.item->Set_Drag_Enabled(true);
        f.item->Set_Number(number);
        f.send(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
        f.send(QEvent::MouseMove, QPointF(35, 35), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.dragText, text);
    }

    void pressWithDragOffRemembersNothing()
    {
        // A press while the drag is off leaves the press position at the item's origin, so a
        // move measured from there starts a drag once the drag is switched on.
        SceneFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.send(QEvent::MouseButtonPress, QPointF(30, 30), Qt::LeftButton, Qt::LeftButton);
        f.item->Set_Drag_Enabled(true);
        f.send(QEvent::MouseMove, QPointF(31, 31), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.log, (QStringList{"press", "drag", "move"}));

        // A right-button press with the drag on does not move the press position either.
        SceneFixture g;
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        g.item->Set_Drag_Enabled(true);
        g.send(QEvent::MouseButtonPress, QPointF(30, 30), Qt::RightButton, Qt::RightButton);
        g.send(QEvent::MouseButtonRelease, QPointF(30, 30), Qt::RightButton, Qt::NoButton);
        g.send(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton);
        g.send(QEvent::MouseMove, QPointF(4, 4), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(g.log, (QStringList{"press", "release", "press", "move"}));
    }
};

QTEST_MAIN(TestMyPixmapItem)
#include "tst_mypixmapitem.moc"
