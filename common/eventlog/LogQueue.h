#pragma once

#include "eventlog/LogSpoolWriter.h"
#include "eventlog/LogNews.h"
#include "eventlog/LogRow.h"
#include "eventlog/LogSpool.h"
#include "eventlog/LogTarget.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QDeadlineTimer>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <optional>
#include <thread>

// The program's one writer thread of the event log: the rows of every EventLogger in one queue,
// in the order they were given, written as the account `logger` over a connection of the
// thread's own (EventLogger::connectionName()), one call of add_log_work a row.
//
// Every row gets its key when it is handed over (append()), and the server writes a key once:
// so a row whose answer was lost (a read time-out, a connection gone under it, a program that
// ended while its statement waited) is simply sent again, and the copy the server may still be
// running writes nothing twice. The rows are also kept on disk (LogSpoolWriter) from GroupMs after
// they are handed over until the server holds them.
//
// A row the server cannot take now (it is down, frozen, restarting, refuses the account, or
// lacks what the row needs) waits, and the thread tries again every
// EventLogger::RetryIntervalMs; at most EventLogger::WaitingLimit of the program's own rows
// wait, and beyond that the oldest give way to one row that counts them. Rows claimed from
// earlier programs' files never give way: files are claimed as room allows, the rest stay on
// disk. A row the server refuses for a value of its own
// (a text longer than its column) goes, and is told. Between writes no connection stays open.
//
// When the program ends, the rows not yet tried are written while the server answers and the
// writer gets on with them (ExitWaitMs, ExitLimitMs); whatever still waits then is saved in one
// file for the next program of the suite (LogSpool), which writes it with its own rows. The
// thread claims the files that earlier programs of an installation left when the first writer
// of that installation comes, never on the caller's thread.
class LogQueue : public QThread
{
public:
    // The end of a program waits for the rows still to be written while the writer gets on with
    // them: until none has been written for ExitWaitMs (a server that hangs), and no longer than
    // ExitLimitMs in all.
    static constexpr int ExitWaitMs = 1500;
    static constexpr int ExitLimitMs = 10000;
    // A connection or statement unanswered this long holds the rows up: the writers whose rows
    // wait are told that the server does not answer, and how many wait, while the call still
    // waits for the driver's own time-outs (DbConnection::ConnectTimeoutSeconds,
    // ReadTimeoutSeconds) or for a lock.
    static constexpr int HangMs = 1000;

    static LogQueue &instance();
    // The row that stands for `count` rows that gave way, the oldest of them `first`: its
    // writer, key, user, program and time.
    static LogRow countingRow(const LogRow &first, int count);
    // The queue while the program runs; null once it has ended.
    static LogQueue *existing();
    // An end that leaves what still waits for the next program (a signal, an exit() from inside
    // the program): the program's rows go to a server that takes them until `writtenBy`, every
    // row handed over is on disk by `keptBy`, and the locks of the program's files and of those
    // it claimed go. False, said on stderr, when rows handed over are neither written nor kept.
    static bool keepForEnd(const QDeadlineTimer &writtenBy, const QDeadlineTimer &keptBy);

    // A writer whose news are told through `tell`, run on the thread of `news`.
    quint64 addWriter(QObject *news, std::function<void()> tell, const LogTarget &target);
    // Its rows stay and are written; only its news have nobody to go to.
    void removeWriter(quint64 id);
    // Queues the row of writer row.writer for the server `host`; its key is given here.
    void append(LogRow row, const QString &host);
    // Waits until every row given so far is written (or dropped), the rows of earlier programs
    // the thread is about to claim included; false when rows still wait after `ms`.
    bool waitWritten(int ms);
    // Waits until every row given so far is on disk or written; false after `ms`. With `hurry`
    // the rows go to disk at once, else when their group is due.
    bool waitKept(int ms, bool hurry = true);
    // What is new for a writer's box since it last looked.
    LogNews news(quint64 writer);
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
        bool diskChanged = false; // the spool writer's problem changed since the news were read
    };

    // The row that counts the rows that gave way, from the first of them on.
    struct Marker
    {
        LogRow row; // the first dropped row's writer, user, program and time
        int count = 0;
    };

    // Outcome of one batch.
    struct Outcome
    {
        enum Result { Unsent, Written, Refused };
        QVector<Result> results; // per row of the batch
        bool failed = false;     // the server stopped the batch: the rest waits
        bool lost = false;       // and the connection is gone
        int lostAt = -1;         // the row whose answer was lost: it may be written
        QVector<LogNews::Failure> refusals; // of the refused rows, in order
        LogNews::Failure failure;
    };

    LogQueue();
    ~LogQueue() override;
    static void stopAtExit();
    static void keepAtExit();

    QPair<QString, QString> installation(quint64 writer) const;
    void dropOldest();
    void notify(quint64 writer);
    // The spool files cannot be written (why), or can again (empty).
    void diskProblem(const QString &problem);
    // A row has left the queue: written, refused, or given way.
    void rowGone(const LogRow &row, bool written);
    LogRow markerRow(const Marker &marker) const;
    // The rows in the order they go to the server: the row standing for dropped ones first.
    QVector<LogRow> nextBatch(LogTarget &target, bool &marker);
    Outcome write(const QString &connection, const QVector<LogRow> &rows);
    void settle(const QVector<LogRow> &batch, bool marker, const Outcome &o);
    // Claims the files earlier programs left for the installation of `writer` (unlocked).
    void claim(QMutexLocker &lock, quint64 writer);
    // At the end: what still waits goes to one file for the next program.
    void saveWaiting();
    // The writer thread's call to the server: it begins (unlocked), and has answered.
    void beginCall(LogNews::Failure::Kind kind, const QString &host);
    void endCall();
    // The watch over the calls (its own thread): a call unanswered for HangMs is told.
    void watch();
    // Under the lock: the server holds the writer's rows up (the call under way has not
    // answered for HangMs).
    void tellHang(quint64 writer);

    QMutex m_mutex;
    QWaitCondition m_work;
    QWaitCondition m_done;
    const quint64 m_run; // the first half of every key of this program
    quint64 m_nextSerial = 1;
    std::deque<LogRow> m_queue;
    QHash<quint64, WriterState> m_writers;
    quint64 m_nextWriter = 1;
    int m_inFlight = 0;   // rows at the front in the batch being written
    bool m_away = false;  // the last attempt failed: wait between attempts
    bool m_stopping = false;
    std::optional<Marker> m_open;    // counts rows dropped since
    std::optional<Marker> m_sending; // in the batch being written
    bool m_busy = false;   // a batch is being written
    quint64 m_written = 0; // rows written, ever
    // Rows of earlier programs: the files they came from, and how many of each still wait.
    // m_spool is the thread's and the end's: m_spoolMutex (taken before m_mutex where both are
    // held) keeps a claim and the end apart.
    QMutex m_spoolMutex;
    LogSpool m_spool;
    QVector<int> m_spoolLeft;
    int m_spoolQueued = 0; // rows of earlier programs in m_queue
    QVector<int> m_spoolDone;                     // files whose rows are all gone: to remove
    QVector<quint64> m_toClaim;                   // writers whose installation is to be claimed
    bool m_claiming = false;
    QSet<QPair<QString, QString>> m_claimed;      // installations whose files were claimed
    QSet<QPair<QString, QString>> m_moreToClaim;  // and that have files left for want of room
    QString m_diskProblem;
    LogSpoolWriter m_spoolWriter;
    // The call to the server under way (m_mutex): a connection or a statement, and whether it
    // has gone unanswered for HangMs.
    struct ServerCall
    {
        bool active = false;
        QDeadlineTimer due;
        LogNews::Failure hang; // what the writers are told once it is due
        bool hung = false;     // told: kept until the next call begins
    };
    ServerCall m_call;
    QWaitCondition m_watchWake;
    bool m_watchIdle = false; // the watch waits for a call to begin
    bool m_watchEnd = false;
    std::thread m_watch;
};
