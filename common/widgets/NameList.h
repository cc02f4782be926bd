#pragma once

#include <QString>
#include <QStringList>

// The names a message tells of, in a text that stays short however many there are: the first
// `shown` names, each between `quote` marks, joined by ", ", and for the others "и ещё N".
namespace NameList {

QString brief(const QStringList &names, const QString &quote = QString(), int shown = 10);

} // namespace NameList
