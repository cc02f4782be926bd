#include "startup/StationTypeCache.h"

#include "db/WorkConnection.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"
#include "proto/PrototipeFile.h"

#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QVariant>

namespace StationTypeCache {

namespace {
const QString marker = QStringLiteral("B_P_");

QString cachePath(const QString &location, const QString &name)
{
    return InstallPaths::file(location, name + QStringLiteral(".proto"));
}
} // namespace

bool isCacheName(const QString &name)
{
    return name.contains(marker) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

Refresh refresh(WorkConnection &connection, const QString &location, const QString &group)
{
    Refresh outcome;
    QMap<QString, QString> versions; // ascending by name, a later row replacing an earlier one
    if (!connection.reconnect()) {
        outcome.serverLost = true;
        outcome.serverError = connection.lastErrorText();
    } else {
        QSqlQuery list(connection.database());
        list.setForwardOnly(true);
        if (list.exec(QStringLiteral("select name_prog, vers from programms"))) {
            while (list.next()) {
                const QString name = list.value(0).toString();
                if (isCacheName(name))
                    versions.insert(name, list.value(1).toString());
            }
        }
    }

    const auto settings = Registry::openGroup(group);
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        const QString path = cachePath(location, it.key());
        const QVariant recorded = settings->value(it.key());
        if (QFile::exists(path) && recorded.isValid() && recorded.toString() == it.value())
            continue;
        // A server that has gone away (reported by reconnect) will not serve the next row either.
        if (!connection.reconnect()) {
            outcome.serverLost = true;
            outcome.serverError = connection.lastErrorText();
            break;
        }
        QSqlQuery blob(connection.database());
        blob.setForwardOnly(true);
        if (!blob.prepare(QStringLiteral("select prog_data from programms where name_prog = ?")))
            continue;
        blob.addBindValue(it.key());
        if (!blob.exec() || !blob.next())
            continue;
        const WriteResult written = AtomicFile::write(path, blob.value(0).toByteArray());
        if (written != Written) {
            outcome.result = written;
            outcome.fileName = path;
            return outcome;
        }
        settings->setValue(it.key(), it.value());
        settings->sync();
        ++outcome.written;
    }
    return outcome;
}

void load(const QString &location, QVector<StationPrototype> &types)
{
    PrototipeFile reader;
    for (int i = 0;; ++i) {
        const QString path = cachePath(location, marker + QString::number(i));
        if (reader.Read_Proto_File(types, path) != PrototipeFile::ReadOk)
            break;
    }
}

} // namespace StationTypeCache
