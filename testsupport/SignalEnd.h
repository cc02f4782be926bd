#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QVector>

#include "PerfRun.h"
#include "SanitizedBuild.h"
#include "startup/EndSignals.h"

#include <csignal>
#include <cstdio>

// A program of the suite ended by a logout, a shutdown or a kill (SIGTERM, SIGHUP, SIGINT), seen
// from the test that started it: the signals as a table, the end timed from the signal, and, in
// the program, every window it shows printed on its standard output, so that a question its
// close would ask shows as a line.
namespace SignalEnd {

// The column "signal" (its number), one row per ending signal, named "<prefix>SIGTERM" etc.
inline void addRows(const char *prefix = "")
{
    QTest::addColumn<int>("signal");
    const struct
    {
        int number;
        const char *name;
    } ending[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto &s : ending)
        QTest::addRow("%s%s", prefix, s.name) << s.number;
}

// How soon a program ends after an end signal: the one budget of the end (EndSignals::BoundMs),
// 2 s as a build for use promises, twice that in the sanitizer build, which the end's steps
// follow.
constexpr qint64 BoundMs = EndSignals::BoundMs;
static_assert(BoundMs == (SanitizedBuild ? 4000 : 2000), "the manual's numbers");

// Whether an end `ms` after the signal (-1: none) kept to its time: within BoundMs on a machine
// that runs nothing else (the `perf` entry, testsupport/PerfRun.h); elsewhere within
// `elsewhereMs`, a bound load cannot break (a busy loop per CPU kept a program from its CPU
// for seconds past the budget) that still tells the end from a wait it must not make (a
// connect's time-out) or from no end at all.
inline bool endedInTime(qint64 ms, qint64 elsewhereMs = 60000)
{
    return ms >= 0 && ms < (perfRun() ? BoundMs : elsewhereMs);
}

// Whether an end that left nothing of the program's own end (its last words, buffered, go with
// it) was one the end's bound cut short, as it must when the program's own end has not reached
// its last step by EndSignals::OwnEndMs: killed by the signal, and not before that time. Only a
// machine that keeps the program from its processor gets there; the `perf` entry, where nothing
// else runs, holds every end to the program's own.
inline bool cutByTheBound(const QProcess &program, int signal, qint64 ms)
{
    return !perfRun() && ms >= EndSignals::OwnEndMs && program.state() == QProcess::NotRunning &&
           program.exitStatus() == QProcess::CrashExit && program.exitCode() == signal;
}

// Whether the program ended as the manual says a signal ends it: killed by the first signal.
inline bool endedBy(const QProcess &program, int signal)
{
    return program.state() == QProcess::NotRunning &&
           program.exitStatus() == QProcess::CrashExit && program.exitCode() == signal;
}

// The same for signals sent together: the process takes the one the kernel gives it first
// (of two pending at once, the lower number).
inline bool endedBy(const QProcess &program, const QVector<int> &sentTogether)
{
    for (const int signal : sentTogether) {
        if (endedBy(program, signal))
            return true;
    }
    return false;
}

// What it ended with, for a failure's message.
inline QByteArray howEnded(const QProcess &program)
{
    return program.exitStatus() == QProcess::CrashExit
               ? "killed by signal " + QByteArray::number(program.exitCode())
               : "exit status " + QByteArray::number(program.exitCode());
}

// Sends the signal and waits (up to a minute) for the end; the milliseconds from the signal to
// the end, -1 when the program did not end.
inline qint64 endBy(QProcess &program, int signal)
{
    QElapsedTimer took;
    took.start();
    ::kill(pid_t(program.processId()), signal);
    if (!program.waitForFinished(60000))
        return -1;
    return took.elapsed();
}

// In the program: prints "shown|<class>|<title>|<text>" for every window shown from now on.
class ShownWindows : public QObject
{
public:
    ShownWindows() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            auto *w = static_cast<QWidget *>(watched);
            auto *box = qobject_cast<QMessageBox *>(w);
            say(QStringLiteral("shown|%1|%2|%3")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
                         box ? box->text() : QString()));
        }
        return QObject::eventFilter(watched, event);
    }

public:
    static void say(const QString &line)
    {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
};

} // namespace SignalEnd
