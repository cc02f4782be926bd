#pragma once

#include "db/DbAccounts.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// Guards for what a case changes in the world the cases after it share: while a guard lives the
// change holds; once it goes (the case ended, passed or failed: a failed check returns from the
// function) the change is undone, so one failed check costs its own case and nothing else.
// With PrivateServer::ThawAtEnd and PrivateServer::RunningAtEnd (a frozen or stopped server)
// and WriteFailure::Ballast (a full disk). Declared in the order the changes are made, they are
// undone in the opposite one: a server frozen after `logger` was locked thaws first, so the
// account can be unlocked.
namespace SharedWorld {

// Undoes what a connection did (`undo` on it), again on a connection opened afresh when the
// first goes wrong (the server may have been stopped and started meanwhile).
template<typename Undo>
bool undoneOn(QSqlDatabase db, QString *error, Undo undo)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            db.close();
            db.open();
        }
        if (!db.isOpen()) {
            *error = QStringLiteral("no connection: ") + db.lastError().text();
            continue;
        }
        if (undo(db, error))
            return true;
    }
    return false;
}

// The event log's account `logger` held off (locked, its connections ended:
// DbAccounts::holdLogger) until release() or the guard's end. Released also when holding
// failed half way (locked, but a connection would not go).
class LoggerHeld
{
public:
    LoggerHeld(const QSqlDatabase &admin, const QString &database, int ms = 30000)
        : m_admin(admin), m_database(database)
    {
        m_held = DbAccounts::holdLogger(m_admin, m_database, ms, &m_error);
    }
    ~LoggerHeld()
    {
        QString error;
        if (!release(&error))
            qWarning("`logger` stays locked: %s", qPrintable(error));
    }
    LoggerHeld(const LoggerHeld &) = delete;
    LoggerHeld &operator=(const LoggerHeld &) = delete;

    bool isHeld() const { return m_held; }
    // Why holding failed.
    QString error() const { return m_error; }
    // Lets the writers in again now; true also when that was done before.
    bool release(QString *error)
    {
        if (m_released)
            return true;
        QString why;
        if (!undoneOn(m_admin, &why, [this](QSqlDatabase &open, QString *failed) {
                return DbAccounts::releaseLogger(open, m_database, failed);
            })) {
            *error = why;
            return false;
        }
        m_released = true;
        return true;
    }

private:
    QSqlDatabase m_admin;
    QString m_database;
    bool m_held = false;
    bool m_released = false;
    QString m_error;
};

// What one connection holds for a while against the others (LOCK TABLES, GET_LOCK, the row
// locks of an open transaction): taken by `take`, given back by `giveBack` at release() or the
// guard's end, on the same connection (locks of the kind go with their session). E.g.
//     SharedWorld::HeldOnConnection tables(db, {"LOCK TABLES log_work WRITE"}, {"UNLOCK TABLES"});
class HeldOnConnection
{
public:
    HeldOnConnection(const QSqlDatabase &db, const QStringList &take, const QStringList &giveBack)
        : m_db(db), m_giveBack(giveBack)
    {
        for (const QString &statement : take) {
            QSqlQuery q(m_db);
            m_held = q.exec(statement);
            // A GET_LOCK that was not given answers 0 (or NULL), not an error.
            if (m_held && statement.contains(QLatin1String("get_lock"), Qt::CaseInsensitive))
                m_held = q.next() && q.value(0).toInt() == 1;
            if (!m_held) {
                m_error = statement + QStringLiteral(": ") + q.lastError().text();
                break;
            }
        }
    }
    ~HeldOnConnection()
    {
        QString error;
        if (!release(&error))
            qWarning("a lock stays held: %s", qPrintable(error));
    }
    HeldOnConnection(const HeldOnConnection &) = delete;
    HeldOnConnection &operator=(const HeldOnConnection &) = delete;

    bool isHeld() const { return m_held; }
    QString error() const { return m_error; }
    // Gives it back now; true also when that was done before. A session that ended (the server
    // stopped) took its locks with it.
    bool release(QString *error)
    {
        if (m_released)
            return true;
        m_released = true;
        if (!m_db.isOpen())
            return true;
        for (const QString &statement : m_giveBack) {
            QSqlQuery q(m_db);
            if (!q.exec(statement)) {
                *error = statement + QStringLiteral(": ") + q.lastError().text();
                return false;
            }
        }
        return true;
    }

private:
    QSqlDatabase m_db;
    QStringList m_giveBack;
    bool m_held = false;
    bool m_released = false;
    QString m_error;
};

} // namespace SharedWorld
