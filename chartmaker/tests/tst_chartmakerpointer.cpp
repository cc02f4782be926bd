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
#include "widgets/TypedField.h"

#include <QAbstractButton>
#include <QDir>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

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

const QString kAdd = QStringLiteral("Добавить элемент радиосети");
const QString kEdit = QStringLiteral("Редактировать элемент радиосети");
const QString kRemove = QStringLiteral("Удалить элемент радиосети");
// An element's entries in the map view's menu.
const QString kElementMenu =
    kEdit + QLatin1Char('|') + kRemove + QStringLiteral("|Настроить связи");

// Where a right press falls.
enum Surface { OnMap, InList, OnMiniMap };

// With ZELKON_SCREEN_SHOTS naming a folder, the screen as the X server shows it now is kept
// there as NAME.png, for a person to look at.
void keepScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("ZELKON_SCREEN_SHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    // A view lays out its rows on a zero timer and paints on the next pass.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name +
                                                         QStringLiteral(".png"));
}

// X input reaches a new dialog only once the X server shows it and has given it the keyboard:
// a key or a click sent before lands on the window below, which the dialog blocks, and is lost,
// and the dialog then waits for an answer that never comes.
void waitUntilUp(QWidget *w)
{
    if (!QTest::qWaitForWindowExposed(w) || qobject_cast<QMenu *>(w))
        return;
    (void)QTest::qWaitForWindowActive(w);
}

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
    QGraphicsView *miniMap() { return m_a->ui()->gvMiniMAPViewer; }
    QListWidget *list() { return m_a->ui()->lstRVS; }
    QPoint icon(int i) { return RealInput::onScreen(view(), centre(element(i).Get_Pixmap_Item())); }
    QPoint label(int i)
    {
        return RealInput::onScreen(view(),
                                   element(i).Get_Name_Item()->sceneBoundingRect().center());
    }

    // The selected icons' element names and the element list's selected entries.
    QString selection() { return MemoryMap::selection(map(), list()); }
    QString selectionOf(int i)
    {
        return element(i).Get_Name() + QLatin1Char('|') + element(i).Get_Name();
    }

    // Element i's icon on the map or the mini-map, or its entry in the element list.
    QPoint elementOn(int surface, int i)
    {
        if (surface == InList) {
            const QRect entry = list()->visualItemRect(element(i).Get_List_Item());
            return RealInput::onScreen(list()->viewport(), entry.center());
        }
        return RealInput::onScreen(surface == OnMap ? view() : miniMap(),
                                   centre(element(i).Get_Pixmap_Item()));
    }

    // Selects the first element by a click on its icon, or by dragging it.
    void selectFirst(bool dragged)
    {
        QGraphicsItem *icon = element(kFirst).Get_Pixmap_Item();
        const QPointF at = icon->pos();
        const QPoint from = this->icon(kFirst);
        if (!dragged) {
            m_input->click(from);
        } else {
            m_input->moveTo(from);
            m_input->press(Qt::LeftButton);
            for (int step = 1; step <= 4; ++step)
                m_input->moveTo(from + QPoint(10 * step, 5 * step));
            m_input->release(Qt::LeftButton);
            QTRY_COMPARE(icon->pos(), at + QPointF(40, 20));
        }
        QTRY_COMPARE(selection(), selectionOf(kFirst));
    }

    // Answers the next menu: notes its entries and the selection while it is up, then chooses
    // `entry` (none: Escape).
    void answerMenu(ModalAnswerer &answerer, QStringList &menus, const QString &entry,
                    const QString &shot = QString())
    {
        answerer.answerWith([this, &menus, entry, shot](QWidget *w) {
            auto *menu = qobject_cast<QMenu *>(w);
            waitUntilUp(w);
            menus << ModalAnswerer::menuTexts(menu).join(QLatin1Char('|')) + QLatin1Char('@') +
                         selection();
            if (!shot.isEmpty())
                keepScreen(shot);
            if (entry.isEmpty() || !m_input->choose(menu, entry))
                m_input->key(Qt::Key_Escape);
        });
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
            waitUntilUp(dialog);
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
        // A right press on the label is no element's: it selects none and offers to add one.
        const QString first = onLabel ? kAdd + QStringLiteral("@|")
                                      : kEdit + QLatin1Char('@') + selectionOf(kFirst);
        QCOMPARE(menus, (QStringList{first, kEdit + QLatin1Char('@') + selectionOf(kSecond)}));
        QCOMPARE(edited, QStringLiteral("Редактирование элемента радиосети «Пост 4»:Пост 4"));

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

    // With the first element selected (clicked, or dragged), a right click on the second one's
    // icon or list entry selects it before its menu opens, and every entry acts on it: the
    // change dialog is the second's and names it, removing asks naming it ("Нет" keeps it) and
    // takes it alone.
    void rightClickActsOnThePointedElement_data()
    {
        QTest::addColumn<bool>("dragged");
        QTest::addColumn<int>("surface");
        QTest::newRow("first clicked, second's icon") << false << int(OnMap);
        QTest::newRow("first dragged, second's icon") << true << int(OnMap);
        QTest::newRow("first clicked, second's entry") << false << int(InList);
        QTest::newRow("first dragged, second's entry") << true << int(InList);
    }

    void rightClickActsOnThePointedElement()
    {
        QFETCH(bool, dragged);
        QFETCH(int, surface);
        const QString offered =
            surface == InList ? kAdd + QLatin1Char('|') + kElementMenu : kElementMenu;
        const bool shots = !dragged && surface == OnMap;

        selectFirst(dragged);
        const QPointF firstAt = element(kFirst).Get_Pixmap_Item()->pos();
        const QPoint second = elementOn(surface, kSecond);
        // Before it goes: a removed element keeps no name.
        const QString pointed = offered + QLatin1Char('@') + selectionOf(kSecond);

        ModalAnswerer answerer;
        QStringList menus;
        QString dialog;
        QStringList questions;
        answerMenu(answerer, menus, kEdit, shots ? QStringLiteral("chartmaker-menu") : QString());
        answerer.answerWith([&](QWidget *w) {
            auto *name = w->findChild<QLineEdit *>(QStringLiteral("edtName"));
            dialog = w->windowTitle() + QLatin1Char(':') + (name ? name->text() : QString());
            waitUntilUp(w);
            if (shots)
                keepScreen(QStringLiteral("chartmaker-dialog"));
            m_input->key(Qt::Key_Escape);
        });
        auto question = [&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            questions << w->windowTitle() + QLatin1Char('|') + (box ? box->text() : QString());
            return box;
        };
        answerMenu(answerer, menus, kRemove);
        answerer.answerWith([&](QWidget *w) {
            question(w);
            waitUntilUp(w);
            if (shots)
                keepScreen(QStringLiteral("chartmaker-question"));
            m_input->key(Qt::Key_Escape);
        });
        answerMenu(answerer, menus, kRemove);
        answerer.answerWith([&](QWidget *w) {
            QMessageBox *box = question(w);
            waitUntilUp(w);
            QAbstractButton *yes = box ? box->button(QMessageBox::Yes) : nullptr;
            if (yes)
                m_input->click(RealInput::onScreen(yes, yes->rect().center()));
            else
                m_input->key(Qt::Key_Escape);
        });

        for (int round = 1; round <= 3; ++round) {
            m_input->click(second, Qt::RightButton);
            QVERIFY(answerer.waitHandled(2 * round, 10000));
            QVERIFY(RealScreen::noneOpen());
            QCOMPARE(element(kSecond).Is_Removed(), round == 3);
        }
        QCOMPARE(menus, QStringList({pointed, pointed, pointed}));
        QCOMPARE(dialog, QStringLiteral("Редактирование элемента радиосети «Пост 4»:Пост 4"));
        const QString asked =
            QStringLiteral("Удаление элемента радиосети|Удалить элемент радиосети «Пост 4»?");
        QCOMPARE(questions, QStringList({asked, asked}));
        for (int i = 0; i < map().Stantion_Count(); ++i)
            QCOMPARE(element(i).Is_Removed(), i == kSecond);
        QCOMPARE(element(kFirst).Get_Pixmap_Item()->pos(), firstAt);
        QCOMPARE(answerer.seen().size(), 6);
    }

    // With the first element selected, a right press on no element (empty ground, a label, a
    // link's line, beside the list's entries) selects none and its menu only adds; on the
    // mini-map, which has no menu, a right press selects the element under it, or none.
    void rightPressBesideElementsActsOnNone_data()
    {
        QTest::addColumn<int>("surface");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("menu"); // empty: no menu opens
        QTest::addColumn<QString>("selected");
        QTest::newRow("empty map") << int(OnMap) << "empty" << kAdd << "|";
        QTest::newRow("the second's label") << int(OnMap) << "label" << kAdd << "|";
        QTest::newRow("a link's line") << int(OnMap) << "link" << kAdd << "|";
        QTest::newRow("beside the list's entries") << int(InList) << "empty" << kAdd << "|";
        QTest::newRow("the second on the mini-map")
            << int(OnMiniMap) << "element" << QString() << "Пост 4|Пост 4";
        QTest::newRow("empty mini-map") << int(OnMiniMap) << "empty" << QString() << "|";
    }

    void rightPressBesideElementsActsOnNone()
    {
        QFETCH(int, surface);
        QFETCH(QString, target);
        QFETCH(QString, menu);
        QFETCH(QString, selected);

        QPoint at;
        if (target == QLatin1String("element")) {
            at = elementOn(surface, kSecond);
            QVERIFY(miniMap()->viewport()->rect().contains(
                miniMap()->mapFromScene(centre(element(kSecond).Get_Pixmap_Item()))));
        } else if (surface == InList) {
            const QPoint beside(10, list()->viewport()->height() - 5);
            QVERIFY(!list()->itemAt(beside));
            at = RealInput::onScreen(list()->viewport(), beside);
        } else if (target == QLatin1String("empty")) {
            // The view's top right corner, above every element and line of the map.
            QGraphicsView *v = surface == OnMap ? view() : miniMap();
            const QPoint empty(v->viewport()->width() - 10, 10);
            QVERIFY(v->mapToScene(empty).y() < 90);
            QVERIFY(v->items(empty).isEmpty());
            at = v->viewport()->mapToGlobal(empty);
        } else if (target == QLatin1String("label")) {
            const QPointF middle = element(kSecond).Get_Name_Item()->sceneBoundingRect().center();
            QCOMPARE(view()->items(view()->mapFromScene(middle)).value(0),
                     element(kSecond).Get_Name_Item());
            at = label(kSecond);
        } else {
            // The line between the first and the second element, half way.
            const QSoedStantion *soed = map().Find_Soed(element(kFirst), element(kSecond));
            QVERIFY(soed && soed->Get_Line_Item());
            const QPointF middle = soed->Get_Line_Item()->line().pointAt(0.5);
            const QList<QGraphicsItem *> there = view()->items(view()->mapFromScene(middle));
            QCOMPARE(there, (QList<QGraphicsItem *>{soed->Get_Line_Item()}));
            at = RealInput::onScreen(view(), middle);
        }

        selectFirst(false);
        ModalAnswerer answerer;
        QStringList menus;
        answerMenu(answerer, menus, QString());
        m_input->click(at, Qt::RightButton);
        if (menu.isEmpty()) {
            QTRY_COMPARE(selection(), selected);
            QVERIFY(!QApplication::activePopupWidget());
            QVERIFY(RealScreen::noneOpen());
            QVERIFY(answerer.seen().isEmpty());
        } else {
            QVERIFY(answerer.waitHandled(1, 10000));
            QVERIFY(RealScreen::noneOpen());
            QCOMPARE(menus, QStringList{menu + QLatin1Char('@') + selected});
            QCOMPARE(selection(), selected);
        }
        for (int i = 0; i < map().Stantion_Count(); ++i)
            QVERIFY(!element(i).Is_Removed());
    }

    // The element dialog's address typed over its default by a person: a click into the field,
    // Home, then 127.87.0.21. The field's mask keeps the 8 of 168; "Добавить" names that group
    // and keeps the dialog open with the entry, and no element is stored (before, 127.110.0.21
    // was, and netwatch polled an address nobody typed).
    void addressTypedOverTheDefaultIsNamed()
    {
        const int before = map().Stantion_Count();
        ModalAnswerer answerer;
        QString typed, box;
        bool keptOpen = false;
        answerer.answerWith([&](QWidget *dialog) {
            // Closed whatever happens, so that a failure here cannot leave the command waiting.
            const auto closing = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            });
            waitUntilUp(dialog);
            auto *ip = dialog->findChild<QLineEdit *>(QStringLiteral("edtIP"));
            auto *add = dialog->findChild<QAbstractButton *>(QStringLiteral("btnAccept"));
            auto *cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("btnCancel"));
            QVERIFY(ip && add && cancel);
            m_input->click(RealInput::onScreen(ip, ip->rect().center()));
            QTRY_VERIFY(ip->hasFocus());
            m_input->key(Qt::Key_Home);
            QVERIFY(m_input->type(QStringLiteral("127.87.0.21")));
            QTRY_COMPARE(TypedField::shown(ip).left(7), QStringLiteral("127.878"));
            QTRY_COMPARE(TypedField::shown(ip), QStringLiteral("127.878.0  .21 "));
            typed = TypedField::shown(ip);
            m_input->click(RealInput::onScreen(add, add->rect().center()));
            QTRY_VERIFY(!box.isEmpty());
            QTRY_COMPARE(QApplication::activeModalWidget(), dialog);
            keptOpen = dialog->isVisible() && TypedField::shown(ip) == typed;
            m_input->click(RealInput::onScreen(cancel, cancel->rect().center()));
        });
        answerer.answerWith([&](QWidget *w) {
            waitUntilUp(w);
            auto *message = qobject_cast<QMessageBox *>(w);
            box = w->windowTitle() + QLatin1Char('|') + (message ? message->text() : QString());
            m_input->key(Qt::Key_Return);
        });
        m_w->CreateRVS();
        QCOMPARE(typed, QStringLiteral("127.878.0  .21 "));
        QCOMPARE(box, QStringLiteral("Добавление элемента радиосети|Ничего не сохранено и не "
                                     "отправлено:\nIP: 878 — больше 255"));
        QVERIFY(keptOpen);
        QCOMPARE(map().Stantion_Count(), before);
        QCOMPARE(answerer.seen().size(), 2);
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
