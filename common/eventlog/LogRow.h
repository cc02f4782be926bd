#pragma once

#include <QHash>
#include <QString>

// The identity a row gets when it is handed over: the run of the program that took it (a random
// number drawn at the program's start) and the row's number in that run. It goes with the row
// wherever the row goes (the program's queue, its files on disk, the next program), and the
// server writes a key once (add_log_work): a row sent again because its answer was lost, or
// read again from a file, is not written twice.
struct LogKey
{
    quint64 run = 0;
    quint64 serial = 0;

    bool isNull() const { return run == 0 && serial == 0; }
    bool operator==(const LogKey &o) const { return run == o.run && serial == o.serial; }
    bool operator!=(const LogKey &o) const { return !(*this == o); }
};

inline uint qHash(const LogKey &key, uint seed = 0)
{
    return qHash(qMakePair(key.run, key.serial), seed);
}

// One row of `log_work` on its way to the server: its key, and the columns in the order of the
// insert, the time being the one the event happened at.
struct LogRow
{
    LogKey key;
    quint64 writer = 0; // the EventLogger whose server it goes to
    int spool = -1;     // the file of an earlier program it was read from (LogSpool), or -1
    bool marker = false; // it stands for rows that gave way because too many waited
    bool sent = false;   // it went to the server and the answer was lost: it may be written
    QString time;        // "yyyy-MM-dd hh:mm:ss", local
    QString user;
    uint type = 0;
    QString id;
    uint program = 0;
    uint event = 0;
    quint64 value = 0;
    QString deskribe;
};
