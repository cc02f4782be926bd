#include "CommandLine.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "ChoiceAnswerer.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "widgets/ZelkonChoise.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QTest>


namespace {
StationPrototype type(int number, const QString &name)
{
    StationPrototype p;
    p.Set_Type_Number(number);
    p.Set_Name(name);
    return p;
}
} // namespace

class TestStationSetupWindow : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    WorkFolder m_work;

    // The registry of the test: an INI text standing for HKLM\SOFTWARE.
    void registry(const QString &ini) { QVERIFY(m_registry.write(ini)); }

    // Starts the window from a working directory of this name.
    void workIn(const QString &name) { QVERIFY(m_work.enter(name)); }

    // The start-up runs as soon as the event loop does. Without a database it ends at its first
    // question; this waits for its end, pressing Escape on whatever it asks (the offer to change
    // the server address, the login dialog, the event log's failure) as an operator who declines
    // would, so that a test of the window's own parts sees only its own boxes. The start-up
    // itself is tested in tst_stationsetupstartup.
    static void endStartUp(MainWindow &w)
    {
        QVERIFY(ModalAnswerer::escapeUntil([&w] { return MainWindowTestAccess(w).startupRan(); }));
    }

    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *found = w.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no %s", name);
        return found;
    }

private slots:
    void init()
    {
        registry(QStringLiteral("[Zelkon]\nLocation=/opt/zelkon\n"));
        workIn(QStringLiteral("work"));
    }
    void cleanup() { m_work.leave(); }

    void window()
    {
        MainWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelkon-Конфигуратор"));
        QCOMPARE(w.size(), QSize(228, 242));
        QCOMPARE(w.minimumSize(), QSize(228, 100));
        QCOMPARE(w.maximumSize(), QSize(228, 600));
    }

    // The exchange question through the window's own slot: the box carries the caller's texts
    // and the slot returns the code of the button pressed.
    void exchangeQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("retry") << "Повторить" << 0x80000;
        QTest::newRow("skip") << "Пропустить" << 0x100000;
        QTest::newRow("skip all") << "Пропустить все" << 0x8000;
        QTest::newRow("abort") << "Прервать" << 0x40000;
    }
    void exchangeQuestion()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        MainWindow w;
        // The window's own start-up (no server here) is declined first.
        QVERIFY(ModalAnswerer::escapeUntil([&w] { return MainWindowTestAccess(w).startupRan(); },
                                           30000));
        ModalAnswerer answerer;
        answerer.answerMessageBoxText(button);
        QCOMPARE(w.Error_Message_Dialog(&w, QStringLiteral("Ошибка snmp сообщения"),
                                        QStringLiteral("Параметры: [Мощность]"),
                                        QStringLiteral("Недопустимое значение")),
                 code);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка snmp сообщения"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Параметры: [Мощность]"));
    }

    // The central widget from top to bottom: class, object name and text of each item.
    void form()
    {
        MainWindow w;
        auto *central = child<QWidget>(w, "centralWidget");
        auto *layout = qobject_cast<QVBoxLayout *>(central->layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->contentsMargins(), QMargins(11, 11, 11, 11));
        QStringList items;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QSpacerItem *spacer = item->spacerItem()) {
                QCOMPARE(spacer->sizeHint(), QSize(20, 40));
                QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
                QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
                items << QStringLiteral("spacer");
                continue;
            }
            QWidget *widget = item->widget();
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(widget))
                text = edit->text();
            else if (auto *box = qobject_cast<QGroupBox *>(widget))
                text = box->title();
            items << widget->objectName() + QLatin1Char('=') + text;
        }
        QCOMPARE(items, QStringList({"label=РВС:", "comboNameRVS=", "label_2=Тип РВС:",
                                     "comboTypeRVS=", "label_3=IP:", "edtIP=192.168.1.1", "spacer",
                                     "btnOpen=Открыть", "btnExit=Выход", "groupBox=Операция:"}));

        auto *names = child<QComboBox>(w, "comboNameRVS");
        QCOMPARE(names->count(), 1);
        QCOMPARE(names->itemText(0), QString());
        QCOMPARE(child<QComboBox>(w, "comboTypeRVS")->count(), 0);

        auto *ip = child<QLineEdit>(w, "edtIP");
        QCOMPARE(ip->inputMask(), QStringLiteral("999.999.999.999"));
        QCOMPARE(ip->inputMethodHints(), Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly);

        auto *open = child<QPushButton>(w, "btnOpen");
        QVERIFY(open->autoDefault());
        QVERIFY(!open->isDefault());

        auto *group = child<QGroupBox>(w, "groupBox");
        QVERIFY(group->isHidden());
        QCOMPARE(group->minimumSize(), QSize(210, 70));
        QCOMPARE(group->layout()->spacing(), 6);
        QCOMPARE(group->layout()->contentsMargins(), QMargins(11, 11, 11, 11));
        QCOMPARE(child<QRadioButton>(w, "radioConfig")->text(), QStringLiteral("Конфигурирование"));
        QVERIFY(child<QRadioButton>(w, "radioConfig")->isChecked());
        QCOMPARE(child<QRadioButton>(w, "radioSFunction")->text(), QStringLiteral("Спец. функция"));
        QVERIFY(!child<QRadioButton>(w, "radioSFunction")->isChecked());
    }

    void menus()
    {
        MainWindow w;
        auto *bar = child<QMenuBar>(w, "menuBar");
        QCOMPARE(bar->geometry(), QRect(0, 0, 228, 21));
        QStringList all;
        for (QAction *m : bar->actions()) {
            QStringList entries;
            for (QAction *a : m->menu()->actions())
                entries << a->objectName() + QLatin1Char('=') + a->text();
            all << m->menu()->objectName() + QLatin1Char('=') + m->text() + QLatin1Char('[') +
                       entries.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        QCOMPARE(all, QStringList({"menu=Файл[action=Выход]",
                                   "menu_2=Справка[action_2=Опрограмме,action_3=Справка]"}));
    }

    void exitCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "btnExit";
        QTest::newRow("menu") << "action";
    }
    void exitCloses()
    {
        QFETCH(QString, how);
        MainWindow w;
        w.show();
        endStartUp(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (auto *button = w.findChild<QPushButton *>(how))
            button->click();
        else
            w.findChild<QAction *>(how)->trigger();
        QVERIFY(!w.isVisible());
    }

    // The arguments after the program name, and what the window keeps of them.
    void commandLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("name");
        using L = QList<QByteArray>;
        QTest::newRow("none") << L() << ""
                              << ""
                              << "" << 0u << "";
        QTest::newRow("login alone") << L{"ivanov1"} << ""
                                     << ""
                                     << "" << 0u << "";
        QTest::newRow("login and password") << L{"ivanov1", "Secret-1"} << "ivanov1"
                                            << "Secret-1"
                                            << "" << 0u << "";
        QTest::newRow("three") << L{"ivanov1", "Secret-1", "10.0.0.7"} << "ivanov1"
                               << "Secret-1"
                               << "" << 0u << "";
        QTest::newRow("four") << L{"ivanov1", "Secret-1", "10.0.0.7", "12"} << "ivanov1"
                              << "Secret-1"
                              << "10.0.0.7" << 12u << "";
        QTest::newRow("five") << L{"ivanov1", "Secret-1", "10.0.0.7", "255", "Station"} << "ivanov1"
                              << "Secret-1"
                              << "10.0.0.7" << 255u << "Station";
        QTest::newRow("type 0") << L{"ivanov1", "pw", "10.0.0.7", "0"} << "ivanov1"
                                << "pw"
                                << "10.0.0.7" << 0u << "";
        QTest::newRow("type no number") << L{"ivanov1", "pw", "10.0.0.7", "12a"} << "ivanov1"
                                        << "pw"
                                        << "10.0.0.7" << 0u << "";
        QTest::newRow("negative type") << L{"ivanov1", "pw", "10.0.0.7", "-3"} << "ivanov1"
                                       << "pw"
                                       << "10.0.0.7" << 0u << "";
        QTest::newRow("address no address") << L{"ivanov1", "pw", "station-7", "3"} << "ivanov1"
                                            << "pw"
                                            << "station-7" << 3u << "";
        QTest::newRow("Cyrillic name")
            << L{"ivanov1", "pw", "10.0.0.7", "3", QStringLiteral("Станция Южная").toUtf8()}
            << "ivanov1"
            << "pw"
            << "10.0.0.7" << 3u << "Станция Южная";
        QTest::newRow("login with the prefix") << L{"zk2_ivanov1", "Пароль-1"} << "zk2_ivanov1"
                                               << "Пароль-1"
                                               << "" << 0u << "";
    }
    void commandLine()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, address);
        QFETCH(uint, type);
        QFETCH(QString, name);
        MainWindow w;
        CommandLine::apply(w, args);
        MainWindowTestAccess a(w);
        QCOMPARE(a.login(), login);
        QCOMPARE(a.password(), password);
        QCOMPARE(a.stationAddress(), address);
        QCOMPARE(a.stationType(), type);
        QCOMPARE(a.stationName(), name);
    }

    void about_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::newRow("nothing recorded") << "[Zelkon]\nLocation=/opt\n"
                                          << "-"
                                          << "-";
        QTest::newRow("server machine") << "[Zelkon]\nBuild=1.2\nstationsetup=3.0.1\n"
                                        << "S"
                                        << "3.0.1";
        QTest::newRow("explicit localhost") << "[Zelkon]\niphost=localhost\nBuild=1.2\n"
                                            << "S"
                                            << "-";
        // Another machine's name for the server, but one that refuses at once: an address no
        // one answers would hold the start-up for the whole connection time-out.
        QTest::newRow("workstation") << "[Zelkon]\niphost=127.0.0.2\nBuild=1.2\n"
                                     << "C1.2"
                                     << "-";
        QTest::newRow("other case is another server")
            << "[Zelkon]\niphost=LOCALHOST\nBuild=1.2\nstationsetup=3\n"
            << "C1.2"
            << "3";
    }
    void about()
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
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("АО \"Тарвел\" \n \n\"Zelkon-Конфигуратор\" \n \nПрограмма "
                                "конфигурирования \nобъектов радиосети \n \nВерсия сборки: ") +
                     build + QStringLiteral("\nВерсия ПО: ") + version);
    }

    // The registry group from the working directory or the registry, and the account prefix.
    void group_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("location");
        const QString both = "[Zelkon]\nLocation=/opt/a\n[Zelkon-2]\nLocation=/opt/b\n";
        QTest::newRow("directory begins with the word") << both << "Zelkon-2"
                                                        << "Zelkon-2"
                                                        << "zk2_"
                                                        << "/opt/b";
        QTest::newRow("directory of a group the registry lacks") << both << "Zelkon-north-3"
                                                                 << "Zelkon-north-3"
                                                                 << "zknorth3_"
                                                                 << "";
        QTest::newRow("directory only contains the word") << "[Zelkon]\nLocation=/opt/a\n"
                                                          << "Old-Zelkon"
                                                          << "Zelkon"
                                                          << ""
                                                          << "/opt/a";
        QTest::newRow("one group") << "[MySQL AB]\nx=1\n[Zelkon-2]\nLocation=/opt/b\n"
                                   << "tools"
                                   << "Zelkon-2"
                                   << "zk2_"
                                   << "/opt/b";
        QTest::newRow("first installation") << "[Zelkon]\nLocation=/opt/a\n"
                                            << "Zelkon"
                                            << "Zelkon"
                                            << ""
                                            << "/opt/a";
    }
    void group()
    {
        QFETCH(QString, ini);
        QFETCH(QString, dir);
        QFETCH(QString, group);
        QFETCH(QString, prefix);
        QFETCH(QString, location);
        registry(ini);
        workIn(dir);
        ModalAnswerer answerer;
        ChoiceAnswerer choice(QStringLiteral("-"));
        MainWindow w;
        QCOMPARE(w.settings().group, group);
        QCOMPARE(w.settings().accountPrefix, prefix);
        QCOMPARE(w.settings().location, location);
        QVERIFY(!choice.answered());
        QCOMPARE(answerer.seen().size(), 0);
    }

    // Two installations and a directory that names neither: the operator chooses; closing the
    // dialog keeps its preset.
    void groupChosen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("group");
        QTest::newRow("second chosen") << "Zelkon-2"
                                       << "Zelkon-2";
        QTest::newRow("first chosen") << "Zelkon"
                                      << "Zelkon";
        QTest::newRow("closed without a choice") << ""
                                                 << "Zelkon";
    }
    void groupChosen()
    {
        QFETCH(QString, button);
        QFETCH(QString, group);
        registry(QStringLiteral("[Zelkon-2]\nLocation=/opt/b\n[Zelkon]\nLocation=/opt/a\n"));
        workIn(QStringLiteral("tools"));
        ChoiceAnswerer choice(button);
        MainWindow w;
        QCOMPARE(choice.offered(), QStringList({"Zelkon", "Zelkon-2"}));
        QCOMPARE(w.settings().group, group);
        QVERIFY(!w.findChild<ZelkonChoise *>());
    }

    // Without an installation the program says so and ends before its window shows (the entry
    // function returns 0 when settingsFound() is false); nothing is started.
    void noGroup_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("dir");
        QTest::newRow("empty registry") << ""
                                        << "tools";
        QTest::newRow("word in another case") << "[zelkon]\nx=1\n[MySQL AB]\nx=1\n"
                                              << "zelkon";
        QTest::newRow("registry cannot be read") << "folder"
                                                 << "tools";
    }
    void noGroup()
    {
        QFETCH(QString, ini);
        QFETCH(QString, dir);
        const QString path = m_registry.next();
        if (ini == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        workIn(dir);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        MainWindow w;
        QVERIFY(!w.settingsFound());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Не удалось определить версию Zelkon-а"));
        QCOMPARE(answerer.seen().at(0).answer, QStringLiteral("OK"));
        QVERIFY(!w.isVisible());
    }

    void confP_data()
    {
        QTest::addColumn<QString>("value"); // "-": absent
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << "-" << 5000 << 3 << false << true;
        QTest::newRow("10 s, 10 attempts, list")
            << QString::number(10 | (10 << 12) | (1 << 17)) << 10000 << 10 << true << true;
        QTest::newRow("5 s, 3 attempts, no list")
            << QString::number(5 | (3 << 12)) << 5000 << 3 << false << false;
        QTest::newRow("time-out 0")
            << QString::number(0 | (2 << 12) | (1 << 16)) << 0 << 2 << true << true;
        QTest::newRow("widest fields") << QString::number(0xFFFFF) << 4095000 << 15 << true << true;
        QTest::newRow("no number") << "abc" << 0 << 0 << false << false;
    }
    void confP()
    {
        QFETCH(QString, value);
        QFETCH(int, timeout);
        QFETCH(int, attempts);
        QFETCH(bool, list);
        QFETCH(bool, shown);
        // A group exists in the store only with a value in it.
        registry(value == QLatin1String("-") ? QStringLiteral("[Zelkon]\nLocation=/opt\n")
                                             : QStringLiteral("[Zelkon]\nConfP=") + value);
        MainWindow w;
        w.show();
        QCOMPARE(w.settings().answerTimeoutMs, timeout);
        QCOMPARE(int(w.settings().attempts), attempts);
        QCOMPARE(w.settings().stationList, list);
        QCOMPARE(child<QLabel>(w, "label")->isVisible(), shown);
        QCOMPARE(child<QComboBox>(w, "comboNameRVS")->isVisible(), shown);
        QCOMPARE(child<QComboBox>(w, "comboNameRVS")->count(), 1);
    }

    void values_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("server");
        QTest::newRow("absent") << "[Zelkon]\nLocation=/opt\n"
                                << 90 << "zelkondb"
                                << "localhost";
        QTest::newRow("set") << "[Zelkon]\nMainP=" + QString::number((200 << 8) | 7) +
                                    "\nnamebd=other\niphost=10.1.1.1\n"
                             << 200 << "other"
                             << "10.1.1.1";
        QTest::newRow("widest lifetime")
            << "[Zelkon]\nMainP=" + QString::number(0x3FFFFFF) << 1023 << "zelkondb"
            << "localhost";
        QTest::newRow("lifetime no number") << "[Zelkon]\nMainP=ninety\n"
                                            << 0 << "zelkondb"
                                            << "localhost";
    }
    void values()
    {
        QFETCH(QString, ini);
        QFETCH(int, lifetime);
        QFETCH(QString, database);
        QFETCH(QString, server);
        registry(ini);
        MainWindow w;
        QCOMPARE(int(w.settings().passwordLifetime), lifetime);
        QCOMPARE(w.settings().databaseName, database);
        QCOMPARE(w.settings().serverAddress, server);
    }

    // A station chosen from the list fills the address and selects its type; the empty item
    // gives both fields back to the operator with what they hold.
    void stationChoice()
    {
        MainWindow w;
        MainWindowTestAccess a(w);
        a.prototypes() = {type(3, "Тип-3"), type(7, "Тип-7"), type(9, "Тип-9")};
        auto *types = child<QComboBox>(w, "comboTypeRVS");
        types->addItems({"Тип-3", "Тип-7"}); // type 9 has no parameters, so it is not listed
        a.setStationList({"Южная", "Северная", "Новая", "Дальняя"}, QByteArray("\x07\x03\x05\x09"),
                         {"10.0.0.7", "10.0.0.3", "10.0.0.5", "10.0.0.9"});
        auto *names = child<QComboBox>(w, "comboNameRVS");
        names->addItems({"Южная", "Северная", "Новая", "Дальняя"});
        auto *ip = child<QLineEdit>(w, "edtIP");

        names->setCurrentIndex(1);
        QCOMPARE(ip->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(types->currentText(), QStringLiteral("Тип-7"));
        QVERIFY(!ip->isEnabled());
        QVERIFY(!types->isEnabled());

        names->setCurrentIndex(2);
        QCOMPARE(ip->text(), QStringLiteral("10.0.0.3"));
        QCOMPARE(types->currentText(), QStringLiteral("Тип-3"));

        names->setCurrentIndex(0);
        QVERIFY(ip->isEnabled());
        QVERIFY(types->isEnabled());
        QCOMPARE(ip->text(), QStringLiteral("10.0.0.3"));
        QCOMPARE(types->currentText(), QStringLiteral("Тип-3"));

        // A type no loaded type has, and a loaded type that is not listed: no type at all.
        names->setCurrentIndex(3);
        QCOMPARE(ip->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(types->currentIndex(), -1);
        names->setCurrentIndex(1);
        names->setCurrentIndex(4);
        QCOMPARE(types->currentIndex(), -1);
    }

    // The station's address typed by hand: one with a group above 255 or an empty group opens
    // no form (it would reach no station) and is named.
    void typedStationAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::newRow("above 255") << "10.0.0.300" << "IP: 300 — больше 255";
        QTest::newRow("an empty group") << "10..0.3" << "IP: группа 2 не заполнена";
    }
    void typedStationAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, box);
        MainWindow w;
        MainWindowTestAccess a(w);
        a.prototypes() = {type(3, "Тип-3")};
        child<QComboBox>(w, "comboTypeRVS")->addItem(QStringLiteral("Тип-3"));
        child<QLineEdit>(w, "edtIP")->setText(typed);
        ModalAnswerer answerer;
        child<QPushButton>(w, "btnOpen")->click();
        // (The window's own start-up may ask something first.)
        QCOMPARE(answerer.boxes().filter(QStringLiteral("Ничего не сохранено")),
                 QStringList(w.windowTitle() +
                                               QStringLiteral("|Ничего не сохранено и не "
                                                              "отправлено:\n") +
                                               box));
        QVERIFY(child<QPushButton>(w, "btnOpen")->isEnabled());
        QCOMPARE(a.openType(), a.emptyType());
    }

    void applyStartsWriting_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("skipAllBefore");
        QTest::addColumn<bool>("skipAllAfter");
        QTest::newRow("after an answer the skip-all choice stays") << true << true << true;
        QTest::newRow("without one it is cleared") << false << true << false;
    }
    void applyStartsWriting()
    {
        QFETCH(bool, answered);
        QFETCH(bool, skipAllBefore);
        QFETCH(bool, skipAllAfter);
        MainWindow w;
        MainWindowTestAccess a(w);
        a.setExchange(answered, skipAllBefore, 5);
        // The exchange step sees the state as the slot left it, before the slot returns.
        int seen = 0;
        connect(&w, &MainWindow::TimerEvenReadMessage, &w, [&] {
            ++seen;
            QVERIFY(a.writeMode());
            QVERIFY(!a.answered());
            QCOMPARE(a.attempt(), 0);
        });
        w.Event_Conf_Apply();
        QCOMPARE(seen, 1);
        QVERIFY(!a.pushWrite());
        QCOMPARE(a.skipAll(), skipAllAfter);
    }

    void openTypeStartsEmpty()
    {
        MainWindow w;
        MainWindowTestAccess a(w);
        QCOMPARE(a.openType(), a.emptyType());
        QCOMPARE(a.openType()->Get_Name(), QString());
    }
};

QTEST_MAIN(TestStationSetupWindow)
#include "tst_stationsetupwindow.moc"
