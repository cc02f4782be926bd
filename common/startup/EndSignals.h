#pragma once

#include <QStringList>

// SIGTERM, SIGHUP and SIGINT (a logout or shutdown, `kill`, Ctrl+C in a terminal, the demo's
// stop) end a program of the suite as the close of its windows does, without the questions a
// close may ask: each window gets its close (its own ending work runs: timers and sockets stop),
// a dialog that is open is closed as Escape closes it, the event loops end, and main() ends its
// objects. Then the program ends as killed by the first signal, without the process's exit work:
// a thread it started (the start-up's server probe, a connect to a frozen server) may still be
// inside a library, and nothing may be torn down under it.
//
// One budget, counted from the first signal, bounds the whole end (BoundMs):
//  - at the first signal the program's end row (EventLogger::armEndEvent) is handed to the event
//    log at once, by a thread of the end's own, before anything else can end the program;
//  - the program's own end must have reached its last step OwnEndMs after it; a window's thread
//    held in a connect or a long statement, or a second signal (also one that came together with
//    the first, as SIGTERM and SIGHUP do at a logout), ends the program without it;
//  - either way every row handed to the event log is on disk (or in the server) by KeptByMs, and
//    the program's files that mark it as running (its one-copy guard, its spool locks) are gone;
//  - then the process ends killed by the first signal; only a program whose handed-over rows
//    could be kept nowhere (a full disk) says so on stderr and exits with status 1.
//
// An end by exit() from inside the program (its display went away) also keeps the rows and
// removes those files first.
//
// ProgramStart installs it for every program and ends through endIfSignalled(); the handler only
// counts, writes to a pipe and wakes the end's thread, and the rest runs on the program's main
// thread from its event loop, or on the end's thread when the budget says so.
namespace EndSignals {

// The sanitizer build does the same work several times slower (a loaded machine took netwatch's
// own end over 2.5 s in it): there the budget is twice as long, and the tests that follow it
// (SignalEnd::BoundMs) still see the end they test.
#if defined(__SANITIZE_ADDRESS__)
#define ZELKON_END_SLOWER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKON_END_SLOWER_BUILD 1
#endif
#endif
#ifdef ZELKON_END_SLOWER_BUILD
constexpr int BoundMs = 4000;
#else
constexpr int BoundMs = 2000;
#endif
// The program's own end has reached its last step by then, else it is ended without it.
constexpr int OwnEndMs = BoundMs * 6 / 10;
// Rows still going to a server that answers are waited for until then...
constexpr int WrittenByMs = OwnEndMs;
// ...and every row handed over is on disk by then, or is not waited for any more: the rest of
// the budget is the process's own teardown, which a loaded machine (a busy loop per processor)
// was seen to stretch by over a second in the sanitizer build.
constexpr int KeptByMs = BoundMs * 3 / 4;

// Installs the handlers; the application object must exist. Once is enough; more is harmless.
void install();

// True once one of the signals came: a window's close asks nothing then.
bool ending();

// True from the moment the first signal came, on any thread: ending() follows only once the
// window's thread serves its events, which a long statement holds up.
bool signalled();

// The signals that end the program this way ("SIGTERM", "SIGHUP", "SIGINT"), as the start-up
// probe reports them; none when the end could not be bounded.
QStringList handled();

// The program's last step (ProgramStart's end): after a signal it keeps the rows, removes the
// program's marks and ends the process as said above, and does not return. Without a signal it
// returns, and a signal that comes later ends the process by itself, without the end's work.
void endIfSignalled();

} // namespace EndSignals
