// scripts/demo as the README shows it: every program of the suite started by one command
// against the demo network, headless, doing its main job against its simulator. The demo's
// database server must find its own port while another server holds 3306, so this test holds
// 3306 itself. It runs in a network namespace of its own: the level tools and relaysetup bind
// their fixed ports on every address, and their tests would otherwise take them from the demo's
// programs (or wait for it to end).

#include "BuildPaths.h"
#include "NetworkNamespace.h"
#include "TestAddresses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

namespace {
// A stand-in for a process a demo's program left running: a `sleep` in a session of its
// own with the demo's mark of `program`, killed with the test whatever the test finds.
struct MarkedProcess
{
    qint64 pid = 0;

    MarkedProcess(const QString &run, const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_DEMO_RUN"), run);
        env.insert(QStringLiteral("ZELKON_DEMO_PROGRAM"), program);
        QProcess child;
        child.setProgram(QStringLiteral("setsid"));
        child.setArguments({QStringLiteral("sleep"), QStringLiteral("1000")});
        child.setProcessEnvironment(env);
        // Holding none of the test's pipes, so that a child left behind keeps no reader
        // waiting.
        child.setStandardInputFile(QProcess::nullDevice());
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        if (!child.startDetached(&pid))
            pid = 0;
    }
    ~MarkedProcess()
    {
        if (runs() && isSleep())
            ::kill(pid_t(pid), SIGKILL);
    }
    bool isSleep() const
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return pid > 0 && comm.open(QIODevice::ReadOnly) && comm.readAll() == "sleep\n";
    }
    bool runs() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
        return state != "Z" && state != "X";
    }
};

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTcpServer m_mariadbPort;

    QString run() const { return m_dir.filePath(QStringLiteral("run")); }

    // What the demo has done so far: what it said and what its run folder holds.
    QByteArray demoProgress(QProcess &p, QByteArray &said) const
    {
        said += p.readAll();
        QByteArray signature = QByteArray::number(said.size());
        for (const QFileInfo &f : QDir(run()).entryInfoList(QDir::Files))
            signature += ' ' + QByteArray::number(f.size());
        return signature;
    }

    // Runs scripts/demo with `arguments` as a person at a terminal without a display would:
    // standard output and error together in *output; the exit code, or -1 when it did not end.
    // It is waited for while it goes on (says more, or its programs write to their logs and
    // files), however slowly a loaded machine lets it; `silentMs` without either ends it.
    int demo(const QStringList &arguments, QString *output, int silentMs = 240000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("ZELKON_DEMO_DIR"), m_dir.path());
        env.insert(QStringLiteral("ZELKON_DEMO_BIN"), BuildPaths::buildRoot() + "/bin");
        env.insert(QStringLiteral("ZELKON_DEMO_BLOCK"), TestAddresses::block());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(BuildPaths::source(QStringLiteral("scripts/demo")), arguments);
        if (!p.waitForStarted()) {
            *output = p.errorString();
            return -1;
        }
        QByteArray said;
        QByteArray before = demoProgress(p, said);
        QElapsedTimer silent;
        silent.start();
        bool ended = false;
        while (!(ended = p.waitForFinished(1000)) && p.state() != QProcess::NotRunning) {
            const QByteArray now = demoProgress(p, said);
            if (now != before) {
                before = now;
                silent.restart();
            } else if (silent.elapsed() > silentMs) {
                break;
            }
        }
        ended = ended || p.state() == QProcess::NotRunning;
        said += p.readAll();
        *output = QString::fromUtf8(said);
        if (!ended) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Why the screenshot of `program` does not show it; empty when it does. The driver names
    // the windows it saw on the screen when it saved it ("window X Y WIDTH HEIGHT TITLE"), after
    // the steps that wait for the program's work; each of them must be drawn in the picture,
    // not a flat area of one colour or a few (a blank or unpainted screen).
    QString shotFault(const QString &program) const
    {
        const QImage shot(run() + QLatin1Char('/') + program + QStringLiteral(".png"));
        if (shot.isNull())
            return QStringLiteral("no screenshot");
        QFile drive(run() + QLatin1Char('/') + program + QStringLiteral(".drive"));
        if (!drive.open(QIODevice::ReadOnly))
            return QStringLiteral("no log of the driver");
        int windows = 0;
        for (const QString &line : QString::fromUtf8(drive.readAll()).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() < 5 || f.first() != QLatin1String("window"))
                continue;
            ++windows;
            const QRect window =
                QRect(f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(), f.at(4).toInt()) &
                shot.rect();
            QSet<QRgb> colours;
            for (int y = window.top(); y <= window.bottom(); ++y)
                for (int x = window.left(); x <= window.right(); ++x)
                    colours.insert(shot.pixel(x, y));
            if (colours.size() < 16)
                return QStringLiteral("the window \"%1\" is %2 colours in the screenshot")
                    .arg(f.mid(5).join(QLatin1Char(' ')))
                    .arg(colours.size());
        }
        return windows > 0 ? QString() : QStringLiteral("the driver saw no window on the screen");
    }

    // The demo's pids file as it stands.
    QByteArray pidsFile() const
    {
        QFile f(run() + QStringLiteral("/pids"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Whether the demo's database server answers (scripts/localdb status).
    bool databaseRuns() const
    {
        QProcess status;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_DB_DIR"), m_dir.filePath(QStringLiteral("localdb")));
        // On the port it took (3306 is held by the test).
        QFile port(m_dir.filePath(QStringLiteral("localdb/port")));
        if (port.open(QIODevice::ReadOnly))
            env.insert(QStringLiteral("ZELKON_DB_PORT"), QString::fromLatin1(port.readAll().trimmed()));
        status.setProcessEnvironment(env);
        status.start(BuildPaths::source(QStringLiteral("scripts/localdb")), {"status"});
        return status.waitForFinished(30000) && status.exitStatus() == QProcess::NormalExit &&
               status.exitCode() == 0;
    }

    // A running demo that a start beside it must leave as it is: consoleview's, whose console
    // simulator and screen stay up. Its pids file and the processes alive.
    void demoToLeaveAlone(QByteArray &pids, QStringList &alive)
    {
        QString out;
        QVERIFY2(demo({QStringLiteral("consoleview")}, &out) == 0, qPrintable(out));
        pids = pidsFile();
        alive = tracked();
        QVERIFY2(alive.contains(QStringLiteral("consolesim")), pids.constData());
    }

    // The processes the demo keeps running (its pids file), alive or not.
    QStringList tracked() const
    {
        QFile f(run() + QStringLiteral("/pids"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList alive;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 2 && QFile::exists(QStringLiteral("/proc/") + parts.at(1)))
                alive << QString::fromUtf8(parts.at(0));
        }
        return alive;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // "Another MariaDB on 3306": whoever holds it, the demo must go elsewhere.
        m_mariadbPort.listen(QHostAddress::LocalHost, 3306);
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, 3306);
        QVERIFY2(probe.waitForConnected(5000), "nothing listens on 3306");
    }

    void unknownProgramListsTheNames()
    {
        QString out;
        QCOMPARE(demo({QStringLiteral("netwach")}, &out), 2);
        QVERIFY2(out.contains(QStringLiteral("no program \"netwach\"")), qPrintable(out));
        for (const char *name : {"netwatch", "stationsetup", "relaysetup", "keykeeper", "iftune"})
            QVERIFY2(out.contains(QLatin1String(name)), qPrintable(out));
        QVERIFY(tracked().isEmpty());
    }

    // Each program's main job against its peer, as the driver plays it, and its screenshot.
    // The configurator comes first, on a fresh installation, as a new user may start with it:
    // no other program has run there before it.
    void eachProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("evidence");
        QTest::newRow("stationsetup first on a fresh installation")
            << "stationsetup" << "station simulator received";
        QTest::newRow("netwatch") << "netwatch" << "station simulator received";
        QTest::newRow("paramwin") << "paramwin" << "station simulator received";
        QTest::newRow("chartmaker") << "chartmaker" << "steps played";
        QTest::newRow("journalview") << "journalview" << "steps played";
        QTest::newRow("staffeditor") << "staffeditor" << "steps played";
        QTest::newRow("syscontrol") << "syscontrol" << "steps played";
        QTest::newRow("noisetune") << "noisetune" << "station simulator received";
        QTest::newRow("iftune") << "iftune" << "station simulator received";
        QTest::newRow("powertrim") << "powertrim" << "power simulator received";
        QTest::newRow("relaysetup") << "relaysetup"
                                    << "the repeater took the template and still answers";
        QTest::newRow("consolesetup") << "consolesetup" << "console simulator received";
        QTest::newRow("keykeeper") << "keykeeper" << "console simulator received";
        QTest::newRow("consoleview") << "consoleview" << "console simulator received";
        QTest::newRow("freshen") << "freshen" << ".proto is version";
        QTest::newRow("hostpick") << "hostpick" << "stored iphost=127.0.0.1";
    }

    void eachProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, evidence);
        QString out;
        const bool first = QString::fromLatin1(QTest::currentDataTag())
                               .endsWith(QLatin1String("first on a fresh installation"));
        if (first) {
            QCOMPARE(demo({QStringLiteral("stop")}, &out), 0);
            QVERIFY(!QFile::exists(run() + QStringLiteral("/install")));
        }
        const int code = demo({program}, &out);
        if (code != 0) {
            QFile log(run() + QLatin1Char('/') + program + QStringLiteral(".log"));
            if (log.open(QIODevice::ReadOnly))
                out += QStringLiteral("\n--- %1.log:\n").arg(program) +
                       QString::fromUtf8(log.readAll().right(4000));
        }
        QVERIFY2(code == 0, qPrintable(out));
        if (first)
            QVERIFY2(out.contains(QStringLiteral("database zelkondb created")), qPrintable(out));
        QVERIFY2(out.contains(program + QStringLiteral(" did its main job")), qPrintable(out));
        QVERIFY2(out.contains(evidence), qPrintable(out));
        const QString shotFault = this->shotFault(program);
        QVERIFY2(shotFault.isEmpty(), qPrintable(shotFault + QLatin1Char('\n') + out));
        // The database runs where the demo said, not on the port held above.
        QVERIFY2(!out.contains(QStringLiteral("on 127.0.0.1:3306")), qPrintable(out));
    }

    // A second start reuses the first: the same database, users and simulators.
    void secondStartReuses()
    {
        QString out;
        const QByteArray passwords = [this] {
            QFile f(run() + QStringLiteral("/passwords"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!passwords.isEmpty());
        QCOMPARE(QFile(run() + QStringLiteral("/passwords")).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY2(demo({QStringLiteral("staffeditor")}, &out) == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("reusing the running demo database")), qPrintable(out));
        QFile f(run() + QStringLiteral("/passwords"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), passwords);
    }

    // A simulator that cannot bind: one line naming its address and port, nothing left running
    // (the database server that the demo started for it included).
    void simulatorThatCannotBind_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("simulator");
        QTest::addColumn<int>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("repeater") << "relaysetup" << "repeatersim" << 4 << 4000;
        QTest::newRow("station") << "paramwin" << "stationsim" << 2 << 161;
        QTest::newRow("console") << "consoleview" << "consolesim" << 8 << 17476;
    }

    void simulatorThatCannotBind()
    {
        QFETCH(QString, program);
        QFETCH(QString, simulator);
        QFETCH(int, host);
        QFETCH(int, port);
        QString out;
        QCOMPARE(demo({QStringLiteral("stop")}, &out), 0);
        QVERIFY(tracked().isEmpty());
        QUdpSocket holder;
        const QString address = TestAddresses::address(0, host);
        QVERIFY(holder.bind(QHostAddress(address), quint16(port)));
        QVERIFY(demo({program}, &out) != 0);
        const QString line = QStringLiteral("demo: %1 did not start: ").arg(simulator);
        QVERIFY2(out.contains(line) &&
                     out.contains(QStringLiteral("%1:%2").arg(address).arg(port)),
                 qPrintable(out));
        QCOMPARE(out.count(line), 1);
        QVERIFY2(tracked().isEmpty(), qPrintable(tracked().join(' ')));
        QVERIFY2(!databaseRuns(), "the demo's database server still runs");
    }

    // The same beside a running demo: the start takes back only what it began, and the running
    // demo keeps its processes and its database server.
    void failedStartLeavesTheRunningDemo()
    {
        QString out;
        QByteArray pidsBefore;
        QStringList trackedBefore;
        demoToLeaveAlone(pidsBefore, trackedBefore);
        if (QTest::currentTestFailed())
            return;
        QUdpSocket holder;
        const QString address = TestAddresses::address(0, 4);
        QVERIFY(holder.bind(QHostAddress(address), 4000));
        QVERIFY(demo({QStringLiteral("relaysetup")}, &out) != 0);
        QVERIFY2(out.contains(QStringLiteral("demo: repeatersim did not start: ")), qPrintable(out));
        QCOMPARE(pidsFile(), pidsBefore);
        QCOMPARE(tracked(), trackedBefore);
        QVERIFY2(databaseRuns(), "the running demo's database server was stopped");
    }

    // What the demo's radio station holds for `oid` ("INTEGER 2"), asked through the command
    // pipe the demo keeps to its station simulator; empty when the demo network is down.
    QString stationHolds(const QString &oid)
    {
        if (!tracked().contains(QStringLiteral("stationsim")))
            return QString();
        const QString radio = TestAddresses::address(0, 2);
        const QString prefix = QStringLiteral("value %1 %2 ").arg(radio, oid);
        QFile log(run() + QStringLiteral("/stationsim.log"));
        const auto answers = [&] {
            QStringList found;
            if (log.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : log.readAll().split('\n')) {
                    if (line.startsWith(prefix.toUtf8()))
                        found << QString::fromUtf8(line.mid(prefix.toUtf8().size())).trimmed();
                }
                log.close();
            }
            return found;
        };
        const int before = answers().size();
        // The simulator reads the pipe while it runs, so opening it to write does not wait.
        QFile pipe(run() + QStringLiteral("/stationsim.in"));
        if (!pipe.open(QIODevice::WriteOnly))
            return QString();
        const QByteArray command = QStringLiteral("get %1 %2\n").arg(radio, oid).toUtf8();
        const bool written = pipe.write(command) == command.size() && pipe.flush();
        pipe.close();
        QStringList now;
        if (!written || !QTest::qWaitFor([&] { return (now = answers()).size() > before; }, 10000))
            return QString();
        return now.last();
    }

    // The demo's writes reach the station as the operator set them: stationsetup's fault
    // signalling with its first box clicked, the other boxes as they were (the value the window
    // shows after the write would hide a write that sent 0), and noisetune's threshold of slot 1.
    void writesReachTheStation_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("oid");
        QTest::newRow("stationsetup") << "stationsetup" << "1.3.6.1.4.1.99.46.12.0";
        QTest::newRow("noisetune") << "noisetune" << "1.3.6.1.4.1.52640.12.1539.1.0";
    }
    void writesReachTheStation()
    {
        QFETCH(QString, program);
        QFETCH(QString, oid);
        QString out;
        // The value before the write is asked of the running station simulator: a demo network
        // that is down is brought up by another program first.
        QString before = stationHolds(oid);
        if (before.isEmpty()) {
            QVERIFY2(demo({QStringLiteral("paramwin")}, &out) == 0, qPrintable(out));
            before = stationHolds(oid);
        }
        if (demo({program}, &out) != 0) {
            // What the program itself said, for the reader of the failure.
            QFile log(run() + QLatin1Char('/') + program + QStringLiteral(".log"));
            if (log.open(QIODevice::ReadOnly))
                out += QStringLiteral("\n--- %1.log:\n").arg(program) +
                       QString::fromUtf8(log.readAll().right(4000));
            QFAIL(qPrintable(out));
        }
        const QString held = stationHolds(oid);
        if (program == QLatin1String("noisetune")) {
            QCOMPARE(held, QStringLiteral("UInteger32 170"));
            return;
        }
        const int bits = before.section(QLatin1Char(' '), 1).toInt();
        QCOMPARE(held, QStringLiteral("INTEGER %1").arg(bits ^ 1));
    }

    // A second start while the running demo's database server does not answer (frozen): it says
    // so and changes nothing of the running demo, whose server is neither stopped nor replaced
    // on another port; what the start itself began (relaysetup's repeater simulator) it takes
    // back. The bare demo, which otherwise starts afresh, leaves it as a program's start does.
    // Once the server answers again, the next start reuses it all.
    void frozenServerLeavesTheDemoAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("added"); // a simulator the start begins and takes back
        QTest::newRow("a program") << QStringList{QStringLiteral("staffeditor")} << QString();
        QTest::newRow("the bare demo") << QStringList() << QString();
        QTest::newRow("a program with a simulator")
            << QStringList{QStringLiteral("relaysetup")} << QStringLiteral("repeatersim");
    }
    void frozenServerLeavesTheDemoAlone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, added);
        QString out;
        QByteArray pidsBefore;
        QStringList trackedBefore;
        demoToLeaveAlone(pidsBefore, trackedBefore);
        if (QTest::currentTestFailed())
            return;
        QFile pidFile(m_dir.filePath(QStringLiteral("localdb/mysqld.pid")));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t server = pid_t(pidFile.readAll().trimmed().toLongLong());
        QVERIFY(server > 0);
        QFile port(m_dir.filePath(QStringLiteral("localdb/port")));
        QVERIFY(port.open(QIODevice::ReadOnly));
        const QByteArray portBefore = port.readAll();

        QVERIFY(::kill(server, SIGSTOP) == 0);
        const auto thaw = qScopeGuard([server] { ::kill(server, SIGCONT); });
        const int code = demo(arguments, &out);
        QVERIFY2(code != 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("demo: the demo's database server (pid %1, "
                                             "127.0.0.1:%2) does not answer; the running demo "
                                             "is left as it is")
                                  .arg(server)
                                  .arg(QString::fromLatin1(portBefore.trimmed()))),
                 qPrintable(out));
        // Nothing stopped but what the start added.
        QStringList stopped;
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("demo: stopped ")))
                stopped << line.section(QLatin1Char(' '), 2, 2);
        }
        QCOMPARE(stopped, added.isEmpty() ? QStringList() : QStringList{added});
        QVERIFY2(!out.contains(QStringLiteral("a demo is running already")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("port 3306 is in use")), qPrintable(out));
        QCOMPARE(pidsFile(), pidsBefore);
        QCOMPARE(tracked(), trackedBefore);
        QCOMPARE(::kill(server, 0), 0);
        QVERIFY(port.seek(0));
        QCOMPARE(port.readAll(), portBefore);

        ::kill(server, SIGCONT);
        QVERIFY2(demo({QStringLiteral("staffeditor")}, &out) == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("reusing the running demo database")), qPrintable(out));
        QVERIFY(tracked().contains(QStringLiteral("consolesim")));
    }

    // A program of the demo may start others that outlive it in a session of their own (a
    // stationsetup that netwatch opens runs detached): each carries the environment the demo
    // gave the program, and "stop" ends it with the rest.
    void stopEndsWhatTheProgramsStarted()
    {
        const MarkedProcess child(run(), QStringLiteral("netwatch"));
        QVERIFY(QTest::qWaitFor([&] { return child.isSleep(); }));
        QString out;
        QCOMPARE(demo({QStringLiteral("stop")}, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("stopped sleep (pid %1, started by netwatch)")
                                  .arg(child.pid)),
                 qPrintable(out));
        QVERIFY2(!child.runs(), qPrintable(out));
        QVERIFY(tracked().isEmpty());
    }

    // A start of a program whose demo copy (or a window it opened) still runs would end it with
    // what it has not saved: nothing is started, the demo names what runs and how to end it,
    // and the copy runs on.
    void secondStartLeavesTheRunningCopy()
    {
        const MarkedProcess copy(run(), QStringLiteral("chartmaker"));
        QVERIFY(QTest::qWaitFor([&] { return copy.isSleep(); }));
        QString out;
        QCOMPARE(demo({QStringLiteral("chartmaker")}, &out), 1);
        QVERIFY2(out.contains(QStringLiteral("chartmaker of the demo runs already: sleep (pid %1)")
                                  .arg(copy.pid)),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("scripts/demo stop")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("demo: stopped")), qPrintable(out));
        QVERIFY2(copy.runs(), qPrintable(out));
    }

    void cleanupTestCase()
    {
        QString out;
        demo({QStringLiteral("stop")}, &out);
    }
};

ZELKON_NETNS_TEST_MAIN(QGuiApplication, TestDemo)
#include "tst_demo.moc"
