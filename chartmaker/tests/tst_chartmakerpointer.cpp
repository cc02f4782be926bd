#include "DialogPicketGPS.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"
#include "ModernGraphics.h"
#include "ui_DialogPicketGPS.h"
#include "ui_MainWindow.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "RealScreen.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <memory>

// What the tests read inside the track dialog.
class DialogPicketGPSTestAccess
{
public:
    explicit DialogPicketGPSTestAccess(DialogPicketGPS &d) : m_d(d) {}
    QModernGraphicsView *view() const { return m_d.ui->graphicsView; }
    const QVector<QWaySectorLines> &sections() const { return m_d.sections; }

private:
    DialogPicketGPS &m_d;
};

namespace {

using MemoryMap::centre;

const QString kEdit = QStringLiteral("Редактировать элемент радиосети");

// Elements of the small map the test presses on: Пост 1 and Пост 4.
constexpr int kFirst = 0;
constexpr int kSecond = 3;

QWayPoint point(qint32 picket, qint64 latitude, qint64 longitude, const QString &text = QString())
{
    QWayPoint p;
    p.picket = picket;
    p.latitude = latitude;
    p.longitude = longitude;
    p.text = text;
    return p;
}

} // namespace

// The map editor's scene under a real pointer: the window on an X server of the test's own,
// every press and release made by the X server (XTest), so that the map view's menu takes the
// release of the right press that asked for it, as under a person's hand.
class TestChartmakerPointer : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    std::unique_ptr<RealInput> m_input;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MainWindowTestAccess> m_a;

    QRVSMap &map() { return m_a->map(); }
    QStantion &element(int i) { return *map().Get_Stantion(i); }
    QGraphicsView *view() { return m_a->ui()->gvMAPViewer; }
    QPoint icon(int i) { return RealInput::onScreen(view(), centre(element(i).Get_Pixmap_Item())); }
    QPoint label(int i)
    {
        return RealInput::onScreen(view(),
                                   element(i).Get_Name_Item()->sceneBoundingRect().center());
    }

    // The selected icons' element names and the element list's selected entries.
    QString selection()
    {
        QStringList icons;
        for (int i = 0; i < map().Stantion_Count(); ++i) {
            if (element(i).Get_Pixmap_Item() && element(i).Get_Pixmap_Item()->isSelected())
                icons << element(i).Get_Name();
        }
        QStringList entries;
        for (const QListWidgetItem *item : m_a->ui()->lstRVS->selectedItems())
            entries << item->text();
        return icons.join(QLatin1Char(',')) + QLatin1Char('|') + entries.join(QLatin1Char(','));
    }
    QString selectionOf(int i)
    {
        return element(i).Get_Name() + QLatin1Char('|') + element(i).Get_Name();
    }

private slots:
    void initTestCase()
    {
        m_input = std::make_unique<RealInput>();
        QVERIFY2(m_input->isOpen(), "no XTest on the test's own X server");
    }

    void init()
    {
        m_registry.next();
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        m_a->withoutStartUp(MemoryMap::stationTypes());
        m_w->setGeometry(0, 0, 1200, 900);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        // The element of an unknown type is told in a box.
        ModalAnswerer answerer;
        m_a->showMap(MemoryMap::smallMap());
        QVERIFY(m_a->mapOpen());
        QCOMPARE(answerer.seen().size(), 1);
    }

    void cleanup()
    {
        QVERIFY(RealScreen::noneOpen());
        m_a.reset();
        m_w.reset();
    }

    // Left-click Пост 1, right-click its icon or its label and escape the menu; a left click on
    // Пост 4 then selects Пост 4, its menu edits Пост 4, and dragging it moves Пост 4 alone.
    void pressesAfterTheMapMenuReachTheElementUnderThePointer_data()
    {
        QTest::addColumn<bool>("onLabel");
        QTest::newRow("menu on the icon") << false;
        QTest::newRow("menu on the label") << true;
    }

    void pressesAfterTheMapMenuReachTheElementUnderThePointer()
    {
        QFETCH(bool, onLabel);

        ModalAnswerer answerer;
        QStringList menus;
        QList<QGraphicsItem *> grabbed;
        answerer.answerWith([&](QWidget *menu) {
            menus << ModalAnswerer::menuTexts(qobject_cast<QMenu *>(menu)).value(0) +
                         QLatin1Char('@') + selection();
            grabbed << m_a->scene()->mouseGrabberItem();
            m_input->key(Qt::Key_Escape);
        });
        QString edited;
        answerer.answerWith([&](QWidget *menu) {
            menus << ModalAnswerer::menuTexts(qobject_cast<QMenu *>(menu)).value(0) +
                         QLatin1Char('@') + selection();
            m_input->choose(qobject_cast<QMenu *>(menu), kEdit);
        });
        answerer.answerWith([&](QWidget *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("edtName"));
            edited = dialog->windowTitle() + QLatin1Char(':') + (name ? name->text() : QString());
            m_input->key(Qt::Key_Escape);
        });

        m_input->click(icon(kFirst));
        QTRY_COMPARE(selection(), selectionOf(kFirst));
        m_input->click(onLabel ? label(kFirst) : icon(kFirst), Qt::RightButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        QVERIFY(RealScreen::noneOpen());
        // The menu took the release: no item keeps the scene's pointer grab, neither while the
        // menu is up nor after it (Qt drops a left-over grab at the next hover move, but a
        // press that comes without one would go to that item).
        grabbed << m_a->scene()->mouseGrabberItem();
        QCOMPARE(grabbed, (QList<QGraphicsItem *>{nullptr, nullptr}));

        m_input->click(icon(kSecond));
        QTRY_COMPARE(selection(), selectionOf(kSecond));
        m_input->click(icon(kSecond), Qt::RightButton);
        QVERIFY(answerer.waitHandled(3, 10000));
        QVERIFY(RealScreen::noneOpen());
        QCOMPARE(menus, (QStringList{kEdit + QLatin1Char('@') + selectionOf(kFirst),
                                     kEdit + QLatin1Char('@') + selectionOf(kSecond)}));
        QCOMPARE(edited, QStringLiteral("Редактирование элемента радиосети:Пост 4"));

        // A drag moves the element pressed, and only that one.
        const QPointF firstAt = element(kFirst).Get_Pixmap_Item()->pos();
        const QPointF secondAt = element(kSecond).Get_Pixmap_Item()->pos();
        const QPoint from = icon(kSecond);
        m_input->moveTo(from);
        m_input->press(Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            m_input->moveTo(from + QPoint(10 * step, 5 * step));
        m_input->release(Qt::LeftButton);
        QTRY_COMPARE(element(kSecond).Get_Pixmap_Item()->pos(), secondAt + QPointF(40, 20));
        QCOMPARE(element(kFirst).Get_Pixmap_Item()->pos(), firstAt);
        QCOMPARE(answerer.seen().size(), 3);
    }

    // The track dialog's section menu: a right press where two lines of the track meet reaches
    // both lines, and opens one menu; a left press after it selects the section under it.
    void trackJointOpensOneMenu()
    {
        // One sector of three points and an element nearest the middle one: two sections whose
        // lines meet at that point.
        const QVector<QWayPoint> track{point(1, 1000000, 1000000), point(2, 1000000, 1030000),
                                       point(3, 1000000, 1060000)};
        const QVector<QWayPoint> elements{point(0, 1000000, 1030000, QStringLiteral("Пост"))};
        DialogPicketGPS dialog;
        dialog.Build_Track_Scene(track, elements, 900000, 1100000, 900000, 1100000);
        // Shown without its modality, so that the menu is the only window the answerer sees.
        dialog.setWindowModality(Qt::NonModal);
        dialog.setGeometry(0, 0, 974, 708);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        DialogPicketGPSTestAccess a(dialog);
        const QVector<QWaySectorLines> &sections = a.sections();
        QCOMPARE(sections.size(), 2);
        QGraphicsView *view = a.view();
        const QPointF joint = sections.at(0).lines.last()->line().p1();
        view->centerOn(joint);
        QCOMPARE(view->items(view->mapFromScene(joint)).size() >= 2, true);

        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *) { m_input->key(Qt::Key_Escape); });
        m_input->click(RealInput::onScreen(view, joint), Qt::RightButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        // A later left press shows when the right click has been taken whole.
        // Near the joint, so that it is in view: the second section's line runs to the joint.
        const QPointF onSecond = sections.at(1).lines.first()->line().pointAt(0.9);
        QVERIFY(view->viewport()->rect().contains(view->mapFromScene(onSecond)));
        m_input->click(RealInput::onScreen(view, onSecond));
        QTRY_VERIFY(sections.at(1).selected && !sections.at(0).selected);
        QVERIFY(RealScreen::noneOpen());
        QCOMPARE(answerer.seen().size(), 1);
    }
};

ZELKON_REAL_SCREEN_TEST_MAIN(TestChartmakerPointer)
#include "tst_chartmakerpointer.moc"
