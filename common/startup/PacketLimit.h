#pragma once

#include <QSqlDatabase>
#include <QString>

// The largest packet the server takes (max_allowed_packet), which limits the blobs a program
// can read and write. An ordinary account may not change it, and the server is set up with a
// large one, so it is raised only when the server's is lower than the program needs.
namespace PacketLimit {

enum Result {
    Enough, // the server's limit is at least the size asked for; nothing was changed
    Raised, // raised: connections opened from now on get the new limit
    Failed, // could not be read or raised; *errorText holds the query's error text
};

Result ensure(const QSqlDatabase &db, qint64 size, QString *errorText);

} // namespace PacketLimit
