#include "db/RebuildCheck.h"

#include "db/DbAccounts.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/ShippedTables.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QVariant>

namespace RebuildCheck {

namespace {
constexpr qint64 MiB = 1024 * 1024;

Outcome refused(const QString &reason, const QString &dataDir = QString())
{
    Outcome out;
    out.reason = reason;
    out.dataDir = dataDir;
    return out;
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + MiB - 1) / MiB);
}

// The folder itself when it exists, else its nearest existing parent: where the first file
// would be made.
QString existingFolder(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists() && !info.isRoot())
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}

// The bytes that the carried tables take on the server: their text export and the copy that
// waits may each be about that large, and a blob's escapes may double it.
bool carriedBytes(QSqlDatabase db, const QStringList &tables, qint64 *bytes, QString *error)
{
    QStringList marks;
    for (int i = 0; i < tables.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select coalesce(sum(data_length + index_length), 0) from "
                             "information_schema.tables where table_schema = 'zelkondb' and "
                             "table_name in (%1)")
                  .arg(marks.join(QLatin1Char(','))));
    for (const QString &table : tables)
        q.addBindValue(table);
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *bytes = q.value(0).toLongLong();
    return true;
}

QString roomMissing(const QString &folder, qint64 needed)
{
    const QStorageInfo disk(folder);
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    if (free >= 0 && free < needed)
        return QStringLiteral("Недостаточно места для переноса таблиц в %1: нужно %2 МБ, "
                              "свободно %3 МБ")
            .arg(folder, megabytes(needed), megabytes(free));
    return QString();
}

// The station types and their traps come from one set: a trap names its type by number.
const QStringList &stationTypeTables()
{
    static const QStringList tables{QStringLiteral("rvsprototipe"), QStringLiteral("traplist")};
    return tables;
}

qint64 rowCount(QSqlDatabase db, const QString &database, const QString &table, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from %1.%2")
                    .arg(DbAccounts::quotedName(database), DbAccounts::quotedName(table))) ||
        !q.next()) {
        *error = table + QStringLiteral(": ") + q.lastError().text();
        return -1;
    }
    return q.value(0).toLongLong();
}

QStringList tablesOf(QSqlDatabase db, const QString &database, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select table_name from information_schema.tables where "
                             "table_schema = ? and table_type = 'BASE TABLE' order by 1"));
    q.addBindValue(database);
    QStringList out;
    if (!q.exec()) {
        *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Scratch databases of runs that died: their lock is free.
void dropAbandonedTrials(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select schema_name from information_schema.schemata where "
                             "schema_name like ?"));
    q.addBindValue(QString(trialPrefix()).replace(QLatin1Char('_'), QStringLiteral("\\_")) +
                   QLatin1Char('%'));
    QStringList names;
    if (q.exec()) {
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString &name : names) {
        QSqlQuery free(db);
        free.prepare(QStringLiteral("select is_free_lock(?)"));
        free.addBindValue(name);
        if (free.exec() && free.next() && free.value(0).toInt() == 1)
            free.exec(QStringLiteral("drop database if exists ") + DbAccounts::quotedName(name));
    }
}

using TableColumns = QMap<QString, TableCarry::Columns>;

// Loads the script (and the shipped files) into a scratch database of this run; empty when it
// all went in. The rows each table got from the shipped files in *shippedRows, the columns of
// every table it made in *newColumns.
QString trial(QSqlDatabase db, const Inputs &in, const QString &dataDir,
              QMap<QString, qint64> *shippedRows, TableColumns *newColumns)
{
    dropAbandonedTrials(db);
    const QString database =
        trialPrefix() + QString::number(QRandomGenerator::system()->generate64(), 36);
    const QString name = DbAccounts::quotedName(database);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select get_lock(?, 0)"));
    q.addBindValue(database);
    if (!q.exec() || !q.next() || q.value(0).toInt() != 1 ||
        !q.exec(QStringLiteral("create database ") + name +
                QStringLiteral(" character set utf8mb4")))
        return QStringLiteral("Сервер отказал в пробной БД: ") + q.lastError().text();
    const DbClient::Result loaded = DbClient::run(
        in.mysqlPath, QStringLiteral("mysql"), QStringLiteral("localhost"), QStringLiteral("root"),
        in.password, {QStringLiteral("--database=") + database}, in.script);
    QString reason;
    QStringList tables;
    if (!loaded.ok) {
        reason = QStringLiteral("Файл создания БД не выполняется: ") + in.script +
                 QStringLiteral(": ") + loaded.errorLine;
    } else {
        QString error;
        tables = tablesOf(db, database, &error);
        if (!error.isEmpty())
            reason = QStringLiteral("Пробная БД не читается: ") + error;
        else if (tables.isEmpty())
            reason = QStringLiteral("Файл создания БД не создаёт таблиц: ") + in.script;
    }
    if (reason.isEmpty() && !in.shippedFolder.isEmpty()) {
        const ShippedTables::Import imported = ShippedTables::import(
            db, database, QDir(dataDir).filePath(database), in.shippedFolder, tables);
        const auto damaged = [&](const QString &table, const QString &error) {
            const QString file = QDir(in.shippedFolder).filePath(table);
            return QStringLiteral(
                       "Файл таблицы %1 повреждён или не подходит к base.sql: %2.ibd, %2.cfg: %3")
                .arg(table, file, error);
        };
        switch (imported.failed) {
        case ShippedTables::Import::Done:
            break;
        case ShippedTables::Import::Copy:
            reason = QFileInfo(imported.reason).isFile()
                         ? QStringLiteral("Ошибка копирования файла таблицы ") + imported.reason
                         : QStringLiteral("Нет файла ") + imported.reason;
            break;
        case ShippedTables::Import::Discard:
            reason = QStringLiteral("Пробная БД не принимает файлы таблиц: ") + imported.table +
                     QStringLiteral(": ") + imported.reason;
            break;
        case ShippedTables::Import::Load:
            reason = damaged(imported.table, imported.reason);
            break;
        }
        for (int i = 0; reason.isEmpty() && i < tables.size(); ++i) {
            QString error;
            const qint64 rows = rowCount(db, database, tables.at(i), &error);
            if (rows < 0)
                reason = damaged(tables.at(i), error);
            shippedRows->insert(tables.at(i), rows);
        }
    }
    if (reason.isEmpty()) {
        for (const QString &table : tables)
            shippedRows->insert(table, shippedRows->value(table, 0));
    }
    for (int i = 0; reason.isEmpty() && i < tables.size(); ++i) {
        QString error;
        const TableCarry::Columns columns =
            TableCarry::columnsOf(db, database, tables.at(i), &error);
        if (!error.isEmpty())
            reason = QStringLiteral("Пробная БД не читается: ") + error;
        newColumns->insert(tables.at(i), columns);
    }
    if (!q.exec(QStringLiteral("drop database if exists ") + name) && reason.isEmpty())
        reason = QStringLiteral("Пробная БД не удаляется: ") + q.lastError().text();
    q.prepare(QStringLiteral("select release_lock(?)"));
    q.addBindValue(database);
    q.exec();
    return reason;
}

// The tables beyond the carried ones whose rows the old database would lose: the rebuild makes
// them (`shippedRows` holds every table it makes) and the shipped set brings no rows for them.
QStringList alsoCarried(QSqlDatabase db, const Inputs &in, const QMap<QString, qint64> &shippedRows,
                        QString *reason)
{
    QString error;
    const QStringList old = tablesOf(db, QStringLiteral("zelkondb"), &error);
    if (!error.isEmpty()) {
        *reason = QStringLiteral("Список таблиц БД не читается: ") + error;
        return {};
    }
    bool typesShipped = false;
    for (const QString &table : stationTypeTables())
        typesShipped = typesShipped || shippedRows.value(table) > 0;
    QStringList out;
    for (auto it = shippedRows.cbegin(); it != shippedRows.cend(); ++it) {
        const QString &table = it.key();
        if (in.carried.contains(table) || !old.contains(table) || it.value() > 0 ||
            (typesShipped && stationTypeTables().contains(table)))
            continue;
        const qint64 rows = rowCount(db, QStringLiteral("zelkondb"), table, &error);
        if (rows < 0) {
            *reason = QStringLiteral("Таблица БД не читается: ") + error;
            return {};
        }
        if (rows > 0)
            out << table;
    }
    return out;
}

// Why the rows of the carried tables would not go into their new tables by name: `tables` of the
// old database (those that hold rows), and the tables an earlier run saved with their columns.
// Empty when every one fits.
QString misfits(QSqlDatabase db, const QStringList &tables, const TableColumns &saved,
                const TableColumns &newColumns)
{
    QStringList why;
    const auto compare = [&](const QString &table, const TableCarry::Columns &columns) {
        if (!newColumns.contains(table))
            return QStringLiteral("Строки таблицы %1 не переносятся в новую БД: в ней нет "
                                  "такой таблицы")
                .arg(table);
        return TableCarry::misfit(table, columns, newColumns.value(table));
    };
    for (const QString &table : tables) {
        QString error;
        const TableCarry::Columns old =
            TableCarry::columnsOf(db, QStringLiteral("zelkondb"), table, &error);
        if (!error.isEmpty())
            return QStringLiteral("Столбцы таблицы %1 не читаются: %2").arg(table, error);
        if (old.isEmpty())
            continue; // not in the old database: nothing to carry
        const QString reason = compare(table, old);
        // An empty table loses nothing.
        if (!reason.isEmpty()) {
            const qint64 rows = rowCount(db, QStringLiteral("zelkondb"), table, &error);
            if (rows < 0)
                return QStringLiteral("Таблица БД не читается: ") + error;
            if (rows > 0)
                why << reason;
        }
    }
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const QString reason = compare(it.key(), it.value());
        if (!reason.isEmpty())
            why << reason;
    }
    return why.join(QLatin1Char('\n'));
}
} // namespace

QString trialPrefix()
{
    return QStringLiteral("zelkondb_trial_");
}

Outcome check(const Inputs &in)
{
    // The files first: they cost nothing to look at.
    const QFileInfo script(in.script);
    if (!script.isFile() || !script.isReadable())
        return refused(QStringLiteral("Нет файла создания БД: ") + in.script);
    if (script.size() == 0)
        return refused(QStringLiteral("Файл создания БД пуст: ") + in.script);
    if (!in.shippedFolder.isEmpty()) {
        const QString missing = ShippedTables::missingFiles(in.shippedFolder);
        if (!missing.isEmpty())
            return refused(missing);
    }

    const DbClient::Result client = DbClient::version(in.mysqlPath, QStringLiteral("mysql"));
    if (!client.ok)
        return refused(QStringLiteral("Клиент MariaDB не запускается: ") + client.errorLine);

    QSqlDatabase db = QSqlDatabase::database(in.connection, false);
    QString error;
    const QString dataDir = DbConnection::dataDir(db, &error);
    if (!error.isEmpty())
        return refused(QStringLiteral("Сервер не назвал свой каталог данных: ") + error);
    if (dataDir.isEmpty() || !QFileInfo(dataDir).isDir())
        return refused(QStringLiteral("Нет каталога данных сервера: ") + dataDir);

    const QString folder = existingFolder(in.carryDir);
    if (!in.carried.isEmpty()) {
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".probe-XXXXXX")));
        if (!QFileInfo(folder).isDir() || !probe.open())
            return refused(QStringLiteral("Папка переноса таблиц недоступна для записи: ") + folder,
                           dataDir);
        probe.close();
        probe.remove();
    }

    Outcome out;
    if (in.trial) {
        QMap<QString, qint64> shippedRows;
        TableColumns newColumns;
        QString reason = trial(db, in, dataDir, &shippedRows, &newColumns);
        if (reason.isEmpty() && !in.carried.isEmpty())
            out.alsoCarried = alsoCarried(db, in, shippedRows, &reason);
        if (reason.isEmpty())
            reason = misfits(db, in.carried + out.alsoCarried, in.savedColumns, newColumns);
        if (!reason.isEmpty())
            return refused(reason, dataDir);
    }

    if (!in.carried.isEmpty()) {
        qint64 bytes = 0;
        if (!carriedBytes(db, in.carried + out.alsoCarried, &bytes, &error))
            return refused(QStringLiteral("Размер переносимых таблиц неизвестен: ") + error,
                           dataDir);
        const qint64 needed = 2 * bytes + MiB;
        QString missing = roomMissing(folder, needed);
        if (missing.isEmpty() &&
            QStorageInfo(folder).rootPath() != QStorageInfo(dataDir).rootPath())
            missing = roomMissing(dataDir, needed);
        if (!missing.isEmpty())
            return refused(missing, dataDir);
    }

    out.ok = true;
    out.dataDir = dataDir;
    return out;
}

} // namespace RebuildCheck
