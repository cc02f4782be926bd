#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// reg.ini: the copy of the global settings that the administration program keeps in the
// installation directory and the database installer writes back into the registry. The file is
// twelve strings in QDataStream's encoding (32-bit big-endian byte count, UTF-16 big-endian
// text; an absent value is the null string with count 0xFFFFFFFF, an empty one has count 0),
// with no header, count or version.
namespace RegIni {

// The twelve registry values, in file order.
const QStringList &valueNames();

// The file of an installation directory.
QString path(const QString &location);

// The file's bytes for twelve texts in file order; a null text is written as absent.
QByteArray encode(const QStringList &texts);

// The texts a file holds, in file order, at most twelve; null texts stay null. Reading stops at
// the first string that the remaining bytes cannot hold (a damaged or cut file): *complete then
// tells that fewer than twelve whole strings were found.
QStringList decode(const QByteArray &bytes, bool *complete = nullptr);

// Copies the twelve values of the registry group into reg.ini of the group's Location. The old
// file is replaced only once the new one is completely written; false when it could not be
// (or the group names no Location).
bool save(const QString &group, QString *error = nullptr);

enum class RestoreResult { Restored, Missing, Damaged };

// Writes the values reg.ini of `location` holds back into the registry group, in file order.
// A value the file holds as absent, and every value after a damaged place, is left as the
// registry has it, so a cut file never blanks a setting. A missing or unreadable file changes
// nothing.
RestoreResult restore(const QString &group, const QString &location);

} // namespace RegIni
