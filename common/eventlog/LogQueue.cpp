#include "eventlog/LogQueue.h"

#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"
#include "db/ServerWords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

const char *const Columns =
    "insert into log_work(date_time_event, user,  type_obj, id_obj, num_po, num_event, "
    "value_event, deskribe) values ";
const char *const OneRow = "(?,?,?,?,?,?,?,?)";
// Rows that waited go in statements of this many rows: one statement is one step of the log.
constexpr int RowsPerStatement = 100;
// Nobody may read the news for a while (no event loop): only the latest failures are kept.
constexpr int KeptFailures = 100;

LogQueue *g_queue = nullptr;

// The server's own words; the driver's when the server said nothing (no driver, no reply).
QString errorText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

LogNews::Failure failureOf(LogNews::Failure::Kind kind, const QSqlError &e)
{
    LogNews::Failure f;
    f.kind = kind;
    f.reason = ServerWords::reason(e);
    f.text = errorText(e);
    return f;
}

// A text column gets a text: a null string would go to the server as NULL, which readers of the
// log would then have to tell apart from an empty text.
QString columnText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

void tellFailure(QVector<LogNews::Failure> &failures, const LogNews::Failure &failure)
{
    if (failures.size() >= KeptFailures)
        failures.removeFirst();
    failures.append(failure);
}

} // namespace

LogQueue *LogQueue::existing()
{
    return g_queue;
}

LogQueue &LogQueue::instance()
{
    if (!g_queue) {
        g_queue = new LogQueue;
        g_queue->setObjectName(QStringLiteral("EventLogger"));
        // The thread ends with the application, before its driver plugins go.
        qAddPostRoutine(&LogQueue::stopAtExit);
        g_queue->start();
    }
    return *g_queue;
}

void LogQueue::stopAtExit()
{
    LogQueue *queue = g_queue;
    if (!queue)
        return;
    g_queue = nullptr;
    {
        QMutexLocker lock(&queue->m_mutex);
        queue->m_stopping = true;
        queue->m_work.wakeAll();
    }
    // Rows not yet tried are written while the server answers. A server that is away is not
    // tried again, and one that hangs is not waited for: the program ends with its window, and
    // what still waits is kept for the next one.
    const QDeadlineTimer limit(ExitLimitMs);
    bool ended = false;
    for (quint64 written = 0;;) {
        {
            QMutexLocker lock(&queue->m_mutex);
            written = queue->m_written;
        }
        ended = queue->wait(QDeadlineTimer(qMin(qint64(ExitWaitMs), limit.remainingTime())));
        QMutexLocker lock(&queue->m_mutex);
        if (ended || limit.hasExpired() || queue->m_written == written)
            break;
    }
    queue->saveWaiting();
    // A thread still held up by the server is left to the end of the process.
    if (ended)
        delete queue;
}

void LogQueue::saveWaiting()
{
    QMutexLocker lock(&m_mutex);
    // The rows of each installation, in the order they were given.
    QVector<QPair<QString, QString>> installations;
    QHash<QPair<QString, QString>, QVector<LogRow>> rows;
    auto add = [&](const LogTarget &target, const LogRow &row) {
        const QPair<QString, QString> key{target.group, target.database};
        if (!rows.contains(key))
            installations << key;
        rows[key] << row;
    };
    if (m_droppedRows > 0)
        add(m_droppedTarget, droppedRow());
    for (const LogRow &row : m_queue)
        add(m_writers.value(row.writer).target, row);
    // A thread held up by the server finds nothing more to write once it goes on.
    m_queue.clear();
    m_droppedRows = 0;

    for (const auto &key : qAsConst(installations)) {
        const QVector<LogRow> &kept = rows[key];
        QString path, error;
        if (LogSpool::save(key.first, key.second, kept, &path, &error)) {
            // Its rows are in the new file, with the ones of earlier programs that still waited.
            m_spool.finishAll(key.first, key.second);
            qWarning("лог: событий ожидают записи: %d; они сохранены в %s и будут записаны при "
                     "следующем запуске программы комплекса",
                     kept.size(), qUtf8Printable(path));
        } else {
            qWarning("лог: событий не записано, сервер недоступен: %d (%s)", kept.size(),
                     qUtf8Printable(error));
        }
    }
}

quint64 LogQueue::addWriter(QObject *news, std::function<void()> tell, const LogTarget &target)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = m_nextWriter++;
    WriterState &writer = m_writers[id];
    writer.news = news;
    writer.tell = std::move(tell);
    writer.target = target;

    // The first writer of an installation writes what earlier programs of it left waiting.
    const QPair<QString, QString> installation{target.group, target.database};
    if (m_spoolTaken.contains(installation))
        return id;
    m_spoolTaken.insert(installation);
    QVector<LogSpool::Problem> problems;
    const QVector<LogRow> rows = m_spool.take(target.group, target.database, &problems);
    for (LogRow row : rows) {
        row.writer = id;
        if (row.spool >= m_spoolLeft.size())
            m_spoolLeft.resize(row.spool + 1);
        ++m_spoolLeft[row.spool];
        if (int(m_queue.size()) >= EventLogger::WaitingLimit)
            dropOldest();
        row.seq = m_nextSeq++;
        m_queue.push_back(row);
        ++writer.waiting;
    }
    if (!rows.isEmpty())
        m_work.wakeAll();
    for (const LogSpool::Problem &p : qAsConst(problems))
        qWarning("лог: %s, он оставлен без изменений: %s (%s)", qUtf8Printable(p.what),
                 qUtf8Printable(p.path), qUtf8Printable(p.details));
    if (!problems.isEmpty()) {
        writer.spoolProblems = problems;
        notify(id);
    }
    return id;
}

void LogQueue::removeWriter(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_writers.find(id);
    if (it != m_writers.end())
        it->news = nullptr;
}

void LogQueue::append(LogRow row, const LogTarget &target)
{
    QMutexLocker lock(&m_mutex);
    WriterState &writer = m_writers[row.writer];
    writer.target = target;
    if (int(m_queue.size()) >= EventLogger::WaitingLimit)
        dropOldest();
    row.seq = m_nextSeq++;
    m_queue.push_back(row);
    ++writer.waiting;
    m_work.wakeAll();
}

void LogQueue::rowGone(const LogRow &row)
{
    if (row.spool < 0 || row.spool >= m_spoolLeft.size())
        return;
    if (--m_spoolLeft[row.spool] == 0)
        m_spool.finished(row.spool);
}

// The oldest row that is not being written gives way; the row that stands for the dropped ones
// takes the time of the first of them.
void LogQueue::dropOldest()
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (m_inFlight != 0 && it->seq <= m_inFlight)
            continue;
        if (m_droppedRows == 0) {
            m_droppedFirst = *it;
            m_droppedTarget = m_writers.value(it->writer).target;
        }
        ++m_droppedRows;
        const LogRow gone = *it;
        WriterState &writer = m_writers[gone.writer];
        --writer.waiting;
        ++writer.dropped;
        m_queue.erase(it);
        rowGone(gone);
        notify(gone.writer);
        return;
    }
}

void LogQueue::notify(quint64 id)
{
    WriterState &writer = m_writers[id];
    if (!writer.news || writer.told)
        return;
    writer.told = true;
    // Posted under the lock: a writer that goes takes its receiver away under the same lock, and
    // what was posted to it goes with the receiver.
    QMetaObject::invokeMethod(writer.news, writer.tell, Qt::QueuedConnection);
}

bool LogQueue::waitWritten(int ms)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_queue.empty() && m_droppedRows == 0 && !m_busy)
            return true;
        if (deadline.hasExpired())
            return false;
        m_done.wait(&m_mutex, deadline);
    }
}

LogNews LogQueue::take(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    WriterState &writer = m_writers[id];
    writer.told = false;
    LogNews news;
    news.failures = writer.failures;
    writer.failures.clear();
    news.last = writer.last;
    news.waiting = writer.waiting;
    news.dropped = writer.dropped;
    news.resumed = writer.tellResumed;
    news.resumedCount = writer.resumedCount;
    news.droppedCount = writer.droppedCount;
    news.spoolProblems = writer.spoolProblems;
    writer.spoolProblems.clear();
    writer.tellResumed = false;
    return news;
}

int LogQueue::waiting(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    return m_writers.value(id).waiting;
}

int LogQueue::dropped(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    return m_writers.value(id).dropped;
}

int LogQueue::pending()
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size()) + (m_droppedRows > 0 ? 1 : 0);
}

LogNews::Failure LogQueue::failure(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    const WriterState writer = m_writers.value(id);
    return writer.away ? writer.last : LogNews::Failure();
}

LogRow LogQueue::droppedRow() const
{
    // The dropped rows were the oldest: their row goes first, with the first one's time.
    LogRow row = m_droppedFirst;
    row.spool = -1;
    row.type = 0;
    row.id = QString();
    row.event = 0x004;
    row.value = 1;
    row.deskribe =
        QStringLiteral("Не записано событий журнала (переполнение очереди): %1").arg(m_droppedRows);
    return row;
}

QVector<LogRow> LogQueue::nextBatch(LogTarget &target, bool &marker, int &markerCount)
{
    QVector<LogRow> batch;
    marker = false;
    markerCount = 0;
    if (m_droppedRows > 0) {
        target = m_droppedTarget;
        marker = true;
        markerCount = m_droppedRows;
        batch << droppedRow();
        return batch;
    }
    target = m_writers.value(m_queue.front().writer).target;
    for (const LogRow &row : m_queue) {
        if (batch.size() >= RowsPerStatement || m_writers.value(row.writer).target != target)
            break;
        batch << row;
    }
    return batch;
}

LogQueue::Outcome LogQueue::write(const QString &connection, const QVector<LogRow> &rows)
{
    Outcome o;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    auto bind = [](QSqlQuery &q, const LogRow &r) {
        q.addBindValue(r.time);
        q.addBindValue(columnText(r.user));
        q.addBindValue(r.type);
        q.addBindValue(columnText(r.id));
        q.addBindValue(r.program);
        q.addBindValue(r.event);
        q.addBindValue(QVariant::fromValue<qulonglong>(r.value));
        q.addBindValue(columnText(r.deskribe));
    };
    auto failed = [&o](const QSqlError &e) {
        o.failed = true;
        o.lost = DbConnection::connectionLost(e) || DbConnection::unreachable(e);
        o.failure = failureOf(LogNews::Failure::Write, e);
    };

    if (rows.size() > 1) {
        QStringList values;
        for (int i = 0; i < rows.size(); ++i)
            values << QString::fromLatin1(OneRow);
        QSqlQuery q(db);
        bool ok = q.prepare(QString::fromLatin1(Columns) + values.join(QLatin1Char(',')));
        if (ok) {
            for (const LogRow &r : rows)
                bind(q, r);
            ok = q.exec();
        }
        if (ok) {
            o.written = rows.size();
            return o;
        }
        failed(q.lastError());
        if (o.lost)
            return o;
        // One of them is refused: each on its own finds which.
        o = Outcome();
    }
    QSqlQuery q(db);
    if (!q.prepare(QString::fromLatin1(Columns) + QString::fromLatin1(OneRow))) {
        failed(q.lastError());
        return o;
    }
    for (const LogRow &r : rows) {
        bind(q, r);
        if (!q.exec()) {
            failed(q.lastError());
            return o;
        }
        ++o.written;
    }
    return o;
}

void LogQueue::settle(const QVector<LogRow> &batch, bool marker, int markerCount,
                      const Outcome &o)
{
    // Under the lock. Rows written from the front, then the failure.
    QSet<quint64> told;
    auto written = [&](quint64 id) {
        WriterState &writer = m_writers[id];
        if (!writer.away)
            return;
        ++writer.resumed;
        if (writer.waiting == 0) {
            writer.away = false;
            writer.tellResumed = true;
            writer.resumedCount = writer.resumed;
            writer.droppedCount = writer.dropped;
            writer.resumed = 0;
            writer.dropped = 0;
            told.insert(id);
        }
    };
    // Rows may have given way meanwhile, or been saved for the next program at the end: only
    // what is still at the front goes.
    auto popFront = [&](const LogRow &row) {
        if (m_queue.empty() || m_queue.front().seq != row.seq)
            return false;
        const LogRow gone = m_queue.front();
        m_queue.pop_front();
        --m_writers[gone.writer].waiting;
        rowGone(gone);
        return true;
    };
    if (marker) {
        if (o.written > 0) {
            m_droppedRows = qMax(0, m_droppedRows - markerCount);
            written(batch.first().writer);
        }
    } else {
        for (int i = 0; i < o.written; ++i) {
            if (popFront(batch.at(i)))
                written(batch.at(i).writer);
        }
    }
    if (o.written > 0)
        m_away = false;
    m_written += quint64(o.written);
    if (o.failed) {
        const LogRow &row = batch.at(qMin(o.written, batch.size() - 1));
        WriterState &writer = m_writers[row.writer];
        if (o.lost) {
            // The row waits; the writer says so once for the outage.
            m_away = true;
            writer.last = o.failure;
            if (!writer.away) {
                writer.away = true;
                writer.resumed = 0;
                tellFailure(writer.failures, o.failure);
            }
        } else {
            // The server will never take this row: it goes, and the operator is told.
            if (marker)
                m_droppedRows = qMax(0, m_droppedRows - markerCount);
            else
                popFront(row);
            tellFailure(writer.failures, o.failure);
            if (writer.away && writer.waiting == 0) {
                writer.away = false;
                writer.tellResumed = writer.resumed > 0;
                writer.resumedCount = writer.resumed;
                writer.droppedCount = writer.dropped;
                writer.resumed = 0;
                writer.dropped = 0;
            }
        }
        told.insert(row.writer);
    }
    // The count of waiting rows changed for every writer of the batch.
    for (const LogRow &row : batch)
        told.insert(row.writer);
    for (quint64 id : told)
        notify(id);
}

void LogQueue::run()
{
    const QString connection = EventLogger::connectionName();
    LogTarget current;
    bool open = false;
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_queue.empty() && m_droppedRows == 0) {
            if (open) {
                // Between writes no connection stays open.
                lock.unlock();
                QSqlDatabase::database(connection, false).close();
                open = false;
                lock.relock();
                continue;
            }
            if (m_stopping)
                break;
            m_work.wait(&m_mutex);
            continue;
        }
        if (m_away) {
            // At the end nothing more is tried once the server has failed.
            if (m_stopping)
                break;
            m_work.wait(&m_mutex, EventLogger::RetryIntervalMs);
            if (m_stopping || (m_queue.empty() && m_droppedRows == 0))
                continue;
        }
        LogTarget target;
        bool marker = false;
        int markerCount = 0;
        const QVector<LogRow> batch = nextBatch(target, marker, markerCount);
        m_inFlight = marker ? 0 : batch.last().seq;
        m_busy = true;
        lock.unlock();

        Outcome outcome;
        if (!open || target != current) {
            QSqlDatabase db = DbConnection::open(connection, target.host, target.database,
                                                 QStringLiteral("logger"), target.password);
            open = db.isOpen();
            current = target;
            if (!open) {
                outcome.failed = true;
                outcome.lost = true;
                outcome.failure = failureOf(LogNews::Failure::Connect, db.lastError());
            }
        }
        if (open) {
            outcome = write(connection, batch);
            if (outcome.failed && outcome.lost) {
                QSqlDatabase::database(connection, false).close();
                open = false;
            }
        }

        lock.relock();
        m_inFlight = 0;
        m_busy = false;
        settle(batch, marker, markerCount, outcome);
        m_done.wakeAll();
    }
    m_busy = false;
    m_done.wakeAll();
    lock.unlock();
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
