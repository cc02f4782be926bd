#include "startup/EndSignals.h"

#include "eventlog/EventLogger.h"
#include "eventlog/LogQueue.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<qint64>::is_always_lock_free,
              "touched in a signal handler");
int g_pipe[2] = {-1, -1};
sem_t g_signalled; // posted once a signal
bool g_watching = false;

// Whether the program's own end went past its last step without a signal (Closing), or a
// signal's end began (Signalled): the one excludes the other.
enum State { Running, Signalled, Closing };
std::atomic<int> g_state{Running};
// The end row was handed over (or there was none to hand over).
std::atomic<bool> g_handedOver{false};
// One thread does the end's work; any other waits for it to end the process.
std::atomic<bool> g_ender{false};

// The main thread's.
bool g_ending = false;

qint64 monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

timespec afterFirst(int ms)
{
    const qint64 at = g_firstAt.load() + qint64(ms) * 1000000;
    return {time_t(at / 1000000000), long(at % 1000000000)};
}

void sleepUntil(const timespec &until)
{
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

QDeadlineTimer deadlineAfterFirst(int ms)
{
    const qint64 left = g_firstAt.load() + qint64(ms) * 1000000 - monotonicNs();
    return QDeadlineTimer(qMax<qint64>(0, left / 1000000));
}

[[noreturn]] void blockForever()
{
    for (;;)
        ::pause();
}

// Ends the process as killed by `number`: no exit handler runs beside the threads that live.
[[noreturn]] void dieBy(int number)
{
    ::signal(number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(number);
    // Only a debugger that swallows the signal comes here.
    ::_exit(128 + number);
}

// The end's work, once: the rows on disk (those a server that answers takes, in it), the
// program's marks gone. False when rows handed over could be kept nowhere.
bool keepAndUnmark(const QDeadlineTimer &writtenBy, const QDeadlineTimer &keptBy)
{
    bool kept = true;
    if (LogQueue::existing())
        kept = LogQueue::keepForEnd(writtenBy, keptBy);
    SingleInstance::removeMarks();
    return kept;
}

// After a signal: the end's work, then the end by the first signal. `mainThread`: stdio may be
// flushed (no other thread is held inside it by this one).
[[noreturn]] void endBySignal(bool mainThread)
{
    const int number = g_first.load();
    // Cut short by the end's thread: the server is not waited for.
    const bool kept = keepAndUnmark(mainThread ? deadlineAfterFirst(EndSignals::WrittenByMs)
                                               : QDeadlineTimer(0),
                                    deadlineAfterFirst(EndSignals::KeptByMs));
    if (mainThread)
        std::fflush(nullptr);
    if (!kept)
        ::_exit(EXIT_FAILURE);
    dieBy(number);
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
    }
    // A second one (also one that came together with the first) ends the program at once.
    ::sem_post(&g_signalled);
    errno = saved;
}

// Waits for one post of the handler; false when `until` (CLOCK_MONOTONIC) came first.
bool waitSignalled(const timespec *until)
{
    for (;;) {
        const int r = until ? ::sem_clockwait(&g_signalled, CLOCK_MONOTONIC, until)
                            : ::sem_wait(&g_signalled);
        if (r == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The end's own thread: at the first signal it hands the program's end row over, then it waits
// for the program's own end; a second signal, or an own end that has not reached its last step
// within OwnEndMs (a window's thread held in a connect or a long statement), ends the program
// from here.
extern "C" void *watchEnd(void *)
{
    waitSignalled(nullptr);
    // The handler sets the first signal before it posts; another one may post first.
    while (g_first.load() == 0) {
        const timespec moment = {0, 100 * 1000};
        ::nanosleep(&moment, nullptr);
    }
    int expected = Running;
    if (!g_state.compare_exchange_strong(expected, Signalled)) {
        // The program had ended its own work: only a teardown that takes too long is cut short.
        g_handedOver.store(true);
        sleepUntil(afterFirst(EndSignals::KeptByMs));
        dieBy(g_first.load());
    }
    EventLogger::handOverEndEvent();
    g_handedOver.store(true);
    // On disk at once, not when its group is due: whatever ends the program next finds it there.
    if (LogQueue *queue = LogQueue::existing())
        queue->waitKept(int(deadlineAfterFirst(EndSignals::OwnEndMs).remainingTime()), true);

    const timespec ownEnd = afterFirst(EndSignals::OwnEndMs);
    waitSignalled(&ownEnd);
    if (g_ender.exchange(true)) {
        // The main thread does the end's work, bounded by KeptByMs. Kept from its processor past
        // that, it is cut short; its one-copy marks go all the same (an unlink, safe beside it).
        sleepUntil(afterFirst((EndSignals::KeptByMs + EndSignals::BoundMs) / 2));
        SingleInstance::removeMarks();
        dieBy(g_first.load());
    }
    endBySignal(false);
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
    // The end row first, whichever thread comes to the signal first: the closes below may end
    // the writer that armed it, and a writer that ends takes its row back.
    EventLogger::handOverEndEvent();
    closeAll();
    // Again from whichever event loop runs next: an end inside a dialog of the start-up (a
    // nested loop) is not forgotten when the loop of main() begins with the window it shows.
    auto *again = new QTimer(QCoreApplication::instance());
    QObject::connect(again, &QTimer::timeout, again, &closeAll);
    again->start(50);
}

// An exit() from inside the program (a library's; Qt's when the display went away): the rows
// are kept and the marks removed before any later exit handler runs beside the program's
// threads, and the process ends with the status exit() was given.
void onExit(int status, void *)
{
    if (g_state.load() == Closing)
        return;
    if (g_came.load() > 0)
        EndSignals::endIfSignalled();
    int expected = Running;
    if (!g_state.compare_exchange_strong(expected, Closing) || g_ender.exchange(true))
        blockForever();
    const bool kept = keepAndUnmark(QDeadlineTimer(0), QDeadlineTimer(EndSignals::KeptByMs));
    std::fflush(nullptr);
    ::_exit(kept ? status : EXIT_FAILURE);
}

// The thread that bounds the end, with the signals blocked: they come to the program's own
// threads.
bool startWatch()
{
    if (::sem_init(&g_signalled, 0, 0) != 0)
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
    ::on_exit(&onExit, nullptr);
    struct sigaction action = {};
    action.sa_handler = &onEndSignal;
    // One handler at a time on a thread: the first sets what the others read.
    sigemptyset(&action.sa_mask);
    for (const auto &s : Signals)
        sigaddset(&action.sa_mask, s.number);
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

void endIfSignalled()
{
    if (!g_watching)
        return;
    int expected = Running;
    if (g_came.load() == 0)
        g_state.compare_exchange_strong(expected, Closing);
    // The program's own end came first: a signal now only cuts its teardown short.
    if (g_state.load() == Closing)
        return;
    // A signal came: its end row is handed over first (the end's thread does it at once).
    const timespec handOverBy = afterFirst(EndSignals::OwnEndMs);
    while (!g_handedOver.load()) {
        const timespec moment = {0, 1000 * 1000};
        ::nanosleep(&moment, nullptr);
        timespec now = {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > handOverBy.tv_sec ||
            (now.tv_sec == handOverBy.tv_sec && now.tv_nsec >= handOverBy.tv_nsec))
            break;
    }
    if (g_ender.exchange(true))
        blockForever();
    endBySignal(true);
}

} // namespace EndSignals
