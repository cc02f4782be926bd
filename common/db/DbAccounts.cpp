#include "db/DbAccounts.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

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

bool DbAccounts::recreateLogger(const QSqlDatabase &admin, const QString &database,
                                const QString &password, QString *error)
{
    const QStringList statements =
        QStringList{QStringLiteral("DROP USER IF EXISTS logger"),
                    QStringLiteral("CREATE USER logger IDENTIFIED BY ") + quoted(admin, password)} +
        loggerGrants(database);
    QSqlQuery query(admin);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().databaseText();
            return false;
        }
    }
    if (error)
        error->clear();
    return true;
}

QStringList DbAccounts::loggerGrants(const QString &database)
{
    return {QStringLiteral("GRANT INSERT ON %1.log_work TO logger").arg(quotedName(database)),
            QStringLiteral("GRANT EXECUTE ON PROCEDURE %1.add_log_work TO logger")
                .arg(quotedName(database))};
}

QStringList DbAccounts::loggerRevokes(const QString &database)
{
    return {QStringLiteral("REVOKE INSERT ON %1.log_work FROM logger").arg(quotedName(database)),
            QStringLiteral("REVOKE EXECUTE ON PROCEDURE %1.add_log_work FROM logger")
                .arg(quotedName(database))};
}
