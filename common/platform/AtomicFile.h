#pragma once

#include <QByteArray>
#include <QString>

// The suite's writer of files that must be whole or absent: station-type files, programs
// replaced by the updater, files put back from a backup. The new content goes into a temporary
// file beside the target, in pieces of 1024 bytes with every write checked, and is renamed over
// the target only when it is complete on disk. Until then the old file stays as it was, and a
// running program whose file is replaced keeps running from the old one.
namespace AtomicFile {

enum Result {
    Written,     // the target now holds `data`
    OpenFailed,  // no temporary file could be made there (a folder that is a file, a target that
                 // is a folder, a read-only file system): nothing changed
    WriteFailed, // a write, the flush, the mode or the rename failed (a full disk): nothing
                 // changed, and no temporary file is left
};

constexpr int PieceSize = 1024;
// No mode given: a new file gets the default mode, a replaced file keeps the mode it had.
constexpr int KeepMode = -1;

// Writes `data` to `path` as described above; `mode` (for example 0755 for a program) is set on
// the new content before it takes the target's place.
Result write(const QString &path, const QByteArray &data, int mode = KeepMode);

} // namespace AtomicFile
