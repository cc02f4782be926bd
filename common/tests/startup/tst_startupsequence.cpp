#include "db/DbAccounts.h"
#include "db/InstallMark.h"
#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "proto/PrototipeFile.h"
#include "startup/StartupSequence.h"
#include "startup/UpdateCheck.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QRegularExpression>

namespace {
const QString password = QStringLiteral("Ok-pass'word 42");

// "title|text" of every box the answerer saw.
QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList out;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Fills the login dialog and presses its accept button.
std::function<void(QWidget *)> typeLogin(const QString &login, const QString &pass)
{
    return [login, pass](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("edtLogin"))->setText(login);
        w->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(pass);
        w->findChild<QPushButton *>(QStringLiteral("btnAccept"))->click();
    };
}

} // namespace

// The start-up against a database of its own on the private server.
class TestStartupSequence : public StartupTestCase
{
    Q_OBJECT
public:
    TestStartupSequence() : StartupTestCase(QStringLiteral("startup")) {}

private:
    std::unique_ptr<QMainWindow> window;

    StartupOptions options() const
    {
        StartupOptions o;
        o.databaseName = f->database().name();
        return o;
    }

    // A sequence that belongs to the test's window.
    StartupSequence *sequence(const StartupOptions &o, const QString &login = QString(),
                              const QString &pass = QString())
    {
        auto *s = new StartupSequence(window.get(), o);
        s->setServer(TestDatabase::host());
        s->setCredentials(login, pass);
        s->connection()->setAttempts(2, 50);
        return s;
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        window = std::make_unique<QMainWindow>();
    }

    void cleanup() { window.reset(); }

    void userChecks_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<uint>("rights");
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("loginKept");
        QTest::addColumn<QStringList>("shown");  // "title|text", a text ending in "…" a prefix
        QTest::addColumn<QStringList>("logged"); // "L" stands for the login

        const QString start = QStringLiteral("none|0| |0x1|0|");
        const QString allowed = QStringLiteral("L|1||0x3|3|");
        QTest::newRow("good login") << true << true << 1u << 10 << int(StartupSequence::Ready)
                                    << true << QStringList() << QStringList{start, allowed};
        QTest::newRow("administrator")
            << true << true << 0xFFFFu << 10 << int(StartupSequence::Ready) << true << QStringList()
            << QStringList{start, allowed};
        QTest::newRow("wrong password")
            << false << true << 1u << 10 << int(StartupSequence::Closed) << false
            << QStringList{QStringLiteral("Регистрация|Ошибка соединения: Access denied…")}
            << QStringList{start, QStringLiteral("L|1||0x3|2|")};
        QTest::newRow("no row") << true << false << 1u << 10 << int(StartupSequence::Closed) << true
                                << QStringList{QStringLiteral(
                                       "Ошибка идентификации|Пользователь не найден")}
                                << QStringList{start, allowed};
        QTest::newRow("right 0 missing")
            << true << true << 2u << 10 << int(StartupSequence::Closed) << false
            << QStringList{QStringLiteral("Доступ к ПО|Отсутствует доступ к данной программе")}
            << QStringList{start, allowed};
        QTest::newRow("password close to expiry")
            << true << true << 1u << 80 << int(StartupSequence::Ready) << true
            << QStringList{QStringLiteral("Предупреждение|Срок действия пароля истекает через "
                                          "10 дней. Рекомендуется сменить пароль.")}
            << QStringList{start, allowed};
        QTest::newRow("password one day short of the warning")
            << true << true << 1u << 79 << int(StartupSequence::Ready) << true << QStringList()
            << QStringList{start, allowed};
        QTest::newRow("password expired")
            << true << true << 1u << 90 << int(StartupSequence::Closed) << true
            << QStringList{QStringLiteral("Ошибка доступа|Пароль просрочен.")}
            << QStringList{start, allowed};
    }

    void userChecks()
    {
        QFETCH(bool, rightPassword);
        QFETCH(bool, withRow);
        QFETCH(uint, rights);
        QFETCH(int, ageDays);
        QFETCH(int, outcome);
        QFETCH(bool, loginKept);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, logged);

        const QString login = f->addUser(password, rights, ageDays, withRow);
        QVERIFY(!login.isEmpty());
        ModalAnswerer answerer;
        StartupSequence *s =
            sequence(options(), login, rightPassword ? password : QStringLiteral("wrong"));
        QCOMPARE(int(s->run()), outcome);

        const QStringList seen = boxes(answerer);
        QCOMPARE(seen.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            QString want = shown.at(i);
            if (want.endsWith(QChar(0x2026)))
                QVERIFY2(seen.at(i).startsWith(want.chopped(1)), qPrintable(seen.at(i)));
            else
                QCOMPARE(seen.at(i), want);
        }
        QCOMPARE(f->logRows(), logged.replaceInStrings(QRegularExpression("^L\\|"), login + "|"));
        QCOMPARE(s->login(), loginKept ? login : QString());
        if (outcome == StartupSequence::Ready) {
            QCOMPARE(s->user().Get_Login(), login);
            QCOMPARE(s->user().Get_FIO(), QStringLiteral("Иванов И. И."));
            QCOMPARE(s->user().Get_Post(), QStringLiteral("Диспетчер"));
            QCOMPARE(s->user().Get_Rights_Mask(), rights);
            QVERIFY(s->connection()->database().isOpen());
        }
    }

    // A database that an installation has not finished: the start-up says so instead of a
    // connection error, reads and writes nothing in it past the login, and closes without its
    // close questions; root too. Once the mark is gone the same user starts.
    void unfinishedDatabaseRefused()
    {
        const QString login = f->addUser(password, 1u, 10, true);
        QVERIFY(!login.isEmpty());
        const QString name = DbAccounts::quotedName(f->database().name());
        QSqlQuery q(f->database().root());
        QVERIFY(q.exec(QStringLiteral("alter database %1 comment '%2'")
                           .arg(name, InstallMark::text())));
        struct Unmark
        {
            QSqlQuery &q;
            QString name;
            ~Unmark() { q.exec(QStringLiteral("alter database %1 comment ''").arg(name)); }
        } unmark{q, name};
        const QString refused = QStringLiteral("Установка базы данных|Установка базы данных не "
                                               "завершена — дождитесь её конца или запустите "
                                               "dbinstall.");
        for (const QString &who : {login, QStringLiteral("root")}) {
            ModalAnswerer answerer;
            StartupSequence *s = sequence(
                options(), who, who == login ? password : TestDatabase::rootPassword());
            QCOMPARE(s->run(), StartupSequence::Closed);
            QCOMPARE(boxes(answerer), QStringList{refused});
            QCOMPARE(s->login(), QString());
            QCOMPARE(s->user().Get_Login(), QString());
        }
        QVERIFY(q.exec(QStringLiteral("alter database %1 comment ''").arg(name)));
        ModalAnswerer answerer;
        QCOMPARE(sequence(options(), login, password)->run(), StartupSequence::Ready);
        QCOMPARE(boxes(answerer), QStringList());
    }

    void rootSkipsTheAccountChecks()
    {
        // No rvsusers row, no right, no password age: the server's administrator gets in.
        ModalAnswerer answerer;
        StartupSequence *s =
            sequence(options(), QStringLiteral("root"), TestDatabase::rootPassword());
        QCOMPARE(s->run(), StartupSequence::Ready);
        QCOMPARE(boxes(answerer), QStringList());
        QCOMPARE(f->logRows(), (QStringList{QStringLiteral("none|0| |0x1|0|"),
                                            QStringLiteral("root|1||0x3|3|")}));
        QCOMPARE(s->user().Get_Login(), QString());
        QCOMPARE(s->user().Get_Rights_Mask(), 0u);
    }

    void loginDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("emptyLogin");
        QTest::newRow("login typed") << true << false;
        QTest::newRow("empty login") << true << true;
        QTest::newRow("cancelled") << false << false;
    }

    void loginDialog()
    {
        QFETCH(bool, accept);
        QFETCH(bool, emptyLogin);
        const QString login = f->addUser(password, 1, 3);
        ModalAnswerer answerer;
        if (accept)
            answerer.answerWith(typeLogin(emptyLogin ? QString() : login, password));
        else
            answerer.rejectDialog();
        answerer.answerMessageBox(QMessageBox::Ok);
        StartupSequence *s = sequence(options());
        const StartupSequence::Outcome outcome = s->run();
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Регистрация"));
        QStringList rows{QStringLiteral("none|0| |0x1|0|")};
        if (!accept) {
            QCOMPARE(outcome, StartupSequence::Closed);
            QCOMPARE(answerer.seen().size(), 1);
        } else if (emptyLogin) {
            QCOMPARE(outcome, StartupSequence::Closed);
            QCOMPARE(boxes(answerer).value(1), QStringLiteral("|Ошибка воода логина."));
            rows << QStringLiteral("none|1||0x3|1|");
        } else {
            QCOMPARE(outcome, StartupSequence::Ready);
            QCOMPARE(s->login(), login);
            QCOMPARE(s->password(), password);
            rows << login + QStringLiteral("|1||0x3|3|");
        }
        QCOMPARE(f->logRows(), rows);
    }

    void stationTypeCache()
    {
        const QByteArray first = StartupFixture::protoFile(10, QStringLiteral("РС-46М"));
        const QByteArray second = StartupFixture::protoFile(10, QStringLiteral("Ретранслятор"));
        QByteArray large(300000, '\0');
        for (int i = 0; i < large.size(); ++i)
            large[i] = char(i % 251);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("3"), first));
        QVERIFY(f->addProgram(QStringLiteral("B_P_1"), QStringLiteral("1.0"), second));
        QVERIFY(f->addProgram(QStringLiteral("B_P_3"), QStringLiteral("1"), first));
        QVERIFY(f->addProgram(QStringLiteral("XB_P_7"), QStringLiteral("1"), large));
        QVERIFY(f->addProgram(QStringLiteral("../B_P_9"), QStringLiteral("1"), first));
        QVERIFY(f->addProgram(QStringLiteral("netwatch"), QStringLiteral("1"), "exe"));
        const QString login = f->addUser(password, 1, 3);
        ModalAnswerer answerer;

        StartupSequence *s = sequence(options(), login, password);
        QCOMPARE(s->run(), StartupSequence::Ready);
        QCOMPARE(boxes(answerer), QStringList());
        QCOMPARE(f->readFile(QStringLiteral("B_P_0.proto")), first);
        QCOMPARE(f->readFile(QStringLiteral("B_P_1.proto")), second);
        QCOMPARE(f->readFile(QStringLiteral("B_P_3.proto")), first);
        QCOMPARE(f->readFile(QStringLiteral("XB_P_7.proto")), large);
        QVERIFY(!QFile::exists(f->location() + QStringLiteral("/../B_P_9.proto")));
        QVERIFY(!QFile::exists(f->location() + QStringLiteral("/netwatch.proto")));
        const QString z = QStringLiteral("Zelkon");
        QCOMPARE(Registry::value(z, QStringLiteral("B_P_0")), QStringLiteral("3"));
        QCOMPARE(Registry::value(z, QStringLiteral("B_P_1")), QStringLiteral("1.0"));
        QCOMPARE(Registry::value(z, QStringLiteral("XB_P_7")), QStringLiteral("1"));
        QVERIFY(Registry::value(z, QStringLiteral("netwatch")).isNull());
        QVERIFY(Registry::openSoftware()->allKeys().filter(QStringLiteral("B_P_9")).isEmpty());
        // Types are read from B_P_0, B_P_1, ... up to the missing B_P_2.
        QCOMPARE(s->stationTypes().size(), 2);
        QCOMPARE(s->stationTypes().at(0).Get_Name(), QStringLiteral("РС-46М"));
        QCOMPARE(s->stationTypes().at(1).Get_Name(), QStringLiteral("Ретранслятор"));

        // A current file is left alone; a file without its version and a changed version are
        // fetched again.
        QFile mark(f->location() + QStringLiteral("/B_P_0.proto"));
        QVERIFY(mark.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mark.write("kept");
        mark.close();
        Registry::setValue(z, QStringLiteral("B_P_3"), QStringLiteral("0"));
        QVERIFY(f->setProgramVersion(QStringLiteral("B_P_1"), QStringLiteral("1.00")));
        QFile::remove(f->location() + QStringLiteral("/XB_P_7.proto"));
        StartupSequence *again = sequence(options(), login, password);
        QCOMPARE(again->run(), StartupSequence::Ready);
        QCOMPARE(f->readFile(QStringLiteral("B_P_0.proto")), QByteArray("kept"));
        QCOMPARE(f->readFile(QStringLiteral("B_P_3.proto")), first);
        QCOMPARE(Registry::value(z, QStringLiteral("B_P_1")), QStringLiteral("1.00"));
        QCOMPARE(f->readFile(QStringLiteral("XB_P_7.proto")), large);
        // B_P_0 now holds no station types: loading stops at once.
        QCOMPARE(again->stationTypes().size(), 0);
    }

    void cacheFileThatCannotBeWrittenStopsTheStart()
    {
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("2"), "new"));
        QVERIFY(QDir(f->location()).mkdir(QStringLiteral("B_P_0.proto")));
        const QString login = f->addUser(password, 1, 3);
        ModalAnswerer answerer;
        StartupSequence *s = sequence(options(), login, password);
        QCOMPARE(s->run(), StartupSequence::Stopped);
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral("Сохранение прототипов|Ошибка открытия файла")});
        QCOMPARE(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("B_P_0")), QString());
        QVERIFY(!s->updates()->timer()->isActive()); // no update check after a stop
    }

    void packetLimit_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("ordinary account") << false;
        QTest::newRow("root") << true;
    }

    void packetLimit()
    {
        QFETCH(bool, asRoot);
        // More than any server takes: the server's limit is lower, so it is raised.
        StartupOptions o = options();
        o.packetSize = qint64(2) << 30;
        const QString login = asRoot ? QStringLiteral("root") : f->addUser(password, 1, 3);
        ModalAnswerer answerer;
        StartupSequence *s = sequence(o, login, asRoot ? TestDatabase::rootPassword() : password);
        QCOMPARE(s->run(), StartupSequence::Ready);
        if (asRoot) {
            QCOMPARE(boxes(answerer), QStringList());
            QCOMPARE(f->logRows().size(), 2);
        } else {
            // Refused, reported, and the start goes on.
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Настройка соединения"));
            QVERIFY(answerer.seen().at(0).text.startsWith(
                QStringLiteral("Ошибка соединения с сервером. ")));
            const QStringList rows = f->logRows();
            QCOMPARE(rows.size(), 3);
            QVERIFY2(rows.at(2).startsWith(login + QStringLiteral("|0||0x4|1|")),
                     qPrintable(rows.at(2)));
        }
        QVERIFY(s->connection()->database().isOpen());
    }

    void serverDown_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("hostpick");
        QTest::newRow("declined") << "127.0.0.3" << false;
        QTest::newRow("address unset") << "0.0.0.0" << false;
        QTest::newRow("hostpick finds the server") << "127.0.0.3" << true;
    }

    void serverDown()
    {
        QFETCH(QString, address);
        QFETCH(bool, hostpick);
        // Nothing listens on 127.0.0.3: the probe is refused at once.
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("iphost"), address);
        const QString login = f->addUser(password, 1, 3);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Yes); // hostpick (missing, or the stand-in)
        if (hostpick) {
            QVERIFY(f->writeScript(QStringLiteral("hostpick"),
                                   "sed -i 's/^iphost=.*/iphost=127.0.0.1/' \"$ZELKON_REGISTRY\"\n"
                                   "pwd > hostpick.ran\n"));
        } else {
            answerer.answerMessageBox(QMessageBox::No);
        }
        StartupSequence *s = sequence(options(), login, password);
        s->setServer(address);
        const StartupSequence::Outcome outcome = s->run();
        for (const ModalAnswerer::Seen &box : answerer.seen()) {
            QCOMPARE(box.title, QStringLiteral(" "));
            QCOMPARE(box.text, QStringLiteral("Связь с сервером не установлена."));
            QCOMPARE(box.informative, QStringLiteral("Изменить IP адрес сервера?"));
        }
        if (hostpick) {
            QCOMPARE(outcome, StartupSequence::Ready);
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(s->server(), QStringLiteral("127.0.0.1"));
            QCOMPARE(QString::fromLocal8Bit(f->readFile(QStringLiteral("hostpick.ran"))).trimmed(),
                     QDir(f->location()).canonicalPath());
            QCOMPARE(f->logRows().size(), 2);
        } else {
            // No hostpick: the address stays, the question comes back until the answer is No.
            QCOMPARE(outcome, StartupSequence::Declined);
            QCOMPARE(answerer.seen().size(), 2);
            QCOMPARE(answerer.seen().at(1).answer, QStringLiteral("Нет"));
            QVERIFY(!s->logger());
            QCOMPARE(f->logRows(), QStringList());
        }
    }

    void reconnectIsBoundedAndKeepsTheEventLoopRunning()
    {
        WorkConnection connection(window.get());
        connection.configure(QStringLiteral("127.0.0.3"), f->database().name(),
                             QStringLiteral("root"), TestDatabase::rootPassword());
        connection.setAttempts(4, 100);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        QVERIFY(!connection.reconnect());
        // A reconnect that blocked would let no tick through before it returns; a busy machine
        // runs a 10 ms timer late and folds missed ticks into one, so a few show the loop ran.
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        // Reported in a box that does not wait for anyone, and only once while it is open.
        QMessageBox *box = connection.failureBox();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->windowTitle(), QStringLiteral("Настройка соединения"));
        QVERIFY(box->text().startsWith(QStringLiteral("Ошибка соединения с сервером. ")));
        QVERIFY(!connection.reconnect());
        QCOMPARE(connection.failureBox(), box);
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            shown += qobject_cast<QMessageBox *>(w) && w->isVisible();
        QCOMPARE(shown, 1);
        // The server back: the next reconnect succeeds without a word.
        connection.configure(TestDatabase::host(), f->database().name(), QStringLiteral("root"),
                             TestDatabase::rootPassword());
        QVERIFY(connection.reconnect());
        QVERIFY(connection.query());
    }

    void updateOfferStartsFreshenAndTheCheckRepeats()
    {
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("aupd"), QStringLiteral("5"));
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("netwatch"),
                           QStringLiteral("1.0"));
        QVERIFY(f->addProgram(QStringLiteral("netwatch"), QStringLiteral("1.00"), "exe"));
        QVERIFY(f->writeFreshenStub());
        const QString login = f->addUser(password, 1, 3);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        StartupOptions o = options();
        o.loadStationTypes = false;
        StartupSequence *s = sequence(o, login, password);
        QCOMPARE(s->run(), StartupSequence::Ready);
        UpdateCheck *check = s->updates();
        QPointer<UpdateOfferDialog> offer = check->offer();
        QVERIFY(offer);
        QVERIFY(offer->isVisible());
        QVERIFY(!offer->isModal());
        QCOMPARE(offer->windowTitle(), QStringLiteral("Проверка обновлений"));
        // While the offer is open no further check is armed.
        QVERIFY(!check->timer()->isActive());
        check->NeedUpdatePO();
        QCOMPARE(check->offer(), offer.data());

        for (QPushButton *b : offer->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Да"))
                b->click();
        }
        QTRY_VERIFY(!offer);
        QTRY_COMPARE(f->readFile(QStringLiteral("freshen.args")),
                     (login + QLatin1Char('\n') + password + QLatin1Char('\n')).toUtf8());
        QVERIFY(window->isVisible());

        // Answered: the next check comes after aupd minutes, and it finds the same difference.
        QVERIFY(check->timer()->isActive());
        QCOMPARE(check->timer()->interval(), 5 * 60000);
        QApplication::setActiveWindow(window.get());
        check->timer()->start(1); // the minutes, without waiting for them
        QTRY_VERIFY(check->offer());
        QPointer<UpdateOfferDialog> second = check->offer();
        second->reject();
        QTRY_VERIFY(!second);
        QVERIFY(check->timer()->isActive());

        // Versions equal: no offer, only the next check.
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("netwatch"),
                           QStringLiteral("1.00"));
        check->timer()->stop();
        check->NeedUpdatePO();
        QVERIFY(!check->offer());
        QVERIFY(check->timer()->isActive());
    }
};

QTEST_MAIN(TestStartupSequence)
#include "tst_startupsequence.moc"
