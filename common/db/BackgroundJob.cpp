#include "db/BackgroundJob.h"

#include "db/DbConnection.h"
#include "db/WorkConnection.h"

#include <QMutex>
#include <QThread>

struct BackgroundJob::Shared
{
    QMutex mutex;
    BackgroundJob *owner = nullptr; // null once the owner has gone
};

BackgroundJob::BackgroundJob(WorkConnection *source, QObject *parent)
    : QObject(parent), m_source(source), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

BackgroundJob::~BackgroundJob()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
}

bool BackgroundJob::startSteps(Steps steps)
{
    if (m_running || !m_source || !m_source->isConfigured())
        return false;
    const QSqlDatabase db = m_source->database();
    const QString host = db.hostName();
    const QString database = db.databaseName();
    const QString user = db.userName();
    const QString password = db.password();
    static QAtomicInt jobs;
    const QString name = WorkConnection::connectionName() +
                         QStringLiteral(" (background %1)").arg(jobs.fetchAndAddRelaxed(1));
    const std::shared_ptr<Shared> shared = m_shared;
    m_running = true;
    QThread *thread = QThread::create([=] {
        std::function<void()> done;
        {
            QSqlDatabase c = DbConnection::open(name, host, database, user, password);
            done = steps(c);
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
        QMutexLocker lock(&shared->mutex);
        if (BackgroundJob *owner = shared->owner) {
            // Posted under the lock: an owner that goes takes what was posted to it along.
            QMetaObject::invokeMethod(
                owner,
                [owner, done] {
                    owner->m_running = false;
                    done();
                },
                Qt::QueuedConnection);
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}
