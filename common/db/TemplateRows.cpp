#include "TemplateRows.h"

#include "WorkConnection.h"

#include <QDateTime>
#include <QSqlQuery>

namespace TemplateRows {

bool isRepeaterPacket(const QByteArray &data)
{
    return data.size() == kRepeaterSize && data.at(0) == char(0x80) && data.at(1) == char(0x88);
}

QString repeaterCondition()
{
    // coalesce: a NULL blob is no packet, and its negation below must then hold.
    return QStringLiteral("coalesce(octet_length(shablon_data)=%1 and "
                          "left(shablon_data,2)=x'8088', false)")
        .arg(kRepeaterSize);
}

QString otherCondition()
{
    return QStringLiteral("not ") + repeaterCondition();
}

QString condition(Owner owner)
{
    return owner == Owner::Repeater ? repeaterCondition() : otherCondition();
}

QString noConnection()
{
    return QStringLiteral("Нет соединения с базой данных");
}

bool insert(WorkConnection *connection, quint32 number, const QString &note,
            const QByteArray &data, QString *error)
{
    if (!connection) {
        *error = noConnection();
        return false;
    }
    const bool saved =
        connection->ensureOpen() &&
        connection->exec(
            QStringLiteral("insert into rvsprototipeshablon(num_rvsprototipe, date_time, "
                           "description, shablon_data) value (?, ?, ?, ?)"),
            {number, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             note, data},
            WorkConnection::NotRepeatable);
    *error = connection->statementError();
    if (saved)
        connection->query()->finish();
    return saved;
}

bool remove(WorkConnection *connection, quint32 id, Owner owner, QString *error)
{
    if (!connection) {
        *error = noConnection();
        return false;
    }
    // Run twice, it deletes the same row.
    const bool deleted = connection->exec(
        QStringLiteral("delete from rvsprototipeshablon where id_shablon=? and ") +
            condition(owner),
        {id}, WorkConnection::Repeatable);
    *error = connection->statementError();
    return deleted;
}

} // namespace TemplateRows
