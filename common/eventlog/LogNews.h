#pragma once

#include "eventlog/LogSpool.h"

#include <QString>
#include <QVector>

// What the event log's writer thread has to tell one EventLogger's box: read on the window's
// thread.
struct LogNews
{
    struct Failure
    {
        enum Kind { Connect, Write } kind = Connect;
        QString reason; // in the system's words
        QString text;   // the server's or the client library's own words
        bool refused = false; // the server took the connection but refused this row for good
        // It came when the call had gone unanswered for LogQueue::HangMs: it tells a server that
        // does not answer already, and a later call that hangs has nothing new to tell.
        bool late = false;
    };
    QVector<Failure> failures; // in order, since the news were last read
    Failure last;              // the latest failure while the server stays away
    bool away = false;         // the rows wait for a server that failed: `last` says why
    int waiting = 0;
    int dropped = 0;
    bool resumed = false; // the rows that waited are all gone now (written, or refused)
    int resumedCount = 0;
    int droppedCount = 0;
    // The rows cannot be kept on disk: what failed and why (empty once they can again), told
    // when it changed.
    bool diskChanged = false;
    QString diskProblem;
    // Files of earlier runs left alone.
    QVector<LogSpool::Problem> spoolProblems;
};
