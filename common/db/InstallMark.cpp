#include "db/InstallMark.h"

#include <QSqlError>
#include <QSqlQuery>

namespace InstallMark {

QString text()
{
    return QStringLiteral("zelkon: installation unfinished");
}

State state(const QSqlDatabase &db, const QString &database, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select schema_comment from information_schema.schemata where "
                             "schema_name = ?"));
    q.addBindValue(database);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return Unknown;
    }
    if (!q.next())
        return Missing;
    return q.value(0).toString() == text() ? Unfinished : Whole;
}

bool create(const QSqlDatabase &admin, QString *error)
{
    QSqlQuery q(admin);
    if (q.exec(QStringLiteral("create database zelkondb character set utf8mb4 comment '%1'")
                   .arg(text())))
        return true;
    *error = q.lastError().text();
    return false;
}

bool clear(const QSqlDatabase &admin, QString *error)
{
    QSqlQuery q(admin);
    if (q.exec(QStringLiteral("alter database zelkondb comment ''")))
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace InstallMark
