#include "db/BackgroundRead.h"

#include "db/DbConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
struct Rows
{
    bool ok = false;
    QVector<QVariantList> rows;
    QString errorText;
};
} // namespace

BackgroundRead::BackgroundRead(WorkConnection *source, QObject *parent)
    : QObject(parent), m_job(source)
{
}

bool BackgroundRead::start(const QString &sql, const QVariantList &values)
{
    return m_job.start(
        [sql, values](QSqlDatabase &c) {
            Rows result;
            QSqlQuery q(c);
            q.setForwardOnly(true);
            result.ok = DbConnection::run(q, sql, values);
            if (!result.ok) {
                result.errorText = q.lastError().text();
                return result;
            }
            const int columns = q.record().count();
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < columns; ++i)
                    row << q.value(i);
                result.rows << row;
            }
            return result;
        },
        [this](const Rows &result) { emit finished(result.ok, result.rows, result.errorText); });
}
