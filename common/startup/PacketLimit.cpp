#include "startup/PacketLimit.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace PacketLimit {

Result ensure(const QSqlDatabase &db, qint64 size, QString *errorText)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select @@global.max_allowed_packet")) || !q.next()) {
        if (errorText)
            *errorText = q.lastError().text();
        return Failed;
    }
    if (q.value(0).toLongLong() >= size)
        return Enough;
    q.finish();
    // A number of the program's own, never a value from outside.
    if (!q.exec(QStringLiteral("set @@global.max_allowed_packet = %1").arg(size))) {
        if (errorText)
            *errorText = q.lastError().text();
        return Failed;
    }
    return Raised;
}

} // namespace PacketLimit
