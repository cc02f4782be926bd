#include "db/RebuildCheck.h"

#include "db/DbClient.h"
#include "db/DbConnection.h"

#include <QDir>
#include <QFileInfo>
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

// Empty when every ".ibd" of the folder has its ".cfg" and there is at least one pair.
QString shippedFilesMissing(const QString &folder)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Нет папки файлов таблиц: ") + folder;
    const QStringList ibd = dir.entryList({QStringLiteral("*.ibd")}, QDir::Files, QDir::Name);
    const QStringList cfg = dir.entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    if (ibd.isEmpty())
        return QStringLiteral("Нет файлов таблиц (.cfg, .ibd) в ") + folder;
    for (const QString &name : ibd) {
        const QString pair = name.left(name.size() - 4) + QStringLiteral(".cfg");
        if (!cfg.contains(pair))
            return QStringLiteral("Нет файла ") + dir.filePath(pair);
    }
    for (const QString &name : cfg) {
        const QString pair = name.left(name.size() - 4) + QStringLiteral(".ibd");
        if (!ibd.contains(pair))
            return QStringLiteral("Нет файла ") + dir.filePath(pair);
    }
    return QString();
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

QString trial(QSqlDatabase db, const Inputs &in)
{
    QSqlQuery q(db);
    const QString name = QStringLiteral("`%1`").arg(trialDatabase());
    if (!q.exec(QStringLiteral("drop database if exists ") + name) ||
        !q.exec(QStringLiteral("create database ") + name +
                QStringLiteral(" character set utf8mb4")))
        return QStringLiteral("Сервер отказал в пробной БД: ") + q.lastError().text();
    const DbClient::Result loaded = DbClient::run(
        in.mysqlPath, QStringLiteral("mysql"), QStringLiteral("localhost"), QStringLiteral("root"),
        in.password, {QStringLiteral("--database=") + trialDatabase()}, in.script);
    QString reason;
    if (!loaded.ok) {
        reason = QStringLiteral("Файл создания БД не выполняется: ") + in.script +
                 QStringLiteral(": ") + loaded.errorLine;
    } else {
        q.prepare(QStringLiteral("select count(*) from information_schema.tables where "
                                 "table_schema = ?"));
        q.addBindValue(trialDatabase());
        if (!q.exec() || !q.next())
            reason = QStringLiteral("Пробная БД не читается: ") + q.lastError().text();
        else if (q.value(0).toLongLong() == 0)
            reason = QStringLiteral("Файл создания БД не создаёт таблиц: ") + in.script;
        q.finish();
    }
    if (!q.exec(QStringLiteral("drop database if exists ") + name) && reason.isEmpty())
        reason = QStringLiteral("Пробная БД не удаляется: ") + q.lastError().text();
    return reason;
}
} // namespace

QString trialDatabase()
{
    return QStringLiteral("zelkondb_trial");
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
        const QString missing = shippedFilesMissing(in.shippedFolder);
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

    if (!in.carried.isEmpty()) {
        const QString folder = existingFolder(in.carryDir);
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".probe-XXXXXX")));
        if (!QFileInfo(folder).isDir() || !probe.open())
            return refused(QStringLiteral("Папка переноса таблиц недоступна для записи: ") + folder,
                           dataDir);
        probe.close();
        probe.remove();
        qint64 bytes = 0;
        QString error;
        if (!carriedBytes(db, in.carried, &bytes, &error))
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

    if (in.trial) {
        const QString reason = trial(db, in);
        if (!reason.isEmpty())
            return refused(reason, dataDir);
    }

    Outcome out;
    out.ok = true;
    out.dataDir = dataDir;
    return out;
}

} // namespace RebuildCheck
