#pragma once

#include "LogArchive.h"

#include <QString>

class QDateTime;
class QSqlQuery;

// The rows of `log_work` as the viewer reads them from the server, for its table and for an
// archive alike.
class LogRowReader
{
public:
    // The statement that reads them, up to its "where".
    static QString select();

    // Takes the columns of a query of select() by name, looked up once: a lookup by name per
    // value rebuilds the record.
    explicit LogRowReader(const QSqlQuery &query);

    // The row the query stands on; `at` (when given) gets its time as the server gave it.
    LogArchive::Row row(const QSqlQuery &query, QDateTime *at = nullptr) const;

private:
    int m_user;
    int m_numPO;
    int m_typeObj;
    int m_idObj;
    int m_numEvent;
    int m_valueEvent;
    int m_deskribe;
    int m_date;
};
