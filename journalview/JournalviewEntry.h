#pragma once

#include <QStringList>

// The log viewer's entry, after the application object exists: the single-instance guard, the
// window with the command line's login and password, and the event loop.
namespace JournalviewEntry {

// `arguments` as QCoreApplication::arguments() gives them (the program first). Returns the event
// loop's exit code, or 0 when another copy runs.
int run(const QStringList &arguments);

} // namespace JournalviewEntry
