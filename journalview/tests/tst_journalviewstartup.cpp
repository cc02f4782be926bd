#include "BuildPaths.h"
#include "JournalviewEntry.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "db/DbAccounts.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"

#include "ModalAnswerer.h"
#include "ProcessSockets.h"
#include "PerfRun.h"
#include "SignalEnd.h"
#include "StartupCases.h"
#include "StartupFixture.h"

#include <QTest>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>

#include <memory>

namespace {
const QString password = QStringLiteral("Логи-pass 7");
const QString group = QStringLiteral("Zelkon");
constexpr uint logRight = 1u << 2;

QString row(const QString &user, const char *rest)
{
    return user + QLatin1Char('|') + QString::fromUtf8(rest);
}

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

QStringList comboItems(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Types the login and password into the untitled login dialog and presses "Вход".
std::function<void(QWidget *)> typeLogin(const QString &login, const QString &pass)
{
    return StartupCases::loginTyper(QString(), QStringLiteral("Вход"), {"Вход", "Отмена"}, login,
                                    pass);
}
} // namespace

// The log viewer's start-up against "zelkondb" on a server of the test's own: the shared sequence
// with the viewer's values, then the log start, the period, the user list and the first load.
class TestJournalviewStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestJournalviewStartup()
        : StartupTestCase(QStringLiteral("journalview"), StartupFixture::Zelkondb)
    {
    }

    const StartupCases::Program program = [] {
        auto p = StartupCases::program<MainWindow>(QStringLiteral("journalview"), logRight,
                                                   password, &started);
        p.mainPBits = 0x17;
        p.typeLogin = typeLogin;
        p.hasRight = [](QWidget &w) {
            return MainWindowTestAccess(static_cast<MainWindow &>(w))
                .userAccount()
                .Has_Right(UserAccount::LogManagement);
        };
        p.serverAnswered = StartupCases::serverAnswerChecks<MainWindow, MainWindowTestAccess>(
            &MainWindowTestAccess::noEndEvent);
        return p;
    }();

private:
    QTemporaryDir m_tmp;

    bool exec(const QString &statement)
    {
        QSqlQuery q(f->root());
        if (q.exec(statement))
            return true;
        qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }

    static bool started(MainWindow &w) { return MainWindowTestAccess(w).startupFinished(); }

private slots:
    void initTestCase()
    {
        StartupTestCase::initTestCase();
        // The single-instance guard keeps its lock and socket here, apart from any other viewer.
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }

    void completeStart()
    {
        const QString login = f->addUser(password, logRight, 3);
        QVERIFY(exec("update rvsusers set FIO = 'Петров П. П.'"));
        QVERIFY(exec("insert into log_work (date_time_event, user, type_obj, id_obj, num_po, "
                     "num_event, value_event, deskribe) values "
                     "('2026-01-02 03:04:05', 'none', 0, '', 4, 1, 0, '')"));
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("1"),
                              StartupFixture::protoFile(3, QStringLiteral("РС-46М"))));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        {
            MainWindow w;
            w.Set_Login(login);
            w.Set_Password(password);
            ModalAnswerer answerer;
            w.show();
            QTRY_VERIFY_WITH_TIMEOUT(started(w), 60000);
            QCOMPARE(answerer.seen().size(), 0);
            MainWindowTestAccess access(w);

            QCOMPARE(f->logRows().mid(1),
                     (QStringList{row("none", "0| |0x1|0|"), row(login, "1||0x3|3|")}));
            QVERIFY(access.userAccount().Has_Right(UserAccount::LogManagement));
            QCOMPARE(access.prototypes().size(), 1);
            QCOMPARE(access.prototypes().at(0).Get_Name(), QStringLiteral("РС-46М"));
            QCOMPARE(access.location(), f->location());

            auto *table = child<QTableView>(w, "tableEvent");
            const int widths[] = {100, 150, 200, 200, 200, 200};
            for (int c = 0; c < 6; ++c)
                QCOMPARE(table->columnWidth(c), widths[c]);

            // The period: today from midnight to now; the begin may go back to the log's start.
            auto *begin = child<QDateTimeEdit>(w, "dateTimeBegin");
            auto *end = child<QDateTimeEdit>(w, "dateTimeEnd");
            const QDateTime now = QDateTime::currentDateTime();
            QCOMPARE(access.logStart(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
            QCOMPARE(begin->minimumDateTime(), access.logStart());
            QCOMPARE(begin->dateTime(), QDateTime(now.date(), QTime(0, 0)));
            QVERIFY(end->dateTime() >= before && end->dateTime() <= now);
            QCOMPARE(end->minimumDateTime(), begin->dateTime());

            // The user list: "root" first, then every full name; both maps know "root".
            QCOMPARE(comboItems(child<QComboBox>(w, "comboUser")),
                     QStringList({"root", "Петров П. П."}));
            QCOMPARE(access.loginToName().value(login), QStringLiteral("Петров П. П."));
            QCOMPARE(access.nameToLogin().value(QStringLiteral("Петров П. П.")), login);
            QCOMPARE(access.loginToName().value("root"), QStringLiteral("root"));
            QCOMPARE(access.nameToLogin().value("root"), QStringLiteral("root"));

            // About: the suite's nine lines with the viewer's title and description.
            Registry::setValue(group, QStringLiteral("Build"), QStringLiteral("ignored now"));
            child<QAction>(w, "action_2")->trigger();
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
            const QStringList about{"",
                                    " ",
                                    "\"Zelkon-Просмотр логов\" ",
                                    " ",
                                    "Программа просмотра логов ",
                                    " ",
                                    "",
                                    "Версия сборки: -",
                                    "Версия ПО: -"};
            QCOMPARE(answerer.seen().at(0).text, about.join(QLatin1Char('\n')));

            child<QAction>(w, "action")->trigger();
            QVERIFY(!w.isVisible());
        }
        QCOMPARE(f->logRows().last(), row(login, "0| |0x2|0|"));
        QCOMPARE(f->logRows().size(), 4);
    }

    void refusedStarts_data()
    {
        StartupCases::refusedStartRows(QString(), true, "right 2 missing", (1u << 1) | (1u << 3));
    }
    void refusedStarts() { StartupCases::refusedStart(*f, program); }

    void rootSkipsTheAccountChecks() { StartupCases::rootStarts(*f, program); }

    void passwordAge_data()
    {
        StartupCases::passwordAgeColumns();
        QTest::newRow("90: 79 days") << 90 << 79 << 0;
        QTest::newRow("90: 80 days") << 90 << 80 << 10;
        QTest::newRow("90: 90 days") << 90 << 90 << -1;
        QTest::newRow("30: 26 days") << 30 << 26 << 4;
        QTest::newRow("lifetime 0: refused") << 0 << 0 << -1;
    }
    void passwordAge() { StartupCases::passwordAge(*f, program); }

    void serverDown_data() { StartupCases::serverDownRows(); }
    void serverDown() { StartupCases::serverDown(*f, program); }

    // A log without rows gives no lower limit: the start row cannot be written here, since
    // `logger` may reach the database but no longer insert.
    void emptyLogSetsNoLimit()
    {
        QVERIFY(exec("GRANT SELECT ON zelkondb.programms TO logger"));
        for (const QString &revoke : DbAccounts::loggerRevokes(QStringLiteral("zelkondb")))
            QVERIFY(exec(revoke));
        const QString login = f->addUser(password, logRight, 3);
        MainWindow w;
        const QDateTime formMinimum = child<QDateTimeEdit>(w, "dateTimeBegin")->minimumDateTime();
        w.Set_Login(login);
        w.Set_Password(password);
        ModalAnswerer answerer;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(started(w), 60000);
        // Only the writer's own report of the rows it could not write.
        for (const ModalAnswerer::Seen &seen : answerer.seen())
            QCOMPARE(seen.title, QStringLiteral("лог"));
        QCOMPARE(f->logRows(), QStringList());
        QVERIFY(!MainWindowTestAccess(w).logStart().isValid());
        QCOMPARE(child<QDateTimeEdit>(w, "dateTimeBegin")->minimumDateTime(), formMinimum);
        // The rows waited meanwhile: they are written once `logger` may again.
        for (const QString &grant : DbAccounts::loggerGrants(QStringLiteral("zelkondb")))
            QVERIFY(exec(grant));
        QVERIFY(exec("REVOKE SELECT ON zelkondb.programms FROM logger"));
        // The writer's own failure boxes are no modal boxes; they go with the window.
    }

    void sameFullNameTwice()
    {
        const QString first = f->addUser(password, logRight, 3);
        const QString second = f->addUser(password, logRight, 3);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        MainWindow w;
        w.Set_Login(first);
        w.Set_Password(password);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(started(w), 60000);
        MainWindowTestAccess access(w);
        QCOMPARE(access.nameToLogin().value(QStringLiteral("Иванов И. И.")), second);
        QCOMPARE(access.loginToName().value(first), QStringLiteral("Иванов И. И."));
        QCOMPARE(access.loginToName().value(second), QStringLiteral("Иванов И. И."));
        QCOMPARE(comboItems(child<QComboBox>(w, "comboUser")),
                 QStringList({"root", "Иванов И. И.", "Иванов И. И."}));
    }

    // `rvsusers` goes away while the operator reads the expiry warning: the user list fails,
    // is logged and shown, and the window closes.
    void userListUnreadable()
    {
        const QString login = f->addUser(password, logRight, 85);
        // Back whatever the case's outcome, for the cases after it (not an error when it is).
        const auto back = qScopeGuard(
            [this] { QSqlQuery(f->root()).exec("RENAME TABLE rvsusers_away TO rvsusers"); });
        {
            MainWindow w;
            w.Set_Login(login);
            w.Set_Password(password);
            ModalAnswerer answerer;
            answerer.answerWith([this](QWidget *box) {
                QVERIFY(exec("RENAME TABLE rvsusers TO rvsusers_away"));
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
            });
            answerer.answerMessageBox(QMessageBox::Ok);
            w.show();
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
            QVERIFY(answerer.waitHandled(2));
            QVERIFY(exec("RENAME TABLE rvsusers_away TO rvsusers"));
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка прототипа"));
            QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Ошибка загрузки данных 5"));
            QCOMPARE(answerer.seen().size(), 2);
        }
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1), row(login, "1||0x3|3|"));
        QVERIFY2(rows.at(2).startsWith(row(login, "0||0x4|1|")) && rows.at(2).contains("rvsusers"),
                 qPrintable(rows.at(2)));
        QCOMPARE(rows.at(3), row(login, "0| |0x2|0|"));
    }

    // The server's packet limit is below the viewer's and the user may not raise it: an untitled
    // box, nothing logged, and the start-up goes on to its end.
    void packetLimitRefused()
    {
        QVERIFY(exec("SET GLOBAL max_allowed_packet = 67108864"));
        const auto back =
            qScopeGuard([this] { exec("SET GLOBAL max_allowed_packet = 1073741824"); });
        const QString login = f->addUser(password, logRight, 3);
        {
            MainWindow w;
            w.Set_Login(login);
            w.Set_Password(password);
            ModalAnswerer answerer;
            w.show();
            QTRY_VERIFY_WITH_TIMEOUT(started(w), 60000);
            QVERIFY(exec("SET GLOBAL max_allowed_packet = 1073741824"));
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QString());
            QVERIFY2(answerer.seen().at(0).text.startsWith(
                         QStringLiteral("Ошибка соединения с сервером. ")),
                     qPrintable(answerer.seen().at(0).text));
        }
        QCOMPARE(f->logRows().size(), 3);
    }

    // The entry: login and password only from two arguments; one argument leaves the dialog to
    // ask. A second start while a real viewer runs shows the untitled message and returns 0.
    void entry()
    {
        const QString login = f->addUser(password, logRight, 3);
        {
            ModalAnswerer answerer;
            answerer.answerWith(typeLogin(login, password));
            QTimer closer;
            connect(&closer, &QTimer::timeout, [] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    auto *w = qobject_cast<MainWindow *>(top);
                    if (w && MainWindowTestAccess(*w).startupFinished())
                        w->close();
                }
            });
            closer.start(20);
            QCOMPARE(JournalviewEntry::run({"journalview", login}), 0);
            QCOMPARE(answerer.seen().size(), 1); // the login dialog
        }
        QCOMPARE(f->logRows().size(), 3);

        {
            ModalAnswerer answerer;
            QTimer closer;
            connect(&closer, &QTimer::timeout, [] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    auto *w = qobject_cast<MainWindow *>(top);
                    if (w && MainWindowTestAccess(*w).startupFinished())
                        w->close();
                }
            });
            closer.start(20);
            QCOMPARE(JournalviewEntry::run({"journalview", login, password}), 0);
            QCOMPARE(answerer.seen().size(), 0);
        }
        QCOMPARE(f->logRows().size(), 6);

        // A real first copy, waiting in its login dialog.
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_REGISTRY"), f->registryPath());
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(BuildPaths::built(QStringLiteral(JOURNALVIEW_BIN)), QStringList());
        QVERIFY(first.waitForStarted());
        SingleInstance probe(QStringLiteral("Zelkon/journalview/RunSharedMemory"),
                             QStringLiteral("Zelkon/journalview/RunSemaphore"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probe.lockFilePath()), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f->logRows().size(), 7, 20000); // its start row
        {
            // The window closed in the run above posts a quit that can be handled only after
            // that run returned; handled outside any loop, it makes the next modal loop return
            // at once. One short application loop takes it, so this run starts clean.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
            ModalAnswerer answerer;
            QCOMPARE(JournalviewEntry::run({"journalview", login, password}), 0);
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QString());
            QCOMPARE(answerer.seen().at(0).text,
                     QStringLiteral("Допускается запуск только одного экземпляра этого "
                                    "приложения"));
        }
        first.kill();
        first.waitForFinished(10000);
        QCOMPARE(f->logRows().size(), 7); // the second start wrote nothing
    }

    // A logout, a shutdown or a kill while the start-up's probe waits on a server that takes
    // connections but does not answer (frozen): the program ends at once, not after the probe's
    // connect time-out.
    void signalEndsTheProbe_data() { SignalEnd::addRows(); }
    void signalEndsTheProbe()
    {
        QFETCH(int, signal);
        PrivateServer *server = f->server();
        QString error;
        QVERIFY2(server->freeze(&error), qPrintable(error));
        const PrivateServer::ThawAtEnd thaw{server};

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_REGISTRY"), f->registryPath());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(BuildPaths::built(QStringLiteral(JOURNALVIEW_BIN)), QStringList());
        QVERIFY(program.waitForStarted());
        // The probe's connection, taken by the frozen server's kernel, waits for its greeting.
        // Once in a fresh-clone run it was not seen within a minute (the program running all
        // the while): the signal then comes wherever the start is, and must end it all the same.
        if (!QTest::qWaitFor(
                [&] {
                    return ProcessSockets::connectedTo(program.processId(), server->port()) ||
                           program.state() == QProcess::NotRunning;
                },
                60000))
            qInfo("the probe's connection was not seen within 60 s; signalled where the start is");
        QCOMPARE(program.state(), QProcess::Running);
        const qint64 ms = SignalEnd::endBy(program, signal);
        QVERIFY2(ms >= 0, "the program did not end");
        qInfo("ended %lld ms after the signal", ms);
        // At once where nothing else runs (within the end's one budget, not the probe's connect
        // time-out); a loaded machine stretches it.
        if (perfRun())
            QVERIFY2(ms < SignalEnd::BoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY2(SignalEnd::endedBy(program, signal), SignalEnd::howEnded(program).constData());
    }
};

QTEST_MAIN(TestJournalviewStartup)
#include "tst_journalviewstartup.moc"
