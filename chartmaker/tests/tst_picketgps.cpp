#include "DialogPicketGPS.h"
#include "KlubFixtures.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"
#include "ModernGraphics.h"
#include "ui_DialogPicketGPS.h"

#include "map/QRVSMap.h"
#include "map/QStantion.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QFileDialog>
#include <QGraphicsEllipseItem>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// What the tests read inside the track dialog.
class DialogPicketGPSTestAccess
{
public:
    explicit DialogPicketGPSTestAccess(DialogPicketGPS &d) : m_d(d) {}
    const QVector<QWaySectorLines> &sections() const { return m_d.sections; }
    QModernGraphicsView *view() const { return m_d.ui->graphicsView; }
    QSpinBox *spinBox() const { return m_d.ui->spinBox; }
    const TrackMapping &mapping() const { return m_d.mapping; }
    Ui::DialogPicketGPS *ui() const { return m_d.ui; }
    QPointF mousePos() const { return m_d.mousePos; }

private:
    DialogPicketGPS &m_d;
};

namespace {

struct P
{
    qint32 key;
    qint64 lat, lon;
};
QVector<QWayPoint> points(const QVector<P> &ps)
{
    QVector<QWayPoint> out;
    for (const P &p : ps) {
        QWayPoint w;
        w.picket = p.key;
        w.latitude = p.lat;
        w.longitude = p.lon;
        out << w;
    }
    return out;
}
QWayPoint element(const char *name, qint64 lat, qint64 lon)
{
    QWayPoint w;
    w.latitude = lat;
    w.longitude = lon;
    w.text = QString::fromUtf8(name);
    return w;
}

const Qt::GlobalColor Colours[] = {Qt::black,     Qt::yellow,     Qt::blue,     Qt::green,
                                   Qt::red,       Qt::cyan,       Qt::magenta,  Qt::darkYellow,
                                   Qt::darkRed,   Qt::darkGreen,  Qt::darkBlue, Qt::darkCyan,
                                   Qt::darkMagenta};

QPointF centre(const QGraphicsEllipseItem *circle)
{
    return circle->rect().center();
}

// Lines per section, and which sections are selected.
QVector<int> lineCounts(const QVector<QWaySectorLines> &sections)
{
    QVector<int> out;
    for (const QWaySectorLines &s : sections)
        out << s.lines.size();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QVector<P>)

class TstPicketGps : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    QTemporaryDir m_workDir;

    // Three sectors: three lines at the bottom, then one line each above it.
    static QVector<QWayPoint> threeSectors()
    {
        return points({{0, 200000, 100000},
                       {1, 200000, 140000},
                       {2, 200000, 180000},
                       {3, 200000, 220000},
                       {5000, 500000, 100000},
                       {5001, 500000, 140000},
                       {10000, 800000, 100000},
                       {10001, 800000, 140000}});
    }

    struct Shown
    {
        std::unique_ptr<DialogPicketGPS> dialog;
        std::unique_ptr<DialogPicketGPSTestAccess> access;
    };
    static Shown show(const QVector<QWayPoint> &track, const QVector<QWayPoint> &elements = {})
    {
        Shown s;
        s.dialog = std::make_unique<DialogPicketGPS>(nullptr);
        s.access = std::make_unique<DialogPicketGPSTestAccess>(*s.dialog);
        s.dialog->Build_Track_Scene(track, elements, 0, 1000000, 0, 1000000);
        // Shown without its modality, so the boxes it opens are the only modal windows.
        s.dialog->setWindowModality(Qt::NonModal);
        s.dialog->show();
        return s;
    }

    static QPoint onView(DialogPicketGPSTestAccess &a, const QPointF &scenePos)
    {
        a.view()->centerOn(scenePos);
        return a.view()->mapFromScene(scenePos);
    }
    static QPointF middle(const QWaySectorLines &s, int line = 0)
    {
        return s.lines.at(line)->line().pointAt(0.5);
    }
    // Through the viewport, as the mouse moves; `direct` hands the move to the view's signal
    // (after presses the application may hold back a move without buttons).
    static void moveTo(DialogPicketGPSTestAccess &a, const QPointF &scenePos, bool direct = true)
    {
        QMouseEvent move(QEvent::MouseMove, onView(a, scenePos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        if (direct)
            emit a.view()->myMoveEvent(&move);
        else
            QApplication::sendEvent(a.view()->viewport(), &move);
    }
    static void press(DialogPicketGPSTestAccess &a, const QPointF &scenePos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = onView(a, scenePos);
        QTest::mousePress(a.view()->viewport(), button, modifiers, at);
        QTest::mouseRelease(a.view()->viewport(), button, modifiers, at);
    }
    // The selected sections' numbers; every line's width must agree with its section.
    static QVector<int> selected(const QVector<QWaySectorLines> &sections)
    {
        QVector<int> out;
        for (int i = 0; i < sections.size(); ++i) {
            if (sections.at(i).selected)
                out << i;
            for (const QGraphicsModernLineItem *l : sections.at(i).lines)
                if (l->pen().width() != (sections.at(i).selected ? 5 : 2))
                    return {-1};
        }
        return out;
    }

    // The open map as far as the import could touch it, and the main scene.
    static QStringList mapState(MainWindowTestAccess &a)
    {
        QRVSMap &m = a.map();
        QStringList out = {QString::number(m.Krug_Count()), QString::number(m.Soed_Count()),
                           QString::number(m.Way_Sector_Count()),
                           QString::number(a.scene()->items().size())};
        for (int i = 0; i < m.Stantion_Count(); ++i) {
            const QStantion *e = m.Get_Stantion(i);
            out << QStringLiteral("%1|%2|%3,%4|%5,%6|%7")
                       .arg(e->Get_Name(), e->Get_GPS())
                       .arg(e->Get_Pos().x())
                       .arg(e->Get_Pos().y())
                       .arg(e->Get_Name_Pos().x())
                       .arg(e->Get_Name_Pos().y())
                       .arg(e->Is_Removed());
        }
        return out;
    }

    // A window that is never started, with the small map open when `withMap`; element 0 lies in
    // the north-east, element 1 in the south-west, element 2 is removed.
    struct Window
    {
        std::unique_ptr<MainWindow> w;
        std::unique_ptr<MainWindowTestAccess> a;
    };
    // The box about element 2's unknown type, which opening shows, is answered and forgotten.
    Window window(ModalAnswerer &answerer, bool withMap)
    {
        m_registry.next();
        Window win;
        win.w = std::make_unique<MainWindow>();
        win.a = std::make_unique<MainWindowTestAccess>(*win.w);
        win.a->withoutStartUp(MemoryMap::stationTypes());
        if (withMap) {
            std::unique_ptr<QRVSMap> map = MemoryMap::smallMap();
            map->Get_Stantion(0)->Set_GPS(QString::fromUtf8("N 55° 45.0000’ E  37° 37.0000’"));
            map->Get_Stantion(1)->Set_GPS(QString::fromUtf8("S 55° 46.0000’ W  37° 38.0000’"));
            map->Get_Stantion(2)->Set_Removed();
            win.a->showMap(std::move(map));
        }
        answerer.clear();
        win.w->show();
        return win;
    }

    // A file the dialog accepts and that is gone before it can be opened.
    static void chooseVanishing(ModalAnswerer &answerer, const QString &path)
    {
        answerer.answerWith([path](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            dialog->setDirectory(QFileInfo(path).absolutePath());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(dialog, "accept");
            QFile::remove(path);
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_workDir.isValid());
        QVERIFY(QDir::setCurrent(m_workDir.path()));
    }

    void sectors_data()
    {
        QTest::addColumn<QVector<P>>("track");
        QTest::addColumn<QVector<int>>("sizes");
        QTest::newRow("empty") << QVector<P>{} << QVector<int>{};
        QTest::newRow("all together") << QVector<P>{{0, 1000, 1000},
                                                    {1999, 51000, 1000},
                                                    {3998, 51000, 51000},
                                                    {1999, 1000, 1000}}
                                      << QVector<int>{4};
        QTest::newRow("key jump of 2000")
            << QVector<P>{{0, 1000, 1000}, {2000, 1000, 1000}} << QVector<int>{1, 1};
        QTest::newRow("key jump of 2000 downward")
            << QVector<P>{{5, 1000, 1000}, {6, 1000, 1000}, {-1994, 1000, 1000}}
            << QVector<int>{2, 1};
        QTest::newRow("latitude step over 50000")
            << QVector<P>{{0, 100000, 1000}, {1, 49999, 1000}} << QVector<int>{1, 1};
        QTest::newRow("longitude step over 50000")
            << QVector<P>{{0, 1000, 1000}, {1, 1000, 51001}, {2, 1000, 1001}}
            << QVector<int>{1, 2};
    }
    void sectors()
    {
        QFETCH(QVector<P>, track);
        QFETCH(QVector<int>, sizes);
        QVector<int> got;
        int next = 0;
        for (const QVector<int> &sector : Group_Track_Sectors(points(track))) {
            got << sector.size();
            for (int index : sector)
                QCOMPARE(index, next++);
        }
        QCOMPARE(got, sizes);
    }

    // Elements nearest the first point, the last point, and two nearest one point; one lies
    // halfway between two points and keeps the earlier.
    void splitsAtNearestPoints()
    {
        const QVector<QWayPoint> track = points({{0, 500000, 100000},
                                                 {1, 500000, 120000},
                                                 {2, 500000, 140000},
                                                 {3, 500000, 160000},
                                                 {4, 500000, 180000}});
        const QVector<QWayPoint> elements = {element("Первая", 530000, 95000),
                                             element("Средняя", 470000, 141000),
                                             element("Между", 520000, 150000),
                                             element("Последняя", 500000, 250000),
                                             element("Тоже средняя", 500000, 139000)};
        const QVector<QVector<int>> sectors = Group_Track_Sectors(track);
        const QVector<NearestTrackPoint> nearest =
            Find_Nearest_Track_Points(track, sectors, elements);
        QVector<int> at;
        for (const NearestTrackPoint &n : nearest) {
            QCOMPARE(n.sector, 0);
            at << n.index;
        }
        QCOMPARE(at, (QVector<int>{0, 2, 2, 4, 2}));

        Shown s = show(track, elements);
        const auto &sections = s.access->sections();
        // Three elements at point 2 end three sections there; the last point ends one more.
        QCOMPARE(lineCounts(sections), (QVector<int>{2, 0, 0, 2, 0}));
        const TrackMapping &m = s.access->mapping();
        auto pos = [&](int i) { return m.toScene(track.at(i).latitude, track.at(i).longitude); };
        const QVector<QPair<int, int>> ends = {{0, 2}, {2, 2}, {2, 2}, {2, 4}, {4, 4}};
        for (int i = 0; i < sections.size(); ++i) {
            QCOMPARE(centre(sections.at(i).startCircle), pos(ends.at(i).first));
            QCOMPARE(centre(sections.at(i).endCircle), pos(ends.at(i).second));
            QCOMPARE(sections.at(i).startCircle->rect().size(), QSizeF(5, 5));
        }
        // A line runs from the later point back to the earlier one.
        QCOMPARE(sections.at(0).lines.at(0)->line(), QLineF(pos(1), pos(0)));
        QCOMPARE(sections.at(0).lines.at(0)->pen().color(), QColor(Qt::black));
        QCOMPARE(sections.at(3).lines.at(0)->pen().color(), QColor(Qt::green));
    }

    void coloursWrap()
    {
        QVector<P> track;
        for (int i = 0; i < 15; ++i)
            track << P{i * 3000, 100000, 100000} << P{i * 3000 + 1, 100000, 110000};
        Shown s = show(points(track));
        const auto &sections = s.access->sections();
        QCOMPARE(sections.size(), 15);
        for (int i = 0; i < sections.size(); ++i) {
            const QPen pen = sections.at(i).lines.at(0)->pen();
            QCOMPARE(pen.color(), QColor(Colours[i % 13]));
            QCOMPARE(pen.width(), 2);
            QCOMPARE(pen.capStyle(), Qt::SquareCap);
            QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        }
    }

    // Labels sit at their points; the bounds fill the scene from 10 to its edges, and the mouse
    // readout over a point gives that point back.
    void labelsAndMapping()
    {
        const QVector<QWayPoint> elements = {element("Пост 1", 300000, 400000),
                                             element("Вне границ", 2000000, 0)};
        Shown s = show(threeSectors(), elements);
        const TrackMapping &m = s.access->mapping();
        QVector<QPointF> labels;
        for (QGraphicsItem *item : s.dialog->findChild<QModernGraphicsView *>()->scene()->items()) {
            if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item)) {
                const QWayPoint &e = text->toPlainText() == elements.at(0).text ? elements.at(0)
                                                                                : elements.at(1);
                QCOMPARE(text->toPlainText(), e.text);
                QCOMPARE(text->pos(), m.toScene(e.latitude, e.longitude));
                labels << text->pos();
            }
        }
        QCOMPARE(labels.size(), 2);
        QCOMPARE(m.toScene(0, 0), QPointF(10, 10000));
        QCOMPARE(m.toScene(1000000, 1000000), QPointF(10000, 10));

        moveTo(*s.access, m.toScene(300000, 400000), false);
        const double lat = TrackMapping::degrees(300000), lon = TrackMapping::degrees(400000);
        auto text = [](double v) {
            return QString::number(int(v)) + QChar(0x00B0) +
                   QString::number((v - int(v)) * 60, 'g', 6) + QChar(0x2019);
        };
        const QPointF back = m.toDegrees(m.toScene(300000, 400000));
        QVERIFY(qFuzzyCompare(back.x(), lat));
        QVERIFY(qFuzzyCompare(back.y(), lon));
        QCOMPARE(s.access->ui()->edtLatitude->text(), text(lat));
        QCOMPARE(s.access->ui()->edtLongitude->text(), text(lon));

        // Bounds without a range place everything on the edge rather than dividing by zero.
        DialogPicketGPS flat(nullptr);
        flat.Build_Track_Scene(points({{0, 7, 7}, {1, 7, 7}}), {element("Здесь", 7, 7)}, 7, 7,
                               7, 7);
        DialogPicketGPSTestAccess fa(flat);
        QCOMPARE(fa.mapping().toScene(7, 7), QPointF(10, 10000));
        QCOMPARE(fa.mapping().toDegrees(QPointF(500, 500)),
                 QPointF(TrackMapping::degrees(7), TrackMapping::degrees(7)));
    }

    // Bad input: a right press where two sections meet reaches the lines of both. It opens one
    // menu, after both have had the press, never a second one when the first closes.
    void rightPressWhereLinesMeetOpensOneMenu()
    {
        ModalAnswerer answerer;
        Shown s = show(points({{0, 200000, 100000}, {1, 200000, 140000}, {2, 200000, 180000}}),
                       {element("Пост", 200000, 140000)});
        DialogPicketGPSTestAccess &a = *s.access;
        const auto &sec = a.sections();
        QCOMPARE(lineCounts(sec), (QVector<int>{1, 1}));
        const QPointF joint = sec.at(0).lines.first()->line().p1();
        QVERIFY(a.view()->items(onView(a, joint)).size() >= 2);
        answerer.dismissMenu();
        answerer.dismissMenu();
        press(a, joint, Qt::RightButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Добавить пункт|Объединить участки|Удалить участок"));
        // The scene keeps no item as its grabber: a left press on the second section selects it.
        QCOMPARE(a.view()->scene()->mouseGrabberItem(), nullptr);
        press(a, middle(sec.at(1)));
        QCOMPARE(selected(sec), QVector<int>{1});
        QCOMPARE(answerer.seen().size(), 1);
    }

    void pressesSelect()
    {
        ModalAnswerer answerer;
        Shown s = show(threeSectors());
        DialogPicketGPSTestAccess &a = *s.access;
        const auto &sec = a.sections();
        QCOMPARE(lineCounts(sec), (QVector<int>{3, 1, 1}));
        press(a, middle(sec.at(0), 1));
        QCOMPARE(selected(sec), QVector<int>{0});
        press(a, middle(sec.at(1)), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(sec), (QVector<int>{0, 1}));
        press(a, middle(sec.at(2)));
        QCOMPARE(selected(sec), QVector<int>{2});
        press(a, middle(sec.at(0)), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(sec), (QVector<int>{0, 2}));
        // A right press on a selected section keeps the others and opens the menu.
        answerer.dismissMenu();
        press(a, middle(sec.at(0), 2), Qt::RightButton);
        QCOMPARE(selected(sec), (QVector<int>{0, 2}));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Добавить пункт|Объединить участки|Удалить участок"));
        // On a section not selected it selects that one alone.
        answerer.dismissMenu();
        press(a, middle(sec.at(1)), Qt::RightButton);
        QCOMPARE(selected(sec), QVector<int>{1});
        QCOMPARE(answerer.seen().size(), 2);
        // Beside every line: nothing stays selected.
        press(a, QPointF(5000, 5000));
        QCOMPARE(selected(sec), QVector<int>{});
        QCOMPARE(answerer.seen().size(), 2);
    }

    void splitAtNamedPoint()
    {
        ModalAnswerer answerer;
        Shown s = show(threeSectors());
        DialogPicketGPSTestAccess &a = *s.access;
        const auto &sec = a.sections();
        QGraphicsScene *scene = a.view()->scene();
        const QVector<QGraphicsModernLineItem *> lines = sec.at(0).lines;
        QGraphicsEllipseItem *oldEnd = sec.at(0).endCircle;
        press(a, middle(sec.at(0), 1));
        moveTo(a, middle(sec.at(0), 1));
        const int items = scene->items().size();

        // A name of spaces only is refused; nothing changes.
        answerer.pickMenuAction(QStringLiteral("Добавить пункт"));
        answerer.answerWith([](QWidget *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Введите название пукта"));
            w->findChild<QLineEdit *>()->setText(QStringLiteral("   "));
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Добавить"))
                    b->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        press(a, middle(sec.at(0), 1), Qt::RightButton);
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(2).title, QStringLiteral("Ошибка"));
        QCOMPARE(answerer.seen().at(2).text, QStringLiteral("Не указано название пункта"));
        QCOMPARE(lineCounts(sec), (QVector<int>{3, 1, 1}));
        QCOMPARE(scene->items().size(), items);

        // A name splits the section at the later end of the line under the mouse.
        answerer.pickMenuAction(QStringLiteral("Добавить пункт"));
        answerer.answerWith([](QWidget *w) {
            w->findChild<QLineEdit *>()->setText(QStringLiteral(" Пост 9 "));
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Добавить"))
                    b->click();
        });
        press(a, middle(sec.at(0), 1), Qt::RightButton);
        QCOMPARE(answerer.seen().size(), 5);
        QCOMPARE(lineCounts(sec), (QVector<int>{2, 1, 1, 1}));
        const QPointF p = lines.at(1)->line().p1();
        QCOMPARE(sec.at(0).lines, lines.mid(0, 2));
        QCOMPARE(sec.at(3).lines, lines.mid(2));
        QCOMPARE(centre(sec.at(0).endCircle), p);
        QCOMPARE(centre(sec.at(3).startCircle), p);
        QCOMPARE(sec.at(3).endCircle, oldEnd);
        QVERIFY(sec.at(3).selected);
        bool named = false;
        for (QGraphicsItem *item : scene->items())
            if (auto *t = qgraphicsitem_cast<QGraphicsTextItem *>(item))
                named = t->toPlainText() == QStringLiteral(" Пост 9 ") && t->pos() == p;
        QVERIFY(named);
        // Cancelling the name changes nothing.
        answerer.pickMenuAction(QStringLiteral("Добавить пункт"));
        answerer.rejectDialog();
        press(a, middle(sec.at(0), 1), Qt::RightButton);
        QCOMPARE(answerer.seen().size(), 7);
        QCOMPARE(lineCounts(sec), (QVector<int>{2, 1, 1, 1}));
    }

    void joinIntoMiddle()
    {
        ModalAnswerer answerer;
        Shown s = show(threeSectors());
        DialogPicketGPSTestAccess &a = *s.access;
        const auto &sec = a.sections();
        QVector<QGraphicsModernLineItem *> all;
        for (const QWaySectorLines &section : sec)
            all += section.lines;
        QGraphicsEllipseItem *firstStart = sec.at(0).startCircle;
        QGraphicsEllipseItem *middleStart = sec.at(1).startCircle;
        press(a, middle(sec.at(0)));
        press(a, middle(sec.at(1)), Qt::LeftButton, Qt::ShiftModifier);
        press(a, middle(sec.at(2)), Qt::LeftButton, Qt::ShiftModifier);
        moveTo(a, middle(sec.at(1)));
        answerer.pickMenuAction(QStringLiteral("Объединить участки"));
        press(a, middle(sec.at(1)), Qt::RightButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(sec.size(), 1);
        QCOMPARE(sec.at(0).lines.size(), all.size());
        QCOMPARE(sec.at(0).lines.first(), all.at(3));
        for (QGraphicsModernLineItem *l : all) {
            QVERIFY(sec.at(0).lines.contains(l));
            QCOMPARE(l->pen().color(), QColor(Qt::yellow));
            QCOMPARE(l->pen().width(), 5);
        }
        QVERIFY(!firstStart->isVisible());
        QCOMPARE(sec.at(0).startCircle, middleStart);
        QVERIFY(middleStart->isVisible());
    }

    void removeFirstTwo()
    {
        ModalAnswerer answerer;
        Shown s = show(threeSectors());
        DialogPicketGPSTestAccess &a = *s.access;
        const auto &sec = a.sections();
        const QWaySectorLines first = sec.at(0), second = sec.at(1), third = sec.at(2);
        press(a, middle(sec.at(0)));
        press(a, middle(sec.at(1)), Qt::LeftButton, Qt::ShiftModifier);
        answerer.pickMenuAction(QStringLiteral("Удалить участок"));
        press(a, middle(sec.at(1)), Qt::RightButton);
        QCOMPARE(sec.size(), 1);
        QCOMPARE(sec.at(0).lines, third.lines);
        for (const QWaySectorLines &gone : {first, second}) {
            for (QGraphicsModernLineItem *l : gone.lines) {
                QVERIFY(!l->isVisible());
                QCOMPARE(l->scene(), a.view()->scene());
            }
            QVERIFY(!gone.startCircle->isVisible());
            QVERIFY(!gone.endCircle->isVisible());
        }
        QVERIFY(third.lines.at(0)->isVisible());
    }

    void importRefused_data()
    {
        QTest::addColumn<QString>("file"); // "" cancels the file dialog
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString noData = QStringLiteral("Карта не содержит данных");
        QTest::newRow("no file chosen")
            << QString() << QByteArray() << QStringLiteral("Не выбран ни один файл");
        QTest::newRow("file gone") << QStringLiteral("gone.map") << QByteArray()
                                   << QStringLiteral("Ошибка открытия карты");
        QTest::newRow("empty") << QStringLiteral("empty.map") << QByteArray() << noData;
        QTest::newRow("40 bytes")
            << QStringLiteral("short.map") << QByteArray(40, char(1)) << noData;
        QTest::newRow("one entry counted, 87 bytes")
            << QStringLiteral("cut.map")
            << KlubFixtures::file({{1, 97302105, 65653468}}).left(87) << noData;
        QTest::newRow("foreign file")
            << QStringLiteral("foreign.map")
            << QByteArray("<?xml version=\"1.0\"?><map>Not a track, but long enough</map>")
            << noData;
        QTest::newRow("no coordinates")
            << QStringLiteral("zeros.map") << KlubFixtures::file({{1, 0, 0}, {2, 0, 0}}) << noData;
    }
    void importRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        ModalAnswerer answerer;
        Window win = window(answerer, true);
        const QStringList before = mapState(*win.a);
        QString caption;
        if (file.isEmpty()) {
            answerer.answerWith([&](QWidget *w) {
                caption = w->windowTitle();
                QMetaObject::invokeMethod(w, "reject");
            });
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            if (QTest::currentDataTag() == QByteArray("file gone"))
                chooseVanishing(answerer, QFileInfo(file).absoluteFilePath());
            else
                answerer.chooseFile(QFileInfo(file).absoluteFilePath());
        }
        win.w->Load_map_KLUB();
        QCOMPARE(answerer.seen().size(), 2);
        if (file.isEmpty())
            QCOMPARE(caption, QStringLiteral("Выбрать файл карты КЛУБ-а"));
        QCOMPARE(answerer.seen().at(1).className, QStringLiteral("QMessageBox"));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка карты КЛУБ"));
        QCOMPARE(answerer.seen().at(1).text, message);
        QCOMPARE(mapState(*win.a), before);
    }

    void importNeedsOpenMap()
    {
        ModalAnswerer answerer;
        Window win = window(answerer, false);
        win.w->Load_map_KLUB();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Загрузка карты КЛУБ"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Карта мониторинга не открыта"));
    }

    // The track and the elements with a position reach the dialog; applying and cancelling both
    // leave the map as it was.
    void importShowsTrack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("apply") << QStringLiteral("btnApply");
        QTest::newRow("cancel") << QStringLiteral("btnCansel");
    }
    void importShowsTrack()
    {
        QFETCH(QString, button);
        ModalAnswerer answerer;
        Window win = window(answerer, true);
        const QStringList before = mapState(*win.a);
        const QString path = QFileInfo(QStringLiteral("track.map")).absoluteFilePath();
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(KlubFixtures::file(
            {{1, 97300000, 65650000}, {2, 97310000, 65660000}, {3, 0, 0}, {9, 0, 65670000}}, -1,
            614));
        f.close();
        answerer.chooseFile(path);
        QStringList labels;
        QVector<int> lines;
        bool topLevel = false;
        answerer.answerWith([&](QWidget *w) {
            auto *d = qobject_cast<DialogPicketGPS *>(w);
            QVERIFY(d);
            topLevel = !d->parent() && d->isWindow();
            DialogPicketGPSTestAccess a(*d);
            for (QGraphicsItem *item : a.view()->scene()->items())
                if (auto *t = qgraphicsitem_cast<QGraphicsTextItem *>(item))
                    labels << t->toPlainText();
            lines = lineCounts(a.sections());
            d->findChild<QPushButton *>(button)->click();
        });
        win.w->Load_map_KLUB();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).className, QStringLiteral("DialogPicketGPS"));
        QVERIFY(topLevel);
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("Пост 1"), QStringLiteral("Пост 2")}));
        // Entries 1 and 2 make one line; entry 9 (latitude 0) a sector of its own; entry 3 none.
        int total = 0;
        for (int n : lines)
            total += n;
        QCOMPARE(total, 1);
        QCOMPARE(mapState(*win.a), before);
    }

    void zoomClamps()
    {
        Shown s = show(threeSectors());
        DialogPicketGPSTestAccess &a = *s.access;
        auto wheel = [&](int delta) {
            QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(a.view()->viewport(), &e);
        };
        const int scroll = a.view()->verticalScrollBar()->value();
        const QVector<QPair<int, int>> steps = {{360, 103}, {-240, 101}, {119, 101},
                                                {-119, 101}, {-12000, 1}, {-120, 1}};
        for (const auto &step : steps) {
            wheel(step.first);
            QCOMPARE(a.spinBox()->value(), step.second);
            QVERIFY(qFuzzyCompare(a.view()->transform().m11(), step.second / 100.0));
            QVERIFY(qFuzzyCompare(a.view()->transform().m22(), step.second / 100.0));
        }
        a.spinBox()->setValue(999);
        wheel(600);
        QCOMPARE(a.spinBox()->value(), 1000);
        QVERIFY(qFuzzyCompare(a.view()->transform().m11(), 10.0));
        a.spinBox()->setValue(0);
        QCOMPARE(a.spinBox()->value(), 1);
        QVERIFY(qFuzzyCompare(a.view()->transform().m11(), 0.01));
        a.spinBox()->setValue(100);
        QVERIFY(qFuzzyCompare(a.view()->transform().m11(), 1.0));
        // The wheel never scrolled.
        QCOMPARE(a.view()->verticalScrollBar()->value(), scroll);
    }
};

QTEST_MAIN(TstPicketGps)
#include "tst_picketgps.moc"
