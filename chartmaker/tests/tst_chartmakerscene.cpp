#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"
#include "ui_MainWindow.h"

#include "ElementItems.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QFileDialog>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QTest>
#include <QSignalSpy>
#include <QBuffer>

Q_DECLARE_METATYPE(QGraphicsSceneMouseEvent *)

namespace {

using MemoryMap::centre;
using MemoryMap::texts;

} // namespace

// The map scene on a small map made in memory, in a window that is never started (no server):
// items, selection, dragging and the view controls.
class TestChartmakerScene : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MainWindowTestAccess> m_a;
    std::unique_ptr<ModalAnswerer> m_answerer;

    Ui::MainWindow *ui() { return m_a->ui(); }
    QRVSMap &map() { return m_a->map(); }
    QStantion &element(int i) { return *map().Get_Stantion(i); }
    QGraphicsView *view() { return ui()->gvMAPViewer; }

    // Presses, moves and releases the left button on the main view, in scene coordinates.
    void drag(const QPointF &from, const QPointF &to)
    {
        QWidget *port = view()->viewport();
        const QPoint a = view()->mapFromScene(from);
        const QPoint b = view()->mapFromScene(to);
        QMouseEvent press(QEvent::MouseButtonPress, a, port->mapToGlobal(a), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = a + (b - a) * step / 4;
            QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, b, port->mapToGlobal(b), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &release);
    }

    void press(const QPointF &at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *port = view()->viewport();
        const QPoint p = view()->mapFromScene(at);
        QMouseEvent down(QEvent::MouseButtonPress, p, port->mapToGlobal(p), button, button,
                         modifiers);
        QApplication::sendEvent(port, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, p, port->mapToGlobal(p), button, Qt::NoButton,
                       modifiers);
        QApplication::sendEvent(port, &up);
    }

    QStringList shownElements()
    {
        QStringList out;
        for (int i = 0; i < map().Stantion_Count(); ++i) {
            const QStantion &s = element(i);
            if (s.Get_Pixmap_Item() && s.Get_Pixmap_Item()->isVisible()) {
                // Icon and label go together.
                if (!s.Get_Name_Item()->isVisible())
                    out << QStringLiteral("label hidden: ") + s.Get_Name();
                out << s.Get_Name();
            }
        }
        return out;
    }

    QStringList shownLinks()
    {
        QStringList out;
        for (int l = 0; l < map().Soed_Count(); ++l) {
            const QSoedStantion *soed = map().Get_Soed(l);
            if (soed->Get_Line_Item() && soed->Get_Line_Item()->isVisible())
                out << QStringLiteral("%1-%2")
                           .arg(soed->Get_Stantion1() - 10)
                           .arg(soed->Get_Stantion2() - 10);
        }
        return out;
    }

private slots:
    void initTestCase() { qRegisterMetaType<QGraphicsSceneMouseEvent *>(); }

    void init()
    {
        m_registry.next();
        m_answerer = std::make_unique<ModalAnswerer>();
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        m_a->withoutStartUp(MemoryMap::stationTypes());
        m_w->resize(1000, 700);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        m_a->showMap(MemoryMap::smallMap());
        // The element of unknown type is told about once.
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().title, QStringLiteral("Открытие карты"));
        QCOMPARE(m_answerer->seen().first().text,
                 QStringLiteral("Неизвестный тип данных у станции 'Чужой'. Станция не "
                                "отображена"));
        m_answerer->clear();
    }

    void cleanup()
    {
        m_a.reset();
        m_w.reset();
        m_answerer.reset();
    }

    void iconsLabelsAndLines()
    {
        QCOMPARE(texts(ui()->lstRVS), QStringList({"Пост 1", "Пост 2", "Чужой", "Пост 4"}));
        QCOMPARE(texts(ui()->lstKrugs), QStringList({"Север", "Юг"}));

        const QString typeNames[] = {"Станция", "Ретранслятор", "", "Станция"};
        for (int i : {0, 1, 3}) {
            const QStantion &s = element(i);
            const MemoryMap::Element &e = MemoryMap::elements()[i];
            MyPixmapItem *icon = s.Get_Pixmap_Item();
            QVERIFY2(icon, e.name);
            QCOMPARE(s.Get_List_Item(), ui()->lstRVS->item(i));
            QCOMPARE(icon->scene(), m_a->scene());
            QVERIFY(!icon->parentItem());
            QCOMPARE(icon->pos(), QPointF(e.pos));
            QCOMPARE(icon->toolTip(), typeNames[i]);
            QCOMPARE(icon->zValue(), 0.0);
            QVERIFY(icon->flags() & QGraphicsItem::ItemIsMovable);
            QVERIFY(icon->flags() & QGraphicsItem::ItemIsSelectable);
            QVERIFY(!icon->Get_Drag_Enabled());
            for (const MemoryMap::Look &look : MemoryMap::looks()) {
                if (look.type == e.type && look.state == s.Get_State()) {
                    QCOMPARE(icon->pixmap().size(), look.size);
                    QCOMPARE(icon->pixmap().toImage().pixelColor(look.size.width() - 1,
                                                                 look.size.height() - 1),
                             look.colour);
                }
            }
            const auto *label = qgraphicsitem_cast<const QGraphicsTextItem *>(s.Get_Name_Item());
            QVERIFY(label);
            QCOMPARE(label->toPlainText(), s.Get_Name());
            QCOMPARE(label->pos(), MemoryMap::labelPos(s));
            QCOMPARE(label->zValue(), 0.0);
            QVERIFY(label->flags() & QGraphicsItem::ItemIsMovable);
            QVERIFY(label->flags() & QGraphicsItem::ItemIsSelectable);
            // Reading the offset back from the placed label gives the stored one.
            QCOMPARE(ElementItems::labelOffset(icon->pos(), ElementItems::iconSize(icon),
                                               label->boundingRect().width(), label->pos()),
                     e.namePos);
        }
        // Out of monitoring: the picture of state 0.
        QCOMPARE(element(1).Get_Pixmap_Item()->pixmap().size(), QSize(36, 28));

        // The element whose type no station type has: a list entry, unrecorded, and no items.
        QVERIFY(!element(2).Get_Pixmap_Item());
        QVERIFY(!element(2).Get_Name_Item());
        QVERIFY(!element(2).Get_List_Item());

        for (int l = 0; l < map().Soed_Count(); ++l) {
            const QSoedStantion *soed = map().Get_Soed(l);
            const QStantion &a = element(MemoryMap::links()[l].first);
            const QStantion &b = element(MemoryMap::links()[l].second);
            if (!a.Get_Pixmap_Item() || !b.Get_Pixmap_Item()) {
                QVERIFY(!soed->Is_Visible());
                QVERIFY(!soed->Get_Line_Item());
                continue;
            }
            QVERIFY(soed->Is_Visible());
            QCOMPARE(soed->Get_Item1(), a.Get_Pixmap_Item());
            QCOMPARE(soed->Get_Item2(), b.Get_Pixmap_Item());
            const QGraphicsLineItem *line = soed->Get_Line_Item();
            QVERIFY(line);
            QCOMPARE(line->line(),
                     QLineF(centre(a.Get_Pixmap_Item()), centre(b.Get_Pixmap_Item())));
            QCOMPARE(line->zValue(), -1.0);
            QCOMPARE(line->pen().color(), QColor(Qt::black));
            QCOMPARE(line->pen().widthF(), 2.0);
            QCOMPARE(line->pen().style(), Qt::SolidLine);
            QCOMPARE(line->pen().capStyle(), Qt::SquareCap);
            QCOMPARE(line->pen().joinStyle(), Qt::BevelJoin);
            // Beneath the icons: the topmost item at an icon's centre is the icon.
            QCOMPARE(m_a->scene()->itemAt(centre(a.Get_Pixmap_Item()), QTransform()),
                     static_cast<QGraphicsItem *>(a.Get_Pixmap_Item()));
        }
    }

    void pressSelectsListEntry()
    {
        QSignalSpy clicked(element(3).Get_Pixmap_Item(), &MyPixmapItem::myPressEvent);
        QSignalSpy dragged(element(3).Get_Pixmap_Item(), &MyPixmapItem::DragEvent);
        press(centre(element(3).Get_Pixmap_Item()), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        // The list follows the icon the press has just selected.
        QVERIFY(element(3).Get_Pixmap_Item()->isSelected());
        QCOMPARE(ui()->lstRVS->selectedItems(), {element(3).Get_List_Item()});
        QCOMPARE(texts(ui()->lstRVSProp), QStringList({"Название:Пост 4", "Тип:Станция",
                                                       "IP:10.0.0.4", "К кругам не принадлежит"}));

        // A right press on another icon selects that one alone, in the list too: a menu it
        // opens is that element's.
        press(centre(element(0).Get_Pixmap_Item()), Qt::RightButton);
        QCOMPARE(m_a->scene()->selectedItems(),
                 QList<QGraphicsItem *>{element(0).Get_Pixmap_Item()});
        QCOMPARE(ui()->lstRVS->selectedItems(), {element(0).Get_List_Item()});

        // With several icons selected, the lowest element index wins.
        m_a->scene()->clearSelection();
        element(3).Get_Pixmap_Item()->setSelected(true);
        element(1).Get_Pixmap_Item()->setSelected(true);
        press(centre(element(3).Get_Pixmap_Item()), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(ui()->lstRVS->selectedItems(), {element(1).Get_List_Item()});
        QCOMPARE(texts(ui()->lstRVSProp),
                 QStringList({"Название:Пост 2", "Тип:Ретранслятор", "IP:10.0.0.2",
                              "Входит в круги:", "1) Север", "2) Юг"}));

        // Clearing the scene's selection clears the list and the property list.
        m_a->scene()->clearSelection();
        QVERIFY(ui()->lstRVS->selectedItems().isEmpty());
        QVERIFY(texts(ui()->lstRVSProp).isEmpty());

        // A press never starts a drag, even one that moves the icon far.
        const QPointF from = centre(element(3).Get_Pixmap_Item());
        drag(from, from + QPointF(60, 40));
        QCOMPARE(dragged.size(), 0);
        QCOMPARE(element(3).Get_Pixmap_Item()->pos(), QPointF(560, 340));
        QVERIFY(m_answerer->seen().isEmpty());
    }

    void listSelectsIcon()
    {
        // A click in the list selects the icon and label of its element, and no other.
        element(0).Get_Pixmap_Item()->setSelected(true);
        ui()->lstRVS->item(3)->setSelected(true);
        m_w->on_lstRVS_clicked(QModelIndex());
        QCOMPARE(m_a->scene()->selectedItems().size(), 2);
        QVERIFY(element(3).Get_Pixmap_Item()->isSelected());
        QVERIFY(element(3).Get_Name_Item()->isSelected());

        // The unknown element's entry selects nothing; an element hidden by a view mode neither.
        ui()->lstRVS->item(2)->setSelected(true);
        m_w->on_lstRVS_clicked(QModelIndex());
        QVERIFY(m_a->scene()->selectedItems().isEmpty());
        ui()->comboBox->setCurrentText(QStringLiteral("Включенные в круги"));
        ui()->lstRVS->item(3)->setSelected(true);
        m_w->on_lstRVS_clicked(QModelIndex());
        QVERIFY(m_a->scene()->selectedItems().isEmpty());
    }

    void draggingIconsAndLabels()
    {
        QStantion &s = element(1);
        MyPixmapItem *icon = s.Get_Pixmap_Item();
        QGraphicsItem *label = s.Get_Name_Item();
        const QPointF labelBefore = label->pos();

        drag(centre(icon), centre(icon) + QPointF(40, 30));
        QCOMPARE(icon->pos(), QPointF(340, 150));
        // The label comes along at its offset, and every line at the icon follows it.
        QTRY_COMPARE(label->pos(), labelBefore + QPointF(40, 30));
        QCOMPARE(s.Get_Name_Pos(), QPoint(5, -3));
        for (const QSoedStantion *soed : map().Soed_Of_Stantion(s))
            QCOMPARE(soed->Get_Line_Item()->line(),
                     QLineF(centre(soed->Get_Item1()), centre(soed->Get_Item2())));
        QCOMPARE(map().Soed_Of_Stantion(s).size(), 2);
        // The stored position stays; only the icon moved.
        QCOMPARE(s.Get_Pos(), QPoint(300, 120));
        // A line that does not touch the icon is left alone.
        QCOMPARE(
            map().Get_Soed(3)->Get_Line_Item()->line(),
            QLineF(centre(element(0).Get_Pixmap_Item()), centre(element(3).Get_Pixmap_Item())));

        // A label dragged alone keeps its new offset...
        const QPointF grip = label->pos() + QPointF(5, 5);
        drag(grip, grip + QPointF(-20, 12));
        QTRY_COMPARE(s.Get_Name_Pos(), QPoint(-15, 9));
        QCOMPARE(icon->pos(), QPointF(340, 150));
        // ... and the next drag of the icon alone carries the label at that offset.
        icon->setSelected(false);
        label->setSelected(false);
        drag(centre(icon), centre(icon) + QPointF(-30, 10));
        QTRY_COMPARE(label->pos(), MemoryMap::labelPos(s));
        QCOMPARE(s.Get_Name_Pos(), QPoint(-15, 9));
        QCOMPARE(icon->pos(), QPointF(310, 160));

        // Icon and label dragged together keep the offset.
        icon->setSelected(true);
        label->setSelected(true);
        drag(centre(icon), centre(icon) + QPointF(25, -15));
        QTRY_COMPARE(icon->pos(), QPointF(335, 145));
        QTRY_COMPARE(label->pos(), MemoryMap::labelPos(s));
        QCOMPARE(s.Get_Name_Pos(), QPoint(-15, 9));
    }

    void scaleAndSize()
    {
        const QTransform start = view()->transform();
        QVERIFY(start.isIdentity());
        ui()->spnScaleMAP->setValue(150);
        QCOMPARE(view()->transform(), QTransform::fromScale(1.5, 1.5));
        QCOMPARE(map().Get_Scale(), 150);
        QCOMPARE(map().Get_Zoom(), 1.5);
        ui()->spnScaleMAP->setValue(30);
        ui()->spnScaleMAP->setValue(100);
        QCOMPARE(map().Get_Zoom(), 1.0);
        QVERIFY(view()->transform().isIdentity());

        ui()->spnWidth->setValue(2000);
        ui()->spnHeight->setValue(2000);
        QCOMPARE(m_a->scene()->sceneRect(), QRectF(0, 0, 2000, 2000));
        QCOMPARE(view()->maximumSize(), QSize(2010, 2010));
        QCOMPARE(map().Get_Width(), 2000);
        QCOMPARE(map().Get_Height(), 2000);
        // The background is stretched over the new size.
        QCOMPARE(m_a->scene()->backgroundBrush().textureImage().size(), QSize(2000, 2000));
    }

    void background()
    {
        // Opened with the picture shown.
        QVERIFY(m_a->backgroundShown());
        QVERIFY(ui()->chkBackground->isChecked());
        QCOMPARE(m_a->scene()->backgroundBrush().style(), Qt::TexturePattern);
        const QImage texture = m_a->scene()->backgroundBrush().textureImage();
        QCOMPARE(texture.size(), QSize(1000, 800));
        QCOMPARE(texture.pixelColor(999, 799), QColor(Qt::yellow));

        ui()->chkBackground->click();
        QVERIFY(!m_a->backgroundShown());
        QCOMPARE(m_a->scene()->backgroundBrush(), QBrush(Qt::gray, Qt::SolidPattern));
        // The map's own flag is the save's business.
        QCOMPARE(map().Get_Image_Visible(), quint8(1));
        ui()->chkBackground->click();
        QCOMPARE(m_a->scene()->backgroundBrush().style(), Qt::TexturePattern);

        // A map without a picture stays gray whatever the box says.
        auto plain = MemoryMap::smallMap();
        plain->Clear();
        plain->Set_Image_Visible(0);
        m_a->showMap(std::move(plain));
        QVERIFY(!ui()->chkBackground->isChecked());
        ui()->chkBackground->click();
        QVERIFY(m_a->backgroundShown());
        QCOMPARE(m_a->scene()->backgroundBrush(), QBrush(Qt::gray, Qt::SolidPattern));

        // With no map open the box only records its state; the next map keeps its own flag.
        m_a->closeMap();
        ui()->chkBackground->click();
        QVERIFY(!m_a->backgroundShown());
        QCOMPARE(m_a->scene()->backgroundBrush(), QBrush(Qt::gray, Qt::SolidPattern));
        m_a->showMap(MemoryMap::smallMap());
        QVERIFY(m_a->backgroundShown());
        QVERIFY(ui()->chkBackground->isChecked());
    }

    void newBackgroundFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("picture");
        QImage red(6, 3, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        QTest::newRow("picture") << png << QSize(6, 3);
        QTest::newRow("damaged") << png.left(30) << QSize(0, 0);
        QTest::newRow("not a picture") << QByteArray("plain words") << QSize(0, 0);
    }

    void newBackgroundFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, picture);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("фон.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // A new size alone leaves the mini-map as it was; the new picture refits it.
        ui()->spnWidth->setValue(2000);
        const double miniX = m_a->miniScaleX();
        QString caption;
        m_answerer->answerWith([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        ui()->toolButton->click();
        QCOMPARE(caption, QStringLiteral("Загрузка фона карты"));
        QCOMPARE(map().Has_Background(), quint8(1));
        QCOMPARE(map().Get_Background().size(), picture);
        const QBrush brush = m_a->scene()->backgroundBrush();
        QCOMPARE(brush.textureImage().size(), picture.isEmpty() ? QSize(0, 0) : QSize(2000, 800));
        // The mini-map is fitted again, and nothing is said.
        const QRect g = ui()->gvMiniMAPViewer->geometry();
        QCOMPARE(m_a->miniScaleX(), (g.width() - 5) / 2000.0);
        QCOMPARE(m_a->miniScaleY(), (g.height() - 5) / 800.0);
        QVERIFY(m_a->miniScaleX() != miniX);
        QCOMPARE(m_answerer->seen().size(), 1);
        // An empty texture is painted without harm.
        QVERIFY(!view()->grab().isNull());

        // A cancelled choice changes nothing.
        m_answerer->rejectDialog();
        ui()->toolButton->click();
        QCOMPARE(map().Get_Background().size(), picture);
    }

    void miniMapFit()
    {
        ui()->gvMiniMAPViewer->resize(305, 245);
        m_a->fitMiniMap();
        QCOMPARE(m_a->miniScaleX(), 300.0 / 1000);
        QCOMPARE(m_a->miniScaleY(), 240.0 / 800);
        QCOMPARE(ui()->gvMiniMAPViewer->transform(), QTransform::fromScale(0.3, 0.3));
        // Refitted again and again, the factors never compound.
        m_a->fitMiniMap();
        QCOMPARE(ui()->gvMiniMAPViewer->transform(), QTransform::fromScale(0.3, 0.3));

        // A view collapsed to 5 pixels or less keeps the last factors.
        ui()->gvMiniMAPViewer->resize(5, 245);
        m_a->fitMiniMap();
        QCOMPARE(m_a->miniScaleX(), 0.3);
        QCOMPARE(ui()->gvMiniMAPViewer->transform(), QTransform::fromScale(0.3, 0.3));

        // With the background hidden the fit waits.
        ui()->gvMiniMAPViewer->resize(105, 85);
        ui()->chkBackground->click();
        m_a->fitMiniMap();
        QCOMPARE(m_a->miniScaleX(), 0.3);

        // A map of size 0 from a damaged row: the size boxes hold it at their least, and
        // nothing is divided by 0.
        m_a->showMap(MemoryMap::smallMap(0, 0));
        QCOMPARE(map().Get_Width(), 10);
        QCOMPARE(map().Get_Height(), 10);
        QCOMPARE(m_a->scene()->sceneRect(), QRectF(0, 0, 10, 10));
        m_a->fitMiniMap();
        QVERIFY(qIsFinite(m_a->miniScaleX()) && m_a->miniScaleX() > 0);
        QVERIFY(qIsFinite(m_a->miniScaleY()) && m_a->miniScaleY() > 0);
    }

    void viewModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("circle"); // the selected circle entry, -1 for none
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("all") << "Всё" << -1 << QStringList({"Пост 1", "Пост 2", "Пост 4"})
                             << QStringList({"0-1", "1-3", "0-3"});
        QTest::newRow("in circles") << "Включенные в круги" << -1
                                    << QStringList({"Пост 1", "Пост 2"}) << QStringList({"0-1"});
        QTest::newRow("in none") << "Не включенные в круги" << -1 << QStringList({"Пост 4"})
                                 << QStringList();
        QTest::newRow("selected, none chosen")
            << "Только выделенный круг" << -1 << QStringList() << QStringList();
        QTest::newRow("selected, north")
            << "Только выделенный круг" << 0 << QStringList({"Пост 1", "Пост 2"})
            << QStringList({"0-1"});
        QTest::newRow("selected, south")
            << "Только выделенный круг" << 1 << QStringList({"Пост 2"}) << QStringList();
    }

    void viewModes()
    {
        QFETCH(QString, mode);
        QFETCH(int, circle);
        QFETCH(QStringList, elements);
        QFETCH(QStringList, links);
        if (circle >= 0)
            ui()->lstKrugs->item(circle)->setSelected(true);
        // Start from another mode, so that the choice is a change.
        ui()->comboBox->setCurrentIndex(mode == QStringLiteral("Всё") ? 2 : 0);
        ui()->comboBox->setCurrentText(mode);
        QCOMPARE(m_a->onlySelectedKrug(), mode == QStringLiteral("Только выделенный круг"));
        QCOMPARE(shownElements(), elements);
        QCOMPARE(shownLinks(), links);
    }

    void circleClicks()
    {
        ui()->comboBox->setCurrentText(QStringLiteral("Только выделенный круг"));
        QVERIFY(shownElements().isEmpty());
        QVERIFY(shownLinks().isEmpty());

        // A click on a circle shows its members and the lines between shown elements.
        QListWidget *circles = ui()->lstKrugs;
        QTest::mouseClick(circles->viewport(), Qt::LeftButton, {},
                          circles->visualItemRect(circles->item(0)).center());
        QCOMPARE(shownElements(), QStringList({"Пост 1", "Пост 2"}));
        QCOMPARE(shownLinks(), QStringList({"0-1"}));
        QTest::mouseClick(circles->viewport(), Qt::LeftButton, {},
                          circles->visualItemRect(circles->item(1)).center());
        QCOMPARE(shownElements(), QStringList({"Пост 2"}));
        QCOMPARE(shownLinks(), QStringList());

        // A circle click counts only in that mode.
        ui()->comboBox->setCurrentText(QStringLiteral("Всё"));
        QTest::mouseClick(circles->viewport(), Qt::LeftButton, {},
                          circles->visualItemRect(circles->item(1)).center());
        QCOMPARE(shownElements(), QStringList({"Пост 1", "Пост 2", "Пост 4"}));

        // The mode outlives the map: the next map shows everything until a mode is chosen.
        ui()->comboBox->setCurrentText(QStringLiteral("Только выделенный круг"));
        m_a->showMap(MemoryMap::smallMap());
        QCOMPARE(shownElements(), QStringList({"Пост 1", "Пост 2", "Пост 4"}));
        QVERIFY(m_a->onlySelectedKrug());
    }

    void propertyList_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no circle") << 3
                                   << QStringList({"Название:Пост 4", "Тип:Станция", "IP:10.0.0.4",
                                                   "К кругам не принадлежит"});
        QTest::newRow("two circles")
            << 1
            << QStringList({"Название:Пост 2", "Тип:Ретранслятор", "IP:10.0.0.2",
                            "Входит в круги:", "1) Север", "2) Юг"});
        QTest::newRow("unknown type")
            << 2 << QStringList({"Название:Чужой", "IP:10.0.0.3", "Входит в круги:", "1) Юг"});
    }

    void propertyList()
    {
        QFETCH(int, index);
        QFETCH(QStringList, lines);
        ui()->lstRVS->item(index)->setSelected(true);
        QCOMPARE(texts(ui()->lstRVSProp), lines);
        // Closing the map leaves the list as it was; nothing is shown without a map.
        m_a->closeMap();
        QVERIFY(ui()->lstRVS->selectedItems().isEmpty());
    }
};

QTEST_MAIN(TestChartmakerScene)
#include "tst_chartmakerscene.moc"
