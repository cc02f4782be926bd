#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"

#include "ModalAnswerer.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {
const QString kMap = QStringLiteral("Узел Центральный");
const QString kAll = QStringLiteral("Все");
const QString kOnly = QStringLiteral("Только выделенный круг");
} // namespace

// Stations of the map, in map order: 1 in circle A, 2 in A and B, 3 in B, 4 in none, 5 in A of a
// type that is not loaded (not drawn). Links 1-2, 2-3, 3-4, 1-4 and 1-5 (never drawn).
class TestMapView : public MapWindowTest
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("mapview")};

    // "1 2 4": the drawn stations whose picture and name label are shown.
    QString shownStations()
    {
        QStringList out;
        for (int i = 0; i < m_a->map()->Stantion_Count(); ++i) {
            const QStantion *st = station(i);
            if (!st->Get_Pixmap_Item())
                continue;
            const bool picture = st->Get_Pixmap_Item()->isVisible();
            if (picture != st->Get_Name_Item()->isVisible())
                return QStringLiteral("picture and label differ at %1").arg(i + 1);
            if (picture)
                out << QString::number(i + 1);
        }
        return out.join(QLatin1Char(' '));
    }

    // "1-2 2-3": the links whose line is shown.
    QString shownLines()
    {
        QStringList out;
        const QRVSMap *map = m_a->map();
        for (int i = 0; i < map->Soed_Count(); ++i) {
            const QSoedStantion *soed = map->Get_Soed(i);
            if (!soed->Get_Line_Item() || !soed->Get_Line_Item()->isVisible())
                continue;
            const int a = map->Stantion_Index_By_Item(soed->Get_Item1()) + 1;
            const int b = map->Stantion_Index_By_Item(soed->Get_Item2()) + 1;
            out << QStringLiteral("%1-%2").arg(a).arg(b);
        }
        return out.join(QLatin1Char(' '));
    }

    QStringList comboTexts(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));
        const quint32 map = m_f.addMap(kMap);
        const qint32 a = qint32(m_f.addKrug(map, QStringLiteral("Круг А")));
        const qint32 b = qint32(m_f.addKrug(map, QStringLiteral("Круг Б")));
        QVERIFY(map && a && b);
        const QVector<QVector<qint32>> circles{{a}, {a, b}, {b}, {}, {a}};
        QVector<qint64> uids;
        for (int i = 0; i < circles.size(); ++i) {
            MapFixture::Station s;
            s.name = QStringLiteral("Станция %1").arg(i + 1);
            s.type = i == 4 ? 99 : (i % 2 ? MapFixture::TypeRepeater : MapFixture::TypeStation);
            s.pos = QPoint(60 + 120 * i, 50 + 40 * i);
            s.circles = circles.at(i);
            uids << m_f.addStation(map, s);
            QVERIFY(uids.last() > 0);
        }
        for (auto link :
             {qMakePair(0, 1), qMakePair(1, 2), qMakePair(2, 3), qMakePair(0, 3), qMakePair(0, 4)})
            QVERIFY(m_f.addLink(map, uids.at(link.first), uids.at(link.second)));
    }

    // Every case starts with the map open.
    void init()
    {
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        QVERIFY(m_f.prepare(*m_w));
        ModalAnswerer answerer;
        MapFixture::chooseMap(answerer, kMap);
        answerer.answerMessageBox(QMessageBox::Ok); // station 5's type is unknown
        child<QAction>("MAP_Open")->trigger();
        QVERIFY(m_a->mapOpen());
        QCOMPARE(answerer.seen().size(), 2);
        QVERIFY(m_f.clearLog());
    }

    void cleanup()
    {
        m_a.reset();
        m_w.reset();
    }

    void sceneSelectionToList()
    {
        auto *list = child<QListWidget>("lstRVS");
        station(2)->Get_Pixmap_Item()->setSelected(true);
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(2)});
        m_a->scene()->clearSelection();
        QVERIFY(list->selectedItems().isEmpty());
    }

    void listClickToScene()
    {
        auto *list = child<QListWidget>("lstRVS");
        const auto selectedPictures = [this] {
            QStringList out;
            for (QGraphicsItem *item : m_a->scene()->selectedItems())
                out << QString::number(m_a->map()->Stantion_Index_By_Item(item) + 1);
            out.sort();
            return out.join(QLatin1Char(' '));
        };

        list->setCurrentRow(1);
        m_w->on_lstRVS_clicked(list->currentIndex());
        QCOMPARE(selectedPictures(), QStringLiteral("2"));

        list->setCurrentRow(3);
        m_w->on_lstRVS_clicked(list->currentIndex());
        QCOMPARE(selectedPictures(), QStringLiteral("4"));

        // The station that is not drawn: nothing on the scene is selected.
        list->setCurrentRow(4);
        m_w->on_lstRVS_clicked(list->currentIndex());
        QCOMPARE(selectedPictures(), QString());

        // A hidden picture is not selected.
        m_a->comboKRUG()->setCurrentText(QStringLiteral("Круг Б"));
        m_a->comboVisMode()->setCurrentText(kOnly);
        list->setCurrentRow(0);
        m_w->on_lstRVS_clicked(list->currentIndex());
        QCOMPARE(selectedPictures(), QString());

        list->setCurrentRow(2);
        m_w->on_lstRVS_clicked(list->currentIndex());
        QCOMPARE(selectedPictures(), QStringLiteral("3"));
        list->clearSelection();
        m_w->on_lstRVS_clicked(QModelIndex());
        QCOMPARE(selectedPictures(), QString());
    }

    void dockToggles()
    {
        m_w->show();
        auto *prop = child<QDockWidget>("dockRVSProp");
        auto *events = child<QDockWidget>("dockEvents");
        auto *krugs = child<QDockWidget>("dockKrugList");
        auto *showProp = child<QAction>("SHRVSProp");
        auto *showEvents = child<QAction>("action");

        showProp->setChecked(false);
        QVERIFY(prop->isHidden());
        showProp->setChecked(true);
        QVERIFY(prop->isVisible());
        // The properties dock closed by its own button unchecks its menu entry.
        prop->close();
        QVERIFY(!showProp->isChecked());

        child<QAction>("SHKrugList")->setChecked(false);
        child<QAction>("SHKrugList")->setChecked(true);
        QVERIFY(krugs->isVisible());

        showEvents->setChecked(false);
        QVERIFY(events->isHidden());
        showEvents->setChecked(true);
        QVERIFY(events->isVisible());
        // The events dock has no way back: its entry stays checked.
        events->close();
        QVERIFY(showEvents->isChecked());
        showEvents->setChecked(false);
        QVERIFY(events->isHidden());
        showEvents->setChecked(true);
        QVERIFY(events->isVisible());
    }

    // 100 -> 150 -> 100 gives back the first view; each change is logged, none shown.
    void scale()
    {
        auto *view = child<QGraphicsView>("gvMAPViewer");
        const QTransform first = view->transform();
        QCOMPARE(first, QTransform());
        const int rows = EventCells(*m_w).rowCount();

        m_a->spnScaleMAP()->setValue(150);
        QCOMPARE(view->transform().m11(), 1.5);
        QCOMPARE(view->transform().m22(), 1.5);
        QCOMPARE(m_a->map()->Get_Scale(), 150);
        QCOMPARE(m_a->map()->Get_Zoom(), 1.5);

        m_a->spnScaleMAP()->setValue(100);
        QVERIFY(qFuzzyCompare(view->transform().m11(), 1.0));
        QVERIFY(qFuzzyCompare(view->transform().m22(), 1.0));
        QCOMPARE(m_a->map()->Get_Zoom(), 1.0);

        const QString row =
            m_f.login() + QStringLiteral("|1|") + kMap + QStringLiteral("|0x105|%1|");
        QCOMPARE(m_f.logRows(), QStringList({row.arg(150), row.arg(100)}));
        QCOMPARE(EventCells(*m_w).rowCount(), rows);
    }

    // A zoom typed into the box is taken, and written to the log, once the typing ends (Enter,
    // or the box left), not at every digit; the arrows step it as before.
    void typedZoomWritesOneRow()
    {
        QSpinBox *box = m_a->spnScaleMAP();
        auto *view = child<QGraphicsView>("gvMAPViewer");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("75"));
        QCOMPARE(m_a->map()->Get_Scale(), 100);
        QTest::keyClick(box, Qt::Key_Return);
        child<QWidget>("gvMAPViewer")->setFocus(); // the box is left
        QCOMPARE(m_a->map()->Get_Scale(), 75);
        QVERIFY(qFuzzyCompare(view->transform().m11(), 0.75));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(m_a->map()->Get_Scale(), 85);
        const QString row =
            m_f.login() + QStringLiteral("|1|") + kMap + QStringLiteral("|0x105|%1|");
        QCOMPARE(m_f.logRows(), QStringList({row.arg(75), row.arg(85)}));
    }

    // The circle filter hides exactly the stations outside the chosen circle, and the lines of
    // their links; the station box and the circle list follow the circle.
    void circleFilter_data()
    {
        QTest::addColumn<QString>("circle");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stations");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("box");
        QTest::addColumn<int>("krugSelected"); // -1: none

        const QStringList all{"", "Станция 1", "Станция 2", "Станция 3", "Станция 4", "Станция 5"};
        QTest::newRow("all, no circle") << "" << kAll << "1 2 3 4"
                                        << "1-2 2-3 3-4 1-4" << all << -1;
        QTest::newRow("all, circle A")
            << "Круг А" << kAll << "1 2 3 4"
            << "1-2 2-3 3-4 1-4" << QStringList({"", "Станция 1", "Станция 2", "Станция 5"}) << 0;
        QTest::newRow("only, no circle") << "" << kOnly << ""
                                         << "" << all << -1;
        QTest::newRow("only, circle A")
            << "Круг А" << kOnly << "1 2"
            << "1-2" << QStringList({"", "Станция 1", "Станция 2", "Станция 5"}) << 0;
        QTest::newRow("only, circle B")
            << "Круг Б" << kOnly << "2 3"
            << "2-3" << QStringList({"", "Станция 2", "Станция 3"}) << 1;
    }

    void circleFilter()
    {
        QFETCH(QString, circle);
        QFETCH(QString, mode);
        QFETCH(QString, stations);
        QFETCH(QString, lines);
        QFETCH(QStringList, box);
        QFETCH(int, krugSelected);

        m_a->comboKRUG()->setCurrentText(circle);
        m_a->comboVisMode()->setCurrentText(mode);
        QCOMPARE(m_a->displayMode(), mode == kOnly);
        QCOMPARE(shownStations(), stations);
        QCOMPARE(shownLines(), lines);
        QCOMPARE(comboTexts(m_a->comboRVS()), box);
        QCOMPARE(m_a->comboRVS()->currentIndex(), 0);
        auto *krugs = child<QListWidget>("lstKrugs");
        const QList<QListWidgetItem *> selected = krugs->selectedItems();
        QCOMPARE(selected.size(), krugSelected < 0 ? 0 : 1);
        if (krugSelected >= 0)
            QCOMPARE(selected.first(), krugs->item(krugSelected));
        // Info labels are never touched.
        for (int i = 0; i < 4; ++i)
            QVERIFY(station(i)->Get_Info_Item()->isVisible());

        // Back to all stations.
        m_a->comboVisMode()->setCurrentText(kAll);
        QCOMPARE(shownStations(), QStringLiteral("1 2 3 4"));
        QCOMPARE(shownLines(), QStringLiteral("1-2 2-3 3-4 1-4"));
    }

    // A circle name that names no circle changes nothing.
    void unknownCircle()
    {
        m_a->comboKRUG()->setCurrentText(QStringLiteral("Круг А"));
        m_a->comboVisMode()->setCurrentText(kOnly);
        m_a->comboKRUG()->addItem(QStringLiteral("Круг Я"));
        m_a->comboKRUG()->setCurrentText(QStringLiteral("Круг Я"));
        QCOMPARE(shownStations(), QStringLiteral("1 2"));
        QCOMPARE(shownLines(), QStringLiteral("1-2"));
    }

    // Without a map the controls do nothing (and write nothing).
    void withoutMap()
    {
        child<QAction>("MAP_Close")->trigger();
        QVERIFY(m_f.clearLog());
        m_w->on_spnScaleMAP_valueChanged(150);
        m_w->on_lstKrugs_clicked();
        m_w->on_comboKRUG_currentIndexChanged(QStringLiteral("Круг А"));
        m_w->on_lstRVS_clicked(QModelIndex());
        m_w->Scene_Selection_Changed();
        m_w->on_chkBackground_clicked(true);
        QCOMPARE(m_f.logRows(), QStringList());
        QVERIFY(!m_a->displayMode());
        QCOMPARE(child<QGraphicsView>("gvMAPViewer")->transform(), QTransform());
    }
};

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
