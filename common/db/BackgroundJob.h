#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>

#include <functional>
#include <memory>
#include <type_traits>

class WorkConnection;

// Database work that must not hold up the window's thread (a periodic read, an archive's
// statements) on a connection and a thread of its own: a server that hangs or has gone holds up
// only that thread, within the connection's time-outs. The connection takes the working
// connection's server, database and account when the work starts (a server restarted since the
// last piece of work is no matter) and goes when it ends. The outcome arrives on the owner's
// thread; an owner that goes first hears nothing, and work that still runs ends on its own. One
// piece of work at a time.
class BackgroundJob : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundJob(WorkConnection *source, QObject *parent = nullptr);
    ~BackgroundJob() override;

    // Runs `work` (a Result from a QSqlDatabase &) on the job's thread with its connection open,
    // and then `done` (from a const Result &) on the owner's thread. A connection that does not
    // open gives `done` a Result made by its default constructor (a failure) with the server's
    // and the driver's words in its `errorText`. False while the last work still runs (or there
    // is no working connection to take the account from).
    template <typename Work, typename Done> bool start(Work work, Done done);

    bool isRunning() const { return m_running; }

private:
    // Runs on the job's thread with its connection, which is closed when it could not be opened
    // (its lastError() says why); what it returns then runs on the owner's thread.
    using Steps = std::function<std::function<void()>(QSqlDatabase &connection)>;
    bool startSteps(Steps steps);

    struct Shared;
    WorkConnection *m_source;
    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
};

template <typename Work, typename Done> bool BackgroundJob::start(Work work, Done done)
{
    using Result = std::invoke_result_t<Work &, QSqlDatabase &>;
    return startSteps([work, done](QSqlDatabase &connection) mutable -> std::function<void()> {
        Result result;
        if (connection.isOpen())
            result = work(connection);
        else
            result.errorText = connection.lastError().text();
        return [done, result] { done(result); };
    });
}
