#include "db/ShippedTables.h"

#include "db/DbAccounts.h"
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

namespace ShippedTables {

QString missingFiles(const QString &folder)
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

Import import(QSqlDatabase db, const QString &database, const QString &databaseFolder,
              const QString &shippedFolder, const QStringList &tables,
              const std::function<void(Import::Step)> &stepDone)
{
    Import result;
    QSqlQuery q(db);
    const auto alter = [&](const QString &table, const char *what) {
        const bool ok = q.exec(QStringLiteral("ALTER TABLE %1.%2 %3 TABLESPACE")
                                   .arg(DbAccounts::quotedName(database),
                                        DbAccounts::quotedName(table), QLatin1String(what)));
        if (!ok) {
            result.table = table;
            result.reason = q.lastError().text();
        }
        q.finish();
        return ok;
    };

    for (const QString &table : tables) {
        if (!alter(table, "DISCARD")) {
            result.failed = Import::Discard;
            return result;
        }
    }
    if (stepDone)
        stepDone(Import::Discard);
    // The server imports them as the owner of its own folder.
    const QFileInfo folder(databaseFolder);
    for (const QString &table : tables) {
        for (const QString &suffix : {QStringLiteral(".cfg"), QStringLiteral(".ibd")}) {
            const QString from = QDir(shippedFolder).filePath(table + suffix);
            const QString to = QDir(databaseFolder).filePath(table + suffix);
            if (!QFileInfo(from).isFile() || !DurableFile::copy(from, to, 0660) ||
                ::chown(QFile::encodeName(to).constData(), folder.ownerId(), folder.groupId()) !=
                    0) {
                result.failed = Import::Copy;
                result.table = table;
                result.reason = from;
                return result;
            }
        }
    }
    if (stepDone)
        stepDone(Import::Copy);
    for (const QString &table : tables) {
        if (!alter(table, "IMPORT")) {
            result.failed = Import::Load;
            return result;
        }
    }
    return result;
}

} // namespace ShippedTables
