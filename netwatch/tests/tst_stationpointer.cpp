#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "ModalAnswerer.h"
#include "RealScreen.h"
#include "TestAddresses.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QDialog>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using Datagram = stationsim::StationSimProcess::Datagram;

namespace {

const QString kMap = QStringLiteral("Перегон Озёрный");
const QString kFirst = QStringLiteral("Ст. Озёрная");
const QString kSecond = QStringLiteral("Ст. Ключи");
const QString kFirstAddress = TestAddresses::address(0, 5);
const QString kSecondAddress = TestAddresses::address(0, 6);
const QString kPage = QStringLiteral("Параметры станции");
constexpr int kPageGroup = 20;
constexpr int kHour = 3600000;

QString pageOid(int n)
{
    return QStringLiteral("1.3.6.1.4.1.97.%1.%2.0").arg(kPageGroup).arg(n);
}

// The polled radio type of the polling tests, with a page of two numbers for the parameter
// window.
QVector<StationPrototype> stationTypes()
{
    QVector<StationPrototype> types = PollFixture::stationTypes();
    for (StationPrototype &type : types) {
        if (type.Get_Type_Number() != PollFixture::Radio)
            continue;
        type.Set_Group_Name(kPageGroup, kPage);
        type.Set_Group_Purpose(kPageGroup, StationPrototype::PurposeWindow);
        for (int n = 0; n < 2; ++n) {
            OIDPrototipe p;
            p.Set_OID(pageOid(n));
            p.Set_Group(kPageGroup);
            p.Set_Type(1);
            p.Set_Key(0xFFFF);
            p.Set_Flag(1);
            p.Set_Community(PollFixture::Community);
            p.Add_Text(0x10000, QStringLiteral("Мощность %1").arg(n));
            type.Add_Parameter(p);
        }
    }
    return types;
}

QString scenario()
{
    QStringList stations;
    for (const QString &address : {kFirstAddress, kSecondAddress}) {
        stations << QStringLiteral("{\"address\":\"%1\",\"capture\":true,\"values\":{"
                                   "\"%2\":0,\"%3\":15,\"%4\":1,\"%5\":0,\"%6\":20,\"%7\":5}}")
                        .arg(address, PollFixture::Status, PollFixture::AlarmWord,
                             PollFixture::Mode, PollFixture::Extended, pageOid(0), pageOid(1));
    }
    return QStringLiteral("{\"community\":\"%1\",\"stations\":[%2]}")
        .arg(PollFixture::Community, stations.join(QLatin1Char(',')));
}

// Calls `shown` whenever a menu of the application shows, before anything can close it.
class ShownMenus : public QObject
{
public:
    explicit ShownMenus(std::function<void()> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~ShownMenus() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMenu *>(watched))
            m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

// The station menus and the selection under a real pointer: netwatch on an X server of the
// test's own, every press and release made by the X server (XTest), so that a menu takes the
// release of the press that opened it, as under an operator's hand. Station 0 is Ст. Озёрная,
// station 1 Ст. Ключи; both answer on simulated stations that record what they are asked.
class TestStationPointer : public MapWindowTest
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("stationpointer")};
    stationsim::StationSimProcess m_sim;
    std::unique_ptr<RealInput> m_input;

    QListWidget *stationList() { return child<QListWidget>("lstRVS"); }
    QGraphicsView *view() { return child<QGraphicsView>("gvMAPViewer"); }

    // Where station i's picture is on the screen.
    QPoint picture(int i)
    {
        const QPointF centre = station(i)->Get_Pixmap_Item()->sceneBoundingRect().center();
        return RealInput::onScreen(view(), centre);
    }
    // Where station i's entry of the station list is on the screen.
    QPoint entry(int i)
    {
        QListWidget *list = stationList();
        return RealInput::onScreen(list->viewport(), list->visualItemRect(list->item(i)).center());
    }

    // Whose the window's selection is: the selected pictures, the selected list entries and the
    // first line of the properties.
    QString selection()
    {
        QStringList pictures;
        for (int i = 0; i < m_a->map()->Stantion_Count(); ++i) {
            if (station(i)->Get_Pixmap_Item()->isSelected())
                pictures << station(i)->Get_Name();
        }
        QStringList entries;
        for (const QListWidgetItem *item : stationList()->selectedItems())
            entries << item->text();
        auto *properties = child<QListWidget>("lstRVSProp");
        const QString first = properties->count() ? properties->item(0)->text() : QString();
        return pictures.join(QLatin1Char(',')) + QLatin1Char('|') + entries.join(QLatin1Char(',')) +
               QLatin1Char('|') + first;
    }
    QString selectionOf(const QString &name)
    {
        return name + QLatin1Char('|') + name + QStringLiteral("|Объект: ") + name;
    }

    // The window's requests of the page that `address` received since the last look.
    QStringList pageRequestsAt(const QString &address)
    {
        QVector<Datagram> seen;
        if (!m_sim.capture(address, seen, true))
            return {QStringLiteral("<no capture>")};
        QStringList out;
        for (const Datagram &d : seen) {
            qint32 id = 0;
            QString oid;
            if (!d.sent && PollFixture::requestId(d.octets, &id, &oid) &&
                oid.startsWith(QStringLiteral("1.3.6.1.4.1.97.")))
                out << oid;
        }
        return out;
    }

    // Waits until the parameter window has read its page of two parameters.
    bool pageRead()
    {
        return QTest::qWaitFor([&] { return m_a->paramRequestId() == 0 && m_a->paramIndex() >= 2; },
                               10000);
    }

    // Waits until the parameter window shows on `name`'s page, then moves it away from the map.
    bool parameterWindowOf(const QString &name, const QString &address)
    {
        const QString title = kPage + QStringLiteral(": ") + name + QStringLiteral(" - ") + address;
        if (!QTest::qWaitFor(
                [&] { return m_a->paramDialog() && m_a->paramDialog()->windowTitle() == title; },
                10000)) {
            qWarning("parameter window: %s",
                     m_a->paramDialog() ? qPrintable(m_a->paramDialog()->windowTitle()) : "none");
            return false;
        }
        m_a->paramDialog()->move(700, 700);
        return true;
    }

    // Moves the stored row of station i away (a map editor saved the map without it), so that
    // its comment finds no row; the guard puts it back.
    struct MovedRow
    {
        MapFixture &f;
        qint64 uid;
        ~MovedRow()
        {
            f.exec(QStringLiteral("update station set uid=%1 where uid=%2")
                       .arg(uid)
                       .arg(uid + 1000000));
        }
    };

private slots:
    void initTestCase()
    {
        m_input = std::make_unique<RealInput>();
        QVERIFY2(m_input->isOpen(), "no XTest on the test's own X server");
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));
        const quint32 map = m_f.addMap(kMap);
        QVERIFY(map > 0);
        int x = 100;
        for (const auto &s :
             {qMakePair(kFirst, kFirstAddress), qMakePair(kSecond, kSecondAddress)}) {
            MapFixture::Station station;
            station.name = s.first;
            station.type = PollFixture::Radio;
            station.pos = QPoint(x, 100);
            station.namePos = QPoint(0, 0);
            station.ip1 = PollFixture::word(s.second);
            QVERIFY(m_f.addStation(map, station) > 0);
            x += 250;
        }
        QVERIFY2(m_sim.load(scenario().toUtf8()), qPrintable(m_sim.errorText()));
    }

    // Each case starts with the map open on the screen and monitoring off: the stations hear
    // only what the parameter window asks.
    void init()
    {
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        QVERIFY(m_f.prepare(*m_w));
        m_a->prototypes() = stationTypes();
        MainWindow::Settings &s = m_a->settings();
        s.pollPeriod = kHour;
        s.monitorOnOpen = false;
        s.openLastMap = false;
        s.openLastMapOnce = true;
        s.lastMap = kMap;
        m_w->setGeometry(0, 0, 1200, 900);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        m_w->on_MAP_Open_triggered();
        QVERIFY(m_a->mapOpen());
        QVERIFY(!m_a->chkMonitoring()->isChecked());
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        pageRequestsAt(kFirstAddress);
        pageRequestsAt(kSecondAddress);
    }

    void cleanup()
    {
        QVERIFY(RealScreen::noneOpen());
        m_a.reset();
        m_w.reset();
    }

    // Right-click Ст. Озёрная and answer its menu; then right-click Ст. Ключи: the menu that
    // opens is Ключи's (Ключи is selected when it shows), the page chosen in it opens the
    // parameter window on Ключи, and only Ключи is asked for its parameters. Then left clicks
    // select the station clicked.
    void secondRightClickIsTheSecondStations_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("escaped") << QStringLiteral("escape");
        QTest::newRow("page chosen") << QStringLiteral("page");
        QTest::newRow("taken out of monitoring") << QStringLiteral("Исключить из мониторинга");
        QTest::newRow("comment box") << QStringLiteral("comment");
        // Bad input: a right click on Ключи while Озёрная's menu is still up. It closes the menu
        // and acts on nothing (on this window system the press is not handed on).
        QTest::newRow("right click beside the open menu") << QStringLiteral("click through");
    }

    void secondRightClickIsTheSecondStations()
    {
        QFETCH(QString, first);

        const QStringList comments{station(0)->Get_Comments(), station(1)->Get_Comments()};
        std::unique_ptr<MovedRow> moved;
        if (first == QLatin1String("comment")) {
            const qint64 uid = station(0)->Get_Uid();
            QVERIFY(m_f.exec(
                QStringLiteral("update station set uid=uid+1000000 where uid=%1").arg(uid)));
            moved.reset(new MovedRow{m_f, uid});
        }

        QStringList shownFor;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *menu) {
            shownFor << selection();
            if (first == QLatin1String("escape"))
                m_input->key(Qt::Key_Escape);
            else if (first == QLatin1String("page"))
                m_input->choose(qobject_cast<QMenu *>(menu), kPage);
            else if (first == QLatin1String("comment"))
                m_input->choose(qobject_cast<QMenu *>(menu),
                                QStringLiteral("Изменить комментарий"));
            else if (first == QLatin1String("click through"))
                m_input->click(picture(1), Qt::RightButton);
            else
                m_input->choose(qobject_cast<QMenu *>(menu), first);
        });
        QString boxText;
        if (first == QLatin1String("comment")) {
            answerer.answerWith([&](QWidget *dialog) {
                if (auto *field = dialog->findChild<QLineEdit *>())
                    field->setText(QStringLiteral("для Озёрной"));
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("Вход"))
                        b->click();
                }
            });
            answerer.answerWith([&](QWidget *box) {
                auto *message = qobject_cast<QMessageBox *>(box);
                boxText = message ? message->text() : QString();
                if (QAbstractButton *ok = message ? message->button(QMessageBox::Ok) : nullptr)
                    m_input->click(RealInput::onScreen(ok, ok->rect().center()));
            });
        }
        answerer.answerWith([&](QWidget *menu) {
            shownFor << selection();
            m_input->choose(qobject_cast<QMenu *>(menu), kPage);
        });

        m_input->click(picture(0), Qt::RightButton);
        const int firstWindows = first == QLatin1String("comment") ? 3 : 1;
        QVERIFY(answerer.waitHandled(firstWindows, 10000));
        QVERIFY(RealScreen::noneOpen());
        if (first == QLatin1String("page")) {
            // Озёрная's window has read its page; nothing of that is left to come.
            QVERIFY(parameterWindowOf(kFirst, kFirstAddress));
            QVERIFY(pageRead());
            QCOMPARE(pageRequestsAt(kFirstAddress), (QStringList{pageOid(0), pageOid(1)}));
        } else if (first == QLatin1String("comment")) {
            QVERIFY2(boxText.startsWith(QStringLiteral("Комментарий не сохранён")),
                     qPrintable(boxText));
        } else if (first != QLatin1String("escape") && first != QLatin1String("click through")) {
            QCOMPARE(station(0)->Get_State(), quint8(0));
        }
        pageRequestsAt(kFirstAddress);

        m_input->click(picture(1), Qt::RightButton);
        QVERIFY(answerer.waitHandled(firstWindows + 1, 10000));
        QVERIFY(RealScreen::noneOpen());
        QCOMPARE(shownFor, (QStringList{selectionOf(kFirst), selectionOf(kSecond)}));
        QCOMPARE(answerer.seen().last().answer, QStringLiteral("handled"));

        // The window is Ключи's, and Ключи alone is asked.
        QVERIFY(parameterWindowOf(kSecond, kSecondAddress));
        QCOMPARE(m_a->menuAddress(), kSecondAddress);
        QVERIFY(pageRead());
        QCOMPARE(pageRequestsAt(kSecondAddress), (QStringList{pageOid(0), pageOid(1)}));
        QCOMPARE(pageRequestsAt(kFirstAddress), QStringList());
        QCOMPARE((QStringList{station(0)->Get_Comments(), station(1)->Get_Comments()}), comments);

        // Left clicks select the station clicked, each in turn.
        m_input->click(picture(0));
        QTRY_COMPARE(selection(), selectionOf(kFirst));
        m_input->click(picture(1));
        QTRY_COMPARE(selection(), selectionOf(kSecond));
        QCOMPARE(answerer.seen().size(), firstWindows + 1);
    }

    // The parameter window belongs to the monitor's window: the window system is told to keep
    // it above that window, and it is above it once the operator has right-clicked the map and
    // escaped the menu there.
    void parameterWindowStaysAboveTheMap()
    {
        ModalAnswerer answerer;
        answerer.answerWith(
            [&](QWidget *menu) { m_input->choose(qobject_cast<QMenu *>(menu), kPage); });
        answerer.answerWith([&](QWidget *) { m_input->key(Qt::Key_Escape); });
        m_input->click(picture(0), Qt::RightButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        QVERIFY(parameterWindowOf(kFirst, kFirstAddress));
        QVERIFY(pageRead());
        QDialog *dialog = m_a->paramDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(m_input->transientFor(dialog), quint64(m_w->winId()));
        QTRY_VERIFY(m_input->stackedAbove(dialog, m_w.get()));

        m_input->click(picture(1), Qt::RightButton);
        QVERIFY(answerer.waitHandled(2, 10000));
        QVERIFY(RealScreen::noneOpen());
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_input->transientFor(dialog), quint64(m_w->winId()));
        QVERIFY(m_input->stackedAbove(dialog, m_w.get()));
    }

    // Bad input: a right click on Ключи while the left button pressed on Озёрная is still held.
    // The scene hands that press to Озёрная's picture; it opens no menu of Озёрная's.
    void rightClickWhileTheLeftButtonIsHeldElsewhere()
    {
        // Every menu shown, with the selection it was shown for, however briefly it was up: the
        // events below come at once, and a menu they open they also close.
        QStringList shownFor;
        ShownMenus shown([&] { shownFor << selection(); });
        ModalAnswerer answerer;

        m_input->moveTo(picture(0));
        m_input->press(Qt::LeftButton);
        m_input->moveTo(picture(1));
        m_input->click(picture(1), Qt::RightButton);
        m_input->release(Qt::LeftButton);
        // A later left click on Ключи shows when everything before it has been taken.
        m_input->click(picture(1));
        const bool taken =
            QTest::qWaitFor([&] { return selection() == selectionOf(kSecond); }, 10000);
        for (const QString &menu : shownFor)
            QCOMPARE(menu, selectionOf(kSecond));
        QVERIFY2(taken, qPrintable(selection()));
        QVERIFY(RealScreen::noneOpen());
        QVERIFY(m_a->paramDialog() == nullptr);
    }

    // The station list, shown as a newcomer shows it: a right click on the menu bar, and
    // «Список элементов радиосети» in the menu that opens. Its menus follow the entry clicked.
    void listMenuIsTheEntryClicked()
    {
        QMenuBar *bar = m_w->menuBar();
        auto *dock = child<QDockWidget>("dockRVSList");
        QVERIFY(!dock->isVisible());
        QStringList offered;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *menu) {
            offered = ModalAnswerer::menuTexts(qobject_cast<QMenu *>(menu));
            m_input->choose(qobject_cast<QMenu *>(menu),
                            QStringLiteral("Список элементов радиосети"));
        });
        m_input->click(RealInput::onScreen(bar, QPoint(bar->width() - 20, bar->height() / 2)),
                       Qt::RightButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        QTRY_VERIFY(dock->isVisible());
        QVERIFY2(offered.contains(QStringLiteral("Список элементов радиосети")),
                 qPrintable(offered.join(QLatin1Char('|'))));
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));

        QStringList shownFor;
        answerer.answerWith([&](QWidget *) {
            shownFor << selection().section(QLatin1Char('|'), 1);
            m_input->key(Qt::Key_Escape);
        });
        answerer.answerWith([&](QWidget *menu) {
            shownFor << selection().section(QLatin1Char('|'), 1);
            m_input->choose(qobject_cast<QMenu *>(menu), kPage);
        });
        m_input->click(entry(0), Qt::RightButton);
        QVERIFY(answerer.waitHandled(2, 10000));
        QVERIFY(RealScreen::noneOpen());
        m_input->click(entry(1), Qt::RightButton);
        QVERIFY(answerer.waitHandled(3, 10000));
        QVERIFY(RealScreen::noneOpen());
        const QString first = kFirst + QStringLiteral("|Объект: ") + kFirst;
        const QString second = kSecond + QStringLiteral("|Объект: ") + kSecond;
        QCOMPARE(shownFor, (QStringList{first, second}));
        QVERIFY(parameterWindowOf(kSecond, kSecondAddress));
        QVERIFY(pageRead());
        QCOMPARE(pageRequestsAt(kSecondAddress), (QStringList{pageOid(0), pageOid(1)}));
        QCOMPARE(pageRequestsAt(kFirstAddress), QStringList());

        // A left click on the other entry selects it, on the map too.
        m_input->click(entry(0));
        QTRY_COMPARE(selection(), selectionOf(kFirst));
    }
};

ZELKON_REAL_SCREEN_TEST_MAIN(TestStationPointer)
#include "tst_stationpointer.moc"
