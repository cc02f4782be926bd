#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdio>

// The echo scanner as netwatch runs it every polling round: the addresses to probe on the
// command line, one line per answering address on standard output.
namespace EchoSweep {

// The smallest budget: one echo waits at least 500 ms, a run takes at most a second.
constexpr quint32 kMinimumBudgetMs = 1000;

// One argument as an address: exactly four parts between dots, each an unsigned decimal number
// of which the low 8 bits count (an empty or non-numeric part is 0). False for any other
// number of parts.
bool parseAddress(const QString &argument, quint32 *address);

// The echo budget from the monitor's settings word, or false when the registry holds none.
bool readBudget(quint32 *budgetMs);

// The line for an answering address: dotted, left-justified in 15 characters, line end.
QByteArray answerLine(quint32 address);

// The whole program: settings, arguments, scan. Returns the exit code; texts go to out and err
// exactly as the operator and netwatch know them.
int run(const QStringList &arguments, FILE *out, FILE *err);

} // namespace EchoSweep
