#pragma once

#include <QByteArray>
#include <QStringList>

// Replaces the process by `helper <options> -- <argv>`: the way a test executable runs itself
// again inside a namespace that one of the scripts/ helpers builds for it. Returns only when the
// helper cannot be started, after ending the process with a message; never otherwise.
[[noreturn]] void runAgainThrough(const QByteArray &helper, const QStringList &options, int argc,
                                  char **argv);
