#pragma once

#include <QByteArray>
#include <QtGlobal>

// Whether the test runs as its `perf` entry: alone on the machine, where an absolute bound on
// time (a box within 1 s, an end within 2 s) tells of the program and not of the machine's
// load. Elsewhere a case holds to its behaviour and waits generously for it.
inline bool perfRun()
{
    return qEnvironmentVariableIntValue("ZELKON_PERF") == 1;
}
