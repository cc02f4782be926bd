#include "startup/EndSignals.h"

#include "eventlog/LogSpoolWriter.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

const struct
{
    int number;
    const char *name;
} Signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// What the handler touches: atomics, the pipe and the semaphore.
std::atomic<int> g_came{0};       // signals that came
std::atomic<int> g_first{0};      // the first of them
std::atomic<qint64> g_firstAt{0}; // when (CLOCK_MONOTONIC, ns)
std::atomic<bool> g_begun{false}; // the window's thread began the program's own end
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<qint64>::is_always_lock_free,
              "touched in a signal handler");
int g_pipe[2] = {-1, -1};
sem_t g_firstCame;
bool g_watching = false;

// The main thread's.
bool g_ending = false;

qint64 monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Ends the program by the signal `number` once what was handed to the event log is on disk
// (bounded). Async-signal-safe.
void endNow(int number)
{
    LogSpoolWriter::keepBeforeEnd();
    ::signal(number, SIG_DFL);
    // To the process: a thread that takes it ends the program, also when this one blocks it.
    ::kill(::getpid(), number);
    ::raise(number);
}

extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    if (g_came.fetch_add(1) == 0) {
        g_first.store(number);
        g_firstAt.store(monotonicNs());
        const char byte = char(number);
        // A full pipe already holds a signal to handle.
        (void)!::write(g_pipe[1], &byte, 1);
        ::sem_post(&g_firstCame);
    } else {
        // The second, also when the first has not been read yet (both came at a logout).
        endNow(number);
    }
    errno = saved;
}

void sleepUntilAfterFirst(int ms)
{
    const qint64 at = g_firstAt.load() + qint64(ms) * 1000000;
    const timespec until = {time_t(at / 1000000000), long(at % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Waits for the first signal, then for the program's own end: a window's thread held in a
// connect or a statement does not hold the end up beyond BeginWithinMs, nor a slow end beyond
// OwnEndMs.
extern "C" void *watchEnd(void *)
{
    while (::sem_wait(&g_firstCame) != 0 && errno == EINTR) {
    }
    sleepUntilAfterFirst(EndSignals::BeginWithinMs);
    if (g_begun.load())
        sleepUntilAfterFirst(EndSignals::OwnEndMs);
    endNow(g_first.load());
    // The signal is on its way to a thread that takes it.
    for (;;)
        ::pause();
    return nullptr;
}

// Closes every window and ends every event loop.
void closeAll()
{
    QList<QPointer<QWidget>> windows, dialogs;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                (qobject_cast<QDialog *>(w) ? dialogs : windows) << w;
        }
    }
    // The windows first, so that a dialog over them does not decide their end.
    for (const QPointer<QWidget> &w : qAsConst(windows)) {
        if (w)
            w->close();
    }
    for (const QPointer<QWidget> &w : qAsConst(dialogs)) {
        if (w && w->isVisible())
            w->close();
    }
    // Every event loop ends, a box's that ignored its close included.
    QCoreApplication::exit(0);
}

void endAsClosed()
{
    if (g_ending)
        return;
    g_ending = true;
    g_begun.store(true);
    closeAll();
    // Again from whichever event loop runs next: an end inside a dialog of the start-up (a
    // nested loop) is not forgotten when the loop of main() begins with the window it shows.
    auto *again = new QTimer(QCoreApplication::instance());
    QObject::connect(again, &QTimer::timeout, again, &closeAll);
    again->start(50);
}

// The thread that bounds the end, with the signals blocked: they come to the program's own
// threads.
bool startWatch()
{
    if (::sem_init(&g_firstCame, 0, 0) != 0)
        return false;
    sigset_t ends, before;
    sigemptyset(&ends);
    for (const auto &s : Signals)
        sigaddset(&ends, s.number);
    pthread_sigmask(SIG_BLOCK, &ends, &before);
    pthread_t thread;
    const int failed = pthread_create(&thread, nullptr, &watchEnd, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (failed != 0) {
        errno = failed;
        return false;
    }
    pthread_detach(thread);
    return true;
}

} // namespace

namespace EndSignals {

void install()
{
    if (g_pipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0 || !startWatch()) {
        qWarning("the end signals are not handled: %s", std::strerror(errno));
        return;
    }
    g_watching = true;
    auto *notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        endAsClosed();
    });
    struct sigaction action = {};
    action.sa_handler = &onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const auto &s : Signals)
        ::sigaction(s.number, &action, nullptr);
}

bool ending()
{
    return g_ending;
}

bool signalled()
{
    return g_came.load() > 0;
}

QStringList handled()
{
    QStringList names;
    for (const auto &s : Signals) {
        struct sigaction now = {};
        if (g_watching && ::sigaction(s.number, nullptr, &now) == 0 &&
            now.sa_handler == &onEndSignal)
            names << QString::fromLatin1(s.name);
    }
    return names;
}

} // namespace EndSignals
