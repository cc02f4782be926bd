#pragma once

#include <QString>

// One row of `log_work` on its way to the server: the columns in the order of the insert, the
// time being the one the event happened at.
struct LogRow
{
    quint64 seq = 0;    // its place in the program's queue
    quint64 writer = 0; // the EventLogger whose server it goes to
    int spool = -1;     // the file of an earlier run it was read from (LogSpool), or -1
    bool sending = false; // in the statement being written
    QString time;       // "yyyy-MM-dd hh:mm:ss", local
    QString user;
    uint type = 0;
    QString id;
    uint program = 0;
    uint event = 0;
    quint64 value = 0;
    QString deskribe;
};
