// SIGTERM, SIGHUP and SIGINT end a program of the suite as its window's close does, without the
// question the close asks: the one shared call (EndSignals, made by ProgramStart), in a program
// of the test's own with a window whose close asks (testsupport/AskingWindow), also while a
// modal box is open over it, while its start-up still runs a dialog of its own and before its
// window exists. Whatever the window's thread is doing (the start-up's server probe or its login
// connecting to a frozen server), also when two signals come together (a logout) or a hundred,
// the program ends within the bound, killed by the first signal, without a crash; the end row
// and every row it handed to the event log reach the log once, through the next program; and it
// leaves neither its one-copy files nor a spool lock. A program whose rows could be kept nowhere
// says so and exits with status 1. That every program of the suite goes through it,
// tst_programstart sees (its probe names the signals).
#include "db/DbConnection.h"
#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"
#include "eventlog/LogSpoolWriter.h"
#include "platform/Registry.h"
#include "startup/EndSignals.h"
#include "startup/ProgramStart.h"
#include "startup/StartupEvents.h"
#include "startup/StartupSequence.h"

#include "AskingWindow.h"
#include "ProcessSockets.h"
#include "SignalEnd.h"
#include "StartupFixture.h"
#include "WriteFailure.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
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
// The one-copy keys of the test's program.
const QString OneCopy = QStringLiteral("endsigtest");

// What a program leaves that marks it as running: its one-copy files in `tmp`, spool locks.
QStringList marksLeft(const QString &tmp)
{
    QStringList left;
    for (const QString &name : QDir(tmp).entryList(
             {QStringLiteral("Zelkon_") + OneCopy + QStringLiteral("_*")},
             QDir::AllEntries | QDir::System | QDir::Hidden))
        left << name;
    for (const QString &name :
         QDir(LogSpool::folder()).entryList({QStringLiteral("*.lock")}, QDir::Files))
        left << name;
    return left;
}

// Reads what the program prints until it says `line` or ends; whether it said it.
bool readUntil(QProcess &program, QByteArray &out, const QByteArray &line)
{
    return QTest::qWaitFor(
               [&] {
                   out += program.readAllStandardOutput();
                   return out.contains(line) || program.state() == QProcess::NotRunning;
               },
               60000) &&
           out.contains(line);
}

QStringList coresIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("core*")}, QDir::Files);
}

} // namespace

class TestEndSignals : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;

    void startChild(QProcess &child, const QStringList &arguments,
                    const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its one-copy files keep to this test.
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(m_tmp.path());
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--child")} + arguments);
    }

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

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
            QTest::addRow("%s, before the window exists", s.name)
                << s.number << "early" << QByteArray("window made");
        }
    }
    void endsAsClosed()
    {
        QFETCH(int, signal);
        QFETCH(QString, state);
        QFETCH(QByteArray, said);
        QProcess child;
        startChild(child, {state});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QVERIFY2(readUntil(child, out, "ready"), child.readAllStandardError().constData());
        const qint64 ms = SignalEnd::endBy(child, signal);
        out += child.readAllStandardOutput();
        // Killed by it, as every program of the suite ends by a signal.
        QVERIFY2(SignalEnd::endedBy(child, signal), SignalEnd::howEnded(child).constData());
        qInfo("ended %lld ms after the signal", ms);
        QVERIFY2(SignalEnd::endedInTime(ms), qPrintable(QStringLiteral("%1 ms").arg(ms)));
        // The window's close ran, without its question; what was open ended first. Only a
        // machine too busy for the program's own end within its share of the budget ends it
        // without them.
        if (ms < EndSignals::OwnEndMs || out.contains("closed\n")) {
            QVERIFY2(out.contains("closed\n"), out.constData());
            QVERIFY2(said.isEmpty() || out.contains(said), out.constData());
            QVERIFY2(out.endsWith("main ended\n"), out.constData());
        } else {
            qInfo("ended by the budget, %lld ms after the signal", ms);
        }
        QCOMPARE(marksLeft(m_tmp.path()), QStringList());
    }

    // The end is bounded whatever holds the window's thread: two signals that come together
    // (as SIGTERM and SIGHUP do at a logout), or a hundred, end the program as a second signal
    // does, and a signal while the start-up's login connects to a frozen server ends it
    // without waiting for the connect's time-out. The end row is handed over at the first
    // signal: it and the rows handed over before reach the log once, through the next program,
    // once the server is back. With rows that could be kept nowhere (a full disk), the program
    // says so and exits with status 1, within the bound all the same.
    void endsWithinBoundKeepingRows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QVector<int>>("ending"); // sent one right after the other
        QTest::newRow("SIGTERM and SIGHUP together, rows waiting for the server")
            << "rows" << QVector<int>{SIGTERM, SIGHUP};
        QTest::newRow("SIGTERM alone, rows waiting for the server")
            << "rows" << QVector<int>{SIGTERM};
        QVector<int> storm;
        for (int i = 0; i < 100; ++i)
            storm << (i % 3 == 0 ? SIGTERM : i % 3 == 1 ? SIGHUP : SIGINT);
        QTest::newRow("100 signals, rows waiting for the server") << "rows" << storm;
        QTest::newRow("SIGTERM and SIGHUP together, the login connecting")
            << "login" << QVector<int>{SIGTERM, SIGHUP};
        const struct
        {
            int number;
            const char *name;
        } alone[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
        for (const auto &s : alone)
            QTest::addRow("%s, the login connecting", s.name) << "login" << QVector<int>{s.number};
        QTest::newRow("SIGTERM and SIGHUP together, rows kept nowhere (a full disk)")
            << "full" << QVector<int>{SIGTERM, SIGHUP};
        QTest::newRow("SIGTERM alone, rows kept nowhere (a full disk)")
            << "full" << QVector<int>{SIGTERM};
    }

    void endsWithinBoundKeepingRows()
    {
        QFETCH(QString, state);
        QFETCH(QVector<int>, ending);
        QString error;
        QVERIFY2(fixture(&error), qPrintable(error));
        const QString login = m_f->addUser(Password, 1, 10);
        QVERIFY(!login.isEmpty());
        PrivateServer *server = m_f->server();

        QProcess child;
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZELKON_REGISTRY"), m_f->registryPath());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray out;
        const auto waitFor = [&](const QByteArray &line) { return readUntil(child, out, line); };
        std::unique_ptr<PrivateServer::ThawAtEnd> thaw;
        const auto freeze = [&] {
            if (!server->freeze(&error))
                return false;
            thaw.reset(new PrivateServer::ThawAtEnd{server});
            return true;
        };

        if (state != QLatin1String("login")) {
            QVERIFY2(freeze(), qPrintable(error));
            startChild(child, {state}, env);
            QVERIFY2(waitFor("ready\n"), out.constData());
        } else {
            startChild(child, {state, login}, env);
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
        const QByteArray errors = child.readAllStandardError();
        qInfo("ended %lld ms after the first signal", ms);
        // Neither the connect's nor the read's time-out waited for.
        QVERIFY2(SignalEnd::endedInTime(ms, DbConnection::ConnectTimeoutSeconds * 1000),
                 qPrintable(QStringLiteral("%1 ms; %2").arg(ms).arg(QString::fromUtf8(out))));
        if (state == QLatin1String("full")) {
            // Not as if all was well: the rows that are lost are said.
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 1);
            QVERIFY2(errors.contains("потерян"), errors.constData());
        } else {
            QVERIFY2(SignalEnd::endedBy(child, ending),
                     SignalEnd::howEnded(child) + "; " + errors);
        }
        QVERIFY2(!out.contains("start-up ended"), out.constData());
        QCOMPARE(marksLeft(m_tmp.path()), QStringList());

        thaw.reset();
        QProcess next;
        startChild(next, {QStringLiteral("next")}, env);
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        QVERIFY(next.waitForFinished(90000));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QStringList rows;
        for (const QString &row : m_f->logRows())
            rows << row.section(QLatin1Char('|'), 1, 4);
        QStringList expected;
        const QString endRow = QStringLiteral("0| |0x2|0");
        if (state == QLatin1String("login")) {
            expected << QStringLiteral("0| |0x1|0") << endRow;
        } else if (state == QLatin1String("rows")) {
            for (int i = 1; i <= MarkedRows; ++i)
                expected << QStringLiteral("0|%1|0x5|%2").arg(Marked).arg(i);
            expected << endRow;
        }
        // The whole lists when they differ: a row lost, doubled or late must show which.
        QVERIFY2(rows == expected, qPrintable(QStringLiteral("found: %1\nexpected: %2")
                                                  .arg(rows.join(QLatin1Char(' ')))
                                                  .arg(expected.join(QLatin1Char(' ')))));
    }

    // The start-up's server probe waits on a frozen server on a thread of its own; a signal at
    // any moment of it ends the program by that signal, without a crash and without a core.
    void probeGivenUpAtAnyMoment_data()
    {
        QTest::addColumn<int>("signal");
        const struct
        {
            int number;
            const char *name;
        } ending[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
        for (const auto &s : ending) {
            for (int run = 1; run <= 4; ++run)
                QTest::addRow("%s, run %d", s.name, run) << s.number;
        }
    }

    void probeGivenUpAtAnyMoment()
    {
        QFETCH(int, signal);
        QString error;
        QVERIFY2(fixture(&error), qPrintable(error));
        PrivateServer *server = m_f->server();
        QVERIFY2(server->freeze(&error), qPrintable(error));
        PrivateServer::ThawAtEnd thaw{server};
        QProcess child;
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZELKON_REGISTRY"), m_f->registryPath());
        startChild(child, {QStringLiteral("probe")}, env);
        QByteArray out;
        QVERIFY2(readUntil(child, out, "ready\n"), child.readAllStandardError().constData());
        const int after = 50 + int(QRandomGenerator::global()->bounded(1450));
        QThread::msleep(ulong(after));
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(child.processId()), signal);
        QVERIFY(child.waitForFinished(60000));
        const qint64 ms = took.elapsed();
        out += child.readAllStandardOutput();
        qInfo("signal %d ms into the probe; ended %lld ms after it", after, ms);
        QVERIFY2(SignalEnd::endedBy(child, signal),
                 SignalEnd::howEnded(child) + "; " + child.readAllStandardError());
        QVERIFY2(SignalEnd::endedInTime(ms, DbConnection::ConnectTimeoutSeconds * 1000),
                 qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QCOMPARE(coresIn(m_tmp.path()), QStringList());
        QCOMPARE(marksLeft(m_tmp.path()), QStringList());
    }

    // Spool locks that mark nothing go when the first writer of a program starts: one whose file
    // is gone and whose program ended (a kill between the two), and one that names the starting
    // program's own process number (an earlier program had it). A live program's lock stays.
    void staleSpoolLocksGo()
    {
        QDir(LogSpool::folder()).removeRecursively();
        QVERIFY(QDir().mkpath(LogSpool::folder()));
        const QDir folder(LogSpool::folder());
        const auto lockNaming = [&](const QString &name, qint64 pid) {
            QFile lock(folder.filePath(name));
            return lock.open(QIODevice::WriteOnly) &&
                   lock.write(QByteArray::number(pid) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n') > 0;
        };
        QProcess ended;
        startChild(ended, {QStringLiteral("none")});
        QVERIFY(ended.waitForStarted());
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished(60000));
        QProcess live;
        startChild(live, {QStringLiteral("window")});
        QByteArray out;
        QVERIFY(readUntil(live, out, "ready"));
        // Its end, as any, takes its marks with it.
        const auto stop = qScopeGuard([&] {
            ::kill(pid_t(live.processId()), SIGTERM);
            live.waitForFinished(60000);
        });
        QVERIFY(lockNaming(QStringLiteral("events-ended.spool.lock"), endedPid));
        QVERIFY(lockNaming(QStringLiteral("events-own.spool.lock"), QCoreApplication::applicationPid()));
        QFile own(folder.filePath(QStringLiteral("events-own.spool")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        QVERIFY(lockNaming(QStringLiteral("events-live.spool.lock"), live.processId()));

        LogSpoolWriter::removeStaleLocks();
        QCOMPARE(folder.entryList({QStringLiteral("*.lock")}, QDir::Files),
                 QStringList{QStringLiteral("events-live.spool.lock")});
    }

private:
    bool fixture(QString *error)
    {
        if (!m_f) {
            m_f = std::make_unique<StartupFixture>(QStringLiteral("endsig"),
                                                   StartupFixture::Zelkondb);
            if (!m_f->setUp(error))
                return false;
        }
        if (!m_f->reset(error))
            return false;
        // What a case before left for the next program is not this case's.
        QDir(LogSpool::folder()).removeRecursively();
        return true;
    }

    std::unique_ptr<StartupFixture> m_f;
};

// The program: a window whose close asks, one copy at a time; with "box" a modal box over it,
// with "start" a dialog of its start-up before the event loop of main() runs, with "early" a
// signal before the window is made.
static int child(int argc, char **argv)
{
    const QByteArray state = argv[2];
    ProgramStart start(argc, argv, ProgramStart::oneCopyOf(OneCopy));
    if (start.ended() || state == "none")
        return start.exitCode();
    if (state == "early") {
        // The signal comes now, before any window exists.
        say("ready");
        QThread::msleep(300);
        say("window made");
    }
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
    } else if (state == "rows" || state == "full") {
        // Rows that wait for the frozen server, on disk before the signals come, or, with a
        // full disk, nowhere but in the program; and the row of the program's end.
        log = std::make_unique<EventLogger>(
            &window, 4, Registry::value(Group, QStringLiteral("iphost")), Database, Group);
        // For the whole life of the process, its end included.
        if (state == "full")
            new WriteFailure::FileSizeLimit(0);
        for (int i = 1; i <= MarkedRows; ++i)
            log->Write_Event(0, Marked, 0x005, quint64(i), QStringLiteral("перед сигналом"));
        log->armEndEvent(0, QStringLiteral(" "), StartupEvents::ProgramEnd);
        QTimer::singleShot(0, &window, [state] {
            if (state == "full" || EventLogger::Wait_Kept(30000))
                say("ready");
        });
    } else if (state == "login" || state == "probe") {
        // The start-up up to its login dialog; with "go" on standard input (the server frozen
        // meanwhile) the login is accepted: its connect waits. With "probe" the server is
        // frozen from the start: the start-up's probe waits.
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
        QTimer::singleShot(0, &window, [&window, &sequence, &log, state] {
            StartupOptions options;
            options.databaseName = Database;
            sequence = std::make_unique<StartupSequence>(&window, options);
            sequence->setServer(Registry::value(Group, QStringLiteral("iphost")));
            if (state == "probe")
                say("ready");
            sequence->run();
            say("start-up ended");
            log = sequence->takeLogger();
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
    // As a program's window does in its end.
    if (log)
        log->writeEndEvent();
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
