#pragma once

#include <QString>
#include <QStringList>

// Names that a message tells of, in a text that stays short however many there are and however
// long each is.
namespace NameList {

// The longest name a message shows whole.
constexpr int Longest = 60;

// One name as a message shows it: "(без имени)" for an empty one, and one longer than
// `longest` characters cut there, the cut marked with "…".
QString shown(const QString &name, int longest = Longest);

// The first `first` names, each shown as above between `quote` marks, joined by ", ", and for
// the others "и ещё N".
QString brief(const QStringList &names, const QString &quote = QString(), int first = 10);

// A name between double quotes, whole.
inline QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace NameList
