#pragma once

#include "proto/StationPrototype.h"

#include <QString>
#include <QVector>

// Reads and writes station-type files: a raw little-endian record count, then per record a
// little-endian length and one station type serialised with QDataStream. No state.
class PrototipeFile
{
public:
    enum ReadResult {
        ReadOk = 0,
        ReadDamaged = 1, // shorter than the record count, or damaged further on
        ReadCannotOpen = 2,
    };

    PrototipeFile() = default;

    // Appends one station type per record to `out` and returns ReadOk. A file that cannot be
    // opened gives ReadCannotOpen; one that is shorter than its count or whose records do not
    // hold what their counts and lengths say gives ReadDamaged. On either failure `out` is left
    // as it was.
    int Read_Proto_File(QVector<StationPrototype> &out, const QString &path);

    // Writes station type i of the list to <path>/B_P_<i>.proto when `directory` is true, else
    // each in turn to `path` itself. Returns 0 when every station type was written; otherwise
    // stops at the first failure with a non-zero code (the file device's error), leaving the
    // files already written, and the previous content of the one that failed, in place.
    quint8 Write_Proto_Files(const QVector<StationPrototype> &list, const QString &path,
                             bool directory);
};
