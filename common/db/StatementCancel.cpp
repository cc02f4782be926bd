#include "db/StatementCancel.h"

#include "db/DbConnection.h"
#include "startup/EndSignals.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <chrono>

namespace {
// How often the watcher looks for a signal: small beside the end's bound. Once it cancelled, it
// cancels again while the connection is still watched: a statement that had just ended when the
// first came is followed by the next.
constexpr std::chrono::milliseconds Look{10};
constexpr std::chrono::milliseconds Again{100};
} // namespace

StatementCancel::StatementCancel(const QString &user, const QString &password)
    : m_user(user), m_password(password)
{
    m_thread = std::thread([this] { loop(); });
}

StatementCancel::~StatementCancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StatementCancel::watch(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    m_watched.store(q.exec(QStringLiteral("select connection_id()")) && q.next()
                        ? q.value(0).toLongLong()
                        : 0);
}

void StatementCancel::unwatch()
{
    m_watched.store(0);
    // No cancel is under way once this returns.
    std::lock_guard<std::mutex> busy(m_busy);
}

void StatementCancel::loop()
{
    // Opened while a connection is watched, before any signal: the cancel then costs a
    // statement, not a connect as well.
    const QString name =
        QStringLiteral("statement-cancel-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    QElapsedTimer tried;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        m_wake.wait_for(lock, m_cancelled.load() ? Again : Look);
        const qint64 id = m_watched.load();
        if (m_quit || id == 0)
            continue;
        const bool signalled = EndSignals::signalled();
        lock.unlock();
        std::unique_lock<std::mutex> busy(m_busy);
        if (m_watched.load() != id) {
            busy.unlock();
            lock.lock();
            continue;
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A server that refused is asked again once a second, or at once for a cancel.
        if ((!db.isValid() || !db.isOpen()) &&
            (signalled || !tried.isValid() || tried.hasExpired(1000))) {
            tried.start();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            db = DbConnection::open(name, QStringLiteral("localhost"), QString(), m_user,
                                    m_password);
        }
        if (signalled && db.isOpen()) {
            QSqlQuery q(db);
            // A statement that ended meanwhile leaves nothing to cancel; the next is cancelled
            // on the next look.
            q.exec(QStringLiteral("KILL QUERY ") + QString::number(id));
            m_cancelled.store(true);
        }
        db = QSqlDatabase();
        busy.unlock();
        lock.lock();
    }
    lock.unlock();
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
