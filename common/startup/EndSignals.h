#pragma once

#include <QStringList>

// SIGTERM, SIGHUP and SIGINT (a logout or shutdown, `kill`, Ctrl+C in a terminal, the demo's
// stop) end a program of the suite as the close of its windows does, without the questions a
// close may ask: each window gets its close (its own ending work runs: timers and sockets stop,
// the end is logged), a dialog that is open is closed as Escape closes it, the event loops end,
// and main() returns, so the program's objects and the application object end as after a
// window's close (the event log keeps its waiting rows for the next program). A second such
// signal while the first is handled ends the program at once.
//
// ProgramStart installs it for every program; the handler only writes to a pipe, and the rest
// runs on the program's main thread from its event loop.
namespace EndSignals {

// Installs the handlers; the application object must exist. Once is enough; more is harmless.
void install();

// True once one of the signals came: a window's close asks nothing then.
bool ending();

// The signals that end the program this way ("SIGTERM", "SIGHUP", "SIGINT"), as the start-up
// probe reports them.
QStringList handled();

} // namespace EndSignals
