#pragma once

#include <QString>

// Copies and moves of files that must survive a crash: a copy counts as made only when all of it
// is on the disk under its final name, and a move removes its source only after that. A failure
// leaves the target absent (or as it was) and the source in place.
namespace DurableFile {

// Copies `from` onto `to` (replacing it) through a temporary name in `to`'s folder, flushed and
// synced before the rename, and the folder synced after it. `mode` (e.g. 0600) is set on the
// copy before it gets its name; a negative mode keeps the default.
bool copy(const QString &from, const QString &to, int mode = -1);

// Moves `from` onto `to` (replacing it): a rename on one file system, else copy() and then the
// source removed. True when the file arrived whole.
bool move(const QString &from, const QString &to, int mode = -1);

// Flushes a folder's entries (new names, renames, removals) to the disk.
bool syncFolder(const QString &folder);

} // namespace DurableFile
