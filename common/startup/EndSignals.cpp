#include "startup/EndSignals.h"

#include "eventlog/LogSpoolWriter.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const struct
{
    int number;
    const char *name;
} Signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

int g_pipe[2] = {-1, -1};
bool g_ending = false;

extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // Nothing else is safe here; a full pipe already holds a signal to handle.
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// A second signal while the first is handled: what was handed to the event log goes to disk
// first (bounded), then the signal ends the program as it would have.
extern "C" void onSecondSignal(int number)
{
    LogSpoolWriter::keepBeforeEnd();
    ::signal(number, SIG_DFL);
    ::raise(number);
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
    // A second signal ends the program once what was handed to the log is on disk.
    for (const auto &s : Signals)
        ::signal(s.number, &onSecondSignal);
    closeAll();
    // Again from whichever event loop runs next: an end inside a dialog of the start-up (a
    // nested loop) is not forgotten when the loop of main() begins with the window it shows.
    auto *again = new QTimer(QCoreApplication::instance());
    QObject::connect(again, &QTimer::timeout, again, &closeAll);
    again->start(50);
}

} // namespace

namespace EndSignals {

void install()
{
    if (g_pipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("the end signals are not handled: %s", std::strerror(errno));
        return;
    }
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

QStringList handled()
{
    QStringList names;
    for (const auto &s : Signals) {
        struct sigaction now = {};
        if (::sigaction(s.number, nullptr, &now) == 0 && now.sa_handler == &onEndSignal)
            names << QString::fromLatin1(s.name);
    }
    return names;
}

} // namespace EndSignals
