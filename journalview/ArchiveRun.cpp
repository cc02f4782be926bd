#include "ArchiveRun.h"

#include "LogArchive.h"
#include "LogRowReader.h"

#include "db/DbConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

ArchiveRun::ArchiveRun(WorkConnection *source, const QString &where, const QVariantList &bounds,
                       QObject *parent)
    : QObject(parent), m_where(where), m_bounds(bounds), m_job(source)
{
}

bool ArchiveRun::read(const QString &hostName, const QString &interfaceText)
{
    const QString sql = LogRowReader::select() + m_where;
    const QVariantList bounds = m_bounds;
    return m_job.start(
        [=](QSqlDatabase &c) {
            Result result;
            QSqlQuery q(c);
            q.setForwardOnly(true);
            if (!DbConnection::run(q, sql, bounds)) {
                result.errorText = q.lastError().text();
                return result;
            }
            const LogRowReader rows(q);
            LogArchive::Writer writer(hostName, interfaceText);
            while (q.next()) {
                writer.append(rows.row(q));
                ++result.rows;
            }
            // Rows cut off on their way give an error, not a shorter archive.
            if (q.lastError().isValid()) {
                result.errorText = q.lastError().text();
                return result;
            }
            result.archive = writer.bytes();
            result.outcome = Done;
            return result;
        },
        [this](const Result &result) { emit readDone(result); });
}

bool ArchiveRun::remove(int archived, const std::function<void()> &beforeCommit)
{
    const QString sql = QStringLiteral("delete from log_work") + m_where;
    const QVariantList bounds = m_bounds;
    return m_job.start(
        [=](QSqlDatabase &c) {
            Result result;
            // Without its transaction the count check could not take the delete back.
            if (!c.transaction()) {
                result.errorText = c.lastError().text();
                return result;
            }
            // A delete that fails, or is cut off with its connection, goes with its uncommitted
            // transaction: nothing is deleted, whatever the server had done of it. It is never
            // run again.
            QSqlQuery q(c);
            if (!DbConnection::run(q, sql, bounds)) {
                result.errorText = q.lastError().text();
                c.rollback();
                return result;
            }
            result.rows = q.numRowsAffected();
            if (result.rows != archived) {
                result.errorText =
                    QStringLiteral("В резервной копии строк: %1, удалялось строк: %2. "
                                   "Ничего не удалено")
                        .arg(archived)
                        .arg(result.rows);
                c.rollback();
                return result;
            }
            if (beforeCommit)
                beforeCommit();
            if (c.commit()) {
                result.outcome = Done;
                return result;
            }
            // The commit went out, but its answer did not come back: the server may have
            // committed before the connection went.
            result.errorText = c.lastError().text();
            if (DbConnection::connectionLost(c.lastError()))
                result.outcome = Unknown;
            else
                c.rollback();
            return result;
        },
        [this](const Result &result) { emit removeDone(result); });
}
