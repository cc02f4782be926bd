#pragma once

#include <QStringList>

// SIGTERM, SIGHUP and SIGINT (a logout or shutdown, `kill`, Ctrl+C in a terminal, the demo's
// stop) end a program of the suite as the close of its windows does, without the questions a
// close may ask: each window gets its close (its own ending work runs: timers and sockets stop,
// the end is logged), a dialog that is open is closed as Escape closes it, the event loops end,
// and main() returns, so the program's objects and the application object end as after a
// window's close (the event log keeps its waiting rows for the next program).
//
// The end is bounded whatever the window's thread is doing. A second such signal (also one that
// came together with the first, as SIGTERM and SIGHUP do at a logout) ends the program by that
// signal once every row handed to the event log is on disk (LogSpoolWriter::keepBeforeEnd), where
// the next program finds them; so does the first, when the window's thread has not begun the
// program's own end BeginWithinMs after it (the thread is held by a connect to a frozen server
// or a long statement), or that end has not ended the program OwnEndMs after it.
//
// ProgramStart installs it for every program; the handler only counts, writes to a pipe and
// wakes a thread of its own, and the rest runs on the program's main thread from its event loop.
namespace EndSignals {

// How long after the first signal the window's thread may take to begin the program's own end,
// and that end to end the program. The address sanitizer makes the own end's work several times
// slower (a loaded machine took netwatch's over 2.5 s in it), so there that end gets longer and
// the tests still see the end they test; a thread held in a connect waits the same in any build.
#if defined(__SANITIZE_ADDRESS__)
#define ZELKON_END_SLOWER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKON_END_SLOWER_BUILD 1
#endif
#endif
constexpr int BeginWithinMs = 1200;
#ifdef ZELKON_END_SLOWER_BUILD
constexpr int OwnEndMs = 3000;
#else
constexpr int OwnEndMs = 1800;
#endif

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

} // namespace EndSignals
