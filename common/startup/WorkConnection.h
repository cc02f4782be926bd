#pragma once

#include "widgets/OneBox.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>

class QSqlQuery;
class QWidget;

// A program's working connection "MyConn" under the user's own account, with the program's
// current query on it.
//
// reconnect() is the programs' Check_DB_Connection: it closes and reopens the connection before
// a piece of work. A server that stays away is tried a bounded number of times, 1000 ms apart,
// with the event loop running in between (the window keeps painting, the timers keep firing),
// and then the failure is reported in a box that does not wait for the operator: periodic work
// never stops on it, and while one such box is open no second one appears.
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

    bool m_configured = false;
    bool m_busy = false;
    bool m_quitting = false;
    int m_attempts = DefaultAttempts;
    int m_intervalMs = RetryIntervalMs;
    QString m_errorText;
    std::unique_ptr<QSqlQuery> m_query;
    // Not modal: the operator may go on working while the server is away.
    OneBox m_box;
};
