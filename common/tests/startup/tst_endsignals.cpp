// SIGTERM, SIGHUP and SIGINT end a program of the suite as its window's close does, without the
// question the close asks: the one shared call (EndSignals, made by ProgramStart), in a program
// of the test's own with a window whose close asks (testsupport/AskingWindow), also while a
// modal box is open over it and while its start-up still runs a dialog of its own. Whatever the
// window's thread is doing (the start-up's login connecting to a frozen server), and also when
// two signals come together (a logout), the program ends within 2 s, and every row it handed to
// the event log reaches the log once, through the next program. That every program of the
// suite goes through it, tst_programstart sees (its probe names the signals).
#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"
#include "platform/Registry.h"
#include "startup/EndSignals.h"
#include "startup/ProgramStart.h"
#include "startup/StartupSequence.h"

#include "AskingWindow.h"
#include "ProcessSockets.h"
#include "SignalEnd.h"
#include "StartupFixture.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

const QString Group = QStringLiteral("Zelkon");
const QString Database = QStringLiteral("zelkondb");
const QString Password = QStringLiteral("Ok-pass 42");
// The rows the program hands over while the server is frozen: "endsig", values 1 to 3.
const QString Marked = QStringLiteral("endsig");
constexpr int MarkedRows = 3;


} // namespace

class TestEndSignals : public QObject
{
    Q_OBJECT
private slots:
    void endsAsClosed_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QByteArray>("said"); // besides "closed"
        const struct
        {
            int number;
            const char *name;
        } ending[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
        for (const auto &s : ending) {
            QTest::addRow("%s, the window", s.name) << s.number << "window" << QByteArray();
            QTest::addRow("%s, a box open over it", s.name)
                << s.number << "box" << QByteArray("box ended");
            QTest::addRow("%s, a dialog of the start-up", s.name)
                << s.number << "start" << QByteArray("dialog ended");
        }
    }
    void endsAsClosed()
    {
        QFETCH(int, signal);
        QFETCH(QString, state);
        QFETCH(QByteArray, said);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), state});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += child.readAllStandardOutput();
                return out.contains("ready") || child.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY2(out.contains("ready"), child.readAllStandardError().constData());
        ::kill(pid_t(child.processId()), signal);
        QVERIFY(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
        out += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The window's close ran, without its question; what was open ended first.
        QVERIFY2(out.contains("closed\n"), out.constData());
        QVERIFY2(said.isEmpty() || out.contains(said), out.constData());
        QVERIFY2(out.endsWith("main ended\n"), out.constData());
    }

    // The end is bounded whatever holds the window's thread: two signals that come together
    // (as SIGTERM and SIGHUP do at a logout) end the program as a second signal does, and a
    // signal while the start-up's login connects to a frozen server ends it without waiting
    // for the connect's time-out. The rows handed over before reach the log once, through the
    // next program, once the server is back.
    void endsWithinBoundKeepingRows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QVector<int>>("ending"); // sent one right after the other
        QTest::newRow("SIGTERM and SIGHUP together, rows waiting for the server")
            << "rows" << QVector<int>{SIGTERM, SIGHUP};
        QTest::newRow("SIGTERM and SIGHUP together, the login connecting")
            << "login" << QVector<int>{SIGTERM, SIGHUP};
        const struct
        {
            int number;
            const char *name;
        } alone[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
        for (const auto &s : alone)
            QTest::addRow("%s, the login connecting", s.name) << "login" << QVector<int>{s.number};
    }

    void endsWithinBoundKeepingRows()
    {
        QFETCH(QString, state);
        QFETCH(QVector<int>, ending);
        QString error;
        if (!m_f) {
            m_f = std::make_unique<StartupFixture>(QStringLiteral("endsig"),
                                                   StartupFixture::Zelkondb);
            QVERIFY2(m_f->setUp(&error), qPrintable(error));
        }
        QVERIFY2(m_f->reset(&error), qPrintable(error));
        // What a case before left for the next program is not this case's.
        QDir(LogSpool::folder()).removeRecursively();
        const QString login = m_f->addUser(Password, 1, 10);
        QVERIFY(!login.isEmpty());
        PrivateServer *server = m_f->server();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZELKON_REGISTRY"), m_f->registryPath());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray out;
        const auto waitFor = [&](const QByteArray &line) {
            return QTest::qWaitFor(
                       [&] {
                           out += child.readAllStandardOutput();
                           return out.contains(line) || child.state() == QProcess::NotRunning;
                       },
                       60000) &&
                   out.contains(line);
        };
        std::unique_ptr<PrivateServer::ThawAtEnd> thaw;
        const auto freeze = [&] {
            if (!server->freeze(&error))
                return false;
            thaw.reset(new PrivateServer::ThawAtEnd{server});
            return true;
        };

        if (state == QLatin1String("rows")) {
            QVERIFY2(freeze(), qPrintable(error));
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), state});
            QVERIFY2(waitFor("ready\n"), out.constData());
        } else {
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), state, login});
            QVERIFY2(waitFor("shown|LoginDialog|"), out.constData());
            // The start row is in; then the server freezes and the login's connect waits.
            QVERIFY(QTest::qWaitFor([&] { return m_f->logRows().size() == 1; }, 30000));
            QVERIFY2(freeze(), qPrintable(error));
            QCOMPARE(child.write("go\n"), qint64(3));
            // The login's connection is the only one: the writer has nothing to write.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return ProcessSockets::connectedTo(child.processId(), server->port()) ||
                           child.state() == QProcess::NotRunning;
                },
                60000));
            QCOMPARE(child.state(), QProcess::Running);
        }

        QElapsedTimer took;
        took.start();
        for (const int signal : ending)
            ::kill(pid_t(child.processId()), signal);
        QVERIFY(child.waitForFinished(60000));
        const qint64 ms = took.elapsed();
        out += child.readAllStandardOutput();
        qInfo("ended %lld ms after the first signal", ms);
        QVERIFY2(ms < SignalEnd::BoundMs,
                 qPrintable(QStringLiteral("%1 ms; %2").arg(ms).arg(QString::fromUtf8(out))));
        // Not by its own end: by the signal, with the rows on disk.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!out.contains("start-up ended"), out.constData());

        thaw.reset();
        QProcess next;
        next.setProcessEnvironment(env);
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--child"), QStringLiteral("next")});
        QVERIFY(next.waitForFinished(90000));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QStringList rows;
        for (const QString &row : m_f->logRows())
            rows << row.section(QLatin1Char('|'), 1, 4);
        QStringList expected;
        if (state == QLatin1String("login")) {
            expected << QStringLiteral("0| |0x1|0");
        } else {
            for (int i = 1; i <= MarkedRows; ++i)
                expected << QStringLiteral("0|%1|0x5|%2").arg(Marked).arg(i);
        }
        QCOMPARE(rows, expected);
    }

private:
    std::unique_ptr<StartupFixture> m_f;
};

// The program: a window whose close asks; with "box" a modal box over it, with "start" a
// dialog of its start-up before the event loop of main() runs.
static int child(int argc, char **argv)
{
    const QByteArray state = argv[2];
    ProgramStart start(argc, argv);
    AskingWindow window;
    // Made after the window, so that they go before it.
    std::unique_ptr<EventLogger> log;
    std::unique_ptr<StartupSequence> sequence;
    std::unique_ptr<SignalEnd::ShownWindows> shown;
    if (state == "start") {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [] { say("ready"); });
        dialog.exec();
        say("dialog ended");
    } else if (state == "box") {
        QTimer::singleShot(0, &window, [&window] {
            QTimer::singleShot(0, [] { say("ready"); });
            QMessageBox::warning(&window, QStringLiteral("Связь"), QStringLiteral("Нет связи"));
            say("box ended");
        });
    } else if (state == "rows") {
        // Rows that wait for the frozen server, on disk before the signals come.
        log = std::make_unique<EventLogger>(
            &window, 4, Registry::value(Group, QStringLiteral("iphost")), Database, Group);
        for (int i = 1; i <= MarkedRows; ++i)
            log->Write_Event(0, Marked, 0x005, quint64(i), QStringLiteral("перед сигналом"));
        QTimer::singleShot(0, &window, [] {
            if (EventLogger::Wait_Kept(30000))
                say("ready");
        });
    } else if (state == "login") {
        // The start-up up to its login dialog; with "go" on standard input (the server frozen
        // meanwhile) the login is accepted: its connect waits.
        shown = std::make_unique<SignalEnd::ShownWindows>();
        auto *go = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
        QObject::connect(go, &QSocketNotifier::activated, go, [go, login = start.argument(3)] {
            char line[8] = {};
            if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0 || qstrncmp(line, "go", 2) != 0)
                return;
            go->setEnabled(false);
            auto *dialog = QApplication::activeModalWidget();
            dialog->findChild<QLineEdit *>(QStringLiteral("edtLogin"))->setText(login);
            dialog->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(Password);
            dialog->findChild<QPushButton *>(QStringLiteral("btnAccept"))->click();
        });
        QTimer::singleShot(0, &window, [&window, &sequence] {
            StartupOptions options;
            options.databaseName = Database;
            sequence = std::make_unique<StartupSequence>(&window, options);
            sequence->setServer(Registry::value(Group, QStringLiteral("iphost")));
            sequence->run();
            say("start-up ended");
        });
    } else if (state == "next") {
        // The next program of the installation: it writes what the one before left on disk.
        EventLogger next(nullptr, 4, Registry::value(Group, QStringLiteral("iphost")), Database,
                         Group);
        return EventLogger::Wait_Written(60000) ? 0 : 1;
    } else {
        QTimer::singleShot(0, &window, [] { say("ready"); });
    }
    const int code = start.exec(window);
    say("main ended");
    return code;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QApplication app(argc, argv);
    TestEndSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endsignals.moc"
