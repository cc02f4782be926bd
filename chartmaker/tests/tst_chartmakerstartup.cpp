#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "platform/Registry.h"

#include "ModalAnswerer.h"
#include "StartupCases.h"
#include "StartupFixture.h"

#include <QTest>
#include <QAbstractButton>
#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QLinkedList>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QWidget>
#include <QSqlError>

#include <memory>

namespace {
const QString password = QStringLiteral("Карты-pass 5");
const QString group = QStringLiteral("Zelkon");
constexpr uint mapEditing = 1u << 1;

QStringList visibleEntries(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator() && a->isVisible())
            out << a->objectName();
    }
    return out;
}

struct HideCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++count;
        return false;
    }
};

// The one non-modal box of the working connection, if shown.
QMessageBox *connectionBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->windowTitle() == QStringLiteral("Настройка соединения"))
            return box;
    }
    return nullptr;
}
} // namespace

// The map editor's start-up against the database "zelkondb" of the test server: the shared
// sequence with the map editor's values, then its own steps.
class TestChartmakerStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestChartmakerStartup() : StartupTestCase(QStringLiteral("chartmaker"), StartupFixture::Zelkondb)
    {
    }

    const StartupCases::Program program = [] {
        auto p = StartupCases::program<MainWindow>(QStringLiteral("chartmaker"), mapEditing,
                                                   password, &started);
        p.mainPBits = 0x17; // bits 0-7 of MainP are not the map editor's: they change nothing
        p.typeLogin = [](const QString &login, const QString &pass) {
            return StartupCases::loginTyper(QStringLiteral("Регистрация"),
                                            QStringLiteral("Зарегистрироваться"), {}, login, pass);
        };
        p.hasRight = [](QWidget &w) {
            return MainWindowTestAccess(static_cast<MainWindow &>(w))
                .userAccount()
                .Has_Right(UserAccount::MapEditing);
        };
        p.serverAnswered = StartupCases::serverAnswerChecks<MainWindow, MainWindowTestAccess>(
            &MainWindowTestAccess::startCancelled);
        return p;
    }();

private:
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    // Start-up has run to its end once the scene exists.
    static bool started(MainWindow &w) { return MainWindowTestAccess(w).scene() != nullptr; }

    static bool mapActionsEnabled(MainWindow &w)
    {
        bool all = true;
        for (const char *name : {"MAP_New", "MAP_Open", "MAP_Save", "MAP_Delete", "MAP_LoadFile",
                                 "MAP_SaveFile"})
            all = all && child<QAction>(w, name)->isEnabled();
        return all;
    }

    // A window that stopped early: open, without scene and map actions; leaving, help and About
    // still there.
    static void checkStoppedEarly(MainWindow &w)
    {
        QVERIFY(w.isVisible());
        QVERIFY(!started(w));
        for (const char *name : {"MAP_New", "MAP_Open", "MAP_Save", "MAP_Delete", "MAP_LoadFile",
                                 "MAP_SaveFile"})
            QVERIFY2(!child<QAction>(w, name)->isEnabled(), name);
        for (const char *name : {"Prog_Exit", "aAboutPO", "aHelper"})
            QVERIFY2(child<QAction>(w, name)->isEnabled(), name);
    }

    static QString row(const QString &user, const char *rest)
    {
        return user + QLatin1Char('|') + QString::fromUtf8(rest);
    }

private slots:
    void completeStart()
    {
        const QString login = f->addUser(password, mapEditing, 3);
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("1"),
                              StartupFixture::protoFile(3, QStringLiteral("РС-46М"))));
        {
            auto w = std::make_unique<MainWindow>();
            w->Set_Login(login);
            w->Set_Password(password);
            ModalAnswerer answerer;
            w->show();
            QTRY_VERIFY_WITH_TIMEOUT(started(*w), 60000);
            QCOMPARE(answerer.seen().size(), 0);
            MainWindowTestAccess access(*w);

            QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row(login, "1||0x3|3|")}));
            QCOMPARE(access.prototypes().size(), 1);
            QCOMPARE(access.prototypes().at(0).Get_Name(), QStringLiteral("РС-46М"));
            QVERIFY(access.userAccount().Has_Right(UserAccount::MapEditing));
            QVERIFY(access.query());
            QCOMPARE(access.location(), f->location());

            // The scene on both views, which stay hidden until a map is open.
            auto *view = child<QGraphicsView>(*w, "gvMAPViewer");
            auto *mini = child<QGraphicsView>(*w, "gvMiniMAPViewer");
            QCOMPARE(view->scene(), access.scene());
            QCOMPARE(mini->scene(), access.scene());
            QCOMPARE(access.scene()->parent(), view);
            QVERIFY(view->isHidden());
            QVERIFY(mini->isHidden());
            QVERIFY(!access.mapOpen());

            // About: the suite's nine lines with the map editor's title and description, ending
            // in the build and version texts that the window read from the registry.
            child<QAction>(*w, "aAboutPO")->trigger();
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
            const QStringList about{"",
                                    " ",
                                    "\"Zelkon-Редактор карт\" ",
                                    " ",
                                    "Программа редактирования карт радиосети ",
                                    " ",
                                    "",
                                    "Версия сборки: " + access.buildText(),
                                    "Версия ПО: " + access.versionText()};
            QCOMPARE(answerer.seen().at(0).text, about.join(QLatin1Char('\n')));
            QVERIFY(access.sizeTimer()->isActive());
            QCOMPARE(access.sizeTimer()->interval(), 500);

            QVERIFY(mapActionsEnabled(*w));
            QCOMPARE(visibleEntries(child<QMenu>(*w, "menu_2")),
                     QStringList({"SHKrugList", "SHRVSList", "SHRVSProp", "SHMAPProp"}));
            QCOMPARE(visibleEntries(child<QMenu>(*w, "menu_3")),
                     QStringList({"actAddKrug", "actChangeKrug", "actRemoveKrug", "actAddRVS",
                                  "actChangeRVS", "actRemoveRVS", "actAddLink"}));
            for (QAction *a : child<QMenu>(*w, "menu_3")->actions())
                QVERIFY2(!a->isEnabled() || a->isSeparator(), qPrintable(a->objectName()));

            // With no map open, closing one and naming one change nothing.
            child<QAction>(*w, "MAP_Close")->trigger();
            child<QLineEdit>(*w, "edtNameMAP")->setText(QStringLiteral("Другая"));
            QMetaObject::invokeMethod(child<QLineEdit>(*w, "edtNameMAP"), "editingFinished");
            QVERIFY(!access.mapOpen());

            // "Выход" hides the window once.
            HideCounter hides;
            w->installEventFilter(&hides);
            child<QAction>(*w, "Prog_Exit")->trigger();
            QVERIFY(!w->isVisible());
            QCOMPARE(hides.count, 1);
            QCOMPARE(answerer.seen().size(), 1); // the About box alone
        }
        QCOMPARE(f->logRows().value(2), row(login, "0| |0x2|0|"));
        QCOMPARE(f->logRows().size(), 3);
    }

    void refusedStarts_data()
    {
        StartupCases::refusedStartRows(QStringLiteral("Регистрация"), true, "right 1 missing",
                                       (1u << 0) | (1u << 4));
    }
    void refusedStarts() { StartupCases::refusedStart(*f, program); }

    void rootSkipsTheAccountChecks() { StartupCases::rootStarts(*f, program); }

    void passwordAge_data()
    {
        StartupCases::passwordAgeColumns();
        QTest::newRow("90: 79 days") << 90 << 79 << 0;
        QTest::newRow("90: 80 days") << 90 << 80 << 10;
        QTest::newRow("90: 89 days") << 90 << 89 << 1;
        QTest::newRow("90: 90 days") << 90 << 90 << -1;
        QTest::newRow("30: 25 days") << 30 << 25 << 0;
        QTest::newRow("30: 26 days") << 30 << 26 << 4;
        QTest::newRow("30: 31 days") << 30 << 31 << -1;
    }
    void passwordAge() { StartupCases::passwordAge(*f, program); }

    void serverDown_data() { StartupCases::serverDownRows(); }
    void serverDown() { StartupCases::serverDown(*f, program); }

    // The installation folder below a regular file cannot take the station-type files.
    void cacheFileNotWritable()
    {
        QFile blocker(QDir(f->location()).filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Registry::setValue(group, QStringLiteral("Location"),
                           blocker.fileName() + QStringLiteral("/installation"));
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("1"),
                              StartupFixture::protoFile(3, QStringLiteral("РС-46М"))));
        const QString login = f->addUser(password, mapEditing, 3);
        MainWindow w;
        w.Set_Login(login);
        w.Set_Password(password);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        w.show();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Сохранение прототипов"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Ошибка открытия файла"));
        QTest::qWait(50); // whatever start-up would still do after the box
        checkStoppedEarly(w);
        QVERIFY(Registry::value(group, QStringLiteral("B_P_0")).isNull());
        QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row(login, "1||0x3|3|")}));
    }

    // The working connection cannot be reopened for the station types (the account went away
    // while the operator read the expiry warning): the connection's box, one 0x004 row, and the
    // window stays without map actions.
    void serverLostForTheStationTypes()
    {
        const QString login = f->addUser(password, mapEditing, 85);
        MainWindow w;
        w.Set_Login(login);
        w.Set_Password(password);
        ModalAnswerer answerer;
        answerer.answerWith([this, login](QWidget *box) {
            QSqlQuery q(f->root());
            QVERIFY2(q.exec(QStringLiteral("DROP USER `%1`").arg(login)),
                     qPrintable(q.lastError().text()));
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(connectionBox(), 30000);
        QCOMPARE(connectionBox()->text(),
                 QStringLiteral("Ошибка соединения с сервером. Сервер базы данных отказал в "
                                "доступе: неверное имя пользователя или пароль."));
        QVERIFY2(connectionBox()->detailedText().startsWith(QStringLiteral("Access denied")),
                 qPrintable(connectionBox()->detailedText()));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Предупреждение"));
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 3, 60000);
        const QStringList rows = f->logRows();
        QCOMPARE(rows.at(1), row(login, "1||0x3|3|"));
        QVERIFY2(rows.at(2).startsWith(row(login, "0||0x4|1|Access denied")), qPrintable(rows.at(2)));
        checkStoppedEarly(w);
        delete connectionBox();
    }

    // Unchanged files stay, changed and missing ones are fetched; the types are read up to the
    // first missing file.
    void stationTypeCache()
    {
        const auto localFile = [this](int n, int type, const char *name) {
            QFile file(QDir(f->location()).filePath(QStringLiteral("B_P_%1.proto").arg(n)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(StartupFixture::protoFile(type, QString::fromUtf8(name)));
        };
        QVERIFY(f->addProgram("B_P_0", "1", StartupFixture::protoFile(10, "Сервер0")));
        QVERIFY(f->addProgram("B_P_1", "2", StartupFixture::protoFile(11, "Сервер1")));
        QVERIFY(f->addProgram("B_P_2", "1", StartupFixture::protoFile(12, "Сервер2")));
        localFile(0, 20, "Местный0"); // current: recorded version equals `vers`
        localFile(1, 21, "Старый1");  // recorded version 1, the server has 2
        localFile(4, 40, "Дальний4"); // beyond the missing B_P_3
        Registry::setValue(group, "B_P_0", "1");
        Registry::setValue(group, "B_P_1", "1");
        const QString login = f->addUser(password, mapEditing, 3);
        MainWindow w;
        w.Set_Login(login);
        w.Set_Password(password);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(started(w), 60000);
        QStringList names;
        for (const StationPrototype &type : MainWindowTestAccess(w).prototypes())
            names << type.Get_Name();
        QCOMPARE(names, QStringList({"Местный0", "Сервер1", "Сервер2"}));
        QCOMPARE(Registry::value(group, "B_P_1"), QStringLiteral("2"));
        QCOMPARE(Registry::value(group, "B_P_2"), QStringLiteral("1"));
    }

    void acceptedUpdateStartsFreshen() { StartupCases::acceptedUpdateStartsFreshen(*f, program); }
};

QTEST_MAIN(TestChartmakerStartup)
#include "tst_chartmakerstartup.moc"
