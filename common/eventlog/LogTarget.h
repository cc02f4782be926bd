#pragma once

#include <QString>

// Where an event-log writer's rows go: the server, the database, and the installation (registry
// group) whose `logger` password opens it (read when a connection is opened).
struct LogTarget
{
    QString host;
    QString database;
    QString group;

    bool operator==(const LogTarget &o) const
    {
        return host == o.host && database == o.database && group == o.group;
    }
    bool operator!=(const LogTarget &o) const { return !(*this == o); }
};
