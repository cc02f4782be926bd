#include "BuildPaths.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "platform/Registry.h"
#include "startup/UpdateCheck.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"
#include "UrlCatcher.h"

#include <QTest>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>

#include <memory>

namespace {
const QString password = QStringLiteral("Станции-pass 7");
constexpr uint stationConfiguration = 1u << 4;

// A station type of this number and name, with `parameters` parameters.
StationPrototype stationType(int number, const QString &name, int parameters)
{
    StationPrototype type;
    type.Set_Type_Number(number);
    type.Set_Name(name);
    for (int i = 0; i < parameters; ++i) {
        OIDPrototipe p;
        p.Set_OID(QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(i + 1));
        p.Set_Key(255);
        p.Set_Type(2);
        type.Add_Parameter(p);
    }
    return type;
}

QString row(const QString &user, const char *rest)
{
    return user + QLatin1Char('|') + QString::fromUtf8(rest);
}

QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Fills the login dialog and presses "Вход".
std::function<void(QWidget *)> typeLogin(const QString &login, const QString &pass,
                                         QString *loginShown = nullptr)
{
    return [=](QWidget *dialog) {
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 2);
        if (loginShown)
            *loginShown = edits[0]->text() + QLatin1Char('|') + edits[1]->text();
        edits[0]->setText(login);
        edits[1]->setText(pass);
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Вход"))
                b->click();
        }
    };
}
} // namespace

// stationsetup's start-up against a database of the test's own: probe, login, station types,
// the station socket, the station list or the station from the command line, the update check.
class TestStationSetupStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestStationSetupStartup() : StartupTestCase(QStringLiteral("stationsetup")) {}

private:
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    void setRegistry(const QString &name, const QString &value)
    {
        Registry::setValue(QStringLiteral("Zelkon"), name, value);
    }

    void writeTypes(int file, const QVector<StationPrototype> &types)
    {
        QFile out(QDir(f->location()).filePath(QStringLiteral("B_P_%1.proto").arg(file)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = StartupFixture::protoFile(types);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
    }

    void addStation(const QString &name, qint64 type, quint32 ip)
    {
        QSqlQuery q(f->root());
        QVERIFY(q.prepare(QStringLiteral("insert into station (namest, idtypest, ip1) values (?, ?, ?)")));
        q.addBindValue(name);
        q.addBindValue(type);
        q.addBindValue(ip);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // A window started with these arguments after the program name.
    static std::unique_ptr<MainWindow> start(const QList<QByteArray> &args)
    {
        auto w = std::make_unique<MainWindow>();
        CommandLine::apply(*w, args);
        w->show();
        return w;
    }

    // The start-up has gone through its last step.
    static bool started(MainWindow &w) { return MainWindowTestAccess(w).exchangeTimer(); }

private slots:
    void init()
    {
        StartupTestCase::init();
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from station")));
    }

    // A whole start with a command-line login: two events, the types that have parameters from
    // the files up to the first missing one, the station socket, the station list; the end event
    // when the window goes.
    void completeStart()
    {
        const QString login = f->addUser(password, stationConfiguration, 3);
        setRegistry(QStringLiteral("ConfP"), QString::number(5 | (3 << 12) | (1 << 16)));
        writeTypes(0, {stationType(3, QStringLiteral("РС-46М"), 2),
                       stationType(5, QStringLiteral("Без параметров"), 0)});
        writeTypes(1, {stationType(7, QStringLiteral("РС-47"), 1)});
        writeTypes(3, {stationType(9, QStringLiteral("За пропуском"), 1)});
        addStation(QStringLiteral("Южная"), 3, 0x0101A8C0);
        addStation(QStringLiteral("Северная"), 300, 0x0A00000A);
        {
            ModalAnswerer answerer;
            auto w = start({login.toUtf8(), password.toUtf8()});
            QTRY_VERIFY(started(*w));
            MainWindowTestAccess a(*w);
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row(login, "1||0x3|3|")}));
            QVERIFY(a.user().Has_Right(UserAccount::StationConfiguration));
            QCOMPARE(a.account(), login);
            QVERIFY(a.query());

            QCOMPARE(a.prototypes().size(), 3);
            QCOMPARE(items(child<QComboBox>(*w, "comboTypeRVS")),
                     QStringList({"РС-46М", "РС-47"}));

            QVERIFY(a.socketBound());
            QVERIFY(!a.exchangeTimer()->isActive());
            QVERIFY(w->isVisible());

            QCOMPARE(items(child<QComboBox>(*w, "comboNameRVS")),
                     QStringList({"", "Южная", "Северная"}));
            QCOMPARE(a.listAddresses(), QStringList({"192.168.1.1", "10.0.0.10"}));
            QCOMPARE(a.listTypes(), QByteArray("\x03\x2C"));
        }
        QCOMPARE(f->logRows().value(2), row(login, "0| |0x2|0|"));
        QCOMPARE(f->logRows().size(), 3);
    }

    // The server question: "Нет" ends without a row, "Да" runs hostpick and probes the address
    // it stored, even "localhost".
    void serverQuestion_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("picked"); // what hostpick stores; empty: answered "Нет"
        QTest::newRow("unset, declined") << "0.0.0.0" << "";
        QTest::newRow("silent server, declined") << "127.0.0.3" << "";
        QTest::newRow("hostpick finds the server") << "127.0.0.3" << "db";
        QTest::newRow("hostpick stores localhost") << "0.0.0.0" << "localhost";
    }
    void serverQuestion()
    {
        QFETCH(QString, address);
        QFETCH(QString, picked);
        const QString login = f->addUser(password, stationConfiguration, 3);
        // Nothing listens on 127.0.0.3: the probe is refused at once.
        setRegistry(QStringLiteral("iphost"), address);
        ModalAnswerer answerer;
        if (picked.isEmpty()) {
            answerer.answerMessageBox(QMessageBox::No);
        } else {
            answerer.answerMessageBox(QMessageBox::Yes);
            const QString stored = picked == QLatin1String("db") ? TestDatabase::host() : picked;
            QVERIFY(f->writeScript(QStringLiteral("hostpick"),
                                   "sed -i 's/^iphost=.*/iphost=" + stored.toUtf8() +
                                       "/' \"$ZELKON_REGISTRY\"\n"));
        }
        {
            auto w = start({login.toUtf8(), password.toUtf8()});
            if (picked.isEmpty()) {
                QTRY_VERIFY(!w->isVisible());
                QVERIFY(!started(*w));
            } else {
                QTRY_VERIFY(started(*w));
                QVERIFY(w->isVisible());
            }
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Связь с сервером не установлена."));
        QCOMPARE(answerer.seen().at(0).informative, QStringLiteral("Изменить IP адрес сервера?"));
        if (picked.isEmpty())
            QCOMPARE(f->logRows(), QStringList());
        else
            QCOMPARE(f->logRows().size(), 3);
    }

    // The dialog comes back after every refused login, with the login kept and the password
    // cleared; cancelling it ends the program with the start and end rows alone.
    void loginDialog()
    {
        const QString login = f->addUser(password, stationConfiguration, 3);
        ModalAnswerer answerer;
        QString shown1, shown2, shown3;
        answerer.answerWith(typeLogin(login, QStringLiteral("wrong"), &shown1));
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerWith(typeLogin(QString(), password, &shown2));
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerWith(typeLogin(login, password, &shown3));
        {
            auto w = start({});
            QTRY_VERIFY(started(*w));
            QCOMPARE(MainWindowTestAccess(*w).account(), login);
        }
        QCOMPARE(shown1, QStringLiteral("|"));
        QCOMPARE(shown2, login + QLatin1Char('|'));
        QCOMPARE(shown3, QStringLiteral("|"));
        QStringList boxes;
        for (const ModalAnswerer::Seen &s : answerer.seen()) {
            if (s.className == QLatin1String("QMessageBox"))
                boxes << s.title + QLatin1Char('/') + s.text;
        }
        QCOMPARE(boxes, QStringList({"Регистрация/Не верный логин и/или пароль",
                                     "Вход пользователя/Ошибка воода логина"}));
        QCOMPARE(f->logRows(),
                 (QStringList{row("none", "0| |0x1|0|"), row("", "1||0x3|1|"),
                              row(login, "1||0x3|3|"), row(login, "0| |0x2|0|")}));
    }

    void loginCancelled()
    {
        ModalAnswerer answerer;
        answerer.rejectDialog();
        {
            auto w = start({});
            QTRY_VERIFY(!w->isVisible());
            QVERIFY(!started(*w));
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row("none", "0| |0x2|0|")}));
    }

    // A command-line login that is refused ends the program with its box.
    void refusedLogins_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("rowAfterStart"); // "" for none; L: the login
        QTest::newRow("wrong password") << "wrong" << "Регистрация/Не верный логин и/или пароль"
                                        << "";
        QTest::newRow("empty password") << "empty" << "Вход пользователя/Ошибка воода логина"
                                        << "L|1||0x3|1|";
        QTest::newRow("no rvsusers row")
            << "no row" << "Ошибка идентификации/Не верный логин и/или пароль" << "";
        QTest::newRow("right 4 missing")
            << "no right" << "Доступ к ПО/Отсутствует доступ к данной программе" << "";
        QTest::newRow("password expired") << "expired" << "Ошибка доступа/Пароль просрочен." << "";
    }
    void refusedLogins()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        QFETCH(QString, rowAfterStart);
        QString login;
        QString pass = password;
        if (how == QLatin1String("no row"))
            login = f->addUser(password, stationConfiguration, 3, false);
        else if (how == QLatin1String("no right"))
            login = f->addUser(password, (1u << 0) | (1u << 1) | (1u << 5), 3);
        else if (how == QLatin1String("expired"))
            login = f->addUser(password, stationConfiguration, 90);
        else
            login = f->addUser(password, stationConfiguration, 3);
        if (how == QLatin1String("wrong"))
            pass = QStringLiteral("not the password");
        else if (how == QLatin1String("empty"))
            pass.clear();

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        {
            auto w = start({login.toUtf8(), pass.toUtf8()});
            QTRY_VERIFY(!w->isVisible());
            QVERIFY(!started(*w));
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title + QLatin1Char('/') + answerer.seen().at(0).text, box);
        QStringList rows{row("none", "0| |0x1|0|")};
        if (!rowAfterStart.isEmpty())
            rows << QString(rowAfterStart).replace(QLatin1String("L|"), login + QLatin1Char('|'));
        rows << row(login, "0| |0x2|0|");
        QCOMPARE(f->logRows(), rows);
    }

    // The administrator mask holds every right, and root needs no row at all.
    void acceptedWithoutRight4_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("administrator mask") << false;
        QTest::newRow("root") << true;
    }
    void acceptedWithoutRight4()
    {
        QFETCH(bool, asRoot);
        const QString login = asRoot ? QStringLiteral("root") : f->addUser(password, 0xFFFF, 3);
        const QString pass = asRoot ? TestDatabase::rootPassword() : password;
        ModalAnswerer answerer;
        auto w = start({login.toUtf8(), pass.toUtf8()});
        QTRY_VERIFY(started(*w));
        QCOMPARE(answerer.seen().size(), 0);
        MainWindowTestAccess a(*w);
        QVERIFY(a.user().Has_Right(UserAccount::StationConfiguration));
        QCOMPARE(a.account(), login);
        if (asRoot)
            QCOMPARE(a.user().Get_Post(), QStringLiteral("Администратор"));
        else
            QCOMPARE(a.user().Get_Login(), login);
    }

    // Lifetime L: the warning while at most L / 10 + 1 days remain; refused from L days on.
    void passwordAge_data()
    {
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("box"); // "" none, "warn N", "expired"
        QTest::newRow("90: 79 days") << 90 << 79 << "";
        QTest::newRow("90: 80 days") << 90 << 80 << "warn 10";
        QTest::newRow("90: 89 days") << 90 << 89 << "warn 1";
        QTest::newRow("90: 90 days") << 90 << 90 << "expired";
        QTest::newRow("5: 3 days") << 5 << 3 << "";
        QTest::newRow("5: 4 days") << 5 << 4 << "warn 1";
        QTest::newRow("5: 5 days") << 5 << 5 << "expired";
    }
    void passwordAge()
    {
        QFETCH(int, lifetime);
        QFETCH(int, age);
        QFETCH(QString, box);
        setRegistry(QStringLiteral("MainP"), QString::number(lifetime << 8));
        const QString login = f->addUser(password, stationConfiguration, age);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        auto w = start({login.toUtf8(), password.toUtf8()});
        if (box == QLatin1String("expired")) {
            QTRY_VERIFY(!w->isVisible());
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка доступа"));
            return;
        }
        QTRY_VERIFY(started(*w));
        if (box.isEmpty()) {
            QCOMPARE(answerer.seen().size(), 0);
            return;
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Предупреждение"));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Срок действия пароля истекает через ") + box.mid(5) +
                     QStringLiteral(" дней. Рекомендуется сменить пароль."));
    }

    // The account prefix of a second installation: the dialog's login gets it, a command-line
    // login is the account as given and the user without the prefix; under "Zelkon" nothing
    // is cut.
    void accountPrefix_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("prefixed"); // the command line carries the prefix
        QTest::newRow("Zelkon-2, dialog") << "Zelkon-2" << true << false;
        QTest::newRow("Zelkon-2, command line with the prefix") << "Zelkon-2" << false << true;
        QTest::newRow("Zelkon, command line") << "Zelkon" << false << false;
    }
    void accountPrefix()
    {
        QFETCH(QString, group);
        QFETCH(bool, dialog);
        QFETCH(bool, prefixed);
        const QString user = f->addUser(password, stationConfiguration, 3);
        QString account = user;
        QSqlQuery q(f->root());
        if (group != QLatin1String("Zelkon")) {
            // The server account of the second installation is the prefixed name; the row keeps
            // the user's own.
            account = QStringLiteral("zk2_") + user;
            QVERIFY2(q.exec(QStringLiteral("RENAME USER '%1'@'%' TO '%2'@'%'").arg(user, account)),
                     qPrintable(q.lastError().text()));
            for (const char *name : {"iphost", "namebd", "Location"})
                Registry::setValue(group, QLatin1String(name),
                                   Registry::value(QStringLiteral("Zelkon"), QLatin1String(name)));
        }
        const QString oldDir = QDir::currentPath();
        QTemporaryDir dirs;
        QVERIFY(QDir().mkpath(dirs.filePath(group)));
        QVERIFY(QDir::setCurrent(dirs.filePath(group)));
        ModalAnswerer answerer;
        if (dialog)
            answerer.answerWith(typeLogin(user, password));
        {
            auto w = std::make_unique<MainWindow>();
            QDir::setCurrent(oldDir);
            QCOMPARE(w->settings().group, group);
            if (!dialog)
                CommandLine::apply(*w, {(prefixed ? account : user).toUtf8(), password.toUtf8()});
            w->show();
            QTRY_VERIFY(started(*w));
            QCOMPARE(MainWindowTestAccess(*w).account(), account);
            QCOMPARE(MainWindowTestAccess(*w).login(), user);
        }
        if (account != user)
            QVERIFY(q.exec(QStringLiteral("RENAME USER '%1'@'%' TO '%2'@'%'").arg(account, user)));
        QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row(user, "1||0x3|3|"),
                                            row(user, "0| |0x2|0|")}));
    }

    // A station on the command line opens by itself with the first type of its number; a number
    // no loaded type has opens nothing and leaves the window to the operator.
    void automaticOpening_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("selected"); // "" : not found
        QTest::newRow("known type") << "7" << "РС-47 первый";
        QTest::newRow("unknown type") << "8" << "";
    }
    void automaticOpening()
    {
        QFETCH(QString, type);
        QFETCH(QString, selected);
        const QString login = f->addUser(password, stationConfiguration, 3);
        setRegistry(QStringLiteral("ConfP"), QString::number(5 | (3 << 12) | (1 << 16)));
        addStation(QStringLiteral("Южная"), 3, 0x0101A8C0);
        writeTypes(0, {stationType(3, QStringLiteral("РС-46М"), 2),
                       stationType(7, QStringLiteral("РС-47 первый"), 1),
                       stationType(7, QStringLiteral("РС-47 второй"), 1)});
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        auto w = start({login.toUtf8(), password.toUtf8(), "10.1.2.3", type.toUtf8()});
        QTRY_VERIFY(started(*w));
        MainWindowTestAccess a(*w);
        QCOMPARE(child<QLineEdit>(*w, "edtIP")->text(), QStringLiteral("10.1.2.3"));
        if (selected.isEmpty()) {
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка"));
            QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Тип РВС не найден: 8"));
            QCOMPARE(a.stationType(), 0u);
            // As if started without a station: the station list is read.
            QCOMPARE(child<QComboBox>(*w, "comboNameRVS")->count(), 2);
        } else {
            // The form opened (its type has no group with a page, so there is nothing to read).
            QCOMPARE(answerer.seen().size(), 0);
            QVERIFY(a.configForm() && a.configForm()->isVisible());
            QCOMPARE(child<QComboBox>(*w, "comboTypeRVS")->currentText(), selected);
            QVERIFY(child<QRadioButton>(*w, "radioConfig")->isChecked());
            // The station alone: no station list.
            QCOMPARE(child<QComboBox>(*w, "comboNameRVS")->count(), 1);
        }
        QVERIFY(w->isVisible());
    }

    // A station list that cannot be read: its row and box, and the window works on.
    void stationListFails()
    {
        const QString login = f->addUser(password, stationConfiguration, 3);
        setRegistry(QStringLiteral("ConfP"), QString::number(1 << 19));
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("alter table station rename to station_away")));
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        {
            auto w = start({login.toUtf8(), password.toUtf8()});
            QTRY_VERIFY(started(*w));
            QTRY_COMPARE(answerer.seen().size(), 1);
            QVERIFY(w->isVisible());
            QCOMPARE(child<QComboBox>(*w, "comboNameRVS")->count(), 1);
        }
        QVERIFY(q.exec(QStringLiteral("alter table station_away rename to station")));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Элементы радиосети"));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Ошибка соединения с сервером. Карта не открыта."));
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), 4);
        QVERIFY2(rows.at(2).startsWith(login + QStringLiteral("|0||0x4|1|")), qPrintable(rows.at(2)));
        QVERIFY2(rows.at(2).contains(QStringLiteral("station")), qPrintable(rows.at(2)));
    }

    // A socket that cannot be bound is tried again from the event loop; the fourth failure and
    // every later one is logged and reported.
    void bindRetries()
    {
        const QString login = f->addUser(password, stationConfiguration, 3);
        auto w = std::make_unique<MainWindow>();
        CommandLine::apply(*w, {login.toUtf8(), password.toUtf8()});
        MainWindowTestAccess a(*w);
        // No interface of this machine has a documentation address.
        a.setBindAddress(QHostAddress(QStringLiteral("192.0.2.1")), 20);
        ModalAnswerer answerer;
        const auto ok = [](QWidget *box) {
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        };
        answerer.answerWith(ok);
        // The fifth failure's box is the last: the next attempt finds an address it can bind.
        answerer.answerWith([&a, ok](QWidget *box) {
            a.setBindAddress(QHostAddress(QHostAddress::AnyIPv4), 20);
            ok(box);
        });
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        w->show();
        QTRY_VERIFY(started(*w));
        QVERIFY(a.socketBound());
        // The window went on serving events between the attempts.
        QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
        QCOMPARE(answerer.seen().size(), 2);
        for (const ModalAnswerer::Seen &s : answerer.seen()) {
            QCOMPARE(s.title, QStringLiteral("Настройка сети"));
            QCOMPARE(s.text, QStringLiteral("Ошибка настройки сети"));
        }
        QCOMPARE(f->logRows().mid(2),
                 (QStringList{row(login, "0||0x4|2|main"), row(login, "0||0x4|2|main")}));
    }

    // The update check: a differing row brings the offer, "Да" starts freshen with the login
    // (without prefix), the password and the group.
    void updateOffer()
    {
        const QString login = f->addUser(password, stationConfiguration, 3);
        setRegistry(QStringLiteral("B_P_0"), QStringLiteral("4"));
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("5"), QByteArray("x")));
        QVERIFY(f->writeFreshenStub());
        auto w = start({login.toUtf8(), password.toUtf8()});
        QTRY_VERIFY(started(*w));
        // The start-up's check ran only if the window was already active then. A box of an
        // earlier case may have held the activation; ask for it.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), 20000));
        if (!MainWindowTestAccess(*w).updates()->offer())
            w->NeedUpdatePO();
        QVERIFY(StartupFixture::acceptUpdateOffer());
        QTRY_VERIFY(!f->readFile(QStringLiteral("freshen.args")).isEmpty());
        QCOMPARE(f->readFile(QStringLiteral("freshen.args")),
                 login.toUtf8() + '\n' + password.toUtf8() + "\nZelkon\n");
    }

    void help()
    {
        const QString page = f->location() + QStringLiteral("/help/default.html");
        QVERIFY(QDir().mkpath(f->location() + QStringLiteral("/help")));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        MainWindow w;
        child<QAction>(w, "action_3")->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(page)});
    }

    // The rows the window writes itself: a configurator form opened and closed. Closing a form
    // by its "Выход" gives the selection back and logs it twice (the button, then the form's own
    // end), with the address shown; only a station from the command line ends the program with
    // its form, which its opening showed beside the main window.
    void closeForm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("ends");
        QTest::newRow("chosen by the operator") << "" << false;
        QTest::newRow("from the command line, type 0") << "0" << false;
        QTest::newRow("from the command line") << "4" << true;
    }
    void closeForm()
    {
        QFETCH(QString, type);
        QFETCH(bool, ends);
        const QString login = f->addUser(password, stationConfiguration, 3);
        writeTypes(0, {stationType(4, QStringLiteral("РС-4"), 1)});
        QList<QByteArray> args{login.toUtf8(), password.toUtf8()};
        if (!type.isEmpty())
            args << "10.0.0.8" << type.toUtf8();
        ModalAnswerer answerer; // the read's progress dialog, which no exchange ends here
        auto w = start(args);
        QTRY_VERIFY(started(*w));
        MainWindowTestAccess a(*w);
        auto *ip = child<QLineEdit>(*w, "edtIP");
        auto *open = child<QPushButton>(*w, "btnOpen");
        if (!ends) {
            ip->setText(QStringLiteral("10.0.0.8"));
            open->click();
        }
        QVERIFY(a.configForm() && a.configForm()->isVisible());
        QVERIFY(w->isVisible());
        QVERIFY(!open->isEnabled());
        const int before = f->logRows().size();
        QCOMPARE(f->logRows().last(), row(login, "1|10.0.0.8|0x201|0|"));

        w->Close_Config_Form();
        QVERIFY(ip->isEnabled());
        QVERIFY(open->isEnabled());
        QVERIFY(!a.configForm()->isVisible());
        QCOMPARE(w->isVisible(), !ends);
        QCOMPARE(f->logRows().mid(before), (QStringList{row(login, "1|10.0.0.8|0x202|0|"),
                                                       row(login, "1|10.0.0.8|0x202|0|")}));
        a.setNoEndEvent(true);
    }

    // Without an installation the program's own executable shows the box, ends with code 0 and
    // makes no window and no row, although the registry names this test's database under a
    // group the rule does not take and the command line carries a login that would start it.
    void noGroupEndsTheProgram_data()
    {
        QTest::addColumn<QString>("registry"); // "folder": a folder stands where the file should
        QTest::addColumn<QString>("dir");
        QTest::newRow("group and folder in another case") << "[zelkon]"
                                                          << "zelkon";
        QTest::newRow("group that only resembles the word, folder without it")
            << "[Zelcon]"
            << "tools";
        QTest::newRow("registry cannot be read") << "folder"
                                                 << "tools";
    }
    void noGroupEndsTheProgram()
    {
        QFETCH(QString, registry);
        QFETCH(QString, dir);
        const QString login = f->addUser(password, stationConfiguration, 3);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("registry.ini"));
        if (registry == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile in(f->registryPath());
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray ini = in.readAll();
            QVERIFY(ini.contains("[Zelkon]"));
            ini.replace("[Zelkon]", registry.toUtf8());
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(ini), qint64(ini.size()));
        }
        QVERIFY(QDir().mkpath(tmp.filePath(dir)));
        const QStringList before = f->logRows();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZELKON_REGISTRY"), path);
        env.insert(QStringLiteral("QT_PLUGIN_PATH"),
                   BuildPaths::built(QStringLiteral(BOX_PRINTER_PLUGINS)));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zelkonboxprinter"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(tmp.filePath(dir));
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(BuildPaths::built(QStringLiteral(STATIONSETUP_BIN)),
                      {login, password, QStringLiteral("10.0.0.8"), QStringLiteral("3")});
        QVERIFY(program.waitForStarted());
        const bool ended = program.waitForFinished(60000);
        if (!ended)
            program.kill();
        QVERIFY2(ended, program.readAllStandardError().constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()),
                 QStringLiteral("QMessageBox|Ошибка|Не удалось определить версию Zelkon-а\n"));
        QCOMPARE(f->logRows(), before);
    }

    void endEvent_data()
    {
        QTest::addColumn<bool>("noEndEvent");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("logged") << false << QStringList{"none|0| |0x2|0|"};
        QTest::newRow("start abandoned") << true << QStringList();
    }
    void endEvent()
    {
        QFETCH(bool, noEndEvent);
        QFETCH(QStringList, rows);
        {
            MainWindow w;
            MainWindowTestAccess a(w);
            a.makeLogger();
            a.setNoEndEvent(noEndEvent);
        }
        QCOMPARE(f->logRows(), rows);
    }
};

QTEST_MAIN(TestStationSetupStartup)
#include "tst_stationsetupstartup.moc"
