#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "StationLabel.h"

#include "ModalAnswerer.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "platform/Registry.h"
#include "text/NameList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QPen>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>

namespace {

const QString kNorth = QStringLiteral("Участок Северный");
const QString kSouth = QStringLiteral("Участок Южный");
const QString kDamaged = QStringLiteral("Участок с порчей");
const QString kOpenTitle = QStringLiteral("Открытие карты");

QStringList listTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QStringList rowTexts(const EventCells &table, int row)
{
    return {table.text(row, 0), table.text(row, 1), table.text(row, 2), table.text(row, 4)};
}

// What the choice dialog offered when it was answered.
struct Offer
{
    QStringList maps;
    QStringList labels;
    QStringList buttons;
    bool openEnabled = false;
};

} // namespace

class TestMapOpen : public QObject
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("mapopen")};
    quint32 m_north = 0;
    quint32 m_south = 0;
    quint32 m_krugA = 0;
    quint32 m_krugB = 0;
    QVector<qint64> m_uids; // stations of the northern map, in map order

    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    // Answers the next choice dialog: picks `map` and presses "Открыть", or presses "Отмена"
    // when `map` is empty.
    static void choose(ModalAnswerer &answerer, const QString &map, Offer *offer = nullptr)
    {
        answerer.answerWith([map, offer](QWidget *w) {
            auto *combo = w->findChild<QComboBox *>();
            QPushButton *open = nullptr;
            QPushButton *cancel = nullptr;
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Открыть"))
                    open = b;
                else if (b->text() == QStringLiteral("Отмена"))
                    cancel = b;
                if (offer)
                    offer->buttons << b->text();
            }
            if (offer) {
                offer->maps = comboTexts(combo);
                for (QLabel *l : w->findChildren<QLabel *>())
                    offer->labels << l->text();
                offer->openEnabled = open && open->isEnabled();
            }
            if (!map.isEmpty() && combo && open) {
                combo->setCurrentIndex(combo->findText(map));
                open->click();
            } else if (cancel) {
                cancel->click();
            }
        });
    }

    void open(MainWindow &w, ModalAnswerer &answerer, const QString &map)
    {
        choose(answerer, map);
        if (map == kNorth)
            answerer.answerMessageBox(QMessageBox::Ok); // the station of unknown type
        child<QAction>(w, "MAP_Open")->trigger();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));

        QImage background(200, 150, QImage::Format_RGB32);
        background.fill(Qt::darkGreen);
        m_north = m_f.addMap(kNorth, background, 1, 800, 600, 100, QStringLiteral("12"));
        QVERIFY(m_north);
        m_krugA = m_f.addKrug(m_north, QStringLiteral("Круг А"));
        m_krugB = m_f.addKrug(m_north, QStringLiteral("Круг Б"));
        QVERIFY(m_krugA && m_krugB);

        MapFixture::Station s;
        s.name = QStringLiteral("Станция 1");
        s.pos = QPoint(100, 80);
        s.namePos = QPoint(0, 4);
        s.circles = {qint32(m_krugA), qint32(m_krugA)};
        s.ip1 = 0x0100000A; // 10.0.0.1
        m_uids << m_f.addStation(m_north, s);
        s = MapFixture::Station();
        s.name = QStringLiteral("Ретранслятор 2");
        s.type = MapFixture::TypeRepeater;
        s.pos = QPoint(300, 200);
        s.namePos = QPoint(-10, 0);
        s.circles = {qint32(m_krugA), qint32(m_krugB)};
        s.disMonitor = 1;
        m_uids << m_f.addStation(m_north, s);
        s = MapFixture::Station();
        s.name = QStringLiteral("Неизвестная 3");
        s.type = 77;
        s.pos = QPoint(500, 100);
        s.circles = {qint32(m_krugB)};
        m_uids << m_f.addStation(m_north, s);
        s = MapFixture::Station();
        s.name = QStringLiteral("Станция 4");
        s.pos = QPoint(400, 400);
        s.circles = {qint32(m_krugB), 999999};
        m_uids << m_f.addStation(m_north, s);
        for (qint64 uid : m_uids)
            QVERIFY(uid > 0);
        // Two lines between 1 and 2; none to the station that is not drawn, none to a station
        // that does not exist.
        QVERIFY(m_f.addLink(m_north, m_uids[0], m_uids[1]));
        QVERIFY(m_f.addLink(m_north, m_uids[1], m_uids[3]));
        QVERIFY(m_f.addLink(m_north, m_uids[0], m_uids[2]));
        QVERIFY(m_f.addLink(m_north, m_uids[0], m_uids[3]));
        QVERIFY(m_f.addLink(m_north, m_uids[1], m_uids[0]));
        QVERIFY(m_f.addLink(m_north, m_uids[0], 987654));

        // Saved at 150 %, background present but not shown.
        m_south = m_f.addMap(kSouth, background, 0, 640, 480, 150);
        QVERIFY(m_south);
        s = MapFixture::Station();
        s.name = QStringLiteral("Станция Ю");
        s.pos = QPoint(10, 10);
        QVERIFY(m_f.addStation(m_south, s) > 0);

        // Damaged blobs: a circle list whose count the bytes cannot hold, a background that is
        // no picture.
        const quint32 damaged = m_f.addMap(kDamaged, QImage(), 1, 300, 300, 0);
        QVERIFY(damaged);
        QSqlQuery q(m_f.root());
        q.prepare(QStringLiteral("update rvsmap set image=? where idrvsmap=?"));
        q.addBindValue(QByteArray("\x00\x00\x00\x01garbage", 11));
        q.addBindValue(damaged);
        QVERIFY(q.exec());
        const quint32 circle = m_f.addKrug(damaged, QStringLiteral("Круг"));
        s = MapFixture::Station();
        s.name = QStringLiteral("Станция П");
        s.circles = {qint32(circle)};
        s.kruglist = QByteArray("\x7f\xff\xff\xff\x00\x00\x00\x01", 8);
        QVERIFY(m_f.addStation(damaged, s) > 0);
    }

    void init()
    {
        QVERIFY(m_f.clearLog());
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("LastMap"), QString());
    }

    // The whole open: dialog, scene, lists, boxes, per-station entries, log and events table.
    void openMap()
    {
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        Offer offer;
        choose(answerer, kNorth, &offer);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QAction>(w, "MAP_Open")->trigger();

        // The dialog, then one warning for the station of unknown type.
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, kOpenTitle);
        QCOMPARE(offer.labels, QStringList{"Выберите карту:"});
        QCOMPARE(offer.buttons, QStringList({"Открыть", "Отмена"}));
        QVERIFY(offer.openEnabled);
        QCOMPARE(QSet<QString>(offer.maps.begin(), offer.maps.end()),
                 QSet<QString>({kNorth, kSouth, kDamaged}));
        QCOMPARE(answerer.seen().at(1).className, QStringLiteral("QMessageBox"));
        QCOMPARE(answerer.seen().at(1).title, kOpenTitle);
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Неизвестный тип данных у станции 'Неизвестная 3'. Станция не "
                                "отображена"));

        QVERIFY(a.mapOpen());
        QRVSMap *map = a.map();
        QCOMPARE(map->Get_Name(), kNorth);
        QCOMPARE(map->Get_Id(), qint32(m_north));
        QCOMPARE(a.mapNameLabel()->text(), kNorth);
        QCOMPARE(a.mapVersionLabel()->text(), QStringLiteral("12"));
        QVERIFY(a.chkBackground()->isChecked());
        QVERIFY(a.backgroundShown());
        QCOMPARE(a.spnScaleMAP()->value(), 100);
        for (QWidget *control :
             {static_cast<QWidget *>(a.chkBackground()), static_cast<QWidget *>(a.spnScaleMAP()),
              static_cast<QWidget *>(a.comboKRUG()), static_cast<QWidget *>(a.comboRVS()),
              static_cast<QWidget *>(a.comboVisMode()), static_cast<QWidget *>(a.chkMonitoring())})
            QVERIFY(control->isEnabled());
        QVERIFY(!a.chkMonitoring()->isChecked());

        // Lists and boxes: every station, drawn or not.
        QCOMPARE(listTexts(child<QListWidget>(w, "lstKrugs")), QStringList({"Круг А", "Круг Б"}));
        const QStringList names{"Станция 1", "Ретранслятор 2", "Неизвестная 3", "Станция 4"};
        QCOMPARE(listTexts(child<QListWidget>(w, "lstRVS")), names);
        QCOMPARE(comboTexts(a.comboKRUG()), QStringList({"", "Круг А", "Круг Б"}));
        QCOMPARE(comboTexts(a.comboRVS()), QStringList{""} + names);

        // Circles: a repeated id counts once, an id without a circle is dropped.
        QCOMPARE(map->Stantion_Count(), 4);
        const QKrug *krugA = map->Get_Krug(0);
        const QKrug *krugB = map->Get_Krug(1);
        QCOMPARE(map->Get_Stantion(0)->Get_Krug_List(), QList<const QKrug *>{krugA});
        QCOMPARE(map->Get_Stantion(1)->Get_Krug_List(), QList<const QKrug *>({krugA, krugB}));
        QCOMPARE(map->Get_Stantion(3)->Get_Krug_List(), QList<const QKrug *>{krugB});
        QCOMPARE(map->Get_Stantion(0)->Get_IP1_Text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(map->Get_Stantion(1)->Get_Type(), quint8(200));

        // Scene: three drawn stations with three items each, four lines.
        QGraphicsScene *scene = a.scene();
        QCOMPARE(scene->items().size(), 3 * 3 + 4);
        QCOMPARE(scene->sceneRect(), QRectF(0, 0, 800, 600));
        auto *view = child<QGraphicsView>(w, "gvMAPViewer");
        QVERIFY(view->isVisible());
        QCOMPARE(view->maximumSize(), QSize(810, 610));
        QCOMPARE(scene->backgroundBrush().style(), Qt::TexturePattern);
        QCOMPARE(scene->backgroundBrush().textureImage().size(), QSize(800, 600));

        struct Drawn
        {
            int index;
            int type;
            int state;
        };
        const Drawn drawn[] = {{0, MapFixture::TypeStation, 1},
                               {1, MapFixture::TypeRepeater, 0},
                               {3, MapFixture::TypeStation, 1}};
        for (const Drawn &d : drawn) {
            QStantion *st = map->Get_Stantion(d.index);
            QCOMPARE(int(st->Get_State()), d.state);
            MyPixmapItem *picture = st->Get_Pixmap_Item();
            QVERIFY(picture);
            QCOMPARE(picture->scene(), scene);
            QCOMPARE(picture->pos(), QPointF(st->Get_Pos()));
            QCOMPARE(picture->pixmap().size(), MapFixture::pictureSize(d.type, d.state));
            QCOMPARE(picture->toolTip(), MapFixture::typeName(d.type));
            QVERIFY(picture->flags() & QGraphicsItem::ItemIsSelectable);
            QVERIFY(!(picture->flags() & QGraphicsItem::ItemIsMovable));
            QCOMPARE(picture->zValue(), 0.0);
            const QRectF box = picture->boundingRect();

            // The labels: the name in the default font, an empty info label in its own.
            StationLabel *name = StationLabel::of(st->Get_Name_Item());
            QVERIFY(name);
            QCOMPARE(name->text(), st->Get_Name());
            QCOMPARE(name->font(), QFont());
            const QRectF nameBox = name->boundingRect();
            QCOMPARE(name->pos(), QPointF(picture->x() + box.width() / 2 - nameBox.width() / 2 +
                                              st->Get_Name_Pos().x(),
                                          picture->y() + box.height() + st->Get_Name_Pos().y()));

            const StationLabel *info = StationLabel::of(st->Get_Info_Item());
            QVERIFY(info);
            QCOMPARE(info->text(), QString());
            QCOMPARE(info->font().family(), QStringLiteral("Arial"));
            QCOMPARE(info->font().pointSize(), 6);
            QCOMPARE(info->font().weight(), 75);
            const QRectF infoBox = info->boundingRect();
            QCOMPARE(info->pos(), QPointF(picture->x() + box.width() / 2 - infoBox.width() / 2,
                                          picture->y() + box.height() - infoBox.height()));
            QCOMPARE(st->Get_List_Item(), child<QListWidget>(w, "lstRVS")->item(d.index));
            // Labels above their picture.
            QVERIFY(scene->items(Qt::AscendingOrder).indexOf(name) >
                    scene->items(Qt::AscendingOrder).indexOf(picture));
        }
        const QStantion *unknown = map->Get_Stantion(2);
        QVERIFY(!unknown->Get_Pixmap_Item());
        QVERIFY(!unknown->Get_Name_Item());
        QVERIFY(!unknown->Get_Info_Item());
        QVERIFY(!unknown->Get_List_Item());

        // Links: lines from centre to centre under the pictures, none to an undrawn station.
        const QVector<bool> visible{true, true, false, true, true, false};
        QCOMPARE(map->Soed_Count(), visible.size());
        for (int i = 0; i < map->Soed_Count(); ++i) {
            QSoedStantion *soed = map->Get_Soed(i);
            QCOMPARE(bool(soed->Is_Visible()), visible.at(i));
            if (!visible.at(i)) {
                QVERIFY(!soed->Get_Line_Item());
                continue;
            }
            QGraphicsLineItem *line = soed->Get_Line_Item();
            QVERIFY(line);
            QCOMPARE(line->zValue(), -1.0);
            QCOMPARE(line->pen().widthF(), 2.0);
            QCOMPARE(line->pen().color(), QColor(Qt::black));
            QCOMPARE(line->pen().capStyle(), Qt::SquareCap);
            QCOMPARE(line->pen().joinStyle(), Qt::BevelJoin);
            const auto centre = [](MyPixmapItem *item) {
                return item->pos() +
                       QPointF(item->pixmap().width() / 2.0, item->pixmap().height() / 2.0);
            };
            QCOMPARE(line->line().p1(), centre(soed->Get_Item1()));
            QCOMPARE(line->line().p2(), centre(soed->Get_Item2()));
        }
        QCOMPARE(map->Get_Soed(4)->Get_Item1(), map->Get_Stantion(1)->Get_Pixmap_Item());

        // One entry per station in the polling arrays; the station type's state and display
        // parameters are counted, an unknown or echo-only type has none.
        QCOMPARE(a.history(), QVector<quint16>(4, a.settings().silentMask));
        QCOMPARE(a.paramCount(), QVector<quint64>({3, 0, 0, 3}));
        QCOMPARE(a.answered(), QVector<quint8>(4, 0));
        QCOMPARE(a.paramPosition(), QVector<quint64>(4, 0));
        QCOMPARE(a.lastRequestId(), QVector<quint64>(4, 0));

        // Logged twice, shown once.
        const QString opened =
            m_f.login() + QStringLiteral("|1|") + kNorth + QStringLiteral("|0x101|0|");
        QCOMPARE(m_f.logRows(), QStringList({opened, opened}));
        const EventCells table(w);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(rowTexts(table, 0), QStringList({"Карта '" + kNorth + "'", "Открытие карты",
                                                  "Успешно", "Карта открыта"}));
        // Not stored: LastMap belongs to the open-last-map setting.
        QCOMPARE(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("LastMap")), QString());
    }

    // Closing takes everything back; the next map shows nothing of the first.
    void closeAndOpenAnother()
    {
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        open(w, answerer, kNorth);
        QVERIFY(a.mapOpen());
        QVERIFY(m_f.clearLog());

        child<QAction>(w, "MAP_Close")->trigger();
        QVERIFY(!a.mapOpen());
        QVERIFY(!a.map());
        QCOMPARE(a.scene()->items().size(), 0);
        QCOMPARE(a.scene()->backgroundBrush().color(), QColor(Qt::gray));
        QVERIFY(child<QGraphicsView>(w, "gvMAPViewer")->isHidden());
        QCOMPARE(child<QListWidget>(w, "lstKrugs")->count(), 0);
        QCOMPARE(child<QListWidget>(w, "lstRVS")->count(), 0);
        QCOMPARE(comboTexts(a.comboKRUG()), QStringList{""});
        QCOMPARE(comboTexts(a.comboRVS()), QStringList{""});
        QCOMPARE(a.comboVisMode()->currentText(), QStringLiteral("Все"));
        QCOMPARE(a.spnScaleMAP()->value(), 100);
        QCOMPARE(a.mapNameLabel()->text(), QString());
        QCOMPARE(a.mapVersionLabel()->text(), QString());
        for (QWidget *control :
             {static_cast<QWidget *>(a.chkBackground()), static_cast<QWidget *>(a.spnScaleMAP()),
              static_cast<QWidget *>(a.comboKRUG()), static_cast<QWidget *>(a.comboRVS()),
              static_cast<QWidget *>(a.comboVisMode()), static_cast<QWidget *>(a.chkMonitoring())})
            QVERIFY(!control->isEnabled());
        QVERIFY(!a.chkBackground()->isChecked());
        QVERIFY(!a.chkMonitoring()->isChecked());
        QVERIFY(a.history().isEmpty());
        QVERIFY(a.paramCount().isEmpty());
        const QString closed =
            m_f.login() + QStringLiteral("|1|") + kNorth + QStringLiteral("|0x102|0|");
        QCOMPARE(m_f.logRows(), QStringList({closed, closed}));
        const EventCells table(w);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(rowTexts(table, 0),
                 QStringList({"Карта '" + kNorth + "'", "Закрытие карты", "Успешно", ""}));
        // A second close does nothing.
        child<QAction>(w, "MAP_Close")->trigger();
        QCOMPARE(table.rowCount(), 2);

        open(w, answerer, kNorth);
        QVERIFY(m_f.clearLog());
        // Opening another map closes the first.
        open(w, answerer, kSouth);
        QVERIFY(a.mapOpen());
        QCOMPARE(a.map()->Get_Name(), kSouth);
        QCOMPARE(a.scene()->items().size(), 3);
        QCOMPARE(child<QListWidget>(w, "lstRVS")->count(), 1);
        QCOMPARE(listTexts(child<QListWidget>(w, "lstKrugs")), QStringList());
        QCOMPARE(comboTexts(a.comboKRUG()), QStringList{""});
        QCOMPARE(comboTexts(a.comboRVS()), QStringList({"", "Станция Ю"}));
        QCOMPARE(a.history().size(), 1);
        QCOMPARE(a.scene()->sceneRect(), QRectF(0, 0, 640, 480));
        const QStringList log = m_f.logRows();
        QCOMPARE(log.size(), 4);
        QVERIFY(log.at(0).contains(kNorth + QStringLiteral("|0x102|")));
        QVERIFY(log.at(1).contains(kNorth + QStringLiteral("|0x102|")));
        QVERIFY(log.at(2).contains(kSouth + QStringLiteral("|0x101|")));
        QVERIFY(log.at(3).contains(kSouth + QStringLiteral("|0x101|")));
    }

    // A map saved at 150 % without its background shown: the scale box and the view take the
    // saved scale, the scene is gray until the background box is checked.
    void savedScaleAndBackground()
    {
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        open(w, answerer, kSouth);
        QVERIFY(a.mapOpen());
        QCOMPARE(a.spnScaleMAP()->value(), 150);
        QCOMPARE(a.map()->Get_Zoom(), 1.5);
        QCOMPARE(child<QGraphicsView>(w, "gvMAPViewer")->transform().m11(), 1.5);
        QVERIFY(!a.chkBackground()->isChecked());
        QCOMPARE(a.scene()->backgroundBrush().color(), QColor(Qt::gray));
        QCOMPARE(a.scene()->backgroundBrush().style(), Qt::SolidPattern);
        // Opening logs no scale change.
        QCOMPARE(m_f.logRows().filter(QStringLiteral("|0x105|")).size(), 0);

        QTest::mouseClick(a.chkBackground(), Qt::LeftButton);
        QVERIFY(a.backgroundShown());
        QCOMPARE(a.scene()->backgroundBrush().style(), Qt::TexturePattern);
        QCOMPARE(a.scene()->backgroundBrush().textureImage().size(), QSize(640, 480));
        QTest::mouseClick(a.chkBackground(), Qt::LeftButton);
        QVERIFY(!a.backgroundShown());
        QCOMPARE(a.scene()->backgroundBrush().color(), QColor(Qt::gray));
        QCOMPARE(a.map()->Get_Image_Visible(), quint8(0));

        // Closing a map shown at another scale logs the return to 100.
        QVERIFY(m_f.clearLog());
        child<QAction>(w, "MAP_Close")->trigger();
        QCOMPARE(m_f.logRows().filter(QStringLiteral("|0x105|100|")).size(), 1);
    }

    // Damaged blobs cost the station its circles and the map its background, nothing more.
    void damagedBlobs()
    {
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        open(w, answerer, kDamaged);
        QVERIFY(a.mapOpen());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(a.map()->Stantion_Count(), 1);
        QVERIFY(!a.map()->Get_Stantion(0)->Has_Krugs());
        QVERIFY(a.map()->Get_Background().isNull());
        QCOMPARE(a.scene()->backgroundBrush().color(), QColor(Qt::gray));
        // No scale was saved: the map opens at 100 %.
        QCOMPARE(a.spnScaleMAP()->value(), 100);
        QCOMPARE(a.map()->Get_Zoom(), 1.0);
    }

    // A crafted map row of the largest size, 2147483647 x 2147483647 with a picture shown,
    // opens: the view's largest size stays within what a widget can be (the sanitizers watch
    // the sums), and no room is taken for its picture stretched over it. Its station of no known type is named in the box as a message shows a name,
    // never a million characters, never an empty pair of quotes.
    void largestMapOpens_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("shown");
        // The longest name a station row holds.
        const QString longName = QString(255, QChar(0x0416));
        QTest::newRow("empty name") << QString() << "(без имени)";
        QTest::newRow("longest name") << longName << longName.left(NameList::Longest) + QChar(0x2026);
    }
    void largestMapOpens()
    {
        QFETCH(QString, station);
        QFETCH(QString, shown);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString name = QStringLiteral("Участок огромный");
        const quint32 id = m_f.addMap(name, picture, 1, 2147483647, 2147483647, 100);
        QVERIFY(id);
        const auto drop = qScopeGuard([&] {
            m_f.exec(QStringLiteral("delete from station where idrvsmap=%1").arg(id));
            m_f.exec(QStringLiteral("delete from rvsmap where idrvsmap=%1").arg(id));
        });
        MapFixture::Station s;
        s.name = station;
        s.type = 77;
        QVERIFY(m_f.addStation(id, s) > 0);

        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        choose(answerer, name);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QAction>(w, "MAP_Open")->trigger();
        QVERIFY(a.mapOpen());
        QCOMPARE(a.map()->Get_Width(), 2147483647);
        QCOMPARE(a.map()->Get_Background(), picture);
        QCOMPARE(child<QGraphicsView>(w, "gvMAPViewer")->maximumSize(),
                 QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // Stretched over such a map the picture would take exabytes: none is drawn.
        QVERIFY(a.scene()->backgroundBrush().textureImage().isNull());
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Неизвестный тип данных у станции '") + shown +
                     QStringLiteral("'. Станция не отображена"));
    }

    void cancelWhileOpen()
    {
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        open(w, answerer, kNorth);
        QVERIFY(m_f.clearLog());
        open(w, answerer, QString());
        QVERIFY(!a.mapOpen());
        QCOMPARE(a.scene()->items().size(), 0);
        const QStringList log = m_f.logRows();
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(0).contains(kNorth + QStringLiteral("|0x102|")));
    }

    // No maps at all: an empty box and only "Отмена".
    void noMaps()
    {
        QVERIFY(m_f.exec(QStringLiteral("rename table rvsmap to rvsmap_kept")));
        QVERIFY(m_f.exec(QStringLiteral("create table rvsmap like rvsmap_kept")));
        MainWindow w;
        const bool prepared = m_f.prepare(w);
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        Offer offer;
        choose(answerer, QString(), &offer);
        child<QAction>(w, "MAP_Open")->trigger();
        QVERIFY(m_f.exec(QStringLiteral("drop table rvsmap")));
        QVERIFY(m_f.exec(QStringLiteral("rename table rvsmap_kept to rvsmap")));
        QVERIFY(prepared);
        QCOMPARE(offer.maps, QStringList());
        QVERIFY(!offer.openEnabled);
        QVERIFY(!a.mapOpen());
        QCOMPARE(m_f.logRows(), QStringList());
    }

    // A table that cannot be read: the failure is logged and shown, and nothing opens.
    void databaseFailure_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("map list") << "rvsmap" << false
                                  << "Ошибка соединенеия с сервером. Карта не открыта";
        QTest::newRow("circles") << "krugrvs" << true
                                 << "Ошибка соединения с сервером. Карта не открыта.";
        QTest::newRow("stations") << "station" << true
                                  << "Ошибка соединения с сервером. Карта не открыта.";
        QTest::newRow("links") << "soedst" << true
                               << "Ошибка соединения с сервером. Карта не открыта.";
    }

    void databaseFailure()
    {
        QFETCH(QString, table);
        QFETCH(bool, dialog);
        QFETCH(QString, boxText);
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        ModalAnswerer answerer;
        if (dialog)
            choose(answerer, kNorth);
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(m_f.exec(QStringLiteral("rename table %1 to %1_away").arg(table)));
        child<QAction>(w, "MAP_Open")->trigger();
        QVERIFY(m_f.exec(QStringLiteral("rename table %1_away to %1").arg(table)));

        QCOMPARE(answerer.seen().size(), dialog ? 2 : 1);
        const ModalAnswerer::Seen &box = answerer.seen().last();
        QCOMPARE(box.title, kOpenTitle);
        QCOMPARE(box.text, boxText);
        QVERIFY(!a.mapOpen());
        QVERIFY(!a.map());
        QCOMPARE(a.scene()->items().size(), 0);
        QCOMPARE(child<QListWidget>(w, "lstRVS")->count(), 0);
        QVERIFY(!a.chkBackground()->isEnabled());

        const QStringList log = m_f.logRows();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.at(0).startsWith(m_f.login() + QStringLiteral("|0||0x004|1|")),
                 qPrintable(log.at(0)));
        QVERIFY2(log.at(0).contains(table), qPrintable(log.at(0))); // the server's words
        const EventCells events(w);
        QCOMPARE(events.rowCount(), 1);
        QCOMPARE(events.text(0, 0), QStringLiteral("Системное событие ''"));
        QCOMPARE(events.text(0, 1), QStringLiteral("Сеть"));
        QCOMPARE(events.text(0, 2), QStringLiteral("Ошибка связи с БД"));
        QCOMPARE(events.text(0, 4), log.at(0).section(QLatin1Char('|'), 5));
    }

    // The last map at start-up: opened without a question, and stored again after the open.
    void openLastMap_data()
    {
        QTest::addColumn<QString>("lastMap");
        QTest::addColumn<bool>("opened");
        QTest::newRow("known map") << kSouth << true;
        QTest::newRow("gone") << "Участок Западный" << false;
        QTest::newRow("differs in case") << "участок южный" << false;
    }

    void openLastMap()
    {
        QFETCH(QString, lastMap);
        QFETCH(bool, opened);
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        a.settings().openLastMap = true;
        a.settings().openLastMapOnce = true;
        a.settings().lastMap = lastMap;
        ModalAnswerer answerer;
        child<QAction>(w, "MAP_Open")->trigger();
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(!a.settings().openLastMapOnce);
        QCOMPARE(a.mapOpen(), opened);
        QCOMPARE(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("LastMap")),
                 opened ? lastMap : QString());
        if (!opened) {
            QCOMPARE(m_f.logRows(), QStringList());
            QCOMPARE(EventCells(w).rowCount(), 0);
            // The next open asks.
            open(w, answerer, kNorth);
            QCOMPARE(answerer.seen().size(), 2);
            QVERIFY(a.mapOpen());
            QCOMPARE(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("LastMap")), kNorth);
        }
    }

    void monitoringOnOpen()
    {
        MainWindow w;
        QVERIFY(m_f.prepare(w));
        MainWindowTestAccess a(w);
        a.settings().monitorOnOpen = true;
        ModalAnswerer answerer;
        open(w, answerer, kSouth);
        QVERIFY(a.chkMonitoring()->isChecked());
        child<QAction>(w, "MAP_Close")->trigger();
        QVERIFY(!a.chkMonitoring()->isChecked());
        QVERIFY(!a.monitoring());
    }
};

QTEST_MAIN(TestMapOpen)
#include "tst_mapopen.moc"
