#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ui_MainWindow.h"

#include "account/SettingsWords.h"
#include "platform/Registry.h"

#include "DesktopFont.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QDockWidget>
#include <QStatusBar>
#include <QStyleOptionDockWidget>
#include <QToolBar>
#include <QTest>
#include <QSignalSpy>

namespace {
QString sizeText(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}
} // namespace

// The map editor's window without a server: its form, what the constructor reads from the
// registry, and the controls that need no start-up. A window made here is destroyed before its
// start-up timer can fire.
class TestChartmakerWindow : public QObject
{
    Q_OBJECT

private:
    FreshRegistry m_registry;
    WorkFolder m_work;

private slots:
    void initTestCase()
    {
        // No "logo.ico" here.
        QVERIFY(m_work.enter(QStringLiteral("work")));
    }

    void init() { m_registry.next(); }

    void formWindowAndMenus()
    {
        QMainWindow w;
        Ui::MainWindow ui;
        ui.setupUi(&w);

        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelkon-Редактор карт"));
        QCOMPARE(w.size(), QSize(800, 600));
        QVERIFY(!w.isModal());
        QCOMPARE(w.dockOptions(), QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
        QVERIFY(!w.findChild<QToolBar *>());
        QVERIFY(!w.findChild<QStatusBar *>());

        QCOMPARE(w.centralWidget()->objectName(), QStringLiteral("centralWidget"));
        QCOMPARE(ui.gridLayout->spacing(), 6);
        QCOMPARE(ui.gridLayout->contentsMargins(), QMargins(11, 11, 11, 11));
        QCOMPARE(ui.gridLayout->itemAtPosition(0, 0)->widget(), ui.gvMAPViewer);
        QCOMPARE(ui.gvMAPViewer->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(ui.gvMAPViewer->frameShape(), QFrame::WinPanel);
        QCOMPARE(ui.gvMAPViewer->frameShadow(), QFrame::Sunken);

        QCOMPARE(ui.menuBar->objectName(), QStringLiteral("menuBar"));
        QStringList menus;
        for (QAction *a : ui.menuBar->actions())
            menus << a->menu()->objectName() + QLatin1Char('=') + a->text();
        QCOMPARE(menus, QStringList({"menu=Карта", "menu_2=Внешний вид", "menu_3=Редактирование",
                                     "menu_4=Справка"}));
        QCOMPARE(ModalAnswerer::menuNames(ui.menu),
                 QStringList({"MAP_New", "MAP_Open", "MAP_Close", "-", "MAP_Save", "MAP_Delete", "-",
                              "MAP_LoadFile", "MAP_SaveFile", "-", "Prog_Exit"}));
        QCOMPARE(ModalAnswerer::menuNames(ui.menu_2),
                 QStringList({"SHKrugList", "SHRVSList", "SHRVSProp", "SHMAPProp", "aMiniMAP"}));
        QCOMPARE(ModalAnswerer::menuNames(ui.menu_3),
                 QStringList({"actAddKrug", "actChangeKrug", "actRemoveKrug", "-", "actAddRVS",
                              "actChangeRVS", "actRemoveRVS", "-", "actAddLink", "-",
                              "actAddMapKLUB"}));
        QCOMPARE(ModalAnswerer::menuNames(ui.menu_4), QStringList({"aAboutPO", "aHelper"}));
    }

    void formActions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checkable");
        const struct
        {
            const char *name, *caption;
            bool enabled, checkable;
        } rows[] = {
            {"MAP_New", "Создать карту радиосети", true, false},
            {"MAP_Open", "Открыть карту радиосети", true, false},
            {"MAP_Close", "Закрыть Карту радиосети", true, false},
            {"MAP_Save", "Сохранить карту радиосети", true, false},
            {"MAP_Delete", "Удалить карту радиосети", true, false},
            {"MAP_LoadFile", "Загрузить карту из файла", true, false},
            {"MAP_SaveFile", "Сохранить карту в файл", true, false},
            {"Prog_Exit", "Выход", true, false},
            {"SHKrugList", "Список кругов", true, true},
            {"SHRVSList", "Список радиостанций", true, true},
            {"SHRVSProp", "Свойства радиостанции", true, true},
            {"SHMAPProp", "Свойства карты", true, true},
            {"aMiniMAP", "Миникарта", true, true},
            {"actAddKrug", "Добавить круг", false, false},
            {"actChangeKrug", "Изменить круг", false, false},
            {"actRemoveKrug", "Удалить круг", false, false},
            {"actAddRVS", " Добавить элемент радиосети", false, false},
            {"actChangeRVS", "Изменить элемент радиосети", false, false},
            {"actRemoveRVS", "Удалить элемент радиосети", false, false},
            {"actAddLink", "Настроить связи", false, false},
            {"actAddMapKLUB", "Загрузить карту КЛУБ", false, false},
            {"aAboutPO", "О программе", true, false},
            {"aHelper", "Справка", true, false},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromUtf8(r.caption)
                                  << r.enabled << r.checkable;
    }

    void formActions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(bool, checkable);
        QMainWindow w;
        Ui::MainWindow ui;
        ui.setupUi(&w);
        auto *a = w.findChild<QAction *>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->isEnabled(), enabled);
        QCOMPARE(a->isCheckable(), checkable);
        QCOMPARE(a->isChecked(), checkable);
        QVERIFY(a->isVisible());
        QVERIFY(a->shortcut().isEmpty());
        QVERIFY(a->icon().isNull());
    }

    void formDocks()
    {
        QMainWindow w;
        Ui::MainWindow ui;
        ui.setupUi(&w);
        QStringList docks;
        for (QDockWidget *d : w.findChildren<QDockWidget *>()) {
            QVERIFY(d->features().testFlag(QDockWidget::DockWidgetMovable));
            QVERIFY(d->features().testFlag(QDockWidget::DockWidgetFloatable));
            QVERIFY(!d->features().testFlag(QDockWidget::DockWidgetClosable));
            docks << QStringLiteral("%1|%2|%3|%4")
                         .arg(d->objectName(), d->windowTitle())
                         .arg(w.dockWidgetArea(d) == Qt::LeftDockWidgetArea ? "left" : "right")
                         .arg(sizeText(d->minimumSize()));
        }
        QCOMPARE(docks, QStringList({
                            "dockKrugList|Список кругов|left|218x113",
                            "dockRVSList|Список элементов радиосети|left|168x140",
                            "dockMAPProp|Свойства Карты|right|288x319",
                            "dockRVSProp|Свойства элементов радиосети|left|91x113",
                            "dockMiniMAP|Миникарта|right|0x0",
                        }));

        QCOMPARE(ui.lstKrugs->parentWidget()->parentWidget(), ui.dockKrugList);
        QCOMPARE(ui.lstKrugs->minimumWidth(), 200);
        QCOMPARE(ui.lstKrugs->maximumWidth(), 200);
        QCOMPARE(sizeText(ui.lstRVS->minimumSize()), QStringLiteral("150x100"));
        QCOMPARE(ui.lstRVS->maximumWidth(), 200);
        QCOMPARE(ui.lstRVSProp->maximumWidth(), 200);
        for (QWidget *v : {static_cast<QWidget *>(ui.lstKrugs), static_cast<QWidget *>(ui.lstRVS),
                           static_cast<QWidget *>(ui.lstRVSProp),
                           static_cast<QWidget *>(ui.gvMiniMAPViewer)})
            QCOMPARE(v->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(ui.gvMiniMAPViewer->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        QCOMPARE(ui.lstRVSProp->parentWidget()->parentWidget(), ui.dockRVSProp);
        QCOMPARE(ui.gvMiniMAPViewer->parentWidget()->parentWidget(), ui.dockMiniMAP);
    }

    // At the desktop fonts every dock's title is read whole in the window the editor opens
    // ("Свойства элементов радиосети", not "Свойства элементов радио…").
    void dockTitlesWhole_data()
    {
        QTest::addColumn<int>("pixels");
        for (int pixels : {12, 13, 16})
            QTest::addRow("%d px", pixels) << pixels;
    }

    void dockTitlesWhole()
    {
        QFETCH(int, pixels);
        const DesktopFont font(pixels);
        MainWindow w;
        MainWindowTestAccess(w).withoutStartUp({});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList cut;
        for (QDockWidget *dock : w.findChildren<QDockWidget *>()) {
            if (!dock->isVisible())
                continue;
            QStyleOptionDockWidget option;
            option.initFrom(dock);
            option.title = dock->windowTitle();
            option.movable = option.floatable = true;
            option.closable = false;
            option.rect = QRect(0, 0, dock->width(), 20);
            const QRect text =
                dock->style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option, dock);
            if (dock->fontMetrics().horizontalAdvance(option.title) > text.width())
                cut << QStringLiteral("%1 (%2 of %3 px)")
                           .arg(option.title)
                           .arg(text.width())
                           .arg(dock->fontMetrics().horizontalAdvance(option.title));
        }
        QCOMPARE(cut, QStringList());
    }

    void formMapProperties()
    {
        QMainWindow w;
        Ui::MainWindow ui;
        ui.setupUi(&w);
        QCOMPARE(ui.edtNameMAP->text(), QStringLiteral("Карта1"));
        QCOMPARE(ui.edtNameMAP->maxLength(), 256);
        QCOMPARE(ui.edtNameMAP->minimumWidth(), 210);
        QCOMPARE(ui.edtNameMAP->font().family(), QStringLiteral("Miriam Fixed"));
        QCOMPARE(ui.edtNameMAP->font().pointSize(), 8);
        QCOMPARE(ui.edtNameMAP->font().weight(), int(QFont::Normal));
        for (QSpinBox *s : {ui.spnWidth, ui.spnHeight}) {
            QCOMPARE(s->minimum(), 10);
            QCOMPARE(s->maximum(), 100000);
            QCOMPARE(s->singleStep(), 10);
            QCOMPARE(s->value(), 2000);
            QCOMPARE(s->displayIntegerBase(), 10);
        }
        QCOMPARE(ui.spnScaleMAP->minimum(), 1);
        QCOMPARE(ui.spnScaleMAP->maximum(), 1000);
        QCOMPARE(ui.spnScaleMAP->singleStep(), 10);
        QCOMPARE(ui.spnScaleMAP->value(), 100);
        QCOMPARE(ui.spnScaleMAP->suffix(), QStringLiteral("%"));
        QCOMPARE(ui.chkBackground->text(), QStringLiteral("Отображать фон"));
        QVERIFY(!ui.chkBackground->isChecked());
        QCOMPARE(ui.toolButton->text(), QStringLiteral("Изменить фон..."));
        QStringList items;
        for (int i = 0; i < ui.comboBox->count(); ++i)
            items << ui.comboBox->itemText(i);
        QCOMPARE(items, QStringList({"Всё", "Включенные в круги", "Не включенные в круги",
                                     "Только выделенный круг"}));
        QCOMPARE(ui.comboBox->currentIndex(), 0);

        // Labels and fields from top to bottom, left to right.
        QStringList rows;
        QWidget *contents = ui.dockMAPProp->widget();
        for (QWidget *child : contents->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto *label = qobject_cast<QLabel *>(child))
                rows << label->text();
            else
                rows << child->objectName();
        }
        QCOMPARE(rows, QStringList({"Название", "edtNameMAP", "Ширина:", "spnWidth", "Длина:",
                                    "spnHeight", "Масштаб", "spnScaleMAP", "chkBackground",
                                    "toolButton", "Режим отобр. радиостанций в кругах:",
                                    "comboBox"}));
    }

    // Before start-up has made the scene, nothing offers to work on a map; leaving, help and About
    // are there from the start.
    void beforeStartUp()
    {
        MainWindow w;
        for (const char *name : {"MAP_New", "MAP_Open", "MAP_Save", "MAP_Delete", "MAP_LoadFile",
                                 "MAP_SaveFile", "actAddKrug", "actAddRVS", "actAddLink"})
            QVERIFY2(!w.findChild<QAction *>(name)->isEnabled(), name);
        for (const char *name : {"Prog_Exit", "aAboutPO", "aHelper", "MAP_Close"})
            QVERIFY2(w.findChild<QAction *>(name)->isEnabled(), name);
        QVERIFY(w.windowIcon().pixmap(16).isNull()); // no logo.ico, and no message
    }

    void dockSettings_data()
    {
        QTest::addColumn<QString>("mep"); // empty: absent
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<bool>("maximized");
        const QList<bool> all{true, true, true, true, true};
        const QList<bool> none{false, false, false, false, false};
        QTest::newRow("absent") << QString() << all << false;
        QTest::newRow("0") << "0" << none << false;
        QTest::newRow("bit 5 and all docks") << "63" << all << true;
        QTest::newRow("bit 5 alone") << "32" << none << true;
        // Bits 0..4: circle list, element list, element properties, map properties, mini-map.
        QTest::newRow("circle list and map properties")
            << "9" << QList<bool>{true, false, false, true, false} << false;
        QTest::newRow("element properties and mini-map")
            << "20" << QList<bool>{false, false, true, false, true} << false;
    }

    void dockSettings()
    {
        QFETCH(QString, mep);
        QFETCH(QList<bool>, shown);
        QFETCH(bool, maximized);
        if (!mep.isNull())
            Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("MEP"), mep);
        MainWindow w;
        const char *docks[] = {"dockKrugList", "dockRVSList", "dockRVSProp", "dockMAPProp",
                               "dockMiniMAP"};
        const char *actions[] = {"SHKrugList", "SHRVSList", "SHRVSProp", "SHMAPProp", "aMiniMAP"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(!w.findChild<QDockWidget *>(docks[i])->isHidden(), shown[i]);
            QCOMPARE(w.findChild<QAction *>(actions[i])->isChecked(), shown[i]);
        }
        QCOMPARE(w.isMaximized(), maximized);
        QCOMPARE(w.isVisible(), maximized); // only a maximised start shows the window at once

        // The menu entries show and hide their docks; the docks' own hiding leaves the marks.
        for (int i = 0; i < 5; ++i) {
            auto *action = w.findChild<QAction *>(actions[i]);
            auto *dock = w.findChild<QDockWidget *>(docks[i]);
            action->toggle();
            QCOMPARE(!dock->isHidden(), !shown[i]);
            dock->setVisible(shown[i]);
            QCOMPARE(action->isChecked(), !shown[i]);
        }
    }

    void registryTexts_data()
    {
        QTest::addColumn<QString>("iphost"); // null: absent
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("mainP");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("buildText");
        QTest::addColumn<QString>("versionText");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("all absent") << QString() << QString() << QString() << QString()
                                    << "localhost" << "-" << "-" << 90;
        QTest::newRow("server installation")
            << QString() << "2.4.1" << "2.4" << QString::number(30 << 8) << "localhost"
            << "S 2.4.1" << "2.4" << 30;
        QTest::newRow("localhost named") << "localhost" << "7" << QString() << QString()
                                         << "localhost" << "S 7" << "-" << 90;
        QTest::newRow("client") << "10.20.0.5" << "7" << "1.0" << QString::number(0x5A05)
                                << "10.20.0.5" << "C 7" << "1.0" << 0x5A;
        QTest::newRow("client without Build") << "10.20.0.5" << QString() << QString()
                                              << QString() << "10.20.0.5" << "-" << "-" << 90;
        QTest::newRow("letter case counts") << "LOCALHOST" << "7" << QString() << QString()
                                            << "LOCALHOST" << "C 7" << "-" << 90;
    }

    void registryTexts()
    {
        QFETCH(QString, iphost);
        QFETCH(QString, build);
        QFETCH(QString, version);
        QFETCH(QString, mainP);
        const QString group = QStringLiteral("Zelkon");
        const struct
        {
            const char *name;
            const QString &value;
        } values[] = {{"iphost", iphost}, {"Build", build}, {"chartmaker", version},
                      {"MainP", mainP}};
        for (const auto &v : values) {
            if (!v.value.isNull())
                Registry::setValue(group, QString::fromLatin1(v.name), v.value);
        }
        MainWindow w;
        MainWindowTestAccess access(w);
        QTEST(access.hostName(), "hostName");
        QTEST(access.buildText(), "buildText");
        QTEST(access.versionText(), "versionText");
        QTEST(int(access.passwordLifetime()), "lifetime");
    }

    // The element properties and the mini-map ask for a menu at the pointer, and get none.
    void rightClickOpensNoMenu()
    {
        MainWindow w;
        ModalAnswerer answerer;
        for (const char *name : {"lstRVSProp", "gvMiniMAPViewer"}) {
            auto *view = w.findChild<QAbstractScrollArea *>(name);
            QSignalSpy asked(view, &QWidget::customContextMenuRequested);
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    view->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(view->viewport(), &event);
            QCOMPARE(asked.size(), 1);
            QVERIFY(!QApplication::activePopupWidget());
        }
        QCOMPARE(answerer.seen().size(), 0);
    }
};

QTEST_MAIN(TestChartmakerWindow)
#include "tst_chartmakerwindow.moc"
