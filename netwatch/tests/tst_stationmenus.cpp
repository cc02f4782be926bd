#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollEvaluation.h"
#include "StationLabel.h"

#include "ModalAnswerer.h"
#include "db/WorkConnection.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "startup/StartupSequence.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

namespace {

const QString kMap = QStringLiteral("Перегон Северный");
const QString kExclude = QStringLiteral("Исключить из мониторинга");
const QString kInclude = QStringLiteral("Включить в мониторинг");
const QString kComment = QStringLiteral("Изменить комментарий");
const QString kConfigurator = QStringLiteral("Конфигуратор");
const QString kPageMain = QStringLiteral("Основные");
const QString kPageChannels = QStringLiteral("Каналы");
const QString kProgram = QStringLiteral("Тест связи");
const QString kPassword = QStringLiteral("Пароль 'с' \"кавычками\" \\ ;$(id)");

// Station addresses as the map tables hold them: the first octet in the lowest byte.
constexpr quint32 kNorthIp = 0x0501010A; // 10.1.1.5
constexpr quint32 kSouthIp = 0x0601010A; // 10.1.1.6
constexpr quint32 kWestIp = 0x0701010A;  // 10.1.1.7

// A service program that records where it ran from and its arguments, separated by NUL bytes,
// into "service.args" of its working directory (the installation folder).
const QByteArray kRecordingProgram = "#!/bin/sh\n"
                                     "printf '%s\\0' \"$0\" \"$@\" > service.args.part\n"
                                     "mv service.args.part service.args\n";

// The configurator's stand-in: its arguments, separated by NUL bytes, beside itself.
const QByteArray kConfiguratorStub = "#!/bin/sh\n"
                                     "cd \"$(dirname \"$0\")\"\n"
                                     "printf '%s\\0' \"$@\" > stationsetup.args.part\n"
                                     "mv stationsetup.args.part stationsetup.args\n";

QStringList splitRecord(const QByteArray &record)
{
    QList<QByteArray> parts = record.split('\0');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList out;
    for (const QByteArray &p : parts)
        out << QString::fromUtf8(p);
    return out;
}

PrototipeMenuItem menuItem(const QString &caption, qint32 kind, bool shown)
{
    PrototipeMenuItem item;
    item.Set_Caption(caption);
    item.Set_Kind(kind);
    item.Set_Shown(shown);
    item.Set_File_Name(QStringLiteral("svc_test.sh"));
    item.Set_Program(kRecordingProgram);
    item.Set_Command(QStringLiteral("run <ip> <login>"));
    return item;
}

// The fixture's station types; the station type also carries two pages of the parameter window
// and three programs, of which only one belongs in the monitor's menu.
QVector<StationPrototype> stationTypes()
{
    QVector<StationPrototype> types = MapFixture::stationTypes();
    for (StationPrototype &type : types) {
        if (type.Get_Type_Number() != MapFixture::TypeStation)
            continue;
        type.Set_Group_Name(6, kPageChannels);
        type.Set_Group_Purpose(6, StationPrototype::PurposeWindow);
        type.Set_Group_Name(5, kPageMain);
        type.Set_Group_Purpose(5, StationPrototype::PurposeWindow);
        type.Add_Menu_Item(menuItem(kProgram, 9, true));
        type.Add_Menu_Item(menuItem(QStringLiteral("Скрытая"), 9, false));
        type.Add_Menu_Item(menuItem(QStringLiteral("Спецфункция"), 2, true));

        // The state parameters: a bit set whose set bits are faults, and an integer that reports
        // its fault as a code in cleared bits (flag 0).
        type.Remove_Parameters_Of_Group(1);
        OIDPrototipe bits;
        bits.Set_OID(QStringLiteral("1.3.6.1.4.1.9.1"));
        bits.Set_Group(1);
        bits.Set_Type(17);
        bits.Set_Flag(1);
        bits.Set_Key(0x0F);
        bits.Add_Text(0x08, QStringLiteral("Авария ПРМ"));
        bits.Add_Text(0x01, QStringLiteral("Нет питания"));
        bits.Add_Text(0x02, QStringLiteral("Перегрев"));
        bits.Add_Text(0x04, QStringLiteral("Авария ПРД"));
        bits.Add_Text(0x0F + 1, QStringLiteral("Состояние блоков")); // its name, no fault
        type.Add_Parameter(bits);
        OIDPrototipe code;
        code.Set_OID(QStringLiteral("1.3.6.1.4.1.9.2"));
        code.Set_Group(1);
        code.Set_Type(1);
        code.Set_Flag(0);
        code.Set_Key(0x07);
        code.Add_Text(0, QStringLiteral("Антенна в норме"));
        code.Add_Text(3, QStringLiteral("Обрыв антенны"));
        code.Add_Text(5, QStringLiteral("КЗ антенны"));
        type.Add_Parameter(code);
    }
    return types;
}

} // namespace

// Stations of the map, in map order: 0 a station of the state-polled type, 1 a repeater (a type
// without parameters), 2 a station that is stored as excluded from monitoring.
class TestStationMenus : public MapWindowTest
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("stationmenus")};
    std::unique_ptr<QTemporaryDir> m_location;
    UserAccount m_startedUser; // the operator as the start-up found him
    QListWidget *stationList() { return child<QListWidget>("lstRVS"); }

    // The log rows without the user column.
    QStringList logRows()
    {
        QStringList rows;
        for (const QString &row : m_f.logRows())
            rows << row.section(QLatin1Char('|'), 1);
        return rows;
    }

    void rightClickPicture(int i)
    {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::RightButton);
        emit station(i)->Get_Pixmap_Item()->myPressEvent(&press);
    }

    void listMenu(int i)
    {
        stationList()->clearSelection();
        stationList()->item(i)->setSelected(true);
        emit stationList()->customContextMenuRequested(QPoint(2, 2));
    }

    void openMenu(int i, bool fromMap)
    {
        if (fromMap)
            rightClickPicture(i);
        else
            listMenu(i);
    }

    // The texts of the one menu the answerer saw.
    QStringList menuSeen(const ModalAnswerer &answerer)
    {
        if (answerer.seen().isEmpty())
            return {QStringLiteral("<no menu>")};
        return answerer.seen().first().text.split(QLatin1Char('|'));
    }

    // The object, value and description columns of the newest row of the events table.
    QStringList topEventRow()
    {
        const EventCells table(*m_w);
        if (table.rowCount() == 0)
            return {};
        return {table.text(0, 0), table.text(0, 2), table.text(0, 4)};
    }

    // The property lines, each followed by its colour where it has one.
    QStringList propertyLines()
    {
        QStringList out;
        auto *list = child<QListWidget>("lstRVSProp");
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            const QVariant brush = item->data(Qt::ForegroundRole);
            out << (brush.isValid() ? item->text() + QStringLiteral(" {") +
                                          brush.value<QBrush>().color().name() + QStringLiteral("}")
                                    : item->text());
        }
        return out;
    }

    void choose(const QString &name)
    {
        QComboBox *combo = m_a->comboRVS();
        combo->setCurrentIndex(0);
        combo->setCurrentIndex(combo->findText(name));
    }

    QString storedComment(int i)
    {
        QSqlQuery q(m_f.root());
        q.prepare(QStringLiteral("select comments from station where uid=?"));
        q.addBindValue(station(i)->Get_Uid());
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    bool storeComment(int i, const QString &text)
    {
        QSqlQuery q(m_f.root());
        q.prepare(QStringLiteral("update station set comments=? where uid=?"));
        q.addBindValue(text);
        q.addBindValue(station(i)->Get_Uid());
        return q.exec();
    }

    // Answers the comment dialog with `text` and the button `button`; records what it offered.
    static void answerComment(ModalAnswerer &answerer, const QString &text, const QString &button,
                              QString *offered = nullptr)
    {
        answerer.answerWith([=](QWidget *dialog) {
            auto *field = dialog->findChild<QLineEdit *>();
            if (offered && field)
                *offered = dialog->windowTitle() + QLatin1Char('|') + field->text() +
                           QLatin1Char('|') + QString::number(field->maxLength());
            if (field)
                field->setText(text);
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() == button) {
                    b->click();
                    return;
                }
            }
        });
    }

    QStringList readRecord(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<nothing recorded>")};
        return splitRecord(file.readAll());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));
        const quint32 map = m_f.addMap(kMap);
        QVERIFY(map);
        MapFixture::Station s;
        s.name = QStringLiteral("РС Север");
        s.pos = QPoint(50, 50);
        s.ip1 = kNorthIp;
        QVERIFY(m_f.addStation(map, s) > 0);
        s = MapFixture::Station();
        s.name = QStringLiteral("Ретранслятор \"Юг\" 2");
        s.type = MapFixture::TypeRepeater;
        s.pos = QPoint(250, 50);
        s.ip1 = kSouthIp;
        QVERIFY(m_f.addStation(map, s) > 0);
        s = MapFixture::Station();
        s.name = QStringLiteral("РС Запад");
        s.pos = QPoint(450, 50);
        s.ip1 = kWestIp;
        s.disMonitor = 1;
        s.circles = {qint32(m_f.addKrug(map, QStringLiteral("Круг А"))),
                     qint32(m_f.addKrug(map, QStringLiteral("Круг Б")))};
        QVERIFY(m_f.addStation(map, s) > 0);
    }

    // Every case starts with the map open afresh, logged in as an operator with every right but
    // the configurator's. The window is started once, as the program starts it: a start-up is
    // a dozen hand-overs between the window's thread, its database threads and the server, each
    // of which a loaded machine delays, and a start per case made the test minutes long there.
    // The map, the stations' states, selections, menus and the user are every case's own.
    void init()
    {
        m_location = std::make_unique<QTemporaryDir>();
        if (!m_w) {
            m_w = std::make_unique<MainWindow>();
            m_a = std::make_unique<MainWindowTestAccess>(*m_w);
            QVERIFY(m_f.prepare(*m_w));
            m_startedUser = m_a->user();
        }
        m_a->prototypes() = stationTypes();
        m_a->settings().location = m_location->path();
        m_w->Set_Login(QStringLiteral("operator1"));
        m_w->Set_Password(kPassword);
        m_a->user() = m_startedUser;
        m_a->user().Set_Rights_Mask(0x6F);
        m_a->monitoringFlag() = false;

        ModalAnswerer answerer;
        MapFixture::chooseMap(answerer, kMap);
        // Earlier cases changed comments in the database.
        QVERIFY(
            m_f.exec(QStringLiteral("update station set comments=concat('Примечание: ', namest)")));
        child<QAction>("MAP_Open")->trigger();
        QVERIFY(m_a->mapOpen());
        QCOMPARE(station(0)->Get_State(), quint8(1));
        QCOMPARE(station(2)->Get_State(), quint8(0));
        QVERIFY(m_f.clearLog());
    }

    void cleanup()
    {
        // A box a failed case left open goes with the case.
        for (QMessageBox *box : m_w->findChildren<QMessageBox *>())
            box->close();
        child<QAction>("MAP_Close")->trigger();
        m_location.reset();
    }

    void cleanupTestCase()
    {
        m_a.reset();
        m_w.reset();
    }

    void menuEntriesFollowTypeStateAndRights_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fromMap");
        QTest::addColumn<int>("state");
        QTest::addColumn<uint>("rights");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("expected");

        const QStringList pagesAndProgram{kPageMain, kPageChannels, kProgram};
        QTest::newRow("map, working, configurator right")
            << 0 << true << 3 << 0x10u << "operator1"
            << pagesAndProgram + QStringList{kExclude, kComment, kConfigurator};
        QTest::newRow("list, faulty, no configurator right")
            << 0 << false << 4 << 0x6Fu << "operator1"
            << pagesAndProgram + QStringList{kExclude, kComment};
        QTest::newRow("list, no link")
            << 0 << false << 2 << 0x10u << "operator1"
            << pagesAndProgram + QStringList{kExclude, kComment, kConfigurator};
        QTest::newRow("map, excluded")
            << 2 << true << 0 << 0x10u << "operator1"
            << pagesAndProgram + QStringList{kInclude, kComment, kConfigurator};
        QTest::newRow("map, type without parameters, root")
            << 1 << true << 1 << 0u << "root" << QStringList{kExclude, kComment};
        QTest::newRow("list, type without parameters, root")
            << 1 << false << 1 << 0u << "root" << QStringList{kExclude, kComment, kConfigurator};
        QTest::newRow("map, type without parameters, administrator")
            << 1 << true << 3 << 0xFFFFu << "admin01" << QStringList{kExclude, kComment};
        QTest::newRow("list, excluded type without parameters, administrator")
            << 1 << false << 0 << 0xFFFFu << "admin01"
            << QStringList{kInclude, kComment, kConfigurator};
    }

    void menuEntriesFollowTypeStateAndRights()
    {
        QFETCH(int, index);
        QFETCH(bool, fromMap);
        QFETCH(int, state);
        QFETCH(uint, rights);
        QFETCH(QString, login);
        QFETCH(QStringList, expected);

        station(index)->Set_State(quint8(state));
        m_a->user() = UserAccount();
        m_a->user().Set_Rights_Mask(rights);
        m_w->Set_Login(login);

        ModalAnswerer answerer;
        answerer.dismissMenu();
        openMenu(index, fromMap);
        QCOMPARE(menuSeen(answerer), expected);
        // A menu that opened no parameter window leaves the window's station, type and page
        // alone.
        QCOMPARE(m_a->menuAddress(), QString());
        QVERIFY(!m_a->menuType());
        QCOMPARE(m_a->menuPage(), 0);
        // Choosing nothing changes nothing.
        QCOMPARE(station(index)->Get_State(), quint8(state));
        QVERIFY(logRows().isEmpty());
    }

    void rightClickSelectsThePictureAndEntryBeforeTheMenu()
    {
        station(1)->Get_Pixmap_Item()->setSelected(true);

        QGraphicsView *view = child<QGraphicsView>("gvMAPViewer");
        const QPoint at =
            view->mapFromScene(station(0)->Get_Pixmap_Item()->sceneBoundingRect().center());
        bool selectedWhenShown = false;
        QGraphicsItem *grabberWhenShown = nullptr;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *menu) {
            selectedWhenShown = station(0)->Get_Pixmap_Item()->isSelected() &&
                                !station(1)->Get_Pixmap_Item()->isSelected() &&
                                stationList()->item(0)->isSelected();
            grabberWhenShown = m_a->scene()->mouseGrabberItem();
            menu->close();
        });
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QVERIFY(answerer.waitHandled(1));
        QVERIFY(selectedWhenShown);
        // The menu takes the release (the window system hands it the pointer), so the view never
        // gets one: the picture holds no grab that would take the next press.
        QCOMPARE(grabberWhenShown, nullptr);
        QCOMPARE(m_a->scene()->mouseGrabberItem(), nullptr);

        // A left click selects and shows no menu.
        const QPoint other =
            view->mapFromScene(station(2)->Get_Pixmap_Item()->sceneBoundingRect().center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, other);
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(station(2)->Get_Pixmap_Item()->isSelected());
        QVERIFY(!station(0)->Get_Pixmap_Item()->isSelected());
        QCOMPARE(stationList()->selectedItems().size(), 1);
        QCOMPARE(stationList()->selectedItems().first(), stationList()->item(2));
    }

    // Right clicks as the window system delivers them to the shown window: the press, then the
    // context-menu request that follows it. A station picture opens its own menu and no other;
    // escaping it leaves the station selected and its properties shown. Only the empty map
    // opens the map's menu.
    void rightClickThroughTheViewOpensOneMenu()
    {
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QGraphicsView *view = child<QGraphicsView>("gvMAPViewer");
        QWindow *window = m_w->windowHandle();
        auto inWindow = [&](const QPointF &scenePoint) {
            return view->viewport()->mapTo(m_w.get(), view->mapFromScene(scenePoint));
        };
        const QPoint picture = inWindow(station(0)->Get_Pixmap_Item()->sceneBoundingRect().center());

        QStringList propertiesWhenShown;
        ModalAnswerer answerer;
        // The release comes while the menu is up, as from a hand, and goes to the menu: the
        // scene never sees it.
        answerer.answerWith([&](QWidget *menu) {
            propertiesWhenShown = propertyLines();
            QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, picture);
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, picture);
        QTRY_COMPARE(answerer.seen().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().className, QStringLiteral("QMenu"));
        QCOMPARE(answerer.seen().first().text.section(QLatin1Char('|'), 0, 1),
                 kPageMain + QLatin1Char('|') + kPageChannels);
        QVERIFY(station(0)->Get_Pixmap_Item()->isSelected());
        QCOMPARE(stationList()->selectedItems().size(), 1);
        QCOMPARE(stationList()->selectedItems().first(), stationList()->item(0));
        QVERIFY(!propertiesWhenShown.isEmpty());
        QCOMPARE(propertyLines(), propertiesWhenShown);
        QVERIFY(m_a->chkMonitoring()->isEnabled() && !m_a->chkMonitoring()->isChecked());

        // The empty map: its press empties the selection, and the map's menu opens.
        const QPointF nothing(150, 300);
        QVERIFY(view->viewport()->rect().contains(view->mapFromScene(nothing)));
        QVERIFY(view->items(view->mapFromScene(nothing)).isEmpty());
        const QPoint empty = inWindow(nothing);
        answerer.dismissMenu();
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, empty);
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, empty);
        QTRY_COMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Запустить мониторинг"));
        QVERIFY(!station(0)->Get_Pixmap_Item()->isSelected());
        QVERIFY(!m_a->chkMonitoring()->isChecked());
    }

    // A right click on an entry of the station list, as the window system delivers it: the
    // entry is selected, and the map's frame goes to that station's picture (from the one it
    // was on) before the menu shows; escaping the menu leaves both.
    void listRightClickMovesTheMapFrame()
    {
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        station(0)->Get_Pixmap_Item()->setSelected(true);
        QListWidget *list = stationList();
        // The station list's dock starts hidden.
        for (QWidget *w = list; w; w = w->parentWidget()) {
            if (auto *dock = qobject_cast<QDockWidget *>(w))
                dock->show();
        }
        QTRY_VERIFY(list->isVisible());
        QWindow *window = m_w->windowHandle();
        const QPoint entry =
            list->viewport()->mapTo(m_w.get(), list->visualItemRect(list->item(2)).center());

        bool framedWhenShown = false;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *menu) {
            framedWhenShown = station(2)->Get_Pixmap_Item()->isSelected() &&
                              !station(0)->Get_Pixmap_Item()->isSelected();
            QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, entry);
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, entry);
        QTRY_COMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().className, QStringLiteral("QMenu"));
        QVERIFY(framedWhenShown);
        QVERIFY(station(2)->Get_Pixmap_Item()->isSelected());
        QVERIFY(!station(0)->Get_Pixmap_Item()->isSelected());
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(2)});
    }

    void pageChoiceFromTheListIsLoggedFromTheMapNot()
    {
        ModalAnswerer answerer;
        answerer.pickMenuAction(kPageChannels);
        listMenu(0);
        QCOMPARE(m_a->menuPage(), 6);
        // The page chosen binds the window to the station of the menu.
        QCOMPARE(m_a->menuAddress(), QStringLiteral("10.1.1.5"));
        QVERIFY(m_a->menuType());
        QCOMPARE(m_a->menuType()->Get_Type_Number(), qint32(MapFixture::TypeStation));
        QCOMPARE(m_a->menuStation(), 0);
        const QString identity = QStringLiteral("10.1.1.5?pro=") + MapFixture::typeName(3);
        QCOMPARE(logRows(), QStringList{QStringLiteral("2|%1|0x404|6|").arg(identity)});
        // The value column names the page.
        QCOMPARE(topEventRow(), (QStringList{"Объект: РС Север - 10.1.1.5", kPageChannels,
                                             "Вызов формы меню элемента"}));

        QVERIFY(m_f.clearLog());
        answerer.pickMenuAction(kPageMain);
        rightClickPicture(0);
        QCOMPARE(m_a->menuPage(), 5);
        QVERIFY(logRows().isEmpty());
    }

    void excludingAndIncludingWriteTheRowsAndSwapPictures()
    {
        QStantion *st = station(0);
        st->Set_State(4);
        StationLabel::setText(st->Get_Info_Item(), QStringLiteral("Канал 1 | 12 В"));

        ModalAnswerer answerer;
        answerer.pickMenuAction(kExclude);
        rightClickPicture(0);
        QCOMPARE(st->Get_State(), quint8(0));
        QCOMPARE(st->Get_Dis_Monitor(), quint8(1));
        QCOMPARE(StationLabel::of(st->Get_Info_Item())->text(), QString());
        QCOMPARE(st->Get_Pixmap_Item()->pixmap().size(),
                 MapFixture::pictureSize(MapFixture::TypeStation, 0));
        QCOMPARE(logRows(), QStringList{"1|10.1.1.5|0x402|1|"});
        QCOMPARE(topEventRow().value(2), QStringLiteral("Изменение состояния мониторинга станции"));
        // The picture is selected, so its properties follow.
        QVERIFY(m_w->findChild<QListWidget *>("lstRVSProp")
                    ->findItems(QStringLiteral("Мониторинг отключен"), Qt::MatchExactly)
                    .size() == 1);

        QVERIFY(m_f.clearLog());
        answerer.pickMenuAction(kInclude);
        listMenu(0);
        QCOMPARE(st->Get_State(), quint8(1));
        QCOMPARE(st->Get_Dis_Monitor(), quint8(0));
        QCOMPARE(st->Get_Pixmap_Item()->pixmap().size(),
                 MapFixture::pictureSize(MapFixture::TypeStation, 1));
        QCOMPARE(logRows(), (QStringList{"1|10.1.1.5|0x401|1|", "1|10.1.1.5|0x402|0|"}));

        // From the list while another station's picture is selected: the map's frame moves to
        // the list's station, and the properties follow its change too.
        st->Get_Pixmap_Item()->setSelected(false);
        station(1)->Get_Pixmap_Item()->setSelected(true);
        answerer.pickMenuAction(kExclude);
        listMenu(0);
        QVERIFY(st->Get_Pixmap_Item()->isSelected());
        QVERIFY(!station(1)->Get_Pixmap_Item()->isSelected());
        QCOMPARE(st->Get_State(), quint8(0));
        QCOMPARE(propertyLines().value(4), QStringLiteral("Мониторинг отключен"));
        answerer.pickMenuAction(kInclude);
        listMenu(0);
        QCOMPARE(st->Get_State(), quint8(1));
        QCOMPARE(propertyLines().value(4), QStringLiteral("Мониторинг включен"));

        // Including a station that already waits writes no change of state.
        QVERIFY(m_f.clearLog());
        m_w->En_Din_Monitoring_Stantion(st, true);
        QCOMPARE(logRows(), QStringList{"1|10.1.1.5|0x402|0|"});

        // The database keeps what the map was stored with.
        QSqlQuery q(m_f.root());
        QVERIFY(q.exec(QStringLiteral("select dismonitor from station order by uid")));
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString();
        QCOMPARE(stored, (QStringList{"0", "0", "1"}));
    }

    void configuratorGetsExactlyFiveArguments_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list menu, type number above 127")
            << 1 << true
            << QStringList{"operator1", kPassword, "10.1.1.6", "200", "Ретранслятор \"Юг\" 2"};
        QTest::newRow("slot, selected entry")
            << 0 << false << QStringList{"operator1", kPassword, "10.1.1.5", "3", "РС Север"};
    }

    void configuratorGetsExactlyFiveArguments()
    {
        QFETCH(int, index);
        QFETCH(bool, fromMenu);
        QFETCH(QStringList, expected);

        QFile stub(m_location->filePath("stationsetup"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        QVERIFY(stub.write(kConfiguratorStub) == kConfiguratorStub.size());
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_a->user().Set_Right(UserAccount::StationConfiguration, true);

        if (fromMenu) {
            ModalAnswerer answerer;
            answerer.pickMenuAction(kConfigurator);
            listMenu(index);
            QCOMPARE(answerer.seen().size(), 1);
        } else {
            stationList()->clearSelection();
            stationList()->item(index)->setSelected(true);
            m_w->Exec_Configurator();
        }
        const QString record = m_location->filePath("stationsetup.args");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QCOMPARE(readRecord(record), expected);
    }

    void serviceProgramRunsWithTheSubstitutedArgumentsAndIsGone_data()
    {
        QTest::addColumn<bool>("fromMap");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("map: warning, monitoring paused, login filled in")
            << true << QStringList{"run", "10.1.1.5", "operator1"};
        QTest::newRow("list: logged, login left as written")
            << false << QStringList{"run", "10.1.1.5", "<login>"};
    }

    void serviceProgramRunsWithTheSubstitutedArgumentsAndIsGone()
    {
        QFETCH(bool, fromMap);
        QFETCH(QStringList, arguments);

        m_a->socketBound() = true;
        ModalAnswerer answerer;
        answerer.pickMenuAction(kProgram);
        if (fromMap)
            answerer.answerMessageBox(QMessageBox::Ok);
        openMenu(0, fromMap);

        QCOMPARE(answerer.seen().size(), fromMap ? 2 : 1);
        if (fromMap) {
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Предупреждение"));
            QCOMPARE(answerer.seen().at(1).text,
                     QStringLiteral("На время выполнения выбранной задачи мониторинг будет "
                                    "отключен."));
        }
        QCOMPARE(m_a->socketBound(), !fromMap);

        QStringList record = readRecord(m_location->filePath("service.args"));
        const QString ranFrom = record.takeFirst();
        QCOMPARE(QFileInfo(ranFrom).fileName(), QStringLiteral("svc_test.sh"));
        QVERIFY(!QFileInfo::exists(ranFrom));
        QVERIFY(!QFileInfo::exists(QFileInfo(ranFrom).path()));
        QCOMPARE(record, arguments);
        // Nothing is left in the installation folder but what the program wrote.
        QCOMPARE(QDir(m_location->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"service.args"});

        const QString identity = QStringLiteral("10.1.1.5?pro=") + MapFixture::typeName(3);
        if (fromMap) {
            QVERIFY(logRows().isEmpty());
        } else {
            QCOMPARE(logRows(), QStringList{QStringLiteral("2|%1|0x404|256|").arg(identity)});
            // A program names no page of the station type.
            QCOMPARE(topEventRow(), (QStringList{"Объект: РС Север - 10.1.1.5", QString(),
                                                 "Вызов формы меню элемента"}));
        }
    }

    void mapMenuSwitchesMonitoringUnlessAStationIsSelected()
    {
        auto *view = child<QGraphicsView>("gvMAPViewer");
        QCheckBox *monitoring = m_a->chkMonitoring();
        QVERIFY(!monitoring->isChecked());

        ModalAnswerer answerer;
        answerer.dismissMenu();
        emit view->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Запустить мониторинг"));
        QVERIFY(!monitoring->isChecked());

        // Switched off from the map (switching on would start polling real addresses).
        monitoring->setChecked(true);
        answerer.pickMenuAction(QStringLiteral("Остановить мониторинг"));
        emit view->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(answerer.seen().size(), 2);
        QVERIFY(!monitoring->isChecked());

        // A station chosen in the list: its own menu belongs to the click, not the map's.
        stationList()->item(1)->setSelected(true);
        emit view->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(answerer.seen().size(), 2);
    }

    void propertiesDescribeTheStation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<QList<qint64>>("values"); // per state parameter; absent when empty
        QTest::addColumn<QStringList>("expected");

        const QStringList head{"Объект: РС Север", "Тип:РС-46 М", "IP: 10.1.1.5",
                               "К кругам не принадлежит"};
        const QString comment = QStringLiteral("Комментарии: Примечание: РС Север");
        const QString red = QStringLiteral(" {#ff0000}");
        QTest::newRow("faulty, both parameters")
            << "РС Север" << 4 << true << QList<qint64>{0x0A, ~qint64(3)}
            << head +
                   QStringList{"Состояние: не испр." + red, "----------------",    "Перегрев" + red,
                               "Авария ПРМ" + red,          "Обрыв антенны" + red, comment};
        QTest::newRow("faulty, the second value missing")
            << "РС Север" << 4 << true << QList<qint64>{0x05}
            << head + QStringList{"Состояние: не испр." + red, "----------------",
                                  "Нет питания" + red, "Авария ПРД" + red, comment};
        QTest::newRow("faulty, no value yet")
            << "РС Север" << 4 << true << QList<qint64>{}
            << head + QStringList{"Состояние: не испр." + red, "----------------", comment};
        QTest::newRow("working") << "РС Север" << 3 << true << QList<qint64>{0x0A}
                                 << head + QStringList{"Состояние: испр. {#008000}", comment};
        QTest::newRow("no link") << "РС Север" << 2 << true << QList<qint64>{}
                                 << head + QStringList{"Состояние: Нет связи {#800080}", comment};
        QTest::newRow("waiting") << "РС Север" << 1 << true << QList<qint64>{}
                                 << head + QStringList{"Состояние: ожидание ответа {#808000}",
                                                       comment};
        QTest::newRow("monitoring switched off")
            << "РС Север" << 3 << false << QList<qint64>{}
            << head + QStringList{"Мониторинг включен", comment};
        QTest::newRow("excluded, two circles")
            << "РС Запад" << 0 << true << QList<qint64>{}
            << QStringList{"Объект: РС Запад",    "Тип:РС-46 М",
                           "IP: 10.1.1.7",        "Входит в круги: ",
                           "1) Круг А",           "2) Круг Б",
                           "Мониторинг отключен", "Комментарии: Примечание: РС Запад"};
    }

    void propertiesDescribeTheStation()
    {
        QFETCH(QString, name);
        QFETCH(int, state);
        QFETCH(bool, monitoring);
        QFETCH(QList<qint64>, values);
        QFETCH(QStringList, expected);

        const int index = m_a->map()->Stantion_Index_By_Name(name);
        station(index)->Set_State(quint8(state));
        m_a->chkMonitoring()->setChecked(monitoring);
        for (int i = 0; i < values.size(); ++i)
            m_a->currentValues().insert(PollEvaluation::valueKey(quint64(i), index), values.at(i));
        // Values of another station never show here.
        m_a->currentValues().insert(PollEvaluation::valueKey(1, index + 1), 0);

        choose(name);
        QCOMPARE(stationList()->selectedItems().size(), 1);
        QCOMPARE(stationList()->selectedItems().first()->text(), name);
        QVERIFY(station(index)->Get_Pixmap_Item()->isSelected());
        QCOMPARE(propertyLines(), expected);

        // Without a selection the list is empty.
        stationList()->clearSelection();
        QVERIFY(propertyLines().isEmpty());
    }

    void commentIsStoredAndReloadedExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("quotes, backslashes, Cyrillic")
            << QStringLiteral("О'Брайен \\ «проверка» \\' \"; -- %_") << true;
        QTest::newRow("blanks only") << QStringLiteral("   ") << true;
        QTest::newRow("empty") << QString() << false;
    }

    void commentIsStoredAndReloadedExactly()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);

        choose(QStringLiteral("РС Север"));
        ModalAnswerer answerer;
        QString offered;
        answerComment(answerer, text, QStringLiteral("Вход"), &offered);
        m_w->Change_Comments();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(offered, QStringLiteral("Редактирование комментария|Примечание: РС Север|256"));
        QCOMPARE(storedComment(0), text);
        QCOMPARE(station(0)->Get_Comments(), text);
        QCOMPARE(propertyLines().last(), shown ? QStringLiteral("Комментарии: ") + text
                                               : QStringLiteral("Мониторинг включен"));
        QVERIFY(logRows().isEmpty());

        // Written by another operator: the reload takes it while monitoring runs, only then.
        QVERIFY(storeComment(0, text + QStringLiteral(" и ещё")));
        m_w->Update_Comment_Event();
        QCOMPARE(station(0)->Get_Comments(), text);
        QVERIFY(m_a->commentTimer()->isActive());
        QCOMPARE(m_a->commentTimer()->interval(), 300000);
        m_a->monitoringFlag() = true;
        // Read on a thread of its own: the window does not wait for it.
        m_w->Update_Comment_Event();
        QTRY_COMPARE(station(0)->Get_Comments(), text + QStringLiteral(" и ещё"));
        QCOMPARE(propertyLines().last(),
                 QStringLiteral("Комментарии: ") + text + QStringLiteral(" и ещё"));
    }

    // The comment is the one the station already has: still stored, no box (the connection
    // counts the row the statement found, not only rows whose text changed).
    void sameCommentAgainIsStored()
    {
        choose(QStringLiteral("РС Север"));
        ModalAnswerer answerer;
        answerComment(answerer, QStringLiteral("Примечание: РС Север"), QStringLiteral("Вход"));
        m_w->Change_Comments();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(storedComment(0), QStringLiteral("Примечание: РС Север"));
        QVERIFY(logRows().isEmpty());
    }

    // The station's row has gone from under the open map (a map editor saved the map without
    // it): the comment reaches no row, so the operator is told it was not stored and the
    // comments are read again, instead of being shown the text as saved.
    void commentOfAStationGoneIsRefusedAndTheCommentsReloaded()
    {
        const qint64 uid = station(0)->Get_Uid();
        QVERIFY(m_f.exec(QStringLiteral("update station set uid=uid+1000000 where uid=%1").arg(uid)));
        struct Restore
        {
            MapFixture &f;
            qint64 uid;
            ~Restore()
            {
                f.exec(QStringLiteral("update station set uid=%1 where uid=%2").arg(uid).arg(uid + 1000000));
            }
        } restore{m_f, uid};
        QVERIFY(storeComment(2, QStringLiteral("Запад: изменён другим")));

        choose(QStringLiteral("РС Север"));
        ModalAnswerer answerer;
        answerComment(answerer, QStringLiteral("потеряется?"), QStringLiteral("Вход"));
        answerer.answerMessageBox(QMessageBox::Ok);
        m_w->Change_Comments();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Редактирование комментария"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Комментарий не сохранён: станции «РС Север» больше нет в базе "
                                "данных (карта изменена другой программой). Откройте карту "
                                "заново."));
        QCOMPARE(station(0)->Get_Comments(), QStringLiteral("Примечание: РС Север"));
        QCOMPARE(propertyLines().last(), QStringLiteral("Комментарии: Примечание: РС Север"));
        QTRY_COMPARE(station(2)->Get_Comments(), QStringLiteral("Запад: изменён другим"));
        QVERIFY(storeComment(2, QStringLiteral("Примечание: РС Запад")));
    }

    void commentDialogCancelledOrNothingSelectedChangesNothing()
    {
        ModalAnswerer answerer;
        m_w->Change_Comments();
        QVERIFY(answerer.seen().isEmpty());

        choose(QStringLiteral("РС Север"));
        answerComment(answerer, QStringLiteral("не сохранять"), QStringLiteral("Отмена"));
        m_w->Change_Comments();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(storedComment(0), QStringLiteral("Примечание: РС Север"));
        QCOMPARE(station(0)->Get_Comments(), QStringLiteral("Примечание: РС Север"));
    }

    // The list's menu acts on its own station even while another station's picture is selected.
    void commentFromTheListMenuGoesToThatStation()
    {
        station(0)->Get_Pixmap_Item()->setSelected(true);
        ModalAnswerer answerer;
        answerer.pickMenuAction(kComment);
        QString offered;
        answerComment(answerer, QStringLiteral("Запад: проверено"), QStringLiteral("Вход"),
                      &offered);
        listMenu(2);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(offered.section(QLatin1Char('|'), 1, 1), QStringLiteral("Примечание: РС Запад"));
        QCOMPARE(storedComment(2), QStringLiteral("Запад: проверено"));
        QCOMPARE(storedComment(0), QStringLiteral("Примечание: РС Север"));
    }

    void commentStatementFailureIsLoggedAndShownOnce()
    {
        QVERIFY(m_f.exec(QStringLiteral("rename table station to station_away")));
        struct Restore
        {
            MapFixture &f;
            ~Restore() { f.exec(QStringLiteral("rename table station_away to station")); }
        } restore{m_f};

        choose(QStringLiteral("РС Север"));
        ModalAnswerer answerer;
        answerComment(answerer, QStringLiteral("новый"), QStringLiteral("Вход"));
        m_w->Change_Comments();
        QCOMPARE(answerer.seen().size(), 1);
        QPointer<QMessageBox> box = m_a->startup()->connection()->failureBox();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Настройка соединения"));
        // What happened in the system's words; the server's own, naming the table, in the
        // details.
        QCOMPARE(box->text(), QStringLiteral("Ошибка соединения с сервером. База данных или её "
                                             "таблица не найдена на сервере."));
        QVERIFY2(box->detailedText().contains(QStringLiteral("station")),
                 qPrintable(box->detailedText()));
        QCOMPARE(station(0)->Get_Comments(), QStringLiteral("Примечание: РС Север"));
        QCOMPARE(propertyLines().last(), QStringLiteral("Комментарии: Примечание: РС Север"));

        // The reload fails as well while the box is still open: logged, and told in that box.
        m_a->monitoringFlag() = true;
        m_w->Update_Comment_Event();
        QTRY_COMPARE(logRows().size(), 2);
        QCOMPARE(m_a->startup()->connection()->failureBox(), box.data());
        int shown = 0;
        for (QMessageBox *b : m_w->findChildren<QMessageBox *>())
            shown += b->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);
        const QStringList rows = logRows();
        for (const QString &row : rows)
            QVERIFY2(row.startsWith(QStringLiteral("0||0x004|1|")) && row.contains("station"),
                     qPrintable(row));
        QCOMPARE(answerer.seen().size(), 1);
        box->close();
    }

    void listMenuNeedsASelectedKnownStation()
    {
        ModalAnswerer answerer;
        stationList()->clearSelection();
        emit stationList()->customContextMenuRequested(QPoint(2, 2));
        QVERIFY(answerer.seen().isEmpty());

        // An entry whose name no station has.
        stationList()->item(1)->setText(QStringLiteral("Нет такой"));
        stationList()->item(1)->setSelected(true);
        emit stationList()->customContextMenuRequested(QPoint(2, 2));
        QVERIFY(answerer.seen().isEmpty());
    }
};

QTEST_MAIN(TestStationMenus)
#include "tst_stationmenus.moc"
