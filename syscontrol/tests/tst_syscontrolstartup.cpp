#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ZelkonGlobalConfig.h"

#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "proto/PrototipeTrap.h"
#include "startup/StartupSequence.h"

#include "ModalAnswerer.h"
#include "StartupCases.h"
#include "StartupFixture.h"

#include <QTest>

#include <QScopeGuard>
#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QLinkedList>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QString>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {
const QString password = QStringLiteral("Админ-pass 6");
const QString group = QStringLiteral("Zelkon");
constexpr uint databaseExport = 1u << 6;

QString row(const QString &user, const char *rest)
{
    return user + QLatin1Char('|') + QString::fromUtf8(rest);
}

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Runs `statement` as root on "zelkondb"; false with the server's words in the test log.
bool exec(QSqlDatabase db, const QString &statement, const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.prepare(statement);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return false;
}

// A station type with traps of these descriptions.
StationPrototype typeWithTraps(int number, const QString &name, const QStringList &traps)
{
    StationPrototype type;
    type.Set_Type_Number(number);
    type.Set_Name(name);
    quint8 specific = 1;
    for (const QString &description : traps) {
        PrototipeTrap trap;
        trap.Set_Generic(6);
        trap.Set_Specific(specific++);
        trap.Set_Description(description);
        type.Add_Trap(trap);
    }
    return type;
}
} // namespace

// syscontrol's start-up against "zelkondb" of the test's own server: the shared sequence with the
// administration program's values, then the trap numbers.
class TestSyscontrolStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestSyscontrolStartup()
        : StartupTestCase(QStringLiteral("syscontrol"), StartupFixture::Zelkondb)
    {
    }

    const StartupCases::Program program = [] {
        auto p = StartupCases::program<MainWindow>(
            QStringLiteral("syscontrol"), databaseExport, password,
            [](MainWindow &w) { return MainWindowTestAccess(w).startedUp(); });
        p.mainPBits = 5u << 18;
        p.typeLogin = [](const QString &login, const QString &pass) {
            return StartupCases::loginTyper(QStringLiteral("Вход"), QStringLiteral("Вход"), {},
                                            login, pass);
        };
        p.serverAnswered = StartupCases::serverAnswerChecks<MainWindow, MainWindowTestAccess>(
            &MainWindowTestAccess::noEndEvent);
        return p;
    }();

private:
    // One station-type file of the installation folder.
    void writeTypes(int n, const QVector<StationPrototype> &types)
    {
        QFile file(QDir(f->location()).filePath(QStringLiteral("B_P_%1.proto").arg(n)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = StartupFixture::protoFile(types);
        QVERIFY(!bytes.isEmpty());
        file.write(bytes);
    }

    // A started window of a right-6 user; the caller checks what it needs.
    std::unique_ptr<MainWindow> startReady(const QString &login, ModalAnswerer &answerer)
    {
        auto w = std::make_unique<MainWindow>();
        w->Set_Login(login);
        w->Set_Password(password);
        w->show();
        if (!QTest::qWaitFor([&] { return MainWindowTestAccess(*w).startedUp(); }, 20000))
            qWarning("the start-up did not finish; boxes seen: %d", int(answerer.seen().size()));
        return w;
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        QSqlDatabase db = f->root();
        QVERIFY(exec(db, QStringLiteral("delete from traplist")));
        QVERIFY(exec(db, QStringLiteral("delete from rvsprototipe")));
    }

    // The form as the window is built, before its start-up runs.
    void form()
    {
        MainWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelkon-Администрирование Zelkon"));
        QCOMPARE(w.size(), QSize(293, 178));
        QCOMPARE(w.minimumSize(), QSize(293, 177));
        QCOMPARE(w.maximumSize(), QSize(293, 178));
        const struct
        {
            const char *name;
            const char *text;
            bool hidden;
        } buttons[] = {
            {"btnGlobalConf", "Настройка системы Zelkon", false},
            {"btnCreateRC", "Создание резервной копии", true},
            {"btnLoadRC", "Восстановление из резервной копии ", true},
            {"btnUpdate", "Обновление програмного комплекса", false},
            {"pushButton_4", "Выход", false},
        };
        auto *layout = qobject_cast<QVBoxLayout *>(w.centralWidget()->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(layout->count(), 6);
        QVERIFY(layout->itemAt(4)->spacerItem());
        const int places[] = {0, 1, 2, 3, 5};
        for (int i = 0; i < 5; ++i) {
            auto *button = child<QPushButton>(w, buttons[i].name);
            QVERIFY2(button, buttons[i].name);
            QCOMPARE(button->text(), QString::fromUtf8(buttons[i].text));
            QCOMPARE(button->isHidden(), buttons[i].hidden);
            QCOMPARE(layout->itemAt(places[i])->widget(), button);
        }
        QCOMPARE(child<QMenu>(w, "menu")->title(), QStringLiteral("Файл"));
        QCOMPARE(child<QMenu>(w, "menu_2")->title(), QStringLiteral("Справка"));
        QCOMPARE(ModalAnswerer::menuTexts(child<QMenu>(w, "menu")), QStringList{"Выход"});
        QCOMPARE(ModalAnswerer::menuTexts(child<QMenu>(w, "menu_2")),
                 (QStringList{"О программе", "Справка"}));
    }

    // What the constructor reads: build and version texts, the password lifetime; the backup and
    // restore buttons stay hidden for every server address.
    void constructorReads_data()
    {
        QTest::addColumn<QString>("iphost"); // "<absent>": no value
        QTest::addColumn<QString>("build");  // "<absent>": no value
        QTest::addColumn<QString>("mainP");  // "<absent>": no value
        QTest::addColumn<QString>("buildText");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("server machine") << "localhost" << "7.1" << "<absent>" << "S 7.1" << 90;
        QTest::newRow("no iphost") << "<absent>" << "7.1" << "19421696" << "S 7.1" << 90;
        QTest::newRow("client") << "10.0.0.5" << "7.1" << QString::number(45 << 8) << "C 7.1"
                                << 45;
        QTest::newRow("other case") << "LocalHost" << "<absent>" << QString::number(1000 << 8)
                                    << "-" << 1000;
    }

    void constructorReads()
    {
        QFETCH(QString, iphost);
        QFETCH(QString, build);
        QFETCH(QString, mainP);
        QFETCH(QString, buildText);
        QFETCH(int, lifetime);
        auto reg = Registry::openGroup(group);
        reg->remove(QStringLiteral("iphost"));
        if (iphost != QLatin1String("<absent>"))
            reg->setValue(QStringLiteral("iphost"), iphost);
        if (build != QLatin1String("<absent>"))
            reg->setValue(QStringLiteral("Build"), build);
        if (mainP != QLatin1String("<absent>"))
            reg->setValue(QStringLiteral("MainP"), mainP);
        reg->setValue(QStringLiteral("syscontrol"), QStringLiteral("2.5"));
        reg->sync();

        // Destroyed before its start-up runs: nothing reaches the server.
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(access.buildText(), buildText);
        QCOMPARE(access.versionText(), QStringLiteral("2.5"));
        QCOMPARE(int(access.passwordLifetime()), lifetime);
        QCOMPARE(access.hostName(),
                 iphost == QLatin1String("<absent>") ? QStringLiteral("localhost") : iphost);
        QVERIFY(child<QPushButton>(w, "btnCreateRC")->isHidden());
        QVERIFY(child<QPushButton>(w, "btnLoadRC")->isHidden());
    }

    void completeStart()
    {
        const QString login = f->addUser(password, databaseExport, 3);
        Registry::setValue(group, QStringLiteral("Build"), QStringLiteral("4.0"));
        Registry::setValue(group, QStringLiteral("syscontrol"), QStringLiteral("4.0.1"));
        QVERIFY(f->writeFreshenStub());
        {
            ModalAnswerer answerer;
            auto w = startReady(login, answerer);
            MainWindowTestAccess access(*w);
            QVERIFY(access.startedUp());
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(f->logRows(),
                     (QStringList{row("none", "0| |0x1|0|"), row(login, "1||0x3|3|")}));
            QVERIFY(access.userAccount().Has_Right(UserAccount::DatabaseExport));
            QCOMPARE(access.location(), f->location());
            QVERIFY(access.query());
            QVERIFY(child<QPushButton>(*w, "btnCreateRC")->isHidden());
            QVERIFY(child<QPushButton>(*w, "btnLoadRC")->isHidden());

            // About: the suite's lines with the window's title and an empty description.
            child<QAction>(*w, "action_2")->trigger();
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
            const QStringList about{"",
                                    " ",
                                    "\"Zelkon-Администрирование Zelkon\" ",
                                    " ",
                                    " ",
                                    " ",
                                    "",
                                    "Версия сборки: C 4.0",
                                    "Версия ПО: 4.0.1"};
            QCOMPARE(answerer.seen().at(0).text, about.join(QLatin1Char('\n')));

            // The updater gets login and password as two arguments; the window stays.
            child<QPushButton>(*w, "btnUpdate")->click();
            QTRY_COMPARE(f->readFile(QStringLiteral("freshen.args")),
                         (login + QLatin1Char('\n') + password + QLatin1Char('\n')).toUtf8());
            QVERIFY(w->isVisible());

            child<QPushButton>(*w, "pushButton_4")->click();
            QVERIFY(!w->isVisible());
            QCOMPARE(f->logRows().size(), 2); // the end row comes with the window's end
        }
        QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row(login, "1||0x3|3|"),
                                            row(login, "0| |0x2|0|")}));
    }

    // The hidden buttons' slots still run their dialogs and confirm an accepted one.
    void backupButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("text"); // empty: no box
        QTest::newRow("backup accepted") << "btnCreateRC" << true
                                         << "Резервная копия успешно сохранена";
        QTest::newRow("backup cancelled") << "btnCreateRC" << false << "";
        QTest::newRow("restore accepted") << "btnLoadRC" << true << "Восстановление прошло успешно";
        QTest::newRow("restore cancelled") << "btnLoadRC" << false << "";
    }

    void backupButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, accept);
        QFETCH(QString, text);
        const QString login = f->addUser(password, databaseExport, 3);
        ModalAnswerer answerer;
        auto w = startReady(login, answerer);
        QVERIFY(MainWindowTestAccess(*w).startedUp());
        if (accept)
            answerer.acceptDialog();
        else
            answerer.rejectDialog();
        answerer.answerMessageBox(QMessageBox::Ok);
        w->findChild<QPushButton *>(button)->click();
        if (text.isEmpty()) {
            QCOMPARE(answerer.seen().size(), 1);
            return;
        }
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Резервн. копирование"));
        QCOMPARE(answerer.seen().at(1).text, text);
        QCOMPARE(answerer.seen().at(1).className,
                 QStringLiteral("QMessageBox")); // information or warning, as the slot chose
    }

    void refusedStarts_data()
    {
        StartupCases::refusedStartRows(QString(), false, "right 6 missing", 1u << 0,
                                       "every right but 6", 0x3F);
    }
    void refusedStarts() { StartupCases::refusedStart(*f, program); }

    // root is the server's own administrator: a `rvsusers` row named "root" without any right
    // would refuse it, were it looked up.
    void rootIsNotLookedUp()
    {
        QVERIFY(exec(f->root(),
                     QStringLiteral("insert into rvsusers (login_user, FIO, post, "
                                    "date_change_password, user_right) values (?, ?, ?, ?, ?)"),
                     {QStringLiteral("root"), QStringLiteral("Корень"), QString(),
                      QDateTime::currentDateTime().addDays(-400), 0}));
        StartupCases::rootStarts(*f, program);
    }

    // "Нет" at the server question: the program closes and logs neither start nor end. "Да"
    // runs hostpick, which stores the server's address; the start-up goes on there.
    void serverDown_data()
    {
        StartupCases::serverDownColumns();
        QTest::newRow("declined") << "127.0.0.3" << false;
        QTest::newRow("hostpick finds the server") << "0.0.0.0" << true;
    }
    void serverDown() { StartupCases::serverDown(*f, program); }

    // The password age against MainP's lifetime, or 90 days without MainP; a login from the
    // command line sees the warning too.
    void passwordAge_data()
    {
        StartupCases::passwordAgeColumns();
        QTest::newRow("no MainP: 79 days") << -1 << 79 << 0;
        QTest::newRow("no MainP: 80 days") << -1 << 80 << 10;
        QTest::newRow("no MainP: 90 days") << -1 << 90 << -1;
        QTest::newRow("30: 25 days") << 30 << 25 << 0;
        QTest::newRow("30: 26 days") << 30 << 26 << 4;
        QTest::newRow("30: 30 days") << 30 << 30 << -1;
        QTest::newRow("1000: 900 days") << 1000 << 900 << 100;
    }
    void passwordAge() { StartupCases::passwordAge(*f, program); }

    // Every trap of every cached station type gets its `traplist` row and its type's
    // `rvsprototipe` row, also where a name holds a quote or a backslash.
    void trapNumbers()
    {
        QSqlDatabase db = f->root();
        const QString quoted = QStringLiteral("РС-46 'Берёза'");
        const QString slashed = QStringLiteral("РТ\\Перевал");
        const QStringList names{QStringLiteral("Обычный"), quoted, slashed};
        for (int id = 1; id <= 3; ++id)
            QVERIFY(exec(db, "insert into rvsprototipe (idRVSPrototipe, RVSPrName) values (?, ?)",
                         {id + 10, names[id - 1]}));
        // Rows: (id, type row, description). The same description under another type must not
        // be taken; "' or '1'='1" would find every row if it were pasted into the statement.
        const struct
        {
            int id;
            int type;
            const char *description;
        } rows[] = {
            {101, 11, "Авария приёмника"},
            {102, 11, "Нет питания"},
            {103, 12, "Авария приёмника"},
            {104, 12, "Дверь 'шкафа' открыта"},
            {105, 13, "Путь C:\\trap\\"},
            {106, 13, "Нет питания"},
        };
        for (const auto &r : rows)
            QVERIFY(exec(db,
                         "insert into traplist (idtraplist, id_rvspro, Description, Locked) "
                         "values (?, ?, ?, 0)",
                         {r.id, r.type, QString::fromUtf8(r.description)}));
        writeTypes(0, {typeWithTraps(1, names[0], {"Авария приёмника", "Нет питания", "Перегрев"})});
        writeTypes(1, {typeWithTraps(2, names[1],
                                     {"Дверь 'шкафа' открыта", "Авария приёмника", "' or '1'='1"})});
        writeTypes(2, {typeWithTraps(3, names[2], {"Путь C:\\trap\\", "Нет питания"})});
        writeTypes(3, {typeWithTraps(4, QStringLiteral("Без строк"), {"Нет питания"})});

        const QString login = f->addUser(password, databaseExport, 3);
        ModalAnswerer answerer;
        auto w = startReady(login, answerer);
        MainWindowTestAccess access(*w);
        QVERIFY(access.startedUp());
        QCOMPARE(answerer.seen().size(), 0);
        QStringList found;
        for (StationPrototype &type : access.prototypes()) {
            for (int i = 0; i < type.Trap_Count(); ++i) {
                const PrototipeTrap *trap = type.Get_Trap(i);
                found << QStringLiteral("%1/%2: %3 %4")
                             .arg(type.Get_Name(), trap->Get_Description())
                             .arg(trap->Get_Id_Traplist())
                             .arg(trap->Get_Id_Rvspro());
            }
        }
        QCOMPARE(found, (QStringList{
                            "Обычный/Авария приёмника: 101 11",
                            "Обычный/Нет питания: 102 11",
                            "Обычный/Перегрев: 0 0",
                            "РС-46 'Берёза'/Дверь 'шкафа' открыта: 104 12",
                            "РС-46 'Берёза'/Авария приёмника: 103 12",
                            "РС-46 'Берёза'/' or '1'='1: 0 0",
                            "РТ\\Перевал/Путь C:\\trap\\: 105 13",
                            "РТ\\Перевал/Нет питания: 106 13",
                            "Без строк/Нет питания: 0 0",
                        }));
    }

    // Station-type files the reading stops at, and trap statements that fail: the start-up
    // reaches its end with what it could read, the traps at 0 and 0.
    void trapNumbersBadInput_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("types"); // names read, in order
        QTest::newRow("no B_P_0") << "no first file" << QStringList();
        QTest::newRow("damaged B_P_1") << "damaged second file" << QStringList{"Первый"};
        QTest::newRow("traplist missing") << "no table" << QStringList{"Первый"};
    }

    void trapNumbersBadInput()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, types);
        QSqlDatabase db = f->root();
        QVERIFY(exec(db, "insert into rvsprototipe (idRVSPrototipe, RVSPrName) values (1, ?)",
                     {QStringLiteral("Первый")}));
        QVERIFY(exec(db, "insert into traplist (idtraplist, id_rvspro, Description) "
                         "values (7, 1, ?)",
                     {QStringLiteral("Авария")}));
        const QVector<StationPrototype> first{
            typeWithTraps(1, QStringLiteral("Первый"), {"Авария"})};
        if (how == QLatin1String("no first file")) {
            writeTypes(1, first);
        } else {
            writeTypes(0, first);
            if (how == QLatin1String("damaged second file")) {
                QByteArray bytes = StartupFixture::protoFile(
                    {typeWithTraps(2, QStringLiteral("Второй"), {"Авария"})});
                bytes.truncate(bytes.size() / 2);
                bytes[2] = char(0x7F); // a count far beyond what the file holds
                QFile file(QDir(f->location()).filePath(QStringLiteral("B_P_1.proto")));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(bytes);
            }
        }
        const bool renamed = how == QLatin1String("no table");
        if (renamed)
            QVERIFY(exec(db, QStringLiteral("rename table traplist to traplist_away")));
        const auto restore = qScopeGuard([&] {
            if (renamed)
                exec(f->root(), QStringLiteral("rename table traplist_away to traplist"));
        });

        const QString login = f->addUser(password, databaseExport, 3);
        ModalAnswerer answerer;
        auto w = startReady(login, answerer);
        MainWindowTestAccess access(*w);
        QVERIFY(access.startedUp());
        QCOMPARE(answerer.seen().size(), 0);
        QStringList names;
        for (StationPrototype &type : access.prototypes()) {
            names << type.Get_Name();
            if (renamed) {
                QCOMPARE(type.Get_Trap(0)->Get_Id_Traplist(), 0);
                QCOMPARE(type.Get_Trap(0)->Get_Id_Rvspro(), 0);
            } else {
                QCOMPARE(type.Get_Trap(0)->Get_Id_Traplist(), 7);
                QCOMPARE(type.Get_Trap(0)->Get_Id_Rvspro(), 1);
            }
        }
        QCOMPARE(names, types);
        // The step writes no row of its own.
        QCOMPARE(f->logRows().size(), 2);
    }

    // The settings button hands the dialog the station types with their trap numbers and takes
    // back the flags the dialog last showed, also when it closes without Apply.
    void settingsDialogTakesAndGivesBackTheTypes()
    {
        QSqlDatabase db = f->root();
        QVERIFY(exec(db, "insert into rvsprototipe (idRVSPrototipe, RVSPrName) values (5, ?)",
                     {QStringLiteral("РС-46М")}));
        QVERIFY(exec(db, "insert into traplist (idtraplist, id_rvspro, Description, Locked) "
                         "values (70, 5, ?, 1)",
                     {QStringLiteral("Авария")}));
        writeTypes(0, {typeWithTraps(1, QStringLiteral("РС-46М"), {"Авария"})});
        const QString login = f->addUser(password, databaseExport, 3);
        ModalAnswerer answerer;
        auto w = startReady(login, answerer);
        MainWindowTestAccess access(*w);
        QVERIFY(access.startedUp());
        QCOMPARE(int(access.prototypes()[0].Get_Trap(0)->Get_Flag()), 0);
        // An update check reopens the working connection with a new query object before the
        // dialog gets one.
        QApplication::setActiveWindow(w.get());
        QTRY_VERIFY(w->isActiveWindow());
        w->NeedUpdatePO();

        // First opening: the dialog reads the lock state of row 70 and shows it; closed
        // without Apply, the window keeps that flag.
        const auto open = [&](bool click) {
            answerer.answerWith([click](QWidget *w) {
                auto *dialog = qobject_cast<ZelkonGlobalConfig *>(w);
                QVERIFY(dialog);
                auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("treeMonTraps"));
                QCOMPARE(tree->topLevelItemCount(), 1);
                QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
                if (click)
                    dialog->on_treeMonTraps_itemClicked(tree->topLevelItem(0)->child(0), 0);
                dialog->reject();
            });
            child<QPushButton>(*w, "btnGlobalConf")->click();
        };
        open(false);
        QCOMPARE(int(access.prototypes()[0].Get_Trap(0)->Get_Flag()), 1);
        open(true);
        QCOMPARE(int(access.prototypes()[0].Get_Trap(0)->Get_Flag()), 0);
        QCOMPARE(answerer.seen().size(), 2);
        // Nothing was applied.
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select Locked from traplist where idtraplist=70")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void acceptedUpdateStartsFreshen() { StartupCases::acceptedUpdateStartsFreshen(*f, program); }
};

QTEST_MAIN(TestSyscontrolStartup)
#include "tst_syscontrolstartup.moc"
