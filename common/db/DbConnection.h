#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// The one place where the suite opens its database connections. Every program's connections
// ("MyConn" for the user's work, "LogConn" for the event log, "Conn" for dbinstall and
// freshen) are made here, so that they all reach the same server in the same way:
//
// - driver "QMYSQL", the host, database name, account and password that the caller gives;
// - the TCP port from $ZELKON_DB_PORT when it holds a port number, else 3306 (the only place
//   that reads it: tests and the demo point every program at a private server through it);
// - host "localhost" means the server's Unix socket: the client library's default, or the
//   one named in $MYSQL_UNIX_PORT;
// - a connection attempt gives up after ConnectTimeoutSeconds, and a statement whose reply or
//   sending stalls for readTimeoutSeconds() (a server that hangs, is frozen or has gone), so a
//   dead or silent server is reported within a bound instead of blocking the program for ever;
// - an UPDATE reports the rows it matched, not only the rows whose values it changed, so a
//   program that updates a row by its id can tell a row that is gone from one that already
//   held the value.
//
// A connection name that is already registered is re-used: it is closed and given the new
// values, so a program can "add the connection anew" as often as it likes without the
// warnings (and the dangling queries) of removing a registration that is still in use.
class DbConnection
{
public:
    static constexpr int DefaultPort = 3306;
    static constexpr int ConnectTimeoutSeconds = 10;
    // Long enough for the longest statement of the suite to answer (an archive's delete, a map
    // with its background picture), short enough for a hang to end in a message.
    static constexpr int ReadTimeoutSeconds = 30;

    // How long a statement may wait for the server's reply, and for its own bytes to go out:
    // $ZELKON_DB_READ_TIMEOUT seconds when it is a number from 1 to 3600 (the fault tests
    // shorten it), else ReadTimeoutSeconds.
    static int readTimeoutSeconds();

    // $ZELKON_DB_PORT when it is a number from 1 to 65535, else 3306.
    static int port();

    // The Unix socket that host "localhost" reaches: $MYSQL_UNIX_PORT, or empty for the client
    // library's built-in one. Connections here and the client programs (DbClient) both use it.
    static QString unixSocket();

    // Registers (or re-uses) the connection `name` and sets its driver, host, database, user,
    // password, port and options; it stays closed. Open it with QSqlDatabase::open().
    static QSqlDatabase prepare(const QString &name, const QString &host, const QString &database,
                                const QString &user, const QString &password);

    // prepare(), then open(). The result is returned whether or not it opened: look at
    // isOpen(), and at lastError().databaseText() for the server's own words.
    static QSqlDatabase open(const QString &name, const QString &host, const QString &database,
                             const QString &user, const QString &password);

    // Prepares `sql` on `query`, binds `values` in order and runs it. False when it did not
    // run: query.lastError() says why.
    static bool run(QSqlQuery &query, const QString &sql, const QVariantList &values);

    // Whether a failed open() means that no server answered (no socket, refused, unknown host,
    // gone away) rather than that one answered and refused the account or the database.
    static bool unreachable(const QSqlError &error);

    // Whether a statement failed because the connection went away under it (the server
    // restarted, was killed, hung past the read time-out, or closed the connection): the
    // connection must be opened again before anything else can run on it. The statement itself
    // may or may not have run.
    static bool connectionLost(const QSqlError &error);

    // Whether the server refused a statement for a value it carries (a text longer than its
    // column, a number out of range, a date that is none, a text that is not valid in the
    // column's character set): the same statement will never run, while a statement refused
    // for anything else (rights, a missing table, a lock) may run once that is mended.
    static bool refusedValue(const QSqlError &error);

    // The server's data folder (`@@datadir`) over an open connection; empty, with the server's
    // words in *error when given, where the server does not name one.
    static QString dataDir(const QSqlDatabase &db, QString *error = nullptr);

    // The account a refusal for a locked account names: the server's words do not, so open()
    // adds it to them ("… this account is locked (account 'logger')"); empty for other texts.
    static QString lockedAccount(const QString &serverText);

    // The password of the event-log account `logger`: the registry value "LoggerPassword" of
    // the installation's group ("Zelkon", "Zelkon-2"), "Wq7Lmx2RtB" when it is absent.
    static QString loggerPassword(const QString &group = QStringLiteral("Zelkon"));
};
