#include "HostIdentity.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ui_MainWindow.h"

#include "platform/Registry.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QFileDialog>
#include <QHostInfo>
#include <QStatusBar>
#include <QToolButton>
#include <QToolBar>
#include <QTest>

namespace {
HostIdentity::Interface::Entry entry(const char *ip, const char *broadcast)
{
    return {QHostAddress(QString::fromLatin1(ip)),
            broadcast ? QHostAddress(QString::fromLatin1(broadcast)) : QHostAddress()};
}
} // namespace

Q_DECLARE_METATYPE(QList<HostIdentity::Interface>)

// The log viewer's window without a server: its form, the constructor's changes to it, the
// registry values it reads and the title. A window made here is destroyed before its start-up
// timer can fire.
class TestJournalviewWindow : public QObject
{
    Q_OBJECT

private:
    FreshRegistry m_registry;
    WorkFolder m_work;

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.enter(QStringLiteral("work")));
    }

    void init() { m_registry.next(); }

    void formWindowMenusAndTable()
    {
        QMainWindow w;
        Ui::MainWindow ui;
        ui.setupUi(&w);

        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Просмотр логов"));
        QCOMPARE(w.size(), QSize(1169, 791));
        QCOMPARE(ui.menuBar->objectName(), QStringLiteral("menuBar"));
        QStringList menus;
        for (QAction *a : ui.menuBar->actions())
            menus << a->menu()->objectName() + QLatin1Char('=') + a->text();
        QCOMPARE(menus, QStringList({"menu=Файл", "menu_2=Справка"}));
        QCOMPARE(ModalAnswerer::menuNames(ui.menu),
                 QStringList({"-", "act_Save_Log_Dlg", "aPrintLog", "-", "action"}));
        QCOMPARE(ModalAnswerer::menuNames(ui.menu_2), QStringList({"action_2", "action_3"}));
        const QList<QPair<QAction *, const char *>> actions{
            {ui.act_Save_Log_Dlg, "Сохранить резерв. копию лога..."},
            {ui.aPrintLog, "Печать отчета за выбранный период"},
            {ui.action, "Выход"},
            {ui.action_2, "О программе"},
            {ui.action_3, "Справка"}};
        for (const auto &a : actions) {
            QCOMPARE(a.first->text(), QString::fromUtf8(a.second));
            QVERIFY(a.first->icon().isNull());
            QVERIFY(a.first->shortcut().isEmpty());
            QCOMPARE(a.first->parent(), &w);
        }

        QCOMPARE(ui.MainToolBar->actions().size(), 0);
        QCOMPARE(w.toolBarArea(ui.MainToolBar), Qt::TopToolBarArea);
        QCOMPARE(ui.statusBar->objectName(), QStringLiteral("statusBar"));

        QCOMPARE(ui.gridLayout->itemAtPosition(0, 0)->widget(), ui.tableEvent);
        QCOMPARE(ui.gridLayout->count(), 1);
        QCOMPARE(ui.tableEvent->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(ui.tableEvent->alternatingRowColors());
    }

    void filterDock()
    {
        QMainWindow w;
        Ui::MainWindow ui;
        ui.setupUi(&w);

        QCOMPARE(ui.dockFilter->windowTitle(), QStringLiteral("Фильтры"));
        QCOMPARE(w.dockWidgetArea(ui.dockFilter), Qt::LeftDockWidgetArea);
        QCOMPARE(ui.dockFilter->minimumSize(), QSize(220, 738));
        QCOMPARE(ui.dockFilter->widget(), ui.dockWidgetContents);

        // The groups top to bottom, each with its layout and its widgets in order.
        const struct
        {
            QGroupBox *box;
            const char *title;
            QVBoxLayout *layout;
            QList<QWidget *> widgets;
        } groups[] = {
            {ui.groupBox, "Фильтрация по дате:", ui.verticalLayout,
             {ui.label, ui.dateTimeBegin, ui.label_2, ui.dateTimeEnd}},
            {ui.groupBox_2, "Фильтр по пользователю", ui.verticalLayout_2,
             {ui.chkEnUsrF, ui.comboUser}},
            {ui.groupBox_6, "Фильтр по ПО", ui.verticalLayout_7, {ui.chkEnNPO, ui.comboPO}},
            {ui.groupBox_3, "Фильтр по элементу радиосети", ui.verticalLayout_4,
             {ui.chkEnRVSF, ui.edtIP}},
            {ui.groupBox_4, "Фильтр по поезду", ui.verticalLayout_5,
             {ui.chkEnTrainF, ui.spnNTrain}},
            {ui.groupBox_5, "Фильтр по объектам событий", ui.verticalLayout_6,
             {ui.chkSYS, ui.chkMAP, ui.chkCFG, ui.chkRVS, ui.chkUSR, ui.chkProto, ui.chkTrain}},
        };
        int index = 0;
        for (const auto &g : groups) {
            QCOMPARE(ui.verticalLayout_3->itemAt(index++)->widget(), g.box);
            QCOMPARE(g.box->title(), QString::fromUtf8(g.title));
            QCOMPARE(g.box->layout(), g.layout);
            QCOMPARE(g.layout->spacing(), 6);
            QCOMPARE(g.layout->contentsMargins(), QMargins(11, 11, 11, 11));
            QCOMPARE(g.layout->count(), g.widgets.size());
            for (int i = 0; i < g.widgets.size(); ++i)
                QCOMPARE(g.layout->itemAt(i)->widget(), g.widgets.at(i));
        }
        QCOMPARE(ui.groupBox->minimumWidth(), 155);
        QCOMPARE(ui.groupBox_2->minimumWidth(), 155);
        QSpacerItem *spacer = ui.verticalLayout_3->itemAt(index++)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(20, 245));
        QVERIFY(spacer->expandingDirections() & Qt::Vertical);
        QCOMPARE(ui.verticalLayout_3->itemAt(index++)->widget(), ui.btnApplyFilter);
        QCOMPARE(ui.verticalLayout_3->count(), index);
        QCOMPARE(ui.btnApplyFilter->text(), QStringLiteral("Применить"));

        QCOMPARE(ui.label->text(), QStringLiteral("Начало периода:"));
        QCOMPARE(ui.label_2->text(), QStringLiteral("Конец периода:"));
        QVERIFY(ui.dateTimeBegin->calendarPopup());
        QVERIFY(ui.dateTimeEnd->calendarPopup());

        // The switches, their captions (the user filter's typo kept) and the disabled fields.
        const QList<QPair<QCheckBox *, QWidget *>> switches{{ui.chkEnUsrF, ui.comboUser},
                                                            {ui.chkEnNPO, ui.comboPO},
                                                            {ui.chkEnRVSF, ui.edtIP},
                                                            {ui.chkEnTrainF, ui.spnNTrain}};
        for (const auto &s : switches) {
            QVERIFY(!s.first->isChecked());
            QVERIFY(!s.second->isEnabled());
        }
        QCOMPARE(ui.chkEnUsrF->text(), QStringLiteral("Ипользовать фильтр"));
        for (QCheckBox *box : {ui.chkEnNPO, ui.chkEnRVSF, ui.chkEnTrainF})
            QCOMPARE(box->text(), QStringLiteral("Использовать фильтр"));
        QCOMPARE(ui.comboUser->count(), 0);
        // No input mask: a mask would take no address with short groups, and hold back the end
        // of typing; the address is checked when the operator ends typing.
        QCOMPARE(ui.edtIP->inputMask(), QString());
        QCOMPARE(ui.spnNTrain->minimum(), 1);
        QCOMPARE(ui.spnNTrain->maximum(), 10000);

        const QList<QPair<QCheckBox *, const char *>> classes{
            {ui.chkSYS, "Системные события"},
            {ui.chkMAP, "События карты"},
            {ui.chkCFG, "События конфигуратора"},
            {ui.chkRVS, "События объектов радиосвязи"},
            {ui.chkUSR, "События пользователей"},
            {ui.chkProto, "События прототипов"},
            {ui.chkTrain, "События локомотивов"}};
        for (const auto &c : classes) {
            QCOMPARE(c.first->text(), QString::fromUtf8(c.second));
            QVERIFY(c.first->isChecked());
        }

        // The program names at the index of their number.
        const QStringList programs{"Нет",
                                   "Редактор прототипов",
                                   "Конфигуратор",
                                   "Редактор карт",
                                   "Мониторинг",
                                   "АРМ",
                                   "Редактор пользователей",
                                   "Просмотр логов",
                                   "Резервное копирование",
                                   "Обновление ПО",
                                   "Служба мониторинга"};
        QCOMPARE(ui.comboPO->count(), programs.size());
        for (int i = 0; i < programs.size(); ++i)
            QCOMPARE(ui.comboPO->itemText(i), programs.at(i));
    }

    // What the constructor changes: three widgets hidden, three toolbar widgets, the title.
    void constructedWindow()
    {
        MainWindow w;
        auto *table = w.findChild<QTableView *>(QStringLiteral("tableEvent"));
        for (const char *name : {"btnApplyFilter", "groupBox_4", "chkTrain"})
            QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(name))->isHidden(), name);
        QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("chkTrain"))->isChecked());
        for (const char *name : {"groupBox", "groupBox_2", "groupBox_6", "groupBox_3", "groupBox_5"})
            QVERIFY2(!w.findChild<QWidget *>(QString::fromLatin1(name))->isHidden(), name);

        auto *bar = w.findChild<QToolBar *>(QStringLiteral("MainToolBar"));
        QList<QWidget *> tools;
        for (QAction *a : bar->actions())
            tools << bar->widgetForAction(a);
        QCOMPARE(tools.size(), 3);
        auto *mode = qobject_cast<QCheckBox *>(tools.at(0));
        auto *path = qobject_cast<QLineEdit *>(tools.at(1));
        auto *browse = qobject_cast<QToolButton *>(tools.at(2));
        QVERIFY(mode && path && browse);
        QCOMPARE(mode->text(), QStringLiteral("Включение режима просмотра резервных копий"));
        QVERIFY(!mode->isChecked());
        QVERIFY(path->isReadOnly());
        QCOMPARE(path->minimumWidth(), 200);
        QCOMPARE(path->maximumWidth(), 400);
        QCOMPARE(browse->text(), QStringLiteral("..."));

        QCOMPARE(w.windowTitle(),
                 HostIdentity::windowTitle(
                     QHostInfo::localHostName(),
                     HostIdentity::interfaceText(HostIdentity::systemInterfaces())));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->model()->rowCount(), 0);
        // The table's columns and their headers, centred.
        QCOMPARE(table->model()->columnCount(), 7);
        QStringList headers;
        for (int c = 0; c < 7; ++c) {
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(table->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignCenter));
        }
        QCOMPARE(headers, QStringList({"ПО", "Пользователь", "Объект", "Событие",
                                       "Значение события", "Дата Время", "Комментарии"}));
    }

    void interfaceText_data()
    {
        using I = HostIdentity::Interface;
        QTest::addColumn<QList<I>>("interfaces");
        QTest::addColumn<QString>("text");
        const I lo{"00:00:00:00:00:00", {entry("127.0.0.1", nullptr), entry("::1", nullptr)}};
        const I eth0{"52:54:00:12:34:56",
                     {entry("10.0.0.5", "10.0.0.255"), entry("fe80::1", nullptr),
                      entry("192.168.1.7", "192.168.1.255")}};
        const I v6only{"52:54:00:aa:bb:cc", {entry("2001:db8::5", nullptr)}};
        const I eth1{"52:54:00:65:43:21", {entry("172.16.0.9", "172.16.255.255")}};
        QTest::newRow("two interfaces, the first with two addresses")
            << QList<I>{lo, eth0, v6only, eth1}
            << "MAC=52:54:00:12:34:56[IP=10.0.0.5 IP=192.168.1.7]"
               "MAC=52:54:00:65:43:21[IP=172.16.0.9]";
        QTest::newRow("loopback alone") << QList<I>{lo} << "";
        QTest::newRow("no interfaces") << QList<I>{} << "";
    }
    void interfaceText()
    {
        QFETCH(QList<HostIdentity::Interface>, interfaces);
        QFETCH(QString, text);
        QCOMPARE(HostIdentity::interfaceText(interfaces), text);
        QCOMPARE(HostIdentity::windowTitle(QStringLiteral("ws-17"), text),
                 QStringLiteral("Zelkon-просмотр логов. Имя компьютера ws-17 ") + text);
    }

    // The registry values the constructor reads (the About box, shown once the start-up ran,
    // is the start-up test's).
    void settings_data()
    {
        QTest::addColumn<QStringList>("values"); // name=value pairs of group "Zelkon"
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("empty registry") << QStringList() << "localhost"
                                        << "-" << "-" << 90;
        QTest::newRow("server installation")
            << QStringList{"Build=2.4", "journalview=1.0.7", "MainP=7680"} << "localhost"
            << "1.0.7" << "S 2.4" << 30;
        QTest::newRow("client") << QStringList{"Build=2.4", "iphost=10.0.0.5"} << "10.0.0.5"
                                << "-" << "C 2.4" << 90;
    }
    void settings()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, host);
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(int, lifetime);
        for (const QString &pair : values)
            Registry::setValue(QStringLiteral("Zelkon"), pair.section('=', 0, 0),
                               pair.section('=', 1));
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(access.hostName(), host);
        QCOMPARE(access.versionText(), version);
        QCOMPARE(access.buildText(), build);
        QCOMPARE(int(access.passwordLifetime()), lifetime);

    }

};

QTEST_MAIN(TestJournalviewWindow)
#include "tst_journalviewwindow.moc"
