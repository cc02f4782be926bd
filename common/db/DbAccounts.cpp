#include "db/DbAccounts.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

QString DbAccounts::quoted(const QSqlDatabase &db, const QString &text)
{
    QSqlField field(QString(), QVariant::String);
    // A null text would be formatted as NULL, which CREATE USER ... IDENTIFIED BY refuses: an
    // account with an empty password history is an empty literal.
    field.setValue(text.isNull() ? QStringLiteral("") : text);
    return db.driver()->formatValue(field);
}

QString DbAccounts::quotedName(const QString &name)
{
    QString inner = name;
    inner.replace('`', QLatin1String("``"));
    return '`' + inner + '`';
}

namespace {
// What `logger` may do in `database`, given on `query`'s connection. A database of an earlier
// release has no procedure of the log yet: its grant waits for the upgrade that brings it (the
// writer inserts the rows meanwhile).
bool grantLogger(QSqlQuery &query, const QString &database, QString *error)
{
    QStringList grants = DbAccounts::loggerGrants(database);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.routines WHERE "
                                 "routine_schema = ? AND routine_name = 'add_log_work'"));
    query.addBindValue(database);
    if (query.exec() && query.next() && query.value(0).toInt() == 0) {
        grants.erase(std::remove_if(grants.begin(), grants.end(),
                                    [](const QString &g) {
                                        return g.contains(QLatin1String(" ON PROCEDURE "));
                                    }),
                     grants.end());
    }
    for (const QString &statement : grants) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().databaseText();
            return false;
        }
    }
    return true;
}

// A revoke of what the account does not hold (no such grant, routine, table or account):
// nothing was there to take.
bool nothingToTake(const QSqlError &e)
{
    static const QStringList codes{QStringLiteral("1133"), QStringLiteral("1141"),
                                   QStringLiteral("1146"), QStringLiteral("1147"),
                                   QStringLiteral("1049"), QStringLiteral("1305"),
                                   QStringLiteral("1403")};
    return codes.contains(e.nativeErrorCode());
}
// The read lock of a log table was not given at once: the table is held longer than a write
// (lock wait timeout) or has no file (tablespace discarded, missing).
bool heldElsewhere(const QSqlError &e)
{
    static const QStringList codes{QStringLiteral("1205"), QStringLiteral("1814"),
                                   QStringLiteral("1812")};
    return codes.contains(e.nativeErrorCode());
}
} // namespace

bool DbAccounts::recreateLogger(const QSqlDatabase &admin, const QString &database,
                                const QString &password, QString *error)
{
    QSqlQuery query(admin);
    for (const QString &statement :
         {QStringLiteral("DROP USER IF EXISTS logger"),
          QStringLiteral("CREATE USER logger IDENTIFIED BY ") + quoted(admin, password)}) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().databaseText();
            return false;
        }
    }
    if (!grantLogger(query, database, error))
        return false;
    if (error)
        error->clear();
    return true;
}

QStringList DbAccounts::loggerGrants(const QString &database)
{
    // The procedure first: a writer that connects between the two grants finds the call
    // allowed, never the plain insert alone, which would write its row without a key.
    return {QStringLiteral("GRANT EXECUTE ON PROCEDURE %1.add_log_work TO logger")
                .arg(quotedName(database)),
            QStringLiteral("GRANT INSERT ON %1.log_work TO logger").arg(quotedName(database))};
}

QStringList DbAccounts::loggerRevokes(const QString &database)
{
    return {QStringLiteral("REVOKE INSERT ON %1.log_work FROM logger").arg(quotedName(database)),
            QStringLiteral("REVOKE EXECUTE ON PROCEDURE %1.add_log_work FROM logger")
                .arg(quotedName(database))};
}

bool DbAccounts::holdLogger(const QSqlDatabase &admin, const QString &database, int ms,
                            QString *error, const std::function<bool()> &giveUp)
{
    QSqlQuery query(admin);
    if (!query.exec(QStringLiteral("ALTER USER IF EXISTS logger ACCOUNT LOCK"))) {
        *error = query.lastError().databaseText();
        return false;
    }
    // The lock is checked once, at login, and the server does not always list a connection
    // that is logging in under its account: one that was let in just before the lock may come
    // up after the last look at the list and write. What the account may do is checked at each
    // statement: taken away, no call of it writes once this returns, whatever connection slipped
    // past the lock; its rows wait with the writer, which sends them again.
    for (const QString &statement : loggerRevokes(database)) {
        if (!query.exec(statement) && !nothingToTake(query.lastError())) {
            *error = query.lastError().databaseText();
            return false;
        }
    }
    // The lock keeps new connections out only: those already open end here, and a statement
    // that one of them still runs is over (written or undone) once its connection is gone from
    // the list.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!query.exec(QStringLiteral("SELECT id FROM information_schema.processlist WHERE "
                                       "user = 'logger' AND id <> CONNECTION_ID()"))) {
            *error = query.lastError().databaseText();
            return false;
        }
        QStringList open;
        while (query.next())
            open << query.value(0).toString();
        query.finish();
        if (open.isEmpty()) {
            // A write of a connection the list did not show holds the log's tables until it
            // commits or is undone: a read lock of them is given only once no such write is
            // under way, and is let go at once. Such a write lasts milliseconds; a table held
            // longer is another administrator's lock or a table left without its file by a run
            // cut short, which the steps after the hold meet and tell of, as they did before:
            // waited for until the hold's end, the lock kept a run's end from ending it.
            query.exec(QStringLiteral("SET SESSION lock_wait_timeout = 1"));
            for (const QString &table : {QStringLiteral("log_work"), QStringLiteral("log_keys")}) {
                const bool locked = query.exec(QStringLiteral("FLUSH TABLES %1.%2 WITH READ LOCK")
                                                   .arg(quotedName(database), table));
                if (!locked && !nothingToTake(query.lastError()) &&
                    !heldElsewhere(query.lastError())) {
                    *error = query.lastError().databaseText();
                    query.exec(QStringLiteral("SET SESSION lock_wait_timeout = DEFAULT"));
                    return false;
                }
                if (locked)
                    query.exec(QStringLiteral("UNLOCK TABLES"));
            }
            query.exec(QStringLiteral("SET SESSION lock_wait_timeout = DEFAULT"));
            error->clear();
            return true;
        }
        if (giveUp && giveUp()) {
            *error = QStringLiteral("работа остановлена");
            return false;
        }
        if (waited.elapsed() > ms) {
            *error = QStringLiteral("соединения пользователя logger не закрываются (%1)")
                         .arg(open.join(QStringLiteral(", ")));
            return false;
        }
        // One that ended meanwhile is no failure (ER_NO_SUCH_THREAD); a connection killed
        // already is killed again harmlessly.
        for (const QString &id : open) {
            if (!query.exec(QStringLiteral("KILL CONNECTION ") + QString::number(id.toULongLong())) &&
                query.lastError().nativeErrorCode() != QLatin1String("1094")) {
                *error = query.lastError().databaseText();
                return false;
            }
        }
        QThread::msleep(10);
    }
}

bool DbAccounts::releaseLogger(const QSqlDatabase &admin, const QString &database,
                               QString *error)
{
    QSqlQuery query(admin);
    // What the hold took goes back first; a database or an account that is not there has
    // nothing to be given.
    if (!grantLogger(query, database, error)) {
        const QString code = query.lastError().nativeErrorCode();
        if (code != QLatin1String("1146") && code != QLatin1String("1133"))
            return false;
    }
    if (!query.exec(QStringLiteral("ALTER USER IF EXISTS logger ACCOUNT UNLOCK"))) {
        *error = query.lastError().databaseText();
        return false;
    }
    error->clear();
    return true;
}
