// The end of every program of the suite by a logout, a shutdown or Ctrl+C, in its awkward states,
// as a table: program × {SIGTERM, SIGTERM+SIGHUP, SIGINT} × {start-up with the server frozen,
// the signal 0.05-1.5 s after the start; running with the end row waiting for a frozen server;
// a full spool disk}. Each row runs `--runs` times (default 10) and counts: crashes (an end by
// another signal than one sent, or a status that is neither), ends past the bound, the longest
// end, programs that log their end and whose end row is not in the log exactly once (through
// the next program), refused logins logged (the login given is right: a signal's end taken for a
// refusal), one-copy files or spool locks left, core files left.
//
//     bench_endtable [--runs N] [--programs netwatch,chartmaker,...] [--states startup,rows,full]
//
// Run inside scripts/netns-run --pid (it starts a private server of its own).
#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"
#include "platform/Registry.h"
#include "startup/EndSignals.h"

#include "BuildPaths.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

const QString Password = QStringLiteral("End-table 7");

struct Program
{
    const char *name;
    bool logsEnd;
    // Arguments after the login and password, or "-" for a program without them.
    QStringList arguments(const QString &login) const
    {
        const QString n = QString::fromLatin1(name);
        if (n == "stationsetup")
            return {login, Password, QStringLiteral("127.0.0.9"), QStringLiteral("1"),
                    QStringLiteral("st")};
        if (n == "relaysetup")
            return {login, Password, QStringLiteral("127.0.0.9")};
        if (n == "noisetune" || n == "iftune" || n == "powertrim")
            return {QStringLiteral("127.0.0.9")};
        if (n == "consolesetup" || n == "keykeeper")
            return {login, QStringLiteral("127.0.0.9")};
        if (n == "consoleview" || n == "hostpick" || n == "dbinstall")
            return {};
        return {login, Password};
    }
};

const Program Programs[] = {
    {"netwatch", true},     {"chartmaker", true},  {"journalview", true},
    {"stationsetup", true}, {"syscontrol", true},  {"staffeditor", false},
    {"freshen", false},     {"relaysetup", false}, {"noisetune", false},
    {"iftune", false},      {"powertrim", false},  {"consolesetup", false},
    {"keykeeper", false},   {"consoleview", false}, {"hostpick", false},
    {"dbinstall", false},
};

struct Row
{
    int runs = 0, crashes = 0, late = 0, endRowWrong = 0, refused = 0, marks = 0, cores = 0;
    qint64 longest = 0;
    QStringList notes;
};

int endRowsKept(StartupFixture &f)
{
    int ends = 0;
    for (const QString &row : f.logRows())
        ends += row.section(QLatin1Char('|'), 3, 3) == QLatin1String("0x2");
    return ends;
}

// Refused logins in the log: the programs are given a login and password that are right, so each
// is a signal's end taken for a refusal.
int refusalsLogged(StartupFixture &f)
{
    int refused = 0;
    for (const QString &row : f.logRows())
        refused += row.section(QLatin1Char('|'), 3, 3) == QLatin1String("0x3") &&
                   row.section(QLatin1Char('|'), 4, 4) == QLatin1String("2");
    return refused;
}

QStringList left(const QString &tmp, const QString &work)
{
    QStringList found;
    found << QDir(tmp).entryList({QStringLiteral("Zelkon_*")},
                                 QDir::AllEntries | QDir::System | QDir::Hidden);
    found << QDir(LogSpool::folder()).entryList({QStringLiteral("*.lock")}, QDir::Files);
    found << QDir(work).entryList({QStringLiteral("core*")}, QDir::Files);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--next") == 0) {
        // The next program of the installation: it writes what the ended one left on disk.
        QApplication app(argc, argv);
        EventLogger next(nullptr, 4, Registry::value(QStringLiteral("Zelkon"),
                                                     QStringLiteral("iphost")),
                         QStringLiteral("zelkondb"), QStringLiteral("Zelkon"));
        return EventLogger::Wait_Written(60000) ? 0 : 1;
    }
    // The spool files of the programs it ends are its own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs a row"), QStringLiteral("n"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("programs"), QStringLiteral("programs"), QStringLiteral("list")});
    parser.addOption({QStringLiteral("states"), QStringLiteral("states"), QStringLiteral("list"),
                      QStringLiteral("startup,rows,full")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const QStringList only = parser.value(QStringLiteral("programs"))
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList states =
        parser.value(QStringLiteral("states")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    StartupFixture f(QStringLiteral("endtable"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_endtable: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir tmp;
    const struct
    {
        const char *name;
        QVector<int> signals_;
    } endings[] = {{"TERM", {SIGTERM}}, {"TERM+HUP", {SIGTERM, SIGHUP}}, {"INT", {SIGINT}}};

    std::printf("%-13s %-9s %-8s %5s %7s %5s %8s %7s %7s %5s %5s\n", "program", "signal",
                "state", "runs", "crashes", "late", "longest", "endrow!", "refused", "marks",
                "cores");
    for (const Program &p : Programs) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(p.name)))
            continue;
        for (const QString &state : states) {
            for (const auto &ending : endings) {
                Row row;
                for (int run = 0; run < runs; ++run) {
                    if (!f.reset(&error)) {
                        std::fprintf(stderr, "bench_endtable: %s\n", qPrintable(error));
                        return 1;
                    }
                    QDir(LogSpool::folder()).removeRecursively();
                    const QString login = f.addUser(Password, 0xFFFF, 3);
                    QProcess program;
                    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                    env.insert(QStringLiteral("ZELKON_REGISTRY"), f.registryPath());
                    env.insert(QStringLiteral("TMPDIR"), tmp.path());
                    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                    program.setProcessEnvironment(env);
                    program.setWorkingDirectory(f.location());
                    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
                    const QString binary =
                        BuildPaths::buildRoot() + QStringLiteral("/bin/") + QLatin1String(p.name);
                    QStringList arguments = p.arguments(login);
                    QString command = binary;
                    if (state == QLatin1String("full")) {
                        // No file of the program grows: its spool cannot be written.
                        arguments.prepend(binary);
                        arguments.prepend(QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$@\""));
                        arguments.insert(1, QStringLiteral("sh"));
                        arguments.prepend(QStringLiteral("-c"));
                        command = QStringLiteral("/bin/sh");
                    }
                    PrivateServer *server = f.server();
                    std::unique_ptr<PrivateServer::ThawAtEnd> thaw;
                    if (state == QLatin1String("startup")) {
                        server->freeze(&error);
                        thaw.reset(new PrivateServer::ThawAtEnd{server});
                    }
                    program.start(command, arguments);
                    program.waitForStarted();
                    if (state == QLatin1String("startup")) {
                        QThread::msleep(50 + QRandomGenerator::global()->bounded(1450));
                    } else {
                        // Started: its start row is in (or it has none), then the server freezes.
                        QElapsedTimer started;
                        started.start();
                        while (started.elapsed() < 8000 && program.state() == QProcess::Running &&
                               !(p.logsEnd && f.logRows().size() >= 2))
                            QTest::qWait(100);
                        server->freeze(&error);
                        thaw.reset(new PrivateServer::ThawAtEnd{server});
                    }
                    if (program.state() != QProcess::Running) {
                        row.notes << QStringLiteral("%1 ended by itself (%2)")
                                         .arg(QLatin1String(p.name))
                                         .arg(program.exitCode());
                        continue;
                    }
                    QElapsedTimer took;
                    took.start();
                    for (int s : ending.signals_)
                        ::kill(pid_t(program.processId()), s);
                    const bool ended = program.waitForFinished(30000);
                    const qint64 ms = took.elapsed();
                    if (!ended) {
                        program.kill();
                        program.waitForFinished();
                    }
                    ++row.runs;
                    row.longest = qMax(row.longest, ms);
                    row.late += ms >= EndSignals::BoundMs;
                    const bool bySignal = program.exitStatus() == QProcess::CrashExit &&
                                          ending.signals_.contains(program.exitCode());
                    const bool lostSaid = state == QLatin1String("full") &&
                                          program.exitStatus() == QProcess::NormalExit &&
                                          program.exitCode() == 1;
                    if (!bySignal && !lostSaid) {
                        ++row.crashes;
                        row.notes << QStringLiteral("%1 %2").arg(
                            program.exitStatus() == QProcess::CrashExit ? "signal" : "status")
                                         .arg(program.exitCode());
                    }
                    const QStringList marks = left(tmp.path(), f.location());
                    row.cores += marks.filter(QStringLiteral("core")).size();
                    row.marks += marks.size() > marks.filter(QStringLiteral("core")).size();
                    for (const QString &m : marks)
                        QFile::remove(QDir(tmp.path()).filePath(m));
                    thaw.reset();
                    if (p.logsEnd && state != QLatin1String("full")) {
                        QProcess next;
                        next.setProcessEnvironment(env);
                        next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--next")});
                        next.waitForFinished(90000);
                        // A start cut short before the program's writer existed has no end row.
                        const int starts = f.logRows().filter(QStringLiteral("|0x1|")).size();
                        if (endRowsKept(f) != starts)
                            ++row.endRowWrong;
                        row.refused += refusalsLogged(f);
                    }
                }
                std::printf("%-13s %-9s %-8s %5d %7d %5d %6lldms %7d %7d %5d %5d %s\n", p.name,
                            ending.name, qPrintable(state), row.runs, row.crashes, row.late,
                            row.longest, row.endRowWrong, row.refused, row.marks, row.cores,
                            qPrintable(row.notes.mid(0, 3).join(QStringLiteral("; "))));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
