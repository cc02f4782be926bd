#include "ArchiveRun.h"

#include "LogArchive.h"

#include "db/DbConnection.h"
#include "db/WorkConnection.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

struct ArchiveRun::Shared
{
    QMutex mutex;
    ArchiveRun *owner = nullptr; // null once the owner has gone
};

ArchiveRun::ArchiveRun(WorkConnection *source, const QString &where, const QVariantList &bounds,
                       QObject *parent)
    : QObject(parent), m_source(source), m_where(where), m_bounds(bounds),
      m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

ArchiveRun::~ArchiveRun()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
}

bool ArchiveRun::start(const Job &job, void (ArchiveRun::*done)(const ArchiveRun::Result &))
{
    if (m_running || !m_source || !m_source->isConfigured())
        return false;
    const QSqlDatabase db = m_source->database();
    const QString host = db.hostName();
    const QString database = db.databaseName();
    const QString user = db.userName();
    const QString password = db.password();
    static QAtomicInt runs;
    const QString name = WorkConnection::connectionName() +
                         QStringLiteral(" (archive %1)").arg(runs.fetchAndAddRelaxed(1));
    const std::shared_ptr<Shared> shared = m_shared;
    m_running = true;
    QThread *thread = QThread::create([=] {
        Result result;
        {
            QSqlDatabase c = DbConnection::open(name, host, database, user, password);
            if (c.isOpen())
                result = job(c);
            else
                result.errorText = c.lastError().text();
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
        QMutexLocker lock(&shared->mutex);
        if (ArchiveRun *owner = shared->owner) {
            // Posted under the lock: an owner that goes takes what was posted to it along.
            QMetaObject::invokeMethod(
                owner,
                [owner, done, result] {
                    owner->m_running = false;
                    emit(owner->*done)(result);
                },
                Qt::QueuedConnection);
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

bool ArchiveRun::read(const QString &hostName, const QString &interfaceText)
{
    const QString sql = QStringLiteral("select user, num_po, type_obj, id_obj, num_event, "
                                       "value_event, deskribe, date_time_event from log_work") +
                        m_where;
    const QVariantList bounds = m_bounds;
    return start(
        [=](QSqlDatabase &c) {
            Result result;
            QSqlQuery q(c);
            q.setForwardOnly(true);
            bool ran = q.prepare(sql);
            if (ran) {
                for (const QVariant &value : bounds)
                    q.addBindValue(value);
                ran = q.exec();
            }
            if (!ran) {
                result.errorText = q.lastError().text();
                return result;
            }
            // Columns by name, looked up once: a lookup by name per value rebuilds the record.
            const QSqlRecord columns = q.record();
            const int user = columns.indexOf(QStringLiteral("user"));
            const int numPO = columns.indexOf(QStringLiteral("num_po"));
            const int typeObj = columns.indexOf(QStringLiteral("type_obj"));
            const int idObj = columns.indexOf(QStringLiteral("id_obj"));
            const int numEvent = columns.indexOf(QStringLiteral("num_event"));
            const int valueEvent = columns.indexOf(QStringLiteral("value_event"));
            const int deskribe = columns.indexOf(QStringLiteral("deskribe"));
            const int date = columns.indexOf(QStringLiteral("date_time_event"));
            LogArchive::Writer writer(hostName, interfaceText);
            while (q.next()) {
                LogArchive::Row row;
                row.user = q.value(user).toString();
                row.numPO = q.value(numPO).toUInt();
                row.typeObj = q.value(typeObj).toUInt();
                row.idObj = q.value(idObj).toString();
                row.numEvent = q.value(numEvent).toUInt();
                row.valueEvent = q.value(valueEvent).toULongLong();
                row.deskribe = q.value(deskribe).toString();
                row.date =
                    q.value(date).toDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
                writer.append(row);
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
        &ArchiveRun::readDone);
}

bool ArchiveRun::remove(int archived, const std::function<void()> &beforeCommit)
{
    const QString sql = QStringLiteral("delete from log_work") + m_where;
    const QVariantList bounds = m_bounds;
    return start(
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
            bool ran = q.prepare(sql);
            if (ran) {
                for (const QVariant &value : bounds)
                    q.addBindValue(value);
                ran = q.exec();
            }
            if (!ran) {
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
        &ArchiveRun::removeDone);
}
