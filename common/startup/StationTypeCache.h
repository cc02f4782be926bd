#pragma once

#include "platform/AtomicFile.h"
#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class WorkConnection;

// The station types cached in the installation directory: each row of table `programms` whose
// name contains "B_P_" is the file <name>.proto there, and the registry value <name> of the
// group records the version (`vers`) the file was written from.
namespace StationTypeCache {

// How writing a file ended: the suite's atomic writer's results.
using WriteResult = AtomicFile::Result;
using AtomicFile::OpenFailed;
using AtomicFile::WriteFailed;
using AtomicFile::Written;

struct Refresh
{
    WriteResult result = Written; // OpenFailed or WriteFailed: the refresh stopped there
    QString fileName;             // the file that could not be written
    int written = 0;              // files downloaded and written
    // The connection could not be reopened (before the list or before a download); the
    // refresh stopped there, the files as they were. The server's words are in serverError.
    bool serverLost = false;
    QString serverError;
};

// True for a row name the cache takes: it contains "B_P_" and names a plain file (no folder
// part), since it becomes both a file name and a registry value name.
bool isCacheName(const QString &name);

// Brings the files of `location` up to date with `programms`, in ascending order of the names.
// A file that exists and whose recorded version equals `vers` is left alone; the others are
// downloaded, written, and their version recorded once the whole file is written. A row that
// cannot be read is skipped; a file that cannot be written stops the refresh. The connection
// is reopened (WorkConnection::reconnect) before the list and before every download; when the
// server cannot be reached the files stay as they are and `serverLost` tells so.
Refresh refresh(WorkConnection &connection, const QString &location, const QString &group);

// Appends the station types of B_P_0.proto, B_P_1.proto, ... in `location` to `types`, up to
// the first file that is missing or damaged.
void load(const QString &location, QVector<StationPrototype> &types);

} // namespace StationTypeCache
