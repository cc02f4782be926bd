#pragma once

#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbConnection.h"
#include "db/TableCarry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// `zelkondb` on a private server with every carried table holding rows that break careless
// text exports: Cyrillic, quotes, backslashes, tabs, newlines, NULLs, blobs with NUL bytes and
// large values. Shared by the carry-over tests and their driver's checks.
namespace CarryFixture {

const QString Root = QStringLiteral("carryroot");

inline QSqlDatabase root()
{
    {
        QSqlDatabase db = QSqlDatabase::database(Root, false);
        if (db.isValid() && db.isOpen())
            return db;
    }
    QSqlDatabase::removeDatabase(Root);
    return DbConnection::open(Root, QStringLiteral("localhost"), QStringLiteral("zelkondb"),
                              QStringLiteral("root"), TestDatabase::rootPassword());
}

inline bool exec(const QString &sql, QString *error)
{
    QSqlQuery q(root());
    if (q.exec(sql))
        return true;
    *error = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

// A fresh `zelkondb` from base.sql, its default character set `charset` (the tables name their
// own). Connections on the old one are closed first.
inline bool rebuild(const QString &charset, QString *error)
{
    {
        QSqlDatabase db = root();
        db.close();
    }
    QSqlDatabase::removeDatabase(Root);
    QSqlDatabase server = DbConnection::open(QStringLiteral("carryserver"),
                                             QStringLiteral("localhost"), QString(),
                                             QStringLiteral("root"), TestDatabase::rootPassword());
    bool ok = server.isOpen();
    if (ok) {
        QSqlQuery q(server);
        ok = q.exec(QStringLiteral("drop database if exists zelkondb"))
             && q.exec(QStringLiteral("create database zelkondb character set ") + charset);
        if (!ok)
            *error = q.lastError().text();
    } else {
        *error = server.lastError().text();
    }
    server.close();
    server = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("carryserver"));
    return ok && TestDatabase::loadSchema(QStringLiteral("zelkondb"), error);
}

// Closes the connection `name` when it goes out of scope, whatever the case's outcome, and so lets
// go every lock it holds (LOCK TABLES, GET_LOCK): a case that holds a lock on its server for
// another program to meet costs no later case a wait.
struct ClosedAtEnd
{
    QString name;
    ~ClosedAtEnd()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// The value of row `row` (1-based) for a column of MariaDB type `type`.
inline QVariant value(const QString &type, qint64 maxLength, bool nullable, int row, int column)
{
    if (nullable && row == 3 && column > 1)
        return QVariant(QVariant::String); // NULL
    if (type.endsWith(QLatin1String("int")))
        return type == QLatin1String("bigint") && row == 2 ? QVariant(qint64(1) << 53)
                                                           : QVariant(row * 100 + column);
    if (type == QLatin1String("datetime"))
        return QStringLiteral("2026-12-%1 10:11:%2").arg(10 + row).arg(10 + column);
    if (type.endsWith(QLatin1String("blob"))) {
        QByteArray b("\0\x01'\\\n\t\"\xff\r", 9);
        b += QByteArray::number(row);
        if (row == 1 && type != QLatin1String("blob") && type != QLatin1String("tinyblob"))
            b += QByteArray(300 * 1024, '\0') + "tail";
        return b;
    }
    QString text = QStringLiteral("Станция №%1 'кв' \\N \\ \t таб\nстрока\r\"").arg(row);
    if (row == 1 && maxLength >= 65535)
        text += QString(20000, QChar(0x0416)); // Ж: a large multi-byte value
    return text.left(int(qMin<qint64>(maxLength, text.size())));
}

// Fills each of `tables` with `rows` rows; false with the failing statement in *error.
inline bool fill(const QStringList &tables, int rows, QString *error)
{
    for (const QString &table : tables) {
        QSqlQuery cols(root());
        cols.prepare(QStringLiteral(
            "select column_name, data_type, coalesce(character_maximum_length, 0), "
            "is_nullable = 'YES' from information_schema.columns "
            "where table_schema = 'zelkondb' and table_name = ? order by ordinal_position"));
        cols.addBindValue(table);
        if (!cols.exec()) {
            *error = cols.lastError().text();
            return false;
        }
        QStringList names, types;
        QVector<qint64> lengths;
        QVector<bool> nullable;
        while (cols.next()) {
            names << cols.value(0).toString();
            types << cols.value(1).toString();
            lengths << cols.value(2).toLongLong();
            nullable << cols.value(3).toBool();
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(root());
        q.prepare(QStringLiteral("insert into zelkondb.%1 (%2) values (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int row = 1; row <= rows; ++row) {
            for (int c = 0; c < names.size(); ++c)
                q.addBindValue(value(types.at(c), lengths.at(c), nullable.at(c), row, c + 1));
            if (!q.exec()) {
                *error = table + QStringLiteral(": ") + q.lastError().text();
                return false;
            }
        }
    }
    return true;
}

// What a table holds: its checksum and every row in the order of its first column.
struct Snapshot
{
    QString checksum;
    QList<QVariantList> rows;
    bool operator==(const Snapshot &o) const { return checksum == o.checksum && rows == o.rows; }
};

inline Snapshot snapshot(const QString &table)
{
    Snapshot s;
    QSqlQuery q(root());
    if (q.exec(QStringLiteral("checksum table zelkondb.") + table) && q.next())
        s.checksum = q.value(1).toString();
    if (q.exec(QStringLiteral("select * from zelkondb.%1 order by 1").arg(table))) {
        // record() converts every value of the row; asked per column it made a snapshot of
        // the thousand-row log quadratic in its columns.
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            s.rows << row;
        }
    }
    return s;
}

inline QMap<QString, Snapshot> snapshots(const QStringList &tables)
{
    QMap<QString, Snapshot> out;
    for (const QString &t : tables)
        out.insert(t, snapshot(t));
    return out;
}

// The database's folder on the server's disk.
inline QString dbPath()
{
    QSqlQuery q(root());
    return q.exec(QStringLiteral("select @@datadir")) && q.next()
               ? QDir::cleanPath(q.value(0).toString() + QStringLiteral("/zelkondb"))
               : QString();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size()
           && f.flush();
}

// What a carry-over test starts from: a private server (started in initTestCase) and, for each
// case, a run directory of its own under a fresh installation folder (newRun() in init()).
class Case
{
protected:
    PrivateServer m_server;
    std::unique_ptr<QTemporaryDir> m_location;
    QString m_runDir;

    QString startServer()
    {
        QString error;
        return m_server.start(&error) && m_server.use(&error) ? QString() : error;
    }

    // The installation folder below `under` when given (else below TMPDIR).
    bool newRun(const QString &under = QString())
    {
        m_location = under.isEmpty() ? std::make_unique<QTemporaryDir>()
                                     : std::make_unique<QTemporaryDir>(
                                           QDir(under).filePath(QStringLiteral("location-XXXXXX")));
        m_runDir = m_location->filePath(QStringLiteral("zelkondb-carry"));
        return m_location->isValid();
    }

    std::unique_ptr<TableCarry> carry()
    {
        root(); // open (again) before the component asks for it
        auto c = std::make_unique<TableCarry>(Root, dbPath(), m_runDir);
        c->setPause(10, nullptr);
        return c;
    }

    // zelkondb with every carried table filled; the snapshot of what it holds.
    QMap<QString, Snapshot> filledDatabase(const QString &charset = QStringLiteral("utf8mb4"))
    {
        QString error;
        if (!rebuild(charset, &error) || !fill(TableCarry::tables(), 4, &error))
            qWarning("%s", qPrintable(error));
        return snapshots(TableCarry::tables());
    }
};

} // namespace CarryFixture
