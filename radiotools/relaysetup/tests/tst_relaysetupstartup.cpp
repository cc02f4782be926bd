#include "CommandLine.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "eventlog/EventLogger.h"
#include "db/DbAccounts.h"

#include "platform/Registry.h"

#include "ChoiceAnswerer.h"
#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "RepeaterSimulator.h"
#include "StartupFixture.h"

#include <QTest>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStringList>
#include <QSqlError>

#include <cstdio>
#include <cstdlib>

namespace {
const QHostAddress kRepeater(QStringLiteral("10.78.0.2"));
const QString kPassword = QStringLiteral("Репитер-pass 7");
const char kChildMode[] = "RELAYSETUP_STARTUP_CHILD";

ModalAnswerer *childAnswerer = nullptr;

// The child plays the program up to the end of its window's construction; what it showed is
// printed when the process ends, also when it ends inside the constructor.
void printChildBoxes()
{
    if (!childAnswerer)
        return;
    for (const ModalAnswerer::Seen &s : childAnswerer->seen())
        std::printf("%s|%s\n", s.title.toUtf8().constData(), s.text.toUtf8().constData());
    std::fflush(stdout);
}

int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    childAnswerer = new ModalAnswerer(&app);
    std::atexit(printChildBoxes);
    {
        MainWindow w;
        std::printf("window|%s\n", qPrintable(w.group()));
    }
    return 3;
}

QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList seen;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        seen << s.title + QStringLiteral(" / ") + s.text;
    return seen;
}

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

bool templatesEnabled(MainWindow &w)
{
    return child<QPushButton>(w, "b_Load_Shablon")->isEnabled() &&
           child<QPushButton>(w, "b_Save_Shablon")->isEnabled();
}

QString statusText(MainWindow &w)
{
    const QList<QLabel *> labels = w.statusBar()->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

// Lets the window's start-up begin (InitMyData, 1 ms after the event loop starts); its first
// step makes the event-log writer.
bool startUp(MainWindow &w, const QStringList &arguments)
{
    CommandLine::apply(w, QStringList{QStringLiteral("relaysetup")} + arguments);
    w.show();
    MainWindowTestAccess access(w);
    return QTest::qWaitFor([&] { return access.logWriter() != nullptr; });
}
} // namespace

// relaysetup from its entry to the first read: the installation group, the settings, the
// command line, the database under the command line's account and the prototype, against a
// private server and the simulated repeater in the device namespace.
class TestRelaysetupStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestRelaysetupStartup() : StartupTestCase(QStringLiteral("relaysetup"), StartupFixture::Zelkondb)
    {
    }

private:
    RepeaterSimulator *m_sim = nullptr;
    QTemporaryDir m_dirs;
    FreshRegistry m_registry;

    bool exec(const QString &statement)
    {
        QSqlQuery q(f->root());
        if (!q.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    // log_work of a database: program, object type, object, event, value, text, user.
    QStringList rows(const QString &database)
    {
        // Rows go through the event log's writer, which does not keep the window waiting.
        EventLogger::Wait_Written(30000);
        QSqlQuery q(f->root());
        QStringList out;
        if (!q.exec(QStringLiteral("SELECT num_po, type_obj, id_obj, num_event, value_event, "
                                   "deskribe, user FROM %1.log_work ORDER BY idlog_work")
                        .arg(database)))
            return {QStringLiteral("query failed: ") + q.lastError().text()};
        while (q.next()) {
            out << QStringLiteral("%1|%2|%3|0x%4|%5|%6|%7")
                       .arg(q.value(0).toUInt())
                       .arg(q.value(1).toUInt())
                       .arg(q.value(2).toString())
                       .arg(q.value(3).toUInt(), 3, 16, QLatin1Char('0'))
                       .arg(q.value(4).toULongLong())
                       .arg(q.value(5).toString(), q.value(6).toString());
        }
        return out;
    }

    void registry(const QByteArray &ini) { QVERIFY(MainWindowTestAccess::useRegistry(m_registry, ini)); }

    // A working directory named `name`, made anew.
    void workIn(const QString &name)
    {
        const QString path = m_dirs.filePath(name);
        QDir(path).removeRecursively();
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QDir::setCurrent(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dirs.isValid());
        StartupTestCase::initTestCase();
        QVERIFY(exec(QStringLiteral("DELETE FROM zelkondb.rvsprototipe")));
        QVERIFY(exec(QStringLiteral("INSERT INTO zelkondb.rvsprototipe (idRVSPrototipe, RVSPrName) "
                                    "VALUES (7, 'CT840D72')")));
    }

    void init()
    {
        StartupTestCase::init();
        QVERIFY(QDir::setCurrent(f->location()));
        m_sim = new RepeaterSimulator(this);
        QString error;
        const qintptr fd =
            NetworkNamespace::deviceUdpSocket(kRepeater, RepeaterSimulator::kPort, &error);
        QVERIFY2(fd >= 0 && m_sim->adopt(fd, &error), qPrintable(error));
        // A repeater holds the address it answers on, and a gateway in its subnet.
        m_sim->setAddress(8, kRepeater.toString());
        m_sim->setAddress(16, QStringLiteral("10.78.0.1"));
    }

    void cleanup()
    {
        delete m_sim;
        m_sim = nullptr;
    }

    void groupRule_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("button"); // "-": no dialog expected; "": closed unanswered
        QTest::addColumn<QString>("group");
        QTest::newRow("folder Zelkon-2, only Zelkon registered")
            << QByteArray("[Zelkon]\nx=1\n") << "Zelkon-2"
            << "-"
            << "Zelkon-2";
        QTest::newRow("folder in another case does not match")
            << QByteArray("[Zelkon-2]\nx=1\n") << "zelkon"
            << "-"
            << "Zelkon-2";
        QTest::newRow("only Zelkon-2 registered")
            << QByteArray("[Zelkon-2]\nx=1\n[MySQL AB]\nx=1\n") << "tools"
            << "-"
            << "Zelkon-2";
        QTest::newRow("both, Zelkon chosen") << QByteArray("[Zelkon-2]\nx=1\n[Zelkon]\nx=1\n")
                                             << "tools"
                                             << "Zelkon"
                                             << "Zelkon";
        QTest::newRow("both, Zelkon-2 chosen") << QByteArray("[Zelkon]\nx=1\n[Zelkon-2]\nx=1\n")
                                               << "tools"
                                               << "Zelkon-2"
                                               << "Zelkon-2";
        QTest::newRow("both, closed without a choice")
            << QByteArray("[Zelkon]\nx=1\n[Zelkon-2]\nx=1\n") << "tools"
            << ""
            << "Zelkon";
    }
    void groupRule()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, dir);
        QFETCH(QString, button);
        QFETCH(QString, group);
        registry(ini);
        workIn(dir);
        std::unique_ptr<ChoiceAnswerer> choice;
        if (button != QLatin1String("-"))
            choice = std::make_unique<ChoiceAnswerer>(button);
        MainWindow w;
        QCOMPARE(w.group(), group);
        if (choice) {
            QVERIFY(choice->answered());
            QCOMPARE(choice->offered(), QStringList({"Zelkon", "Zelkon-2"}));
        }
    }

    // No installation: the box, then the end of the process with code 0 and no window. This
    // test's executable plays the program in a child process.
    void noGroupEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("dir");
        QTest::newRow("empty registry") << QByteArray() << "tools";
        QTest::newRow("other groups only, folder in another case")
            << QByteArray("[zelkon]\nx=1\n[MySQL AB]\nx=1\n") << "zelkon-2";
    }
    void noGroupEndsTheProgram()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, dir);
        registry(ini);
        workIn(dir);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMode), QStringLiteral("1"));
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()),
                 QStringLiteral("Ошибка|Не удалось определить версию Zelkon-а\n"));
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("host");
        QTest::newRow("absent") << QByteArray("[Zelkon]\nx=1\n") << 5000 << 3 << "zelkondb"
                                << "localhost";
        QTest::newRow("15 s, 10 attempts") << QByteArray("[Zelkon]\nx=1\nConfP=40975\n") << 15000 << 10
                                           << "zelkondb"
                                           << "localhost";
        QTest::newRow("bit 16 ignored, 0 attempts")
            << QByteArray("[Zelkon]\nx=1\nConfP=65541\n") << 5000 << 0 << "zelkondb"
            << "localhost";
        QTest::newRow("widest fields, no clamp")
            << QByteArray("[Zelkon]\nx=1\nConfP=1048575\nnamebd=other\niphost=10.1.1.1\n") << 4095000
            << 15 << "other"
            << "10.1.1.1";
        QTest::newRow("time-out 0") << QByteArray("[Zelkon]\nx=1\nConfP=8192\n") << 0 << 2 << "zelkondb"
                                    << "localhost";
    }
    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, timeout);
        QFETCH(int, attempts);
        QFETCH(QString, database);
        QFETCH(QString, host);
        registry(ini);
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(access.replyTimeout(), timeout);
        QCOMPARE(int(access.attempts()), attempts);
        QCOMPARE(w.databaseName(), database);
        QCOMPARE(w.databaseHost(), host);
        QCOMPARE(w.windowTitle(), QStringLiteral("Конфигуратор репитера СТ840Д-72"));
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Отключено"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << QStringList() << false << QString();
        QTest::newRow("login only") << QStringList{"@login"} << false << QString();
        QTest::newRow("empty login") << QStringList{"", kPassword, kRepeater.toString()} << false
                                     << QString();
        QTest::newRow("login and password")
            << QStringList{"@login", kPassword} << true
            << "Конфигуратор репитера СТ840Д-72 (0.0.0.0)";
        QTest::newRow("all three") << QStringList{"@login", kPassword, kRepeater.toString()}
                                   << true
                                   << "Конфигуратор репитера СТ840Д-72 (" + kRepeater.toString() +
                                          ")";
        QTest::newRow("empty address") << QStringList{"@login", kPassword, ""} << false
                                       << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, open);
        QFETCH(QString, title);
        const QString login = f->addUser(kPassword, 0, 0, false);
        QVERIFY(!login.isEmpty());
        arguments.replaceInStrings(QStringLiteral("@login"), login);
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(startUp(w, arguments));
        if (open)
            QTRY_COMPARE(w.windowTitle(), title);
        else
            QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.isVisible(), open);
        if (open) {
            QCOMPARE(w.prototypeId(), 7u);
            QVERIFY(templatesEnabled(w));
        }
        if (title.contains(kRepeater.toString())) {
            QVERIFY(answerer.waitHandled(1));
            QCOMPARE(boxes(answerer), QStringList{"Чтение конфигурации / Чтение прошло успешно"});
            QCOMPARE(m_sim->captured().size(), 1);
            QCOMPARE(m_sim->captured().first().bytes, QByteArray::fromHex("80880100"));
            QCOMPARE(m_sim->captured().first().port, quint16(4000));
        } else {
            if (open)
                QCOMPARE(statusText(w), QStringLiteral("Состояние: Чтение с устройства"));
            QCOMPARE(boxes(answerer), QStringList());
            QCOMPARE(m_sim->captured().size(), 0);
        }
        QCOMPARE(rows(QStringLiteral("zelkondb")), QStringList());
    }

    // The account is refused, the database is missing or the server is away: the box with the
    // server's words, the window closes, nothing is sent and nothing logged.
    void connectionFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("wrong password") << "password"
                                        << "Access denied";
        QTest::newRow("missing database") << "database"
                                          << "nodb";
        QTest::newRow("dead server") << "server"
                                     << "Can't connect";
    }
    void connectionFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        const QString login = f->addUser(kPassword, 0, 0, false);
        QVERIFY(!login.isEmpty());
        QString password = kPassword;
        if (kind == QLatin1String("password"))
            password += QLatin1Char('x');
        if (kind == QLatin1String("database"))
            Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("namebd"),
                               QStringLiteral("nodb"));
        const QByteArray port = qgetenv("ZELKON_DB_PORT");
        if (kind == QLatin1String("server"))
            qputenv("ZELKON_DB_PORT", QByteArray::number(PrivateServer::freePort()));
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(startUp(w, {login, password, kRepeater.toString()}));
        QVERIFY(answerer.waitHandled(1));
        qputenv("ZELKON_DB_PORT", port);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral(" "));
        QVERIFY2(answerer.seen().first().text.startsWith(
                     QStringLiteral("Ошибка установки соединения с БД")),
                 qPrintable(answerer.seen().first().text));
        QVERIFY2(answerer.seen().first().text.contains(words),
                 qPrintable(answerer.seen().first().text));
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(m_sim->captured().size(), 0);
        QCOMPARE(rows(QStringLiteral("zelkondb")), QStringList());
    }

    // The work and the log go to `namebd`; the prototype is still read from zelkondb. A failing
    // prototype query is logged there, reported, and closes the templates; start-up goes on.
    void otherDatabase_data()
    {
        QTest::addColumn<bool>("prototypeGranted");
        QTest::newRow("prototype readable") << true;
        QTest::newRow("prototype query refused") << false;
    }
    void otherDatabase()
    {
        QFETCH(bool, prototypeGranted);
        const QString work = QStringLiteral("relaywork");
        QVERIFY(exec(QStringLiteral("DROP DATABASE IF EXISTS ") + work));
        QVERIFY(exec(QStringLiteral("CREATE DATABASE ") + work));
        QString error;
        QVERIFY2(TestDatabase::loadSchema(work, &error), qPrintable(error));
        QVERIFY(exec(QStringLiteral("INSERT INTO relaywork.rvsprototipe (idRVSPrototipe, "
                                    "RVSPrName) VALUES (99, 'CT840D72')")));
        for (const QString &grant : DbAccounts::loggerGrants(work))
            QVERIFY(exec(grant));
        const QString login = f->addUser(kPassword, 0, 0, false);
        QVERIFY(!login.isEmpty());
        QVERIFY(exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON relaywork.* TO `%1`")
                         .arg(login)));
        if (!prototypeGranted)
            QVERIFY(exec(QStringLiteral("REVOKE ALL PRIVILEGES ON zelkondb.* FROM `%1`").arg(login)));
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("namebd"), work);

        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(startUp(w, {login, kPassword, kRepeater.toString()}));
        QVERIFY(answerer.waitHandled(prototypeGranted ? 1 : 2));
        QVERIFY(w.isVisible());
        QCOMPARE(m_sim->captured().size(), 1);
        if (prototypeGranted) {
            QCOMPARE(w.prototypeId(), 7u);
            QVERIFY(templatesEnabled(w));
            QCOMPARE(rows(work), QStringList());
        } else {
            QCOMPARE(w.prototypeId(), 0u);
            QVERIFY(!child<QPushButton>(w, "b_Load_Shablon")->isEnabled());
            QVERIFY(!child<QPushButton>(w, "b_Save_Shablon")->isEnabled());
            QCOMPARE(answerer.seen().first().title, QStringLiteral("Настройка соединения"));
            QVERIFY(answerer.seen().first().text.startsWith(
                QStringLiteral("Ошибка соединения с сервером. ")));
            QVERIFY(answerer.seen().first().text.contains(QStringLiteral("rvsprototipe")));
            const QStringList logged = rows(work);
            QCOMPARE(logged.size(), 1);
            QVERIFY2(logged.first().startsWith(QStringLiteral("2|0||0x004|1|")),
                     qPrintable(logged.first()));
            QVERIFY2(logged.first().endsWith(QLatin1Char('|') + login), qPrintable(logged.first()));
        }
        QCOMPARE(answerer.seen().last().text, QStringLiteral("Чтение прошло успешно"));
        QCOMPARE(rows(QStringLiteral("zelkondb")), QStringList());
        QVERIFY(exec(QStringLiteral("DROP DATABASE ") + work));
    }

    void missingPrototypeRow()
    {
        QVERIFY(exec(QStringLiteral("DELETE FROM zelkondb.rvsprototipe")));
        const QString login = f->addUser(kPassword, 0, 0, false);
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(startUp(w, {login, kPassword, kRepeater.toString()}));
        QVERIFY(answerer.waitHandled(2));
        QVERIFY(exec(QStringLiteral("INSERT INTO zelkondb.rvsprototipe (idRVSPrototipe, "
                                    "RVSPrName) VALUES (7, 'CT840D72')")));
        QCOMPARE(boxes(answerer),
                 QStringList({"Настройка соединения / Прототип CT840D72 не найден в базе данных. "
                              "Шаблоны недоступны.",
                              "Чтение конфигурации / Чтение прошло успешно"}));
        QCOMPARE(w.prototypeId(), 0u);
        QVERIFY(!child<QPushButton>(w, "b_Load_Shablon")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "b_Save_Shablon")->isEnabled());
        QCOMPARE(rows(QStringLiteral("zelkondb")), QStringList());
    }

    // An acknowledged write leaves exactly one row: program 2, the repeater, event 0x206,
    // value 2, the address, mask and channel written and the change summary, the command
    // line's login.
    void acknowledgedWriteIsLogged()
    {
        const QString login = f->addUser(kPassword, 0, 0, false);
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(startUp(w, {login, kPassword, kRepeater.toString()}));
        QVERIFY(answerer.waitHandled(1));
        child<QSpinBox>(w, "s_Color_Code")->setValue(child<QSpinBox>(w, "s_Color_Code")->value() == 3 ? 4 : 3);
        const QString summary = w.config().Change_Summary();
        QVERIFY(!summary.isEmpty());
        QTest::mouseClick(child<QPushButton>(w, "b_Write"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().last().text, QStringLiteral("Запись прошла успешно"));
        const QString named = QStringLiteral("IP: %1; Маска подсети: 255.255.0.0; Частота "
                                             "приема: 151.2500 МГц; Частота передачи: "
                                             "156.8000 МГц; ")
                                  .arg(kRepeater.toString());
        QCOMPARE(rows(QStringLiteral("zelkondb")),
                 QStringList{QStringLiteral("2|2|%1|0x206|2|%2|%3")
                                 .arg(kRepeater.toString(), named + summary, login)});
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return runChild(argc, argv);
    NetworkNamespace::enter(argc, argv,
                            NetworkNamespace::deviceOptions(QStringLiteral("10.78.0.1/24"),
                                                            {kRepeater.toString()}));
    QApplication app(argc, argv);
    TestRelaysetupStartup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_relaysetupstartup.moc"
