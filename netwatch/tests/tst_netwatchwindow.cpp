#include "MainWindow.h"
#include "startup/StartupSequence.h"

#include "ChoiceAnswerer.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "widgets/ZelkonChoise.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSound>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTest>

#include <memory>

namespace {
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}
} // namespace

class TestNetwatchWindow : public QObject
{
    Q_OBJECT

private:
    FreshRegistry m_registry;
    std::unique_ptr<WorkFolder> m_work;

    // The registry of the test: an INI text standing for HKLM\SOFTWARE.
    void registry(const QString &ini) { QVERIFY(m_registry.write(ini)); }

    // Starts the window from a working directory of this name.
    void workIn(const QString &name) { QVERIFY(m_work->enter(name)); }

    // The start-up runs as soon as the event loop does. Without a database it ends at its first
    // question; this waits for its end, pressing Escape on whatever it asks (the login dialog,
    // the offer to change the server address, the event log's failure) as an operator who
    // declines would, so that a test of the window's own parts sees only its own boxes. The
    // start-up itself is tested in tst_netwatchstartup.
    static void endStartUp(MainWindow &w)
    {
        QTimer escape;
        connect(&escape, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        escape.start(10);
        QTRY_VERIFY(w.findChild<StartupSequence *>() && !QApplication::activeModalWidget());
    }

    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        m_work = std::make_unique<WorkFolder>();
        registry(QStringLiteral("[Zelkon]\nLocation=/opt/zelkon\n"));
        workIn(QStringLiteral("work"));
    }

    void cleanup() { m_work.reset(); }

    void formObjects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("layout"); // the grid holding it, alone at row 0, column 0
        QTest::newRow("central") << "centralWidget"
                                 << "QWidget"
                                 << "";
        QTest::newRow("view") << "gvMAPViewer"
                              << "QGraphicsView"
                              << "gridLayout";
        QTest::newRow("menu bar") << "menuBar"
                                  << "QMenuBar"
                                  << "";
        QTest::newRow("status bar") << "statusBar"
                                    << "QStatusBar"
                                    << "";
        QTest::newRow("circle dock") << "dockKrugList"
                                     << "QDockWidget"
                                     << "";
        QTest::newRow("circle content") << "dockWidgetContents_2"
                                        << "QWidget"
                                        << "";
        QTest::newRow("circle list") << "lstKrugs"
                                     << "QListWidget"
                                     << "gridLayout_2";
        QTest::newRow("station dock") << "dockRVSList"
                                      << "QDockWidget"
                                      << "";
        QTest::newRow("station content") << "dockWidgetContents_3"
                                         << "QWidget"
                                         << "";
        QTest::newRow("station list") << "lstRVS"
                                      << "QListWidget"
                                      << "gridLayout_3";
        QTest::newRow("property dock") << "dockRVSProp"
                                       << "QDockWidget"
                                       << "";
        QTest::newRow("property content") << "dockWidgetContents_4"
                                          << "QWidget"
                                          << "";
        QTest::newRow("property list") << "lstRVSProp"
                                       << "QListWidget"
                                       << "gridLayout_4";
        QTest::newRow("tool bar") << "MainToolBar"
                                  << "QToolBar"
                                  << "";
        QTest::newRow("event dock") << "dockEvents"
                                    << "QDockWidget"
                                    << "";
        QTest::newRow("event content") << "dockWidgetContents"
                                       << "QWidget"
                                       << "";
        QTest::newRow("event table") << "tableEvent"
                                     << "QTableView"
                                     << "gridLayout_6";
    }

    void formObjects()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, layout);
        MainWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        auto *o = w.findChild<QWidget *>(name);
        QVERIFY2(o, qPrintable(name));
        QCOMPARE(QString::fromLatin1(o->metaObject()->className()), className);
        if (!layout.isEmpty()) {
            auto *grid = w.findChild<QGridLayout *>(layout);
            QVERIFY(grid);
            QCOMPARE(grid->count(), 1);
            QCOMPARE(grid->itemAtPosition(0, 0)->widget(), o);
            QCOMPARE(grid->spacing(), 6);
            QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
        }
    }

    void windowAndDocks()
    {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelkon-Мониторинг"));
        QCOMPARE(w.size(), QSize(1096, 697));
        QVERIFY(!w.documentMode());
        QCOMPARE(w.centralWidget(), child<QWidget>(w, "centralWidget"));
        QCOMPARE(child<QGraphicsView>(w, "gvMAPViewer")->contextMenuPolicy(),
                 Qt::CustomContextMenu);
        QCOMPARE(child<QListWidget>(w, "lstRVS")->contextMenuPolicy(), Qt::CustomContextMenu);

        const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
        for (const char *name : {"dockKrugList", "dockRVSList", "dockRVSProp"}) {
            auto *dock = child<QDockWidget>(w, name);
            QCOMPARE(dock->allowedAreas(), sides);
            QCOMPARE(w.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        }
        auto *events = child<QDockWidget>(w, "dockEvents");
        QCOMPARE(events->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
        QCOMPARE(w.dockWidgetArea(events), Qt::BottomDockWidgetArea);
        QCOMPARE(w.toolBarArea(child<QToolBar>(w, "MainToolBar")), Qt::TopToolBarArea);

        QCOMPARE(child<QDockWidget>(w, "dockKrugList")->windowTitle(),
                 QStringLiteral("Список кругов"));
        QCOMPARE(child<QDockWidget>(w, "dockRVSList")->windowTitle(),
                 QStringLiteral("Список элементов радиосети"));
        QCOMPARE(child<QDockWidget>(w, "dockRVSProp")->windowTitle(),
                 QStringLiteral("Свойства элементов радиосети"));
        QCOMPARE(events->windowTitle(), QStringLiteral("События"));
        QCOMPARE(child<QToolBar>(w, "MainToolBar")->windowTitle(), QStringLiteral("toolBar"));

        // The circle and station lists are never offered; the other two docks follow the
        // settings (shown by default).
        w.show();
        QVERIFY(child<QDockWidget>(w, "dockKrugList")->isHidden());
        QVERIFY(child<QDockWidget>(w, "dockRVSList")->isHidden());
        QVERIFY(!child<QAction>(w, "SHKrugList")->isVisible());
        QVERIFY(!child<QAction>(w, "SHRVSList")->isVisible());
        QVERIFY(child<QDockWidget>(w, "dockRVSProp")->isVisible());
        QVERIFY(events->isVisible());
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("menu");
        QTest::newRow("open") << "MAP_Open"
                              << "Открыть карту радиосети" << false << "menu";
        QTest::newRow("close") << "MAP_Close"
                               << "Закрыть карту радиосети" << false << "menu";
        QTest::newRow("exit") << "act_Exit"
                              << "Выход" << false << "menu";
        QTest::newRow("circles") << "SHKrugList"
                                 << "Список кругов" << true << "menu_2";
        QTest::newRow("stations") << "SHRVSList"
                                  << "Список элементов радиосети" << true << "menu_2";
        QTest::newRow("properties") << "SHRVSProp"
                                    << "Свойства элементов радиосети" << true << "menu_2";
        QTest::newRow("mini map") << "SHMiniMAP"
                                  << "Миникарта" << true << "";
        QTest::newRow("events") << "action"
                                << "События" << true << "menu_2";
        QTest::newRow("about") << "action_2"
                               << "О программе" << false << "menu_3";
        QTest::newRow("help") << "action_3"
                              << "Справка" << false << "menu_3";
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, checkable);
        QFETCH(QString, menu);
        MainWindow w;
        auto *a = w.findChild<QAction *>(name);
        QVERIFY(a);
        QCOMPARE(a->parent(), &w);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->isCheckable(), checkable);
        QCOMPARE(a->isChecked(), checkable);
        QStringList menus;
        for (QMenu *m : w.findChildren<QMenu *>()) {
            if (m->actions().contains(a))
                menus << m->objectName();
        }
        QCOMPARE(menus, menu.isEmpty() ? QStringList() : QStringList{menu});
    }

    void menus()
    {
        MainWindow w;
        QStringList titles;
        for (QAction *a : child<QMenuBar>(w, "menuBar")->actions())
            titles << a->menu()->objectName() + QLatin1Char('=') + a->text();
        QCOMPARE(titles, QStringList({"menu=Карта", "menu_2=Внешний вид", "menu_3=Справка"}));
        QCOMPARE(menuTexts(child<QMenu>(w, "menu")),
                 QStringList({"Открыть карту радиосети", "Закрыть карту радиосети", "|", "Выход"}));
        QCOMPARE(menuTexts(child<QMenu>(w, "menu_2")),
                 QStringList({"Список кругов", "Список элементов радиосети",
                              "Свойства элементов радиосети", "События"}));
        QCOMPARE(menuTexts(child<QMenu>(w, "menu_3")), QStringList({"О программе", "Справка"}));
    }

    void eventTable()
    {
        MainWindow w;
        auto *table = child<QTableView>(w, "tableEvent");
        QAbstractItemModel *rows = table->model();
        QCOMPARE(rows->columnCount(), 5);
        QCOMPARE(rows->rowCount(), 0);
        const QStringList headers{"Объект", "Событие", "Значение события", "Дата Время",
                                  "Комментарий"};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(rows->headerData(c, Qt::Horizontal).toString(), headers.at(c));
            QCOMPARE(rows->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignCenter));
        }
        QCOMPARE(table->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(table->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(table->midLineWidth(), 0);
        QVERIFY(table->hasAutoScroll());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void aboutBox_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::newRow("nothing recorded") << "[Zelkon]\nLocation=/opt\n"
                                          << "-"
                                          << "-";
        QTest::newRow("server machine") << "[Zelkon]\nBuild=2.4.17\nnetwatch=1.0.9\n"
                                        << "S 2.4.17"
                                        << "1.0.9";
        QTest::newRow("explicit localhost") << "[Zelkon]\niphost=localhost\nBuild=7\n"
                                            << "S 7"
                                            << "-";
        // Another machine's name for the server, but one that refuses at once: an address no
        // one answers would hold the start-up for the whole connection time-out.
        QTest::newRow("workstation") << "[Zelkon]\niphost=127.0.0.2\nBuild=2.4.17\n"
                                     << "C 2.4.17"
                                     << "-";
    }

    void aboutBox()
    {
        QFETCH(QString, ini);
        QFETCH(QString, build);
        QFETCH(QString, version);
        registry(ini);
        MainWindow w;
        endStartUp(w);
        ModalAnswerer answerer;
        child<QAction>(w, "action_2")->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
        const QStringList lines{"",
                                " ",
                                "\"Zelkon-Мониторинг\" ",
                                " ",
                                "Программа мониторинга объектов радиосети ",
                                " ",
                                "",
                                "Версия сборки: " + build,
                                "Версия ПО: " + version};
        QCOMPARE(answerer.seen().at(0).text, lines.join(QLatin1Char('\n')));
    }

    // "Справка" in an installation without its help page names the missing file.
    void helpWithoutItsPage()
    {
        const QString location = m_work->path(QStringLiteral("install"));
        registry(QStringLiteral("[Zelkon]\nLocation=") + location + QLatin1Char('\n'));
        MainWindow w;
        endStartUp(w);
        ModalAnswerer answerer;
        child<QAction>(w, "action_3")->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Справка"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Файл справки не найден:\n") +
                                                 location + QStringLiteral("/help/default.html"));
    }

    // The working directory's name decides first; otherwise the registry's groups.
    void registryGroup_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("location");
        const QString first = QStringLiteral("[Zelkon]\nLocation=/opt/zelkon\n");
        const QString second = QStringLiteral("[Zelkon-2]\nLocation=/opt/zelkon-2\n");
        QTest::newRow("only Zelkon") << first << "work"
                                     << "Zelkon"
                                     << "/opt/zelkon";
        QTest::newRow("only Zelkon-2") << second << "work"
                                       << "Zelkon-2"
                                       << "/opt/zelkon-2";
        QTest::newRow("started in Zelkon-2, registry has Zelkon") << first << "Zelkon-2"
                                                                  << "Zelkon-2"
                                                                  << "";
        QTest::newRow("started in Zelkon, both present") << first + second << "opt/Zelkon"
                                                         << "Zelkon"
                                                         << "/opt/zelkon";
        QTest::newRow("other groups ignored") << "[MySQL AB]\nx=1\n[Zelkon-2]\nLocation=/z\n"
                                              << "zelkon"
                                              << "Zelkon-2"
                                              << "/z";
    }

    void registryGroup()
    {
        QFETCH(QString, ini);
        QFETCH(QString, dir);
        QFETCH(QString, group);
        QFETCH(QString, location);
        registry(ini);
        workIn(dir);
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(w.settingsFound());
        QCOMPARE(w.settings().group, group);
        QCOMPARE(w.settings().location, location);
        QCOMPARE(answerer.seen().size(), 0);
    }

    // Both installations present and the working directory names neither: the operator
    // chooses, and closing the dialog keeps the first installation.
    void registryGroupChosen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("location");
        QTest::newRow("second chosen") << "Zelkon-2"
                                       << "Zelkon-2"
                                       << "/opt/zelkon-2";
        QTest::newRow("first chosen") << "Zelkon"
                                      << "Zelkon"
                                      << "/opt/zelkon";
        QTest::newRow("closed without a choice") << ""
                                                 << "Zelkon"
                                                 << "/opt/zelkon";
    }

    void registryGroupChosen()
    {
        QFETCH(QString, button);
        QFETCH(QString, group);
        QFETCH(QString, location);
        registry(QStringLiteral("[Zelkon]\nLocation=/opt/zelkon\n"
                                "[Zelkon-2]\nLocation=/opt/zelkon-2\n"));
        ChoiceAnswerer choice(button);
        MainWindow w;
        QCOMPARE(choice.offered(), QStringList({"Zelkon", "Zelkon-2"}));
        QCOMPARE(w.settings().group, group);
        QCOMPARE(w.settings().location, location);
        QVERIFY(!w.findChild<ZelkonChoise *>());
    }

    void noRegistryGroup_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("dir");
        QTest::newRow("empty registry") << ""
                                        << "work";
        QTest::newRow("other groups only") << "[MySQL AB]\nLocation=/usr\n[zelkon]\nx=1\n"
                                           << "Zelkon-3";
    }

    void noRegistryGroup()
    {
        QFETCH(QString, ini);
        QFETCH(QString, dir);
        registry(ini);
        workIn(dir);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        MainWindow w;
        QVERIFY(!w.settingsFound());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка"));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Не удалось определить версию Zelkon-а"));
        QCOMPARE(answerer.seen().at(0).answer, QStringLiteral("OK"));
        QVERIFY(!w.isVisible());
    }

    // The packed words as the monitor takes them: docks, full screen, sound, polling period and
    // the silent rounds that make "no link".
    void packedWords_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<bool>("properties");
        QTest::addColumn<bool>("events");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("monitorOnOpen");
        QTest::addColumn<bool>("openLastMap");
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("absent") << "" << true << true << false << false << false << 0 << 28000 << 10
                                << 1023 << 90;
        QTest::newRow("dialog defaults")
            << "MainP=19421696\nMonP=41971715\n"
            << true << true << false << false << false << 0 << 28000 << 10 << 1023 << 90;
        QTest::newRow("zero") << "MainP=0\nMonP=0\n"
                              << false << false << false << false << false << 0 << 28000 << 1 << 1
                              << 0;
        QTest::newRow("not a number")
            << "MonP=abc\n"
            << false << false << false << false << false << 0 << 28000 << 1 << 1 << 90;
        QTest::newRow("hour, 10 rounds, events only")
            << "MonP=45629442\n"
            << false << true << false << false << false << 0 << 3600000 << 10 << 1023 << 90;
        // 4 + 8 + 16 + sound 1 + 60 s + 3 rounds
        QTest::newRow("full screen, automatic, beep")
            << QStringLiteral("MonP=%1\n").arg(4 + 8 + 16 + 32 + (60 << 10) + (3 << 22)) << false
            << false << true << true << true << 1 << 60000 << 3 << 7 << 90;
        QTest::newRow("sound file, 15 rounds")
            << QStringLiteral("MonP=%1\n").arg(3 + 64 + (30 << 10) + (15 << 22)) << true << true
            << false << false << false << 2 << 30000 << 15 << 0x7FFF << 90;
        QTest::newRow("only the low 32 bits count")
            << "MainP=4295223296\nMonP=4294967299\n"
            << true << true << false << false << false << 0 << 28000 << 1 << 1 << 1000;
    }

    void packedWords()
    {
        QFETCH(QString, values);
        QFETCH(bool, properties);
        QFETCH(bool, events);
        QFETCH(bool, maximized);
        QFETCH(bool, monitorOnOpen);
        QFETCH(bool, openLastMap);
        QFETCH(int, sound);
        QFETCH(int, period);
        QFETCH(int, rounds);
        QFETCH(int, mask);
        QFETCH(int, lifetime);
        registry("[Zelkon]\nLocation=/opt/zelkon\nSoundWay=/opt/zelkon/alarm.wav\n" + values);
        MainWindow w;
        const MainWindow::Settings &s = w.settings();
        QCOMPARE(s.showProperties, properties);
        QCOMPARE(s.showEvents, events);
        QCOMPARE(s.maximized, maximized);
        QCOMPARE(s.monitorOnOpen, monitorOnOpen);
        QCOMPARE(s.openLastMap, openLastMap);
        QCOMPARE(s.openLastMapOnce, openLastMap);
        QCOMPARE(int(s.soundMode), sound);
        QCOMPARE(s.pollPeriod, period);
        QCOMPARE(int(s.silentRounds), rounds);
        QCOMPARE(int(s.silentMask), mask);
        QCOMPARE(int(s.passwordLifetime), lifetime);

        // Applied at once: docks and their menu entries, full screen, the alarm sound object.
        w.show();
        QCOMPARE(child<QDockWidget>(w, "dockRVSProp")->isVisible(), properties);
        QCOMPARE(child<QAction>(w, "SHRVSProp")->isChecked(), properties);
        QCOMPARE(child<QDockWidget>(w, "dockEvents")->isVisible(), events);
        QCOMPARE(child<QAction>(w, "action")->isChecked(), events);
        QCOMPARE(w.isMaximized(), maximized);
        auto *alarm = w.findChild<QSound *>();
        QCOMPARE(alarm != nullptr, sound != 0);
        if (alarm)
            QCOMPARE(alarm->fileName(), QStringLiteral("/opt/zelkon/alarm.wav"));
    }

    void textValues_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("expected"); // database, server, last map, sound, MonAC
        QTest::newRow("defaults") << "[Zelkon]\nLocation=/opt\n"
                                  << QStringList{"zelkondb", "localhost", "", "", ""};
        QTest::newRow("all present")
            << "[Zelkon]\nnamebd=rail\niphost=10.1.0.2\nLastMap=Участок 3\n"
               "SoundWay=/opt/zelkon/alarm.wav\nMonAC=03:00:00\n"
            << QStringList{"rail", "10.1.0.2", "Участок 3", "/opt/zelkon/alarm.wav", "03:00:00"};
    }

    void textValues()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, expected);
        registry(ini);
        MainWindow w;
        const MainWindow::Settings &s = w.settings();
        QCOMPARE(QStringList({s.databaseName, s.serverAddress, s.lastMap, s.soundPath, s.schedule}),
                 expected);
    }
};

QTEST_MAIN(TestNetwatchWindow)
#include "tst_netwatchwindow.moc"
