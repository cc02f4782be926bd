#pragma once

#include "eventlog/LogNews.h"
#include "eventlog/LogRow.h"
#include "eventlog/LogSpool.h"
#include "eventlog/LogTarget.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>

// The program's one writer thread of the event log: the rows of every EventLogger in one queue,
// in the order they were given, written as the account `logger` over a connection of the
// thread's own (EventLogger::connectionName()), many rows to a statement.
//
// A row the server cannot take now (it is down, frozen, restarting, or refuses the account)
// waits, and the thread tries again every EventLogger::RetryIntervalMs; at most
// EventLogger::WaitingLimit rows wait, and beyond that the oldest give way to one row that counts
// them. A row the server refuses for itself (a text longer than its column) goes, and is told.
// Between writes no connection stays open.
//
// When the program ends, the rows not yet tried are written while the server answers and the
// writer gets on with them (ExitWaitMs, ExitLimitMs); whatever still waits then is saved for the
// next program of the suite (LogSpool), which writes it with its own rows. The first writer of an installation takes what
// earlier programs saved so.
class LogQueue : public QThread
{
public:
    // The end of a program waits for the rows still to be written while the writer gets on with
    // them: until none has been written for ExitWaitMs (a server that hangs), and no longer than
    // ExitLimitMs in all.
    static constexpr int ExitWaitMs = 1500;
    static constexpr int ExitLimitMs = 10000;

    static LogQueue &instance();
    // The queue while the program runs; null once it has ended.
    static LogQueue *existing();

    // A writer whose news are told through `tell`, run on the thread of `news`.
    quint64 addWriter(QObject *news, std::function<void()> tell, const LogTarget &target);
    // Its rows stay and are written; only its news have nobody to go to.
    void removeWriter(quint64 id);
    // Queues the row (its sequence number is set here) for the writer's server `target`.
    void append(LogRow row, const LogTarget &target);
    // Waits until every row given so far is written (or dropped); false when rows still wait
    // after `ms`.
    bool waitWritten(int ms);
    LogNews take(quint64 writer);
    int waiting(quint64 writer);
    int dropped(quint64 writer);
    // Every row of the program that waits, the one standing for dropped rows included.
    int pending();
    // The latest failure while the writer's rows wait for the server (an empty text when they
    // do not).
    LogNews::Failure failure(quint64 writer);

protected:
    void run() override;

private:
    // What the thread keeps for one EventLogger, and tells it.
    struct WriterState
    {
        LogTarget target;
        QObject *news = nullptr;    // on the EventLogger's thread
        std::function<void()> tell; // run there when there is news
        bool told = false;          // news posted and not yet read
        int waiting = 0;            // rows in the queue
        int dropped = 0;            // rows dropped since the server went away
        int resumed = 0;            // rows written since the server went away
        bool away = false; // a failure was told and the rows have not all been written since
        // To be told: failures in order, and that the rows are written again.
        QVector<LogNews::Failure> failures;
        LogNews::Failure last; // the latest failure while the server stays away
        bool tellResumed = false;
        int resumedCount = 0;
        int droppedCount = 0;
        QVector<LogSpool::Problem> spoolProblems;
    };

    // Outcome of one batch: how many rows from the front went in, and how the next one failed.
    struct Outcome
    {
        int written = 0;
        bool failed = false;
        bool lost = false; // the connection failed: the rows wait
        LogNews::Failure failure;
    };

    LogQueue() = default;
    static void stopAtExit();

    void dropOldest();
    void notify(quint64 writer);
    // A row has left the queue: written, refused, or given way.
    void rowGone(const LogRow &row);
    // The row that stands for the rows dropped because too many waited.
    LogRow droppedRow() const;
    // The rows in the order they go to the server: the row standing for dropped ones first.
    QVector<LogRow> nextBatch(LogTarget &target, bool &marker, int &markerCount);
    Outcome write(const QString &connection, const QVector<LogRow> &rows);
    void settle(const QVector<LogRow> &batch, bool marker, int markerCount, const Outcome &o);
    // At the end: what still waits goes to files for the next program.
    void saveWaiting();

    QMutex m_mutex;
    QWaitCondition m_work;
    QWaitCondition m_done;
    std::deque<LogRow> m_queue;
    QHash<quint64, WriterState> m_writers;
    quint64 m_nextSeq = 1;
    quint64 m_nextWriter = 1;
    quint64 m_inFlight = 0; // the last row of the batch being written, 0 when none
    bool m_away = false;    // the last attempt failed: wait between attempts
    bool m_stopping = false;
    // The rows dropped because too many waited, told in one row before the others.
    int m_droppedRows = 0;
    LogRow m_droppedFirst;
    LogTarget m_droppedTarget;
    bool m_busy = false; // a batch is being written
    quint64 m_written = 0; // rows written, ever
    // Rows of earlier programs: the files they came from, and how many of each still wait.
    LogSpool m_spool;
    QVector<int> m_spoolLeft;
    QSet<QPair<QString, QString>> m_spoolTaken; // installations whose files were taken
};
