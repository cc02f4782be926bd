#pragma once

#include "widgets/OneBox.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <memory>

class QSqlQuery;
class QWidget;

// A program's working connection "MyConn" under the user's own account, with the program's
// current query on it.
//
// reconnect() is the programs' Check_DB_Connection: it closes and reopens the connection before
// a piece of work. exec() mends a connection lost under a statement (the server restarted, was
// killed, hung past the read time-out): it opens the connection once more and repeats the
// statement when its caller said that is safe (Repeat). A server that stays away is tried a
// bounded number of times, 1000 ms apart, with the event loop running in between (the window
// keeps painting, the timers keep firing), and then the failure is reported in a box that does
// not wait for the operator: periodic work never stops on it, and while one such box is open no
// second one appears. Work that must not wait on the window's thread runs as a BackgroundJob, on
// a connection of its own with this one's server, database and account.
class WorkConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultAttempts = 5;
    static constexpr int RetryIntervalMs = 1000;

    enum Report {
        ReportFailure, // a failure that gives up shows the box described above
        Quiet,         // the caller reports it in its own words
    };

    // `window` is the parent of the failure box.
    explicit WorkConnection(QWidget *window, QObject *parent = nullptr);
    ~WorkConnection() override;

    static QString connectionName() { return QStringLiteral("MyConn"); }

    // Sets server, database, account and password; nothing is opened yet.
    void configure(const QString &host, const QString &database, const QString &account,
                   const QString &password);
    bool isConfigured() const { return m_configured; }

    // One attempt; on success the current query is renewed.
    bool open();

    // Closes and reopens the connection; see above. Returns whether it is open. A call made
    // while another reconnect() waits between its attempts returns false at once.
    bool reconnect(Report report = ReportFailure);

    QSqlDatabase database() const;
    // The program's current query on the connection. It stays a valid object until the next
    // successful open(); after a close it only fails.
    QSqlQuery *query() const { return m_query.get(); }

    // The server's words for the last failure to connect ("" when it gave none).
    QString lastErrorText() const { return m_errorText; }

    // Whether a statement may run a second time after its connection was lost under it: a read
    // may, and so may a write that leaves the same rows however often it runs; any other write
    // may not, since it may have been done before the reply was lost. Every call says which.
    // A statement inside a transaction is NotRepeatable whatever it does: the transaction went
    // with the lost connection, so nothing of it may run again on the new one.
    enum Repeat { Repeatable, NotRepeatable };
    // Runs one statement on the current query with `values` bound in order. When the connection
    // was lost under it, the connection is opened again (one attempt, without a box) and a
    // Repeatable statement runs once more on the new query. True when it ran; the current
    // query (query()) then holds its result, else its error (statementError()).
    bool exec(const QString &sql, const QVariantList &values, Repeat repeat);
    bool exec(const QString &sql, Repeat repeat) { return exec(sql, QVariantList(), repeat); }
    // The words of the last statement of exec() that failed (the server's and the driver's), or
    // of the attempt to open the connection again that failed after it.
    QString statementError() const { return m_statementError; }
    // The same failure with its codes, for a report in the system's words.
    QSqlError statementFailure() const { return m_statementFailure; }
    // Whether the last statement of exec() that failed lost its connection under it, so that the
    // server may have run it (a NotRepeatable write the caller has to look for).
    bool statementMayHaveRun() const { return m_statementMayHaveRun; }

    // Before work whose first statement may not be repeated: a statement that may be finds out
    // a connection the server dropped while the program waited (a restart) and opens it again,
    // once and without a box, so that the work starts on a live connection. True when it is
    // open. Not inside a transaction (see Repeat).
    bool ensureOpen();

    // After a statement of the caller's own failed with `error`: when the connection was lost
    // under it, one attempt to open it again, without a box. True when it is open again and the
    // caller may repeat what it was reading (the current query is a new one then).
    bool recover(const QSqlError &error);

    // How often reconnect() tries, and how long it waits in between.
    void setAttempts(int attempts, int intervalMs = RetryIntervalMs);

    // The report of the last failure, while it is shown.
    QMessageBox *failureBox() const { return m_box.box(); }

    // Reports a failure of the connection in the server's words: a statement that failed on it,
    // or the last attempt to open it. Shown in the box described above, or written into the one
    // that is still open.
    void reportFailure(const QString &errorText);

private:
    bool attempt();
    bool runOnce(const QString &sql, const QVariantList &values);
    // The statement failed because the connection could not be opened: its words are the
    // attempt's.
    void openFailed();

    bool m_configured = false;
    bool m_busy = false;
    bool m_quitting = false;
    int m_attempts = DefaultAttempts;
    int m_intervalMs = RetryIntervalMs;
    QString m_errorText;
    QSqlError m_openFailure;
    QString m_statementError;
    QSqlError m_statementFailure;
    bool m_statementMayHaveRun = false;
    std::unique_ptr<QSqlQuery> m_query;
    // Not modal: the operator may go on working while the server is away.
    OneBox m_box;
};
