#include "db/DbConnection.h"

#include "platform/Registry.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString Driver = QStringLiteral("QMYSQL");
// MariaDB's ER_ACCOUNT_HAS_BEEN_LOCKED.
const QString AccountLocked = QStringLiteral("4151");

// The driver keeps the last error where only it may write; a pointer to the member, taken
// where it is accessible, lets the connection's error name the account.
struct DriverError : QSqlDriver
{
    static void set(QSqlDriver *driver, const QSqlError &error)
    {
        (driver->*&DriverError::setLastError)(error);
    }
};
} // namespace

int DbConnection::port()
{
    bool ok = false;
    const int p = qEnvironmentVariableIntValue("ZELKON_DB_PORT", &ok);
    return ok && p > 0 && p < 65536 ? p : DefaultPort;
}

int DbConnection::readTimeoutSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ZELKON_DB_READ_TIMEOUT", &ok);
    return ok && seconds > 0 && seconds <= 3600 ? seconds : ReadTimeoutSeconds;
}

QString DbConnection::unixSocket()
{
    const QString socket = qEnvironmentVariable("MYSQL_UNIX_PORT");
    // ';' would split the driver's option list.
    return socket.contains(';') ? QString() : socket;
}

QSqlDatabase DbConnection::prepare(const QString &name, const QString &host,
                                   const QString &database, const QString &user,
                                   const QString &password)
{
    QSqlDatabase db;
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).driverName() == Driver)
        db = QSqlDatabase::database(name, false);
    else
        db = QSqlDatabase::addDatabase(Driver, name);
    db.close();
    db.setHostName(host);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    db.setPort(port());

    const int io = readTimeoutSeconds();
    QStringList options{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(ConnectTimeoutSeconds),
                        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(io),
                        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(io),
                        QStringLiteral("CLIENT_FOUND_ROWS")};
    // The client library would take the socket from the system's option files before the
    // environment; the private servers of the tests and the demo name theirs here.
    const QString socket = unixSocket();
    if (host == QLatin1String("localhost") && !socket.isEmpty())
        options << QStringLiteral("UNIX_SOCKET=") + socket;
    db.setConnectOptions(options.join(';'));
    return db;
}

QSqlDatabase DbConnection::open(const QString &name, const QString &host, const QString &database,
                                const QString &user, const QString &password)
{
    QSqlDatabase db = prepare(name, host, database, user, password);
    if (!db.open() && db.lastError().nativeErrorCode() == AccountLocked && db.driver()) {
        const QSqlError e = db.lastError();
        DriverError::set(db.driver(),
                         QSqlError(e.driverText(),
                                   e.databaseText() + QStringLiteral(" (account '%1')").arg(user),
                                   e.type(), e.nativeErrorCode()));
    }
    return db;
}

bool DbConnection::run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QString DbConnection::lockedAccount(const QString &serverText)
{
    static const QRegularExpression named(QStringLiteral("this account is locked \\(account '([^']*)'\\)"));
    return named.match(serverText).captured(1);
}

QString DbConnection::loggerPassword(const QString &group)
{
    const QString stored = Registry::value(group, QStringLiteral("LoggerPassword"));
    return stored.isNull() ? QStringLiteral("Wq7Lmx2RtB") : stored;
}

bool DbConnection::unreachable(const QSqlError &error)
{
    // The client library's own codes: CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR,
    // CR_UNKNOWN_HOST, CR_SERVER_GONE_ERROR, CR_SERVER_LOST.
    static const QStringList codes{QStringLiteral("2002"), QStringLiteral("2003"),
                                   QStringLiteral("2005"), QStringLiteral("2006"),
                                   QStringLiteral("2013")};
    return codes.contains(error.nativeErrorCode());
}

bool DbConnection::connectionLost(const QSqlError &error)
{
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED (the client library's);
    // ER_SERVER_SHUTDOWN, ER_CONNECTION_KILLED, ER_CLIENT_INTERACTION_TIMEOUT (the server's).
    static const QStringList codes{QStringLiteral("2006"), QStringLiteral("2013"),
                                   QStringLiteral("2055"), QStringLiteral("1053"),
                                   QStringLiteral("1927"), QStringLiteral("4031")};
    return codes.contains(error.nativeErrorCode());
}

bool DbConnection::refusedValue(const QSqlError &error)
{
    // ER_BAD_NULL_ERROR, ER_WARN_DATA_OUT_OF_RANGE, WARN_DATA_TRUNCATED, ER_TRUNCATED_WRONG_VALUE,
    // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD, ER_ILLEGAL_VALUE_FOR_TYPE, ER_DATA_TOO_LONG,
    // ER_WRONG_VALUE_FOR_TYPE, ER_DATA_OUT_OF_RANGE, ER_CONSTRAINT_FAILED: the server's SQLSTATE
    // class 22 (a data exception) and a CHECK that the row fails.
    static const QStringList codes{QStringLiteral("1048"), QStringLiteral("1264"),
                                   QStringLiteral("1265"), QStringLiteral("1292"),
                                   QStringLiteral("1366"), QStringLiteral("1367"),
                                   QStringLiteral("1406"), QStringLiteral("1411"),
                                   QStringLiteral("1690"), QStringLiteral("4025")};
    return codes.contains(error.nativeErrorCode());
}

QString DbConnection::dataDir(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select @@datadir")) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return QString();
    }
    return q.value(0).toString();
}
