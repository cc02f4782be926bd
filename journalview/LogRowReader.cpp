#include "LogRowReader.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

QString LogRowReader::select()
{
    return QStringLiteral("select user, num_po, type_obj, id_obj, num_event, value_event, "
                          "deskribe, date_time_event from log_work");
}

LogRowReader::LogRowReader(const QSqlQuery &query)
{
    const QSqlRecord columns = query.record();
    m_user = columns.indexOf(QStringLiteral("user"));
    m_numPO = columns.indexOf(QStringLiteral("num_po"));
    m_typeObj = columns.indexOf(QStringLiteral("type_obj"));
    m_idObj = columns.indexOf(QStringLiteral("id_obj"));
    m_numEvent = columns.indexOf(QStringLiteral("num_event"));
    m_valueEvent = columns.indexOf(QStringLiteral("value_event"));
    m_deskribe = columns.indexOf(QStringLiteral("deskribe"));
    m_date = columns.indexOf(QStringLiteral("date_time_event"));
}

LogArchive::Row LogRowReader::row(const QSqlQuery &query, QDateTime *at) const
{
    LogArchive::Row row;
    row.user = query.value(m_user).toString();
    row.numPO = query.value(m_numPO).toUInt();
    row.typeObj = query.value(m_typeObj).toUInt();
    row.idObj = query.value(m_idObj).toString();
    row.numEvent = query.value(m_numEvent).toUInt();
    row.valueEvent = query.value(m_valueEvent).toULongLong();
    row.deskribe = query.value(m_deskribe).toString();
    const QDateTime date = query.value(m_date).toDateTime();
    row.date = date.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    if (at)
        *at = date;
    return row;
}
