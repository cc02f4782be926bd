#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"
#include "ui_MainWindow.h"

#include "ElementItems.h"
#include "MapSave.h"
#include "QPicketElement.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "map/StationAddress.h"
#include "platform/Registry.h"
#include "proto/OIDPrototipe.h"
#include "text/NameList.h"
#include "widgets/TypedField.h"

#include "CraftedPng.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "TypedKeys.h"
#include "WriteFailure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QContextMenuEvent>
#include <QTest>
#include <cmath>

namespace {

template <typename T> T *child(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no" << name;
    return found;
}

void click(QWidget *w, const char *button)
{
    child<QPushButton>(w, button)->click();
}

// What the element dialog showed.
struct Shown
{
    QString title, name, address, reserve, type, gps, accept;
    QStringList types, circles, selectedCircles;
    QPoint pos, namePos;
    QVector<int> pickets;
    bool monitoringOff = false;
    bool acceptEnabled = false;
};

Shown read(QWidget *w)
{
    Shown s;
    s.title = w->windowTitle();
    s.name = child<QLineEdit>(w, "edtName")->text();
    s.address = child<QLineEdit>(w, "edtIP")->text();
    s.reserve = child<QLineEdit>(w, "edtIP2")->text();
    auto *type = child<QComboBox>(w, "cmbType");
    for (int i = 0; i < type->count(); ++i)
        s.types << type->itemText(i);
    s.type = type->currentText();
    auto *circles = child<QListWidget>(w, "lstCircles");
    for (int i = 0; i < circles->count(); ++i) {
        s.circles << circles->item(i)->text();
        if (circles->item(i)->isSelected())
            s.selectedCircles << circles->item(i)->text();
    }
    s.pos = QPoint(child<QSpinBox>(w, "spnX")->value(), child<QSpinBox>(w, "spnY")->value());
    s.namePos =
        QPoint(child<QSpinBox>(w, "spnNameX")->value(), child<QSpinBox>(w, "spnNameY")->value());
    s.gps = child<QLineEdit>(w, "edtGPS")->text();
    s.pickets = child<QPicketElement>(w, "pickets")->Get_Pickets();
    s.monitoringOff = child<QCheckBox>(w, "chkMonitoringOff")->isChecked();
    s.accept = child<QPushButton>(w, "btnAccept")->text();
    s.acceptEnabled = child<QPushButton>(w, "btnAccept")->isEnabled();
    return s;
}

} // namespace

// Elements and circles of a map made in memory, in a window that is never started: the element
// and circle dialogs driven through ModalAnswerer, and the picket list widget.
class TestChartmakerEditing : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    QTemporaryDir m_workDir;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MainWindowTestAccess> m_a;
    std::unique_ptr<ModalAnswerer> m_answerer;

    Ui::MainWindow *ui() { return m_a->ui(); }
    QRVSMap &map() { return m_a->map(); }
    QStantion &element(int i) { return *map().Get_Stantion(i); }

    void makeWindow(const QVector<StationPrototype> &types)
    {
        m_answerer = std::make_unique<ModalAnswerer>();
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        m_a->withoutStartUp(types);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    void showMap(std::unique_ptr<QRVSMap> map)
    {
        m_a->showMap(std::move(map));
        m_answerer->clear();
    }

    // Runs a command whose dialog `fill` answers; returns the boxes seen after the dialog.
    QStringList run(void (MainWindow::*command)(), const std::function<void(QWidget *)> &fill)
    {
        m_answerer->clear();
        m_answerer->answerWith(fill);
        (m_w.get()->*command)();
        return m_answerer->boxes(1);
    }

    void selectElement(int index)
    {
        ui()->lstRVS->clearSelection();
        ui()->lstRVS->item(index)->setSelected(true);
    }

    void selectCircle(int index)
    {
        ui()->lstKrugs->clearSelection();
        ui()->lstKrugs->item(index)->setSelected(true);
    }

    QList<quint32> circleIds()
    {
        QList<quint32> ids;
        for (int k = 0; k < map().Krug_Count(); ++k)
            ids << map().Get_Krug(k)->Get_Id();
        return ids;
    }

    // Adds a circle through its dialog; returns the boxes seen after it.
    QStringList addCircle(const QString &name)
    {
        return run(&MainWindow::CreateRound, [name](QWidget *w) {
            child<QLineEdit>(w, "edtCircleName")->setText(name);
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Добавить"))
                    b->click();
            }
        });
    }

    QStringList renameCircle(const QString &name)
    {
        return run(&MainWindow::EditRound, [name](QWidget *w) {
            child<QLineEdit>(w, "edtCircleName")->setText(name);
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Изменить"))
                    b->click();
            }
        });
    }

    // Runs the links dialog: records what it listed and selected, then selects exactly `wanted`
    // and accepts. Returns the boxes seen after it.
    QStringList links(const QStringList &wanted, QStringList *listed = nullptr,
                      QStringList *selected = nullptr, QString *title = nullptr)
    {
        return run(&MainWindow::Config_Link, [=](QWidget *w) {
            auto *list = child<QListWidget>(w, "lstLinks");
            if (title)
                *title = w->windowTitle();
            for (int i = 0; i < list->count(); ++i) {
                if (listed)
                    *listed << list->item(i)->text();
                if (selected && list->item(i)->isSelected())
                    *selected << list->item(i)->text();
                list->item(i)->setSelected(wanted.contains(list->item(i)->text()));
            }
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Установить"))
                    b->click();
            }
        });
    }

    // Adds "Пост 5" at the middle of the map through the element dialog.
    void addFifth()
    {
        run(&MainWindow::CreateRVS, [](QWidget *w) {
            child<QLineEdit>(w, "edtName")->setText(QStringLiteral("Пост 5"));
            child<QLineEdit>(w, "edtIP")->setText(QStringLiteral("10.0.0.5"));
            click(w, "btnAccept");
        });
    }

    // ---- Context menus ----

    enum Menu { CircleMenu, ElementMenu, ViewMenu };

    // Sends the widget's request as a right click does; the menu is answered by `answer`.
    // Returns the entries it offered, or "<none>" when no menu was shown.
    QString requestMenu(int menu, const std::function<void()> &answer = {},
                        const QPoint &at = QPoint(5, 5))
    {
        m_answerer->clear();
        if (answer)
            answer();
        else
            m_answerer->dismissMenu();
        if (menu == CircleMenu)
            emit ui()->lstKrugs->customContextMenuRequested(at);
        else if (menu == ElementMenu)
            emit ui()->lstRVS->customContextMenuRequested(at);
        else
            emit ui()->gvMAPViewer->customContextMenuRequested(at);
        if (m_answerer->seen().isEmpty())
            return QStringLiteral("<none>");
        if (m_answerer->seen().first().className != QLatin1String("QMenu"))
            return QStringLiteral("<not a menu>");
        return m_answerer->seen().first().text;
    }

    // Station type 200 and the second type numbered 3 ("Тень") get a parameter; the first
    // type numbered 3 has none.
    void typesWithParameters()
    {
        m_a->stationTypes()[1].Add_Parameter(OIDPrototipe());
        m_a->stationTypes()[2].Add_Parameter(OIDPrototipe());
    }

    void selectIcons(const QVector<int> &elements)
    {
        m_a->scene()->clearSelection();
        for (int e : elements)
            element(e).Get_Pixmap_Item()->setSelected(true);
    }

    // The map view's point of a scene point, the view scrolled to show it.
    QPoint viewPoint(const QPointF &scenePos)
    {
        QGraphicsView *view = ui()->gvMAPViewer;
        view->centerOn(scenePos);
        const QPoint at = view->mapFromScene(scenePos);
        if (!view->viewport()->rect().contains(at))
            qWarning() << "not in view:" << scenePos;
        return at;
    }

    QString selection() { return MemoryMap::selection(map(), ui()->lstRVS); }

    // A map file of `width` x `height`, its picture shown when there is one, with an element of
    // each name, of a type no station type has, in rows of 200.
    QString writeMapFile(const QString &file, int width, int height, const QStringList &names,
                         const QImage &picture = QImage())
    {
        const QString path = m_workDir.filePath(file);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        QDataStream s(&out);
        s.setVersion(QDataStream::Qt_5_15);
        s << QStringLiteral("Чужие") << QStringLiteral("vers: 1.0") << picture
          << qint8(picture.isNull() ? 0 : 1) << qint32(width) << qint32(height) << qint32(100)
          << qint32(0) << qint32(names.size());
        for (int i = 0; i < names.size(); ++i)
            s << qint64(i + 1) << names.at(i) << QVector<qint32>() << QStringLiteral("Нет такого")
              << qint32(i + 1) << qint32(0) << qint32(0) << qint8(0) << qint8(0)
              << qint32(i % 200 * 40) << qint32(i / 200 * 40) << qint32(0) << qint32(0)
              << qint32(0) << qint32(0) << qint64(0);
        s << qint32(0) << qint32(0);
        return s.status() == QDataStream::Ok ? path : QString();
    }

    // Runs a file command answered with `path` (empty: cancelled); the boxes after the dialog.
    QStringList fileCommand(void (MainWindow::*command)(), const QString &path)
    {
        m_answerer->clear();
        m_answerer->chooseFile(path);
        (m_w.get()->*command)();
        return m_answerer->boxes(1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_workDir.isValid());
        QVERIFY(QDir::setCurrent(m_workDir.path()));
    }

    void init()
    {
        m_registry.next();
        QFile::remove(QStringLiteral("img/krug.xpm"));
        makeWindow(MemoryMap::stationTypes());
        showMap(MemoryMap::smallMap());
    }

    void cleanup()
    {
        m_a.reset();
        m_w.reset();
        m_answerer.reset();
    }

    void addWithDefaults()
    {
        ui()->lstRVS->item(0)->setSelected(true);
        Shown shown;
        const QStringList boxes = run(&MainWindow::CreateRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnAccept");
        });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(shown.title, QStringLiteral("Добавление элемента радиосети"));
        QCOMPARE(shown.name, QStringLiteral("РВС"));
        QCOMPARE(shown.address, QStringLiteral("192.168.0.1"));
        QCOMPARE(shown.reserve, QStringLiteral("192.168.0.2"));
        QCOMPARE(shown.types, QStringList({"Станция", "Ретранслятор", "Тень"}));
        QCOMPARE(shown.type, QStringLiteral("Станция"));
        QCOMPARE(shown.circles, QStringList({"Север", "Юг"}));
        QVERIFY(shown.selectedCircles.isEmpty());
        QCOMPARE(shown.pos, QPoint(500, 400));
        QCOMPARE(shown.namePos, QPoint(0, 0));
        // The masked field gives the default text back as Qt returns it (without its blanks),
        // and so it is stored.
        QLineEdit masked;
        masked.setInputMask(QStringLiteral("\\N09°09.0000’ E009°09.0000’"));
        masked.setText(QStantion::defaultGps());
        QCOMPARE(shown.gps, masked.text());
        QVERIFY(shown.pickets.isEmpty());
        QVERIFY(!shown.monitoringOff);
        QCOMPARE(shown.accept, QStringLiteral("Добавить"));

        QCOMPARE(map().Stantion_Count(), 5);
        const QStantion &s = element(4);
        QCOMPARE(s.Get_Name(), QStringLiteral("РВС"));
        // The smallest free uid.
        QCOMPARE(s.Get_Uid(), qint64(1));
        QCOMPARE(s.Get_IP1_Text(), QStringLiteral("192.168.0.1"));
        QCOMPARE(s.Get_IP2_Text(), QStringLiteral("192.168.0.2"));
        QCOMPARE(s.Get_Type(), quint8(3));
        QCOMPARE(s.Get_State(), quint8(1));
        QCOMPARE(s.Get_Count_Diap(), quint8(0));
        QCOMPARE(s.Get_Pos(), QPoint(500, 400));
        QCOMPARE(s.Get_Map_Id(), quint32(0));
        QVERIFY(!s.Has_Krugs());
        QCOMPARE(s.Get_GPS(), masked.text());
        // Its items, by the scene's rules; the list's selection stays.
        QCOMPARE(s.Get_List_Item(), ui()->lstRVS->item(4));
        QCOMPARE(s.Get_List_Item()->text(), QStringLiteral("РВС"));
        QCOMPARE(ui()->lstRVS->selectedItems(), {ui()->lstRVS->item(0)});
        QCOMPARE(s.Get_Pixmap_Item()->pos(), QPointF(500, 400));
        QCOMPARE(s.Get_Pixmap_Item()->pixmap().size(), QSize(32, 24));
        QCOMPARE(s.Get_Pixmap_Item()->toolTip(), QStringLiteral("Станция"));
        QCOMPARE(s.Get_Name_Item()->pos(), MemoryMap::labelPos(s));
        QCOMPARE(m_a->lastTypeName(), QStringLiteral("Станция"));
    }

    void addAtMenuPosition()
    {
        // A position from the map view's menu serves the next dialog, accepted or not.
        m_a->setClickPos(300, 250);
        Shown first, second;
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            first = read(w);
            click(w, "btnCancel");
        });
        QCOMPARE(first.pos, QPoint(300, 250));
        QCOMPARE(map().Stantion_Count(), 4);
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            second = read(w);
            click(w, "btnCancel");
        });
        QCOMPARE(second.pos, QPoint(500, 400));

        // Outside the map it is held inside by the spin boxes.
        m_a->setClickPos(5000, -3);
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            child<QLineEdit>(w, "edtName")->setText(QStringLiteral("Край"));
            child<QLineEdit>(w, "edtIP")->setText(QStringLiteral("10.1.1.1"));
            click(w, "btnAccept");
        });
        QCOMPARE(element(4).Get_Pos(), QPoint(1000, 0));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("box");
        const QString w1 = QStringLiteral("Добавление радиостанции|Ошибка ввода данных. Название  "
                                          "не должно быть пустым");
        const QString w2 = QStringLiteral("Создание радиостанции|Радиостанция с таким названием "
                                          "уже существует");
        const QString w3 = QStringLiteral("Создание радиостанции|Радиостанция с таким IP уже "
                                          "существует");
        QTest::newRow("empty name") << ""
                                    << "10.9.9.9" << w1;
        QTest::newRow("blanks are a name") << "   "
                                           << "10.9.9.9"
                                           << "";
        QTest::newRow("name taken") << "Пост 1"
                                    << "10.9.9.9" << w2;
        QTest::newRow("name of an undrawn element") << "Чужой"
                                                    << "10.9.9.9" << w2;
        QTest::newRow("names compare exactly") << "пост 1"
                                               << "10.9.9.9"
                                               << "";
        QTest::newRow("address taken") << "Новый"
                                       << "10.0.0.4" << w3;
        QTest::newRow("name before address") << "Пост 2"
                                             << "10.0.0.4" << w2;
    }

    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, box);
        const QStringList boxes = run(&MainWindow::CreateRVS, [&](QWidget *w) {
            child<QLineEdit>(w, "edtName")->setText(name);
            child<QLineEdit>(w, "edtIP")->setText(address);
            click(w, "btnAccept");
        });
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList(box));
        QCOMPARE(map().Stantion_Count(), box.isEmpty() ? 5 : 4);
        QCOMPARE(ui()->lstRVS->count(), box.isEmpty() ? 5 : 4);
        // A refused add leaves the type of the last carried-out command.
        QCOMPARE(m_a->lastTypeName().isEmpty(), !box.isEmpty());
    }

    void addressRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dotted");
        QTest::newRow("plain") << "192.168.0.1"
                               << "192.168.0.1";
        QTest::newRow("above 255") << "300.1.256.999"
                                   << "44.1.0.231";
        QTest::newRow("empty parts") << "10..7."
                                     << "10.0.7.0";
        QTest::newRow("two parts") << "10.20"
                                   << "10.20.0.0";
        QTest::newRow("empty") << ""
                               << "0.0.0.0";
        QTest::newRow("five parts") << "1.2.3.4.5"
                                    << "1.2.3.4";
    }

    void addressRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, dotted);
        QCOMPARE(StationAddress::toText(StationAddress::fromText(text)), dotted);
        // The first octet in the lowest byte.
        QCOMPARE(StationAddress::fromText(QStringLiteral("1.2.3.4")), 0x04030201u);
    }

    // What is typed over the address the dialog proposes (the add dialog's default, a stored
    // address in the change dialog) is stored only as the field shows it: a group above 255 or
    // an empty one is named while the dialog stays open with the entry, and nothing is stored.
    void typedAddresses_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fault");
        QTest::newRow("add, typed over the default")
            << false << "127.87.0.21" << "127.878.0  .21 " << "IP: 878 — больше 255";
        QTest::newRow("add, a group above 255") << false << "300" << "300.168.0  .1  "
                                                << "IP: 300 — больше 255";
        QTest::newRow("add, an empty group") << false << "→→→⇧⇧⇧⌦" << "192.   .0  .1  "
                                             << "IP: группа 2 не заполнена";
        QTest::newRow("add, taken as shown") << false << "10.1.1.1" << "102.168.1  .1  " << "";
        QTest::newRow("change, typed over a stored address")
            << true << "127.87.0.21" << "127.871.050.21 " << "IP: 871 — больше 255";
        QTest::newRow("change, an empty group") << true << "→→→⇧⇧⇧⌦" << "127.   .150.2  "
                                                << "IP: группа 2 не заполнена";
        QTest::newRow("change, taken as shown") << true << "10.1.1.1" << "107.191.150.1  " << "";
    }

    void typedAddresses()
    {
        QFETCH(bool, editing);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(QString, fault);
        QStantion &changed = element(1);
        changed.Set_IP1(StationAddress::fromText(QStringLiteral("127.191.150.2")));
        if (editing)
            selectElement(1);
        QString seen;
        bool stayedOpen = false;
        const QStringList boxes =
            run(editing ? &MainWindow::EditRVS : &MainWindow::CreateRVS, [&](QWidget *w) {
                auto *ip = child<QLineEdit>(w, "edtIP");
                typeOverFromHome(ip, keys);
                seen = TypedField::shown(ip);
                click(w, "btnAccept");
                // A refusal keeps the dialog and what was typed in it.
                stayedOpen = w->isVisible() && TypedField::shown(ip) == seen;
                if (w->isVisible())
                    click(w, "btnCancel");
            });
        QCOMPARE(seen, shown);
        const QString title = editing ? QStringLiteral("Редактирование элемента радиосети «Пост 2»")
                                      : QStringLiteral("Добавление элемента радиосети");
        QCOMPARE(boxes, fault.isEmpty() ? QStringList()
                                        : QStringList(title +
                                                      QStringLiteral("|Ничего не сохранено и не "
                                                                     "отправлено:\n") +
                                                      fault));
        QCOMPARE(stayedOpen, !fault.isEmpty());
        const QString stored = QString(shown).remove(QLatin1Char(' '));
        if (editing) {
            QCOMPARE(changed.Get_IP1_Text(),
                     fault.isEmpty() ? stored : QStringLiteral("127.191.150.2"));
        } else {
            QCOMPARE(map().Stantion_Count(), fault.isEmpty() ? 5 : 4);
            if (fault.isEmpty())
                QCOMPARE(element(4).Get_IP1_Text(), stored);
        }
    }

    void editWritesFields()
    {
        QStantion &s = element(1);
        s.Set_Mask_Av(9);
        s.Set_Count_Diap(4);
        s.Set_Angle_Name(30);
        s.Set_Code(-2);
        s.Set_Ref_Geo_El(77);
        s.Set_Comments(QStringLiteral("от монитора"));
        s.Set_Map_Id(7);
        s.Add_Piket(100);
        s.Add_Piket(100);
        s.Add_Piket(40);
        s.Set_GPS(QStringLiteral("N55°45.1234’ E037°37.5678’"));
        // Dragged off the map (the label comes along): the change puts it back inside.
        const QPointF labelBefore = s.Get_Name_Item()->pos();
        s.Get_Pixmap_Item()->setSelected(true);
        s.Get_Pixmap_Item()->setPos(-40.7, 5000);
        QTRY_COMPARE(s.Get_Name_Item()->pos(), labelBefore + QPointF(-340.7, 4880));
        selectElement(1);

        Shown shown;
        const QStringList boxes = run(&MainWindow::EditRVS, [&](QWidget *w) {
            shown = read(w);
            child<QLineEdit>(w, "edtName")->setText(QStringLiteral("Пост 2б"));
            auto *circles = child<QListWidget>(w, "lstCircles");
            circles->item(1)->setSelected(false);
            child<QCheckBox>(w, "chkMonitoringOff")->setChecked(false);
            child<QComboBox>(w, "cmbType")->setCurrentIndex(0);
            click(w, "btnAccept");
        });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(shown.title, QStringLiteral("Редактирование элемента радиосети «Пост 2»"));
        QCOMPARE(shown.name, QStringLiteral("Пост 2"));
        QCOMPARE(shown.address, QStringLiteral("10.0.0.2"));
        QCOMPARE(shown.selectedCircles, QStringList({"Север", "Юг"}));
        QCOMPARE(shown.type, QStringLiteral("Ретранслятор"));
        QCOMPARE(shown.pos, QPoint(0, 800));
        QCOMPARE(shown.namePos, QPoint(5, -3));
        QCOMPARE(shown.pickets, QVector<int>({100, 100, 40}));
        QCOMPARE(shown.gps, QStringLiteral("N55°45.1234’ E037°37.5678’"));
        QVERIFY(shown.monitoringOff);
        QCOMPARE(shown.accept, QStringLiteral("Изменить"));

        QCOMPARE(s.Get_Name(), QStringLiteral("Пост 2б"));
        QCOMPARE(s.Get_Krug_List(), QList<const QKrug *>({map().Get_Krug(0)}));
        QCOMPARE(s.Get_Type(), quint8(3));
        QCOMPARE(s.Get_Dis_Monitor(), quint8(0));
        QCOMPARE(s.Get_State(), quint8(1));
        for (int zeroed : {s.Get_Mask_Av(), int(s.Get_Count_Diap()), s.Get_Angle_Name(),
                           s.Get_Code(), int(s.Get_Ref_Geo_El())})
            QCOMPARE(zeroed, 0);
        QCOMPARE(s.Get_Uid(), qint64(11));
        QCOMPARE(s.Get_Map_Id(), quint32(7));
        QCOMPARE(s.Get_Comments(), QStringLiteral("от монитора"));
        QCOMPARE(s.Piket_Count(), 3);
        QCOMPARE(s.Get_Pos(), QPoint(0, 800));
        QCOMPARE(s.Get_Name_Pos(), QPoint(5, -3));
        // Items follow.
        QCOMPARE(s.Get_List_Item()->text(), QStringLiteral("Пост 2б"));
        QCOMPARE(s.Get_Pixmap_Item()->pos(), QPointF(0, 800));
        QCOMPARE(s.Get_Pixmap_Item()->pixmap().size(), QSize(32, 24));
        QCOMPARE(s.Get_Pixmap_Item()->toolTip(), QStringLiteral("Станция"));
        QCOMPARE(qgraphicsitem_cast<QGraphicsTextItem *>(s.Get_Name_Item())->toPlainText(),
                 QStringLiteral("Пост 2б"));
        QCOMPARE(s.Get_Name_Item()->pos(), MemoryMap::labelPos(s));
        QCOMPARE(m_a->lastTypeName(), QStringLiteral("Станция"));
    }

    void editKeepsOwnNameAndAddress()
    {
        selectElement(0);
        Shown shown;
        const QStringList boxes = run(&MainWindow::EditRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnAccept");
        });
        QVERIFY(boxes.isEmpty());
        // Two types share number 3: the later one is proposed.
        QCOMPARE(shown.type, QStringLiteral("Тень"));
        QCOMPARE(element(0).Get_Pixmap_Item()->toolTip(), QStringLiteral("Тень"));

        // Another element's name or address is refused, and nothing changes.
        selectElement(0);
        const QStringList refused = run(&MainWindow::EditRVS, [&](QWidget *w) {
            child<QLineEdit>(w, "edtName")->setText(QStringLiteral("Пост 4"));
            child<QCheckBox>(w, "chkMonitoringOff")->setChecked(true);
            click(w, "btnAccept");
        });
        QCOMPARE(refused, QStringList({"Создание радиостанции|Радиостанция с таким названием уже "
                                       "существует"}));
        QCOMPARE(element(0).Get_Name(), QStringLiteral("Пост 1"));
        QCOMPARE(element(0).Get_Dis_Monitor(), quint8(0));

        // The element of unknown type has no recorded entry: nothing to change.
        selectElement(2);
        m_answerer->clear();
        m_w->EditRVS();
        m_w->RemoveRVS();
        QVERIFY(m_answerer->seen().isEmpty());
        QVERIFY(!element(2).Is_Removed());
    }

    void lastTypeSurvivesClosing()
    {
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            child<QComboBox>(w, "cmbType")->setCurrentIndex(1);
            click(w, "btnAccept");
        });
        QCOMPARE(element(4).Get_Type(), quint8(200));
        QCOMPARE(element(4).Get_Pixmap_Item()->pixmap().size(), QSize(40, 40));
        m_a->closeMap();
        showMap(MemoryMap::smallMap());
        Shown shown;
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnCancel");
        });
        QCOMPARE(shown.type, QStringLiteral("Ретранслятор"));
    }

    void removal()
    {
        selectElement(3);
        QCOMPARE(map().Soed_Of_Stantion(element(3)).size(), 2);
        const QList<QSoedStantion *> links = map().Soed_Of_Stantion(element(3));
        // It asks first, naming the element; "Нет" (Escape, the default) keeps it as it was.
        const QString asked =
            QStringLiteral("Удаление элемента радиосети|Удалить элемент радиосети «Пост 4»?");
        const QByteArray unchanged = MapSave::fingerprint(map(), true);
        m_answerer->clear();
        m_w->RemoveRVS();
        QCOMPARE(m_answerer->boxes(), QStringList{asked});
        QCOMPARE(m_answerer->seen().first().answer, QStringLiteral("No"));
        QVERIFY(!element(3).Is_Removed());
        QCOMPARE(MapSave::fingerprint(map(), true), unchanged);
        QCOMPARE(ui()->lstRVS->selectedItems(),
                 QList<QListWidgetItem *>{element(3).Get_List_Item()});

        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::Yes);
        m_w->RemoveRVS();
        QCOMPARE(m_answerer->boxes(), QStringList{asked});
        const QStantion &s = element(3);
        QVERIFY(s.Is_Removed());
        QVERIFY(!s.Get_Pixmap_Item()->isVisible());
        QVERIFY(!s.Get_Name_Item()->isVisible());
        QVERIFY(s.Get_List_Item()->isHidden());
        QVERIFY(ui()->lstRVS->selectedItems().isEmpty());
        QVERIFY(ui()->lstRVSProp->count() == 0);
        for (const QSoedStantion *soed : links) {
            QVERIFY(!soed->Is_Visible());
            QVERIFY(!soed->Get_Line_Item()->isVisible());
        }
        QCOMPARE(map().Krug_Count(), 2);

        // Its name and address are free at once; 0.0.0.0 now belongs to the removed record.
        QStringList boxes = run(&MainWindow::CreateRVS, [&](QWidget *w) {
            child<QLineEdit>(w, "edtName")->setText(QStringLiteral("Пост 4"));
            child<QLineEdit>(w, "edtIP")->setText(QStringLiteral("10.0.0.4"));
            click(w, "btnAccept");
        });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(map().Stantion_Index_By_Name(QStringLiteral("Пост 4")), 4);
        boxes = run(&MainWindow::CreateRVS, [&](QWidget *w) {
            child<QLineEdit>(w, "edtName")->setText(QStringLiteral("Нулевой"));
            child<QLineEdit>(w, "edtIP")->setText(QStringLiteral("0.0.0.0"));
            click(w, "btnAccept");
        });
        QCOMPARE(boxes, QStringList({"Создание радиостанции|Радиостанция с таким IP уже "
                                     "существует"}));
    }

    void noStationTypes()
    {
        makeWindow({});
        showMap(MemoryMap::smallMap());
        Shown shown;
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnAccept");
            click(w, "btnCancel");
        });
        QVERIFY(!shown.acceptEnabled);
        QVERIFY(shown.types.isEmpty());
        QCOMPARE(map().Stantion_Count(), 4);
    }

    // ---- Circles ----

    void circleIdsInNewMap()
    {
        auto empty = std::make_unique<QRVSMap>();
        empty->Set_Width(1000);
        empty->Set_Height(800);
        showMap(std::move(empty));
        for (const char *name : {"А", "Б", "В"})
            QVERIFY(addCircle(QString::fromUtf8(name)).isEmpty());
        QCOMPARE(circleIds(), QList<quint32>({0, 1, 2}));
        selectCircle(1);
        m_w->RemoveRound();
        // The removed name is free at once; the count, removed circle included, gives the id.
        QVERIFY(addCircle(QStringLiteral("Б")).isEmpty());
        // (A removed circle is emptied, its id too.)
        QCOMPARE(circleIds(), QList<quint32>({0, 0, 2, 3}));
        QVERIFY(map().Get_Krug(1)->Is_Removed());
        QCOMPARE(ui()->lstKrugs->count(), 4);
        QVERIFY(ui()->lstKrugs->item(1)->isHidden());
        // The entry made here carries the icon file's picture; a missing file gives none.
        QVERIFY(ui()->lstKrugs->item(3)->icon().isNull());
        QDir().mkpath(QStringLiteral("img"));
        QImage icon(8, 8, QImage::Format_RGB32);
        icon.fill(Qt::red);
        QVERIFY(icon.save(QStringLiteral("img/krug.xpm")));
        QVERIFY(addCircle(QStringLiteral("Г")).isEmpty());
        QVERIFY(!ui()->lstKrugs->item(4)->icon().isNull());
        QCOMPARE(map().Get_Krug(4)->Get_List_Item(), ui()->lstKrugs->item(4));
    }

    void circleIdsFromDatabase()
    {
        // Circles read from the database keep its ids; a new one takes none of them.
        auto stored = MemoryMap::smallMap();
        stored->Get_Krug(0)->Set_Id(40);
        stored->Get_Krug(1)->Set_Id(41);
        showMap(std::move(stored));
        QVERIFY(addCircle(QStringLiteral("Запад")).isEmpty());
        QCOMPARE(circleIds(), QList<quint32>({40, 41, 42}));
    }

    void circleRefusals()
    {
        QCOMPARE(addCircle(QString()), QStringList({"Создание круга|Не введено название круга"}));
        QCOMPARE(addCircle(QStringLiteral("Юг")),
                 QStringList({"Создание круга|Круг с таким названием уже существует"}));
        QCOMPARE(map().Krug_Count(), 2);
        QCOMPARE(ui()->lstKrugs->count(), 2);

        // A rename keeps the members; to another circle's name it is refused; to its own name
        // nothing happens; to an empty name it is accepted.
        selectCircle(0);
        QVERIFY(renameCircle(QStringLiteral("Северный")).isEmpty());
        QCOMPARE(map().Get_Krug(0)->Get_Name(), QStringLiteral("Северный"));
        QCOMPARE(ui()->lstKrugs->item(0)->text(), QStringLiteral("Северный"));
        QVERIFY(element(0).In_Krug(map().Get_Krug(0)));
        QVERIFY(element(1).In_Krug(map().Get_Krug(0)));
        QCOMPARE(renameCircle(QStringLiteral("Юг")),
                 QStringList({"Редактирование круга|Круг с таким названием уже существует"}));
        QVERIFY(renameCircle(QStringLiteral("Северный")).isEmpty());
        QVERIFY(renameCircle(QString()).isEmpty());
        QCOMPARE(map().Get_Krug(0)->Get_Name(), QString());
        QVERIFY(element(0).In_Krug(map().Get_Krug(0)));

        // The element dialog lists the circles under their new names.
        selectCircle(1);
        QVERIFY(renameCircle(QStringLiteral("Южный")).isEmpty());
        Shown shown;
        selectElement(1);
        run(&MainWindow::EditRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnCancel");
        });
        QCOMPARE(shown.selectedCircles, QStringList({"", "Южный"}));
    }

    void circleRemovalInSelectedMode()
    {
        ui()->comboBox->setCurrentText(QStringLiteral("Только выделенный круг"));
        selectCircle(0);
        m_w->on_lstKrugs_clicked(QModelIndex());
        QVERIFY(element(0).Get_Pixmap_Item()->isVisible());
        m_w->RemoveRound();
        for (int i : {0, 1, 3}) {
            QVERIFY(!element(i).Get_Pixmap_Item()->isVisible());
            QVERIFY(!element(i).Get_Name_Item()->isVisible());
        }
        for (int l = 0; l < map().Soed_Count(); ++l) {
            if (map().Get_Soed(l)->Get_Line_Item())
                QVERIFY(!map().Get_Soed(l)->Get_Line_Item()->isVisible());
        }
        QVERIFY(!element(0).Has_Krugs());
        QCOMPARE(element(1).Get_Krug_List(), QList<const QKrug *>({map().Get_Krug(1)}));
        QVERIFY(ui()->lstKrugs->item(0)->isHidden());
        QVERIFY(ui()->lstKrugs->selectedItems().isEmpty());

        // A click on the other circle shows its members again.
        QListWidget *circles = ui()->lstKrugs;
        QTest::mouseClick(circles->viewport(), Qt::LeftButton, {},
                          circles->visualItemRect(circles->item(1)).center());
        QVERIFY(element(1).Get_Pixmap_Item()->isVisible());
        QVERIFY(!element(0).Get_Pixmap_Item()->isVisible());
        QVERIFY(!element(3).Get_Pixmap_Item()->isVisible());

        // The element dialog no longer lists the removed circle.
        Shown shown;
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnCancel");
        });
        QCOMPARE(shown.circles, QStringList({"Юг"}));
    }

    // ---- Links ----

    void linkMarking()
    {
        selectElement(0);
        QStringList listed, selected;
        QString title;
        QSoedStantion *link = map().Get_Soed(3); // Пост 1 - Пост 4
        QVERIFY(links({"Пост 2"}, &listed, &selected, &title).isEmpty());
        QCOMPARE(title, QStringLiteral("Уст. Связи «Пост 1»"));
        // The element without an icon is listed too.
        QCOMPARE(listed, QStringList({"Пост 2", "Чужой", "Пост 4"}));
        QCOMPARE(selected, QStringList({"Пост 2", "Пост 4"}));
        QVERIFY(!link->Is_Visible());
        QVERIFY(!link->Get_Line_Item()->isVisible());

        selected.clear();
        QVERIFY(links({"Пост 2", "Пост 4"}, nullptr, &selected).isEmpty());
        QCOMPARE(selected, QStringList({"Пост 2"}));
        // The same record, marked again: never a second link between two elements.
        QCOMPARE(map().Soed_Count(), 4);
        QVERIFY(link->Is_Visible());
        QVERIFY(link->Get_Line_Item()->isVisible());
        QCOMPARE(link->Get_Line_Item()->line(),
                 QLineF(MemoryMap::centre(element(0).Get_Pixmap_Item()),
                        MemoryMap::centre(element(3).Get_Pixmap_Item())));

        // Selecting the element without an icon makes no link.
        QVERIFY(links({"Пост 2", "Чужой", "Пост 4"}).isEmpty());
        QCOMPARE(map().Soed_Count(), 4);
        // Cancelling changes nothing.
        m_answerer->rejectDialog();
        m_w->Config_Link();
        QVERIFY(link->Is_Visible());
    }

    void newLinkBothWays()
    {
        addFifth();
        // A new link from the new element's dialog...
        selectElement(4);
        QVERIFY(links({"Пост 1"}).isEmpty());
        QCOMPARE(map().Soed_Count(), 5);
        const QSoedStantion *soed = map().Get_Soed(4);
        QCOMPARE(soed->Get_Item1(), element(4).Get_Pixmap_Item());
        QCOMPARE(soed->Get_Item2(), element(0).Get_Pixmap_Item());
        QVERIFY(soed->Is_Visible());
        QCOMPARE(soed->Get_Id(), 0);
        QCOMPARE(soed->Get_Stantion1(), 0);
        QCOMPARE(soed->Get_Map_Id(), 0);
        QCOMPARE(soed->Get_Line_Item()->zValue(), -1.0);
        QCOMPARE(soed->Get_Line_Item()->line(),
                 QLineF(MemoryMap::centre(element(4).Get_Pixmap_Item()),
                        MemoryMap::centre(element(0).Get_Pixmap_Item())));
        // ... shows in the other element's dialog.
        selectElement(0);
        QStringList selected;
        QVERIFY(links({"Пост 2", "Пост 4", "Пост 5"}, nullptr, &selected).isEmpty());
        QCOMPARE(selected, QStringList({"Пост 2", "Пост 4", "Пост 5"}));
        QCOMPARE(map().Soed_Count(), 5);
    }

    void linksAndViewModes()
    {
        addFifth();
        selectElement(0);
        QVERIFY(links({"Пост 2"}).isEmpty()); // Пост 4 unlinked
        // Пост 4 and Пост 5 belong to no circle: hidden.
        ui()->comboBox->setCurrentText(QStringLiteral("Включенные в круги"));
        QVERIFY(!element(3).Get_Pixmap_Item()->isVisible());
        selectElement(0);
        QVERIFY(links({"Пост 2", "Пост 4", "Пост 5"}).isEmpty());
        // Marked again, its line stays hidden while Пост 4 is; the new link is drawn at once.
        QSoedStantion *again = map().Get_Soed(3);
        QVERIFY(again->Is_Visible());
        QVERIFY(!again->Get_Line_Item()->isVisible());
        QCOMPARE(map().Soed_Count(), 5);
        QVERIFY(map().Get_Soed(4)->Get_Line_Item()->isVisible());
        // The next mode that shows both shows the line.
        ui()->comboBox->setCurrentText(QStringLiteral("Всё"));
        QVERIFY(again->Get_Line_Item()->isVisible());
    }

    void linkFromTheScene()
    {
        // Nothing selected on the scene: nothing happens, and the scene is asked again later.
        m_a->setLinkFromScene();
        m_answerer->clear();
        m_w->Config_Link();
        QVERIFY(m_answerer->seen().isEmpty());
        QVERIFY(m_a->linkFromScene());

        // A label selected with its icon still finds the element, whatever comes first.
        element(1).Get_Name_Item()->setSelected(true);
        element(1).Get_Pixmap_Item()->setSelected(true);
        QStringList listed;
        QVERIFY(links({"Пост 1", "Пост 4"}, &listed).isEmpty());
        QCOMPARE(listed, QStringList({"Пост 1", "Чужой", "Пост 4"}));
        QVERIFY(!m_a->linkFromScene());

        // The next call takes the element list again; a label alone finds no element.
        m_a->scene()->clearSelection();
        element(3).Get_Name_Item()->setSelected(true);
        m_a->setLinkFromScene();
        m_answerer->clear();
        m_w->Config_Link();
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().title, QStringLiteral("Установка связи"));
        QCOMPARE(m_answerer->seen().first().text,
                 QStringLiteral("Ошибка установки связи. Ни один элемент не выбран"));
        QVERIFY(!m_a->linkFromScene());

        // No entry selected in the list: silent; the undrawn element's entry: the warning.
        ui()->lstRVS->clearSelection();
        m_answerer->clear();
        m_w->Config_Link();
        QVERIFY(m_answerer->seen().isEmpty());
        selectElement(2);
        m_w->Config_Link();
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().title, QStringLiteral("Установка связи"));
    }

    // ---- Context menus and the configurator ----

    void roundingHalvesUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("0.5") << 0.5 << 1;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-1.5") << -1.5 << -1;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("-2.5001") << -2.5001 << -3;
        QTest::newRow("-0.75") << -0.75 << -1;
        QTest::newRow("whole") << 7.0 << 7;
        QTest::newRow("negative whole") << -7.0 << -7;
        QTest::newRow("largest below a half") << std::nextafter(0.5, 0.0) << 0;
    }

    void roundingHalvesUp()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(ElementItems::roundHalfUp(value), expected);
    }

    void menuContents_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<bool>("mapOpen");
        // Circle menu: the selected entry. Element menu: the entry under the pointer. View
        // menu: the element whose icon is under the pointer. -1: none.
        QTest::addColumn<int>("pointed");
        QTest::addColumn<QVector<int>>("before"); // elements selected before, in this order
        QTest::addColumn<bool>("right4");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("after"); // selected icons | selected entries

        const QString addCircle = QStringLiteral("Добавить круг");
        const QString circleAll = addCircle + QStringLiteral("|Редактировать круг|Удалить круг");
        const QString add = QStringLiteral("Добавить элемент радиосети");
        const QString element = QStringLiteral(
            "Редактировать элемент радиосети|Удалить элемент радиосети|Настроить связи");
        const QString withConfigurator = element + QStringLiteral("|Конфигуратор");
        const QVector<int> none;
        const QString second = QStringLiteral("Пост 2|Пост 2");

        QTest::newRow("circles, no map open")
            << int(CircleMenu) << false << -1 << none << true << "user" << "<none>" << "|";
        QTest::newRow("elements, no map open")
            << int(ElementMenu) << false << -1 << none << true << "user" << "<none>" << "|";
        QTest::newRow("circles, nothing selected")
            << int(CircleMenu) << true << -1 << none << true << "user" << addCircle << "|";
        QTest::newRow("circles, one selected")
            << int(CircleMenu) << true << 1 << none << true << "user" << circleAll << "|";
        QTest::newRow("elements, beside the entries")
            << int(ElementMenu) << true << -1 << QVector<int>{1} << true << "user" << add << "|";
        QTest::newRow("elements, right 4")
            << int(ElementMenu) << true << 1 << none << true << "user"
            << add + "|" + withConfigurator << second;
        QTest::newRow("elements, another element selected before")
            << int(ElementMenu) << true << 1 << QVector<int>{3} << true << "user"
            << add + "|" + withConfigurator << second;
        QTest::newRow("elements, root without right 4")
            << int(ElementMenu) << true << 1 << none << false << "root"
            << add + "|" + withConfigurator << second;
        QTest::newRow("elements, Root is another login")
            << int(ElementMenu) << true << 1 << none << false << "Root" << add + "|" + element
            << second;
        QTest::newRow("elements, user without right 4")
            << int(ElementMenu) << true << 1 << none << false << "user" << add + "|" + element
            << second;
        QTest::newRow("elements, first type of the number has no parameters")
            << int(ElementMenu) << true << 0 << none << true << "user" << add + "|" + element
            << "Пост 1|Пост 1";
        QTest::newRow("elements, unknown type")
            << int(ElementMenu) << true << 2 << QVector<int>{1} << true << "user"
            << add + "|" + element << "|Чужой";
        QTest::newRow("view, empty ground")
            << int(ViewMenu) << true << -1 << none << true << "user" << add << "|";
        QTest::newRow("view, empty ground, an element selected before")
            << int(ViewMenu) << true << -1 << QVector<int>{1} << true << "user" << add << "|";
        QTest::newRow("view, icon")
            << int(ViewMenu) << true << 1 << none << true << "user" << withConfigurator << second;
        QTest::newRow("view, icon, user without right 4")
            << int(ViewMenu) << true << 1 << none << false << "user" << element << second;
        QTest::newRow("view, icon, another element selected before")
            << int(ViewMenu) << true << 1 << QVector<int>{0} << true << "user"
            << withConfigurator << second;
        QTest::newRow("view, icon without parameters, two others selected before")
            << int(ViewMenu) << true << 0 << QVector<int>{3, 1} << true << "user" << element
            << "Пост 1|Пост 1";
    }

    void menuContents()
    {
        QFETCH(int, menu);
        QFETCH(bool, mapOpen);
        QFETCH(int, pointed);
        QFETCH(QVector<int>, before);
        QFETCH(bool, right4);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        QFETCH(QString, after);

        typesWithParameters();
        m_a->user().Set_Right(UserAccount::StationConfiguration, right4);
        m_w->Set_Login(login);
        if (!mapOpen)
            m_a->closeMap();
        selectIcons(before);
        if (!before.isEmpty())
            selectElement(before.first());
        QPoint at(5, 5);
        if (menu == CircleMenu && pointed >= 0) {
            selectCircle(pointed);
        } else if (menu == ElementMenu && mapOpen) {
            QListWidget *list = ui()->lstRVS;
            at = pointed >= 0 ? list->visualItemRect(list->item(pointed)).center()
                              : QPoint(5, list->viewport()->height() - 3);
            QCOMPARE(list->itemAt(at), pointed >= 0 ? list->item(pointed) : nullptr);
        } else if (menu == ViewMenu) {
            at = pointed >= 0 ? viewPoint(MemoryMap::centre(element(pointed).Get_Pixmap_Item()))
                              : viewPoint(QPointF(900, 40));
        }
        QCOMPARE(requestMenu(menu, {}, at), expected);
        if (menu != CircleMenu)
            QCOMPARE(selection(), after);
        // Nothing chosen: the map is as it was.
        QCOMPARE(map().Stantion_Count(), mapOpen ? 4 : 0);
    }

    void menuAddPositionAndSceneLinks()
    {
        QGraphicsView *view = ui()->gvMAPViewer;
        const QPoint at = view->mapFromScene(QPointF(250, 200));
        const QPointF clicked = view->mapToScene(at);
        Shown shown;
        const QString offered = requestMenu(
            ViewMenu,
            [&] {
                m_answerer->pickMenuAction(QStringLiteral("Добавить элемент радиосети"));
                m_answerer->answerWith([&](QWidget *w) {
                    shown = read(w);
                    click(w, "btnCancel");
                });
            },
            at);
        QCOMPARE(offered, QStringLiteral("Добавить элемент радиосети"));
        QCOMPARE(m_answerer->seen().size(), 2);
        QVERIFY2(qAbs(shown.pos.x() - clicked.x()) <= 0.5 &&
                     qAbs(shown.pos.y() - clicked.y()) <= 0.5,
                 qPrintable(QStringLiteral("%1,%2").arg(shown.pos.x()).arg(shown.pos.y())));
        QVERIFY(!m_a->clickPosValid());
        QVERIFY(m_a->linkFromScene());

        // Closed without a choice: the position is dropped, the action proposes the middle.
        requestMenu(ViewMenu, {}, at);
        QVERIFY(!m_a->clickPosValid());
        run(&MainWindow::CreateRVS, [&](QWidget *w) {
            shown = read(w);
            click(w, "btnCancel");
        });
        QCOMPARE(shown.pos, QPoint(500, 400));

        // Another entry drops it too; "Настроить связи" takes the element from the scene, which
        // is the one under the pointer, whatever was selected before.
        selectIcons({3});
        selectElement(0);
        const QPoint onSecond = viewPoint(MemoryMap::centre(element(1).Get_Pixmap_Item()));
        QStringList listed;
        requestMenu(
            ViewMenu,
            [&] {
                m_answerer->pickMenuAction(QStringLiteral("Настроить связи"));
                m_answerer->answerWith([&](QWidget *w) {
                    listed = MemoryMap::texts(child<QListWidget>(w, "lstLinks"));
                    static_cast<QDialog *>(w)->reject();
                });
            },
            onSecond);
        QCOMPARE(listed, QStringList({"Пост 1", "Чужой", "Пост 4"}));
        QVERIFY(!m_a->clickPosValid());
        QVERIFY(!m_a->linkFromScene());

        // A view menu closed without it: the action's dialog still takes the scene's element.
        requestMenu(ViewMenu, {}, onSecond);
        QVERIFY(m_a->linkFromScene());
        listed.clear();
        run(&MainWindow::Config_Link, [&](QWidget *w) {
            listed = MemoryMap::texts(child<QListWidget>(w, "lstLinks"));
            static_cast<QDialog *>(w)->reject();
        });
        QCOMPARE(listed, QStringList({"Пост 1", "Чужой", "Пост 4"}));

        // The element list's menu takes the list again: the entry under the pointer.
        requestMenu(ViewMenu, {}, onSecond);
        QCOMPARE(requestMenu(ElementMenu, {}, ui()->lstRVS->visualItemRect(ui()->lstRVS->item(0))
                                                  .center())
                     .section(QLatin1Char('|'), 0, 0),
                 QStringLiteral("Добавить элемент радиосети"));
        QVERIFY(!m_a->linkFromScene());
        listed.clear();
        run(&MainWindow::Config_Link, [&](QWidget *w) {
            listed = MemoryMap::texts(child<QListWidget>(w, "lstLinks"));
            static_cast<QDialog *>(w)->reject();
        });
        QCOMPARE(listed, QStringList({"Пост 2", "Чужой", "Пост 4"}));
    }

    // The Menu key on the map (a keyboard's request to the focused view, with a point at the
    // view's corner): the menu of the element selected in the list, opened at its icon, the
    // selection kept; with nothing selected, the menu of empty ground at the view's middle.
    void keyboardMenuOnTheMap()
    {
        QGraphicsView *view = ui()->gvMAPViewer;
        const auto keyboardMenu = [&](QPoint *at) {
            m_answerer->clear();
            m_answerer->answerWith([&](QWidget *menu) {
                *at = menu->pos();
                menu->close();
            });
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                      view->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(view, &request);
            return m_answerer->seen().isEmpty() ? QStringLiteral("<none>")
                                                : m_answerer->seen().first().text;
        };

        // Selected as a click on its icon selects it: on the map and in the list.
        view->centerOn(0, 0);
        selectIcons({1});
        ui()->lstRVS->clearSelection();
        element(1).Get_List_Item()->setSelected(true);
        QPoint at;
        const QString offered = keyboardMenu(&at);
        QCOMPARE(offered.section(QLatin1Char('|'), 0, 0),
                 QStringLiteral("Редактировать элемент радиосети"));
        const QPoint icon = view->viewport()->mapToGlobal(
            view->mapFromScene(MemoryMap::centre(element(1).Get_Pixmap_Item())));
        QVERIFY2((at - icon).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("menu at %1,%2, icon at %3,%4")
                                .arg(at.x()).arg(at.y()).arg(icon.x()).arg(icon.y())));
        QVERIFY(element(1).Get_List_Item()->isSelected());
        QVERIFY(element(1).Get_Pixmap_Item()->isSelected());
        QCOMPARE(ui()->lstRVS->selectedItems().size(), 1);

        // Its entries act on it: removal asks naming it.
        m_answerer->clear();
        m_answerer->pickMenuAction(QStringLiteral("Удалить элемент радиосети"));
        m_answerer->answerMessageBox(QMessageBox::No);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                  view->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(view, &request);
        QCOMPARE(m_answerer->seen().size(), 2);
        QVERIFY2(m_answerer->seen().at(1).text.contains(element(1).Get_Name()),
                 qPrintable(m_answerer->seen().at(1).text));

        ui()->lstRVS->clearSelection();
        m_a->scene()->clearSelection();
        QCOMPARE(keyboardMenu(&at), QStringLiteral("Добавить элемент радиосети"));
        QCOMPARE(at, view->viewport()->mapToGlobal(view->viewport()->rect().center()));
    }

    void configuratorArguments_data()
    {
        QTest::addColumn<int>("way"); // 0 the element list's menu, 1 the map view's, 2 the slot
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        const QString password = QStringLiteral("Пароль 'с' \"кавычками\" \\ ;$(id)");
        QTest::newRow("list menu, name with a blank, type above 127")
            << 0 << 1
            << QStringList{"оператор 1", password, "10.0.0.2", "200", "Пост 2"};
        QTest::newRow("map view menu")
            << 1 << 1
            << QStringList{"оператор 1", password, "10.0.0.2", "200", "Пост 2"};
        QTest::newRow("slot")
            << 2 << 0 << QStringList{"оператор 1", password, "10.0.0.1", "3", "Пост 1"};
    }

    void configuratorArguments()
    {
        QFETCH(int, way);
        QFETCH(int, index);
        QFETCH(QStringList, expected);

        // The stand-in records its arguments, NUL-separated, beside itself.
        QTemporaryDir location;
        QVERIFY(location.isValid());
        QFile stand(location.filePath(QStringLiteral("stationsetup")));
        QVERIFY(stand.open(QIODevice::WriteOnly));
        const QByteArray script = "#!/bin/sh\n"
                                  "out=\"$(dirname \"$0\")/arguments\"\n"
                                  "printf '%s\\0' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
        QCOMPARE(stand.write(script), qint64(script.size()));
        stand.close();
        QVERIFY(stand.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The installation folder is read when the configurator starts, not at start-up.
        QVERIFY(Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("Location"),
                                   location.path()));

        typesWithParameters();
        m_a->user().Set_Right(UserAccount::StationConfiguration, true);
        m_w->Set_Login(expected.at(0));
        m_w->Set_Password(expected.at(1));
        if (way == 2) {
            // A left press on the icon selects the element's entry with it.
            selectIcons({index});
            selectElement(index);
            m_answerer->clear();
            m_w->Exec_Configurator();
        } else {
            // The menus' element is the one under the pointer, not the one selected before.
            selectIcons({3});
            selectElement(3);
            QListWidget *list = ui()->lstRVS;
            const QPoint at =
                way == 0 ? list->visualItemRect(list->item(index)).center()
                         : viewPoint(MemoryMap::centre(element(index).Get_Pixmap_Item()));
            requestMenu(
                way == 0 ? ElementMenu : ViewMenu,
                [&] { m_answerer->pickMenuAction(QStringLiteral("Конфигуратор")); }, at);
        }
        const QString record = location.filePath(QStringLiteral("arguments"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> parts = file.readAll().split('\0');
        QCOMPARE(parts.takeLast(), QByteArray());
        QStringList arguments;
        for (const QByteArray &part : parts)
            arguments << QString::fromUtf8(part);
        QCOMPARE(arguments, expected);
        // Nothing was shown but the menu.
        QCOMPARE(m_answerer->seen().size(), way == 2 ? 0 : 1);
    }

    void configuratorMissing_data()
    {
        QTest::addColumn<bool>("emptyLocation");
        QTest::newRow("no stationsetup in the installation") << false;
        QTest::newRow("no installation folder") << true;
    }

    void configuratorMissing()
    {
        QFETCH(bool, emptyLocation);
        QTemporaryDir location;
        QVERIFY(Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("Location"),
                                   emptyLocation ? QString() : location.path()));
        selectElement(1);
        m_answerer->clear();
        m_w->Exec_Configurator();
        // Nothing reported; the editor goes on.
        QVERIFY(m_answerer->seen().isEmpty());
        QStringList listed;
        run(&MainWindow::Config_Link, [&](QWidget *w) {
            listed = MemoryMap::texts(child<QListWidget>(w, "lstLinks"));
            static_cast<QDialog *>(w)->reject();
        });
        QCOMPARE(listed, QStringList({"Пост 1", "Чужой", "Пост 4"}));
    }

    // ---- Link ends after a save gave an element its uid ----

    void rekeying_data()
    {
        // Element 0 is the one just saved and already holds the new uid; links as "a-b,...".
        QTest::addColumn<QVector<qint64>>("uids");
        QTest::addColumn<qint64>("oldUid");
        QTest::addColumn<QString>("links");
        QTest::addColumn<QVector<qint64>>("expectedUids");
        QTest::addColumn<QString>("expectedLinks");
        QTest::newRow("new uid free") << QVector<qint64>{20, 11} << qint64(10) << "10-11"
                                      << QVector<qint64>{20, 11} << "20-11";
        QTest::newRow("old equal to new") << QVector<qint64>{10, 11} << qint64(10) << "10-11"
                                          << QVector<qint64>{10, 11} << "10-11";
        QTest::newRow("taken by an unsaved element with links")
            << QVector<qint64>{12, 12, 11} << qint64(10) << "10-12,12-11"
            << QVector<qint64>{12, 112, 11} << "12-112,112-11";
        QTest::newRow("a chain of +100 steps")
            << QVector<qint64>{12, 12, 5, 6} << qint64(10) << "10-12,112-5,212-6"
            << QVector<qint64>{12, 312, 5, 6} << "12-312,112-5,212-6";
        QTest::newRow("taken, but no link uses it")
            << QVector<qint64>{12, 12} << qint64(10) << "10-11"
            << QVector<qint64>{12, 12} << "12-11";
    }

    void rekeying()
    {
        QFETCH(QVector<qint64>, uids);
        QFETCH(qint64, oldUid);
        QFETCH(QString, links);
        QFETCH(QVector<qint64>, expectedUids);
        QFETCH(QString, expectedLinks);
        QRVSMap m;
        for (int i = 0; i < uids.size(); ++i) {
            QStantion s;
            s.Set_Name(QStringLiteral("Пост %1").arg(i));
            s.Set_Uid(uids.at(i));
            QVERIFY(m.Add_Stantion(s));
        }
        for (const QString &link : links.split(QLatin1Char(','))) {
            QSoedStantion soed;
            soed.Set_Stantion1(link.section(QLatin1Char('-'), 0, 0).toInt());
            soed.Set_Stantion2(link.section(QLatin1Char('-'), 1, 1).toInt());
            QVERIFY(m.Add_Soed(soed));
        }
        MapSave::rekeyLinks(m, *m.Get_Stantion(0), oldUid);
        QVector<qint64> after;
        for (int i = 0; i < m.Stantion_Count(); ++i)
            after << m.Get_Stantion(i)->Get_Uid();
        QStringList ends;
        for (int l = 0; l < m.Soed_Count(); ++l)
            ends << QStringLiteral("%1-%2")
                        .arg(m.Get_Soed(l)->Get_Stantion1())
                        .arg(m.Get_Soed(l)->Get_Stantion2());
        QCOMPARE(after, expectedUids);
        QCOMPARE(ends.join(QLatin1Char(',')), expectedLinks);
    }

    // ---- Map files ----

    void fileRoundTrip()
    {
        element(0).Add_Piket(120);
        element(0).Add_Piket(-5);
        element(3).Get_Pixmap_Item()->setPos(610.6, 320.2);
        const QString path = m_workDir.filePath(QStringLiteral("round"));
        QVERIFY(fileCommand(&MainWindow::on_MAP_SaveFile_triggered, path).isEmpty());
        QVERIFY(QFile::exists(path + QStringLiteral(".netplan")));

        m_a->closeMap();
        // The element of the type no station type has was written without a type name.
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered,
                             path + QStringLiteral(".netplan")),
                 QStringList({"Загрузка карты|Не удалось отпределить тип станции Чужой. "
                              "Установлен случайный тип."}));
        QVERIFY(m_a->mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("Участок"));
        QCOMPARE(ui()->edtNameMAP->text(), QStringLiteral("Участок"));
        QCOMPARE(MemoryMap::texts(ui()->lstRVS),
                 QStringList({"Пост 1", "Пост 2", "Чужой", "Пост 4"}));
        QCOMPARE(element(0).Piket_Count(), 2);
        QCOMPARE(element(0).Get_Piket(1), -5);
        QCOMPARE(element(1).Get_Krug_List().size(), 2);
        QCOMPARE(element(2).Get_Type(), quint8(3));
        // The moved icon was written where it stood.
        QCOMPARE(element(3).Get_Pos(), QPoint(611, 320));
        // Links joined by first address. The one to the element that had no icon was written
        // with both ends 0 and stays undrawn.
        QCOMPARE(map().Soed_Count(), 4);
        for (int l = 0; l < 4; ++l)
            QCOMPARE(bool(map().Get_Soed(l)->Is_Visible()), l != 2);
        QCOMPARE(map().Get_Soed(0)->Get_Item1(), element(0).Get_Pixmap_Item());
    }

    // Removed elements and circles stay out of the file. A link to a removed element, and one
    // whose ends two elements' shared address names, as the file's reader joins them.
    void fileLeavesRemovedOut()
    {
        selectElement(3);
        m_answerer->answerMessageBox(QMessageBox::Yes);
        m_w->RemoveRVS();
        QVERIFY(element(3).Is_Removed());
        selectCircle(1);
        m_w->RemoveRound();
        // Пост 2 takes Пост 1's address: a link end of that address joins the later of them.
        element(1).Set_IP1(element(0).Get_IP1());
        const QString path = m_workDir.filePath(QStringLiteral("removed.netplan"));
        QVERIFY(fileCommand(&MainWindow::on_MAP_SaveFile_triggered, path).isEmpty());

        m_a->closeMap();
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path),
                 QStringList({"Загрузка карты|Не удалось отпределить тип станции Чужой. "
                              "Установлен случайный тип."}));
        QCOMPARE(MemoryMap::texts(ui()->lstRVS), QStringList({"Пост 1", "Пост 2", "Чужой"}));
        QCOMPARE(MemoryMap::texts(ui()->lstKrugs), QStringList({"Север"}));
        QCOMPARE(map().Krug_Count(), 1);
        QCOMPARE(element(1).Get_Krug_List(), QList<const QKrug *>({map().Get_Krug(0)}));
        QVERIFY(!element(2).Has_Krugs());
        QCOMPARE(map().Soed_Count(), 4);
        QVERIFY(map().Get_Soed(0)->Is_Visible());
        QCOMPARE(map().Get_Soed(0)->Get_Item1(), element(1).Get_Pixmap_Item());
        QCOMPARE(map().Get_Soed(0)->Get_Item2(), element(1).Get_Pixmap_Item());
        for (int l = 1; l < 4; ++l)
            QVERIFY(!map().Get_Soed(l)->Is_Visible());
    }

    void fileExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << "karta" << "karta.netplan";
        QTest::newRow("in the middle") << "a.netplan.bak" << "a.netplan.bak";
        QTest::newRow("capitals") << "B.NETPLAN" << "B.NETPLAN.netplan";
    }

    void fileExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(fileCommand(&MainWindow::on_MAP_SaveFile_triggered, dir.filePath(chosen))
                    .isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    }

    // A file of thousands of elements whose type no station type has: one box that tells how
    // many and names the first, not one per element; without station types, one more for the
    // elements that cannot be drawn.
    void fileOfManyUnknownElementsGivesOneBox()
    {
        const int count = 4000;
        QStringList all;
        for (int i = 1; i <= count; ++i)
            all << QStringLiteral("Э%1").arg(i);
        const QString path = writeMapFile(QStringLiteral("unknown.netplan"), 8000, 8000, all);
        QVERIFY(!path.isEmpty());
        const QStringList names = all.mid(0, 10);
        const QString unknown =
            QStringLiteral("Загрузка карты|Не удалось отпределить тип станций (4000): ") +
            names.join(QStringLiteral(", ")) +
            QStringLiteral(" и ещё 3990. Установлен случайный тип.");
        // The open map is closed first, so that no question about its edits comes between.
        m_a->closeMap();
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path),
                 QStringList{unknown});
        QCOMPARE(map().Stantion_Count(), count);

        cleanup();
        makeWindow({});
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path),
                 QStringList({unknown,
                              QStringLiteral("Открытие карты|Неизвестный тип данных у станций "
                                             "(4000): '") +
                                  names.join(QStringLiteral("', '")) +
                                  QStringLiteral("' и ещё 3990. Станции не отображены")}));
        QCOMPARE(map().Stantion_Count(), count);
    }

    // One element of no known type: the box names it as a message shows a name, never a
    // million characters, never an empty pair of quotes.
    void oneUnknownElementIsNamedShort_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString longName = QString(20000, QChar(0x0416));
        QTest::newRow("empty") << QString() << "(без имени)";
        QTest::newRow("very long") << longName << longName.left(NameList::Longest) + QChar(0x2026);
    }
    void oneUnknownElementIsNamedShort()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString path = writeMapFile(QStringLiteral("one.netplan"), 800, 800, {name});
        QVERIFY(!path.isEmpty());
        cleanup();
        makeWindow({});
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path),
                 QStringList({QStringLiteral("Загрузка карты|Не удалось отпределить тип станции ") +
                                  shown + QStringLiteral(". Установлен случайный тип."),
                              QStringLiteral("Открытие карты|Неизвестный тип данных у станции '") +
                                  shown + QStringLiteral("'. Станция не отображена")}));
        QCOMPARE(map().Get_Stantion(0)->Get_Name(), name);
    }

    // A crafted file of the largest map, 2147483647 x 2147483647 with a picture shown, opens,
    // also again over itself: the view's largest size stays within what a widget can be (the
    // sanitizers watch the sums), and no room is taken for its picture stretched over it.
    void largestMapOpens()
    {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString path = writeMapFile(QStringLiteral("largest.netplan"), 2147483647,
                                          2147483647, {}, picture);
        QVERIFY(!path.isEmpty());
        for (int time = 0; time < 2; ++time) {
            m_a->closeMap();
            QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path), QStringList());
            QCOMPARE(map().Get_Background(), picture);
            // The view may grow to the whole map as the size boxes show it.
            const QSize limit = m_a->ui()->gvMAPViewer->maximumSize();
            QVERIFY(limit.width() >= m_a->ui()->spnWidth->value());
            QVERIFY(limit.height() >= m_a->ui()->spnHeight->value());
            // Stretched over the map as the size boxes show it, the picture would take 40 GB.
            QVERIFY(m_a->scene()->backgroundBrush().textureImage().isNull());
        }
    }

    // A map file whose background says it is a 16384 x 16383 picture of 16-bit colour (2 GiB
    // once decoded) on a map of 2000 x 2000 is refused as a damaged file, from the picture's
    // header, and the open map stays.
    void fileWithOversizedBackgroundIsRefused()
    {
        const QByteArray png = CraftedPng::zeroPng(16384, 16383, 16, false);
        const QString path = m_workDir.filePath(QStringLiteral("big.netplan"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream s(&file);
            s.setVersion(QDataStream::Qt_5_15);
            s << QStringLiteral("Большой") << QStringLiteral("vers: 1.0") << qint32(1);
            s.writeRawData(png.constData(), png.size());
            s << qint8(1) << qint32(2000) << qint32(2000) << qint32(100) << qint32(0)
              << qint32(0) << qint32(0) << qint32(0);
            QVERIFY(s.status() == QDataStream::Ok);
        }
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path),
                 QStringList({"Загрузка карты|Ошибка открытия карты"}));
        QVERIFY(m_a->mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("Участок"));
    }

    // Crafted files whose names would make a box of any length: 40 000 elements named "" (one
    // name, so the file is refused and the open map stays), elements of unknown type with long
    // names, and an empty one among them. The box names each name in at most NameList::Longest
    // characters and an empty one as such. (A name of a million characters: tst_chartmakerfile.)
    void craftedFilesGiveBoundedBoxes_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("refused");
        const QString longName(1000, QChar(0x0416));
        const QString cut = QString(NameList::Longest, QChar(0x0416)) + QChar(0x2026);
        QTest::newRow("40 000 unnamed")
            << QStringList(QVector<QString>(40000, QStringLiteral("")).toList())
            << "Ошибка открытия карты: в файле несколько станций с названием «(без имени)»"
            << true;
        QTest::newRow("a long name")
            << QStringList{longName}
            << "Не удалось отпределить тип станции " + cut + ". Установлен случайный тип."
            << false;
        QTest::newRow("unnamed among long names")
            << QStringList{longName + "1", QString(), longName + "2"}
            << "Не удалось отпределить тип станций (3): " + cut + ", (без имени), " + cut +
                   ". Установлен случайный тип."
            << false;
    }

    void craftedFilesGiveBoundedBoxes()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, box);
        QFETCH(bool, refused);
        const QString path = m_workDir.filePath(QStringLiteral("crafted.netplan"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream s(&file);
            s.setVersion(QDataStream::Qt_5_15);
            s << QStringLiteral("Чужие") << QString() << qint32(0) << qint8(0) << qint32(800)
              << qint32(800) << qint32(100) << qint32(0) << qint32(names.size());
            for (int i = 0; i < names.size(); ++i)
                s << qint64(i + 1) << names.at(i) << QVector<qint32>() << QStringLiteral("Нет")
                  << qint32(i + 1) << qint32(0) << qint32(0) << qint8(0) << qint8(0)
                  << qint32(0) << qint32(0) << qint32(0) << qint32(0) << qint32(0) << qint32(0)
                  << qint64(0);
            s << qint32(0) << qint32(0);
            QVERIFY(s.status() == QDataStream::Ok);
        }
        // A refused file is refused before the open map's edits are asked about; a file that is
        // read replaces no map, so that no question comes between.
        m_a->closeMap();
        if (refused)
            m_a->showMap(MemoryMap::smallMap());
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, path),
                 QStringList{"Загрузка карты|" + box});
        QCOMPARE(map().Get_Name(), refused ? QStringLiteral("Участок") : QStringLiteral("Чужие"));
        QCOMPARE(map().Stantion_Count(), refused ? 4 : names.size());
    }

    void fileRefusals()
    {
        // Cancelled dialogs.
        QCOMPARE(fileCommand(&MainWindow::on_MAP_SaveFile_triggered, QString()),
                 QStringList({"Сохранение карты в файл|Не выбран ни один файл"}));
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, QString()),
                 QStringList({"Загрузка карты|Не выбран ни один файл"}));
        // A damaged file leaves the open map as it was.
        const QString damaged = m_workDir.filePath(QStringLiteral("damaged.netplan"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray("\x00\x00\x00\x02\x00\x41\x7f\xff\xff\xff", 10)) == 10);
        file.close();
        QCOMPARE(fileCommand(&MainWindow::on_MAP_LoadFile_triggered, damaged),
                 QStringList({"Загрузка карты|Ошибка открытия карты"}));
        QVERIFY(m_a->mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("Участок"));
        QCOMPARE(map().Stantion_Count(), 4);
        QVERIFY(element(0).Get_Pixmap_Item()->scene());

        // A file that cannot be opened for writing, and a write that fails part way: the box,
        // and the former file as it was.
        // (The name chosen gets its extension and names a folder.)
        QVERIFY(QDir(m_workDir.path()).mkdir(QStringLiteral("folder.netplan")));
        QCOMPARE(fileCommand(&MainWindow::on_MAP_SaveFile_triggered,
                             m_workDir.filePath(QStringLiteral("folder"))),
                 QStringList({"Сохранение карты в файл|Ошибка доступа к файлу"}));
        const QString former = m_workDir.filePath(QStringLiteral("former.netplan"));
        QVERIFY(fileCommand(&MainWindow::on_MAP_SaveFile_triggered, former).isEmpty());
        QFile written(former);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray before = written.readAll();
        written.close();
        QVERIFY(before.size() > 200);
        element(0).Set_GPS(QStringLiteral("changed"));
        {
            WriteFailure::FileSizeLimit full(100);
            QVERIFY(full.isActive());
            // The file dialog asks before it names an existing file.
            m_answerer->clear();
            m_answerer->chooseFile(former);
            m_answerer->answerMessageBox(QMessageBox::Yes);
            m_w->on_MAP_SaveFile_triggered();
            QCOMPARE(m_answerer->seen().size(), 3);
            QCOMPARE(m_answerer->seen().at(2).title, QStringLiteral("Сохранение карты в файл"));
            QCOMPARE(m_answerer->seen().at(2).text, QStringLiteral("Ошибка доступа к файлу"));
        }
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), before);
    }

    // ---- Picket list ----

    void picketList()
    {
        QPicketElement pickets;
        auto *value = child<QSpinBox>(&pickets, "picketValue");
        auto *add = child<QPushButton>(&pickets, "picketAdd");
        auto *remove = child<QPushButton>(&pickets, "picketDelete");
        auto *view = child<QTableView>(&pickets, "picketView");
        QCOMPARE(value->minimum(), 0);
        QCOMPARE(value->maximum(), 16777215);
        QCOMPARE(value->suffix(), QStringLiteral(" м"));
        QVERIFY(pickets.Get_Pickets().isEmpty());
        QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QString());
        QVERIFY(!remove->isEnabled());

        ModalAnswerer &answerer = *m_answerer;
        answerer.clear();
        value->setValue(0);
        add->click();
        add->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Ошибка"));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Данные координаты уже добавлены"));
        value->setValue(5);
        add->click();
        value->setValue(50);
        add->click();
        QCOMPARE(pickets.Get_Pickets(), QVector<int>({0, 5, 50}));
        QVERIFY(!view->model()->flags(view->model()->index(1, 0)).testFlag(Qt::ItemIsEditable));

        // Delete removes the current row only, and only with a selection.
        view->setCurrentIndex(view->model()->index(1, 0));
        QVERIFY(remove->isEnabled());
        remove->click();
        QCOMPARE(pickets.Get_Pickets(), QVector<int>({0, 50}));
        view->setCurrentIndex(view->model()->index(0, 0));
        view->clearSelection();
        QVERIFY(!remove->isEnabled());
        pickets.Del_Picket();
        QCOMPARE(pickets.Get_Pickets(), QVector<int>({0, 50}));

        // Set_Pickets keeps repeated values and clears the header.
        pickets.Set_Pickets({7, 7, -2});
        QCOMPARE(pickets.Get_Pickets(), QVector<int>({7, 7, -2}));
        QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
        pickets.Set_Pickets({});
        QVERIFY(pickets.Get_Pickets().isEmpty());
        QCOMPARE(answerer.seen().size(), 1);
    }
};

QTEST_MAIN(TestChartmakerEditing)
#include "tst_chartmakerediting.moc"
