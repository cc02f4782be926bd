#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Account statements, which SQL cannot bind: what comes from outside goes into them only
// through these helpers.
class DbAccounts
{
public:
    // `text` as an SQL string literal, quoted and escaped by the connection's driver (a quote
    // or a backslash in a password neither breaks the statement nor adds to it). The
    // connection must be open.
    static QString quoted(const QSqlDatabase &db, const QString &text);

    // `name` as an SQL identifier in backquotes (a backquote inside it is doubled).
    static QString quotedName(const QString &name);

    // Creates the event-log account `logger` anew on the server of `admin` (an open
    // connection of an account that may create users): any old `logger` account goes with all
    // it held, the new one has `password` and nothing but loggerGrants(), all every program
    // needs to write the event log and to probe the server. False with the server's words in
    // *error when a statement fails (the table and the procedure must exist).
    static bool recreateLogger(const QSqlDatabase &admin, const QString &database,
                               const QString &password, QString *error = nullptr);

    // What `logger` may do in `database`: call add_log_work (which writes each row once) and
    // insert into log_work; it can read or change nothing. The statements that give it, and
    // those that take it back.
    static QStringList loggerGrants(const QString &database);
    static QStringList loggerRevokes(const QString &database);

    // Holds the event log's writers off while a rebuild saves and restores the log of
    // `database`: `logger` is locked, so that no program opens a connection with it, what it may
    // do there is taken away (loggerRevokes), so that no connection that slipped past the lock
    // writes, and every connection it has is ended, so that no row is still on its way into the
    // table. The programs keep their rows waiting (on disk) and send them again once `logger`
    // is back; a row whose answer the end cut off is sent again too, and its key keeps it from
    // being written twice. Waits at most `ms` for the connections to go. A server without the
    // account holds nothing and is no failure. False with the server's words in *error; also,
    // without waiting on, once `giveUp` says so (an end signal), with the account locked.
    static bool holdLogger(const QSqlDatabase &admin, const QString &database, int ms,
                           QString *error, const std::function<bool()> &giveUp = {});
    // The writers may write again: what the account may do in `database` is given back and the
    // account unlocked; recreateLogger does the same.
    static bool releaseLogger(const QSqlDatabase &admin, const QString &database, QString *error);
};
