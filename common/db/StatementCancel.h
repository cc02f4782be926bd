#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Cancels the statement a connection runs once an end signal came (a logout, `kill`): the
// window's thread, held by the statement, serves the signal only when the statement returns,
// which a long save or load of a table puts off beyond the end's bound. A thread of its own
// watches EndSignals::signalled() and sends KILL QUERY for the watched connection from a
// connection of its own; the statement fails at once, and its caller takes the path it takes
// for a failed statement, after looking whether the program is to end.
class StatementCancel
{
public:
    // The watcher's connection (on the local server, as `user`) is opened once a connection is
    // watched.
    StatementCancel(const QString &user, const QString &password);
    ~StatementCancel();

    // From now on the statements of `db` (open) are cancelled by an end signal.
    void watch(const QSqlDatabase &db);
    // No more: the statements that follow must run to their end (a drop, a build, the hold's
    // release). Once it returns, no cancel is under way.
    void unwatch();
    // Whether a statement was cancelled.
    bool cancelled() const { return m_cancelled.load(); }

private:
    void loop();

    QString m_user, m_password;
    std::atomic<qint64> m_watched{0};
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::mutex m_busy; // held while the watcher opens its connection or cancels
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};
