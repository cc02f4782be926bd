#pragma once

#include "eventlog/LogRow.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

// The program's own spool files of event-log rows (LogSpool reads them), appended on a thread of
// their own while the program runs, so that no row handed over is only in memory for long: whatever
// ends the program (a kill, a lost display, a power cut), the next program of the installation
// finds every row that was handed over more than GroupMs and one sync before, and writes those
// the server does not hold yet (LogSpool, add_log_work).
//
// The rows go to disk in groups: a group is what was handed over since the last one, written
// with one write and one sync per file at most every GroupMs, so that a burst of rows costs one
// sync and the caller nothing (keep() only queues). A row the server took before its group was
// due never goes to disk. A file holds at most LogSpool::MaxRows rows and MaxFileBytes: then
// the next one begins. The rows of a file that need no writing any more are marked in it, and a
// file whose rows are all marked goes. Each file is locked while the program runs, so no other
// program claims it.
//
// A write that fails (a full disk) is taken back to the file's last whole group and tried again
// every RetryMs until it succeeds, new rows or not; the rows stay in the program's queue
// meanwhile. What failed, and why, is told through the function given to watchProblem().
class LogSpoolWriter : public QThread
{
public:
    // The longest a row waits before its group goes to disk.
    static constexpr int GroupMs = 200;
    // A write that failed is tried again this long after.
    static constexpr int RetryMs = 500;

    // Told on the writer's thread, under none of its locks, when its files cannot be written
    // (what failed and why, in the system's words) and when they can again (an empty text).
    void watchProblem(std::function<void(const QString &)> tell) { m_tellProblem = std::move(tell); }

    LogSpoolWriter();
    // Stops the thread; the files stay as they are (see finish()).
    ~LogSpoolWriter() override;
    LogSpoolWriter(const LogSpoolWriter &) = delete;
    LogSpoolWriter &operator=(const LogSpoolWriter &) = delete;

    // Called in the order things happen to the rows, from any thread; none waits for the disk.
    // A row handed over, of the installation (registry group, database):
    void keep(const QString &group, const QString &database, const LogRow &row);
    // A row the server took, or refused for good: it needs no writing any more.
    void settle(const LogKey &key);
    // A row that gave way because too many waited: it stays on disk until a row that counts it
    // is kept (or written).
    void drop(const LogKey &key);
    // The oldest `count` rows that gave way are counted in a row now.
    void dropsCounted(int count);

    // Waits until everything told so far is on disk; false when it is not after `ms`. With
    // `hurry` the group goes at once, else when it is due.
    bool waitKept(int ms, bool hurry = true);
    // The files of the program, for LogSpool::claim to pass over (their rows are in the queue).
    QSet<QString> files() const;
    // Ends the thread once everything told so far is on disk (at most `ms`). Returns the files
    // that hold rows still to be written (none when every row was written).
    QStringList finish(int ms);
    // Whether everything told so far is on disk.
    bool allKept() const;
    // After finish(): how many of the rows `keys` are in the program's files; -1 when that is
    // not known (the thread is still held up by the disk).
    int keptOf(const QVector<LogKey> &keys) const;
    // After the rows still to be written were saved elsewhere: every file of the program goes.
    void removeFiles();
    // At an end that leaves the files for the next program (a signal, an exit() from inside):
    // the thread ends once what was told is on disk (at most until `by`), and the files' locks
    // go, so that the next program takes the files up at once. False when the thread is still
    // held up by the disk (its locks stay then).
    bool releaseFiles(const QDeadlineTimer &by);

    // Lock files of the spool folder that mark nothing: a lock without its file, whose program
    // no longer runs (a kill between the two), and a lock with this process's own number, which
    // an earlier program that ran under the same number left (a new process namespace, a machine
    // started anew). The first writer of the process calls it, before anything there is locked.
    static void removeStaleLocks();

protected:
    void run() override;

private:
    struct Change
    {
        enum Kind { Keep, Settle, Drop, Counted } kind;
        LogKey key;
        int count = 0;
        QString group;
        QString database;
        LogRow row;
    };
    struct File;

    void tell(Change &&change);
    // The thread's work on one group of changes.
    // False when some of it could not be written (it is tried again).
    bool apply(std::vector<Change> &changes);
    File *openFile(const QString &group, const QString &database);
    bool write(File &file, const QByteArray &bytes);
    void removeFile(File &file);
    // A write of a spool file failed: `what` with the cause of `error` (an errno).
    void failed(const QString &what, int error);

    std::function<void(const QString &)> m_tellProblem;
    QString m_problem;     // the thread's: what failed last, until a write succeeds
    QString m_newProblem;  // what this pass found

    QElapsedTimer m_clock;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_kept;
    std::vector<Change> m_changes; // told, not yet taken by the thread
    qint64 m_firstTold = 0;        // when the oldest of them was told (ms since m_clock)
    quint64 m_told = 0;            // changes told ever
    quint64 m_done = 0;            // changes on disk (or needing none)
    bool m_now = false;            // someone waits: no grouping
    bool m_stopping = false;
    bool m_behind = false;         // a write failed: tried again at m_retryAt
    qint64 m_retryAt = 0;          // ms since m_clock
    QSet<QString> m_paths; // of the files

    // The thread's own.
    std::vector<std::unique_ptr<File>> m_files;
    QHash<LogKey, File *> m_where; // rows on disk that still need writing
    std::deque<LogKey> m_drops;    // rows that gave way, oldest first, not yet counted
    std::vector<Change> m_homeless; // rows no file could be made for yet: tried again first
};
