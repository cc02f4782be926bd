#include "account/EventLogger.h"

#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>
#include <QWidget>

#include <deque>
#include <functional>

namespace {

const char *const Columns =
    "insert into log_work(date_time_event, user,  type_obj, id_obj, num_po, num_event, "
    "value_event, deskribe) values ";
const char *const OneRow = "(?,?,?,?,?,?,?,?)";
// Rows that waited go in statements of this many rows: one statement is one step of the log.
constexpr int RowsPerStatement = 100;

// The connection whose server the program works with.
const char *const WorkingConnection = "MyConn";

// The server's own words; the driver's when the server said nothing (no driver, no reply).
QString errorText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// A text column gets a text: a null string would go to the server as NULL, which readers of the
// log would then have to tell apart from an empty text.
QString columnText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Where a writer's rows go.
struct Target
{
    QString host;
    QString database;
    QString password;
    bool operator==(const Target &o) const
    {
        return host == o.host && database == o.database && password == o.password;
    }
    bool operator!=(const Target &o) const { return !(*this == o); }
};

struct Row
{
    quint64 seq = 0;
    quint64 writer = 0;
    QString time;
    QString user;
    uint type = 0;
    QString id;
    uint program = 0;
    uint event = 0;
    quint64 value = 0;
    QString deskribe;
};

enum class Failure { Connect, Write };

// What the writer thread keeps for one EventLogger, and tells it.
struct WriterState
{
    Target target;
    QObject *news = nullptr;      // on the EventLogger's thread
    std::function<void()> tell;   // run there when there is news
    bool told = false;            // news posted and not yet read
    int waiting = 0;         // rows in the queue
    int dropped = 0;         // rows dropped since the server went away
    int resumed = 0;         // rows written since the server went away
    bool away = false;       // a failure was told and the rows have not all been written since
    // To be told: failures in order, and that the rows are written again.
    QVector<QPair<Failure, QString>> failures;
    QString lastText; // the server's latest words while it stays away
    bool tellResumed = false;
    int resumedCount = 0;
    int droppedCount = 0;
};

// One row's worth of news for the box, read on the window's thread.
struct News
{
    QVector<QPair<Failure, QString>> failures;
    QString lastText;
    int waiting = 0;
    int dropped = 0;
    bool resumed = false;
    int resumedCount = 0;
    int droppedCount = 0;
};

// The program's one writer thread: every EventLogger's rows in one queue, in order.
class LogQueue : public QThread
{
public:
    static LogQueue &instance();

    quint64 addWriter(QObject *news, std::function<void()> tell);
    void removeWriter(quint64 id);
    // Appends the row (its sequence number is set here); false when the server is known to be
    // away, so the caller need not wait for it.
    quint64 append(Row row, const Target &target, bool *away);
    // Waits until row `seq` is no longer queued, an attempt failed after it was queued, or `ms`
    // passed.
    void waitFor(quint64 seq, int ms);
    bool waitWritten(int ms);
    News take(quint64 writer);
    int waiting(quint64 writer);
    int dropped(quint64 writer);

protected:
    void run() override;

private:
    LogQueue() = default;
    static void stopAtExit();

    bool settled(quint64 seq) const { return m_queue.empty() || m_queue.front().seq > seq; }
    void dropOldest();
    void notify(quint64 writer);
    // The rows in the order they go to the server: the row standing for dropped ones first.
    QVector<Row> nextBatch(Target &target, bool &marker, int &markerCount);
    // Outcome of one batch: how many rows from the front went in, and how the next one failed.
    struct Outcome
    {
        int written = 0;
        bool failed = false;
        bool lost = false; // the connection failed: the rows wait
        Failure kind = Failure::Connect;
        QString text;
    };
    Outcome write(const QString &connection, const QVector<Row> &rows);
    void settle(const QVector<Row> &batch, bool marker, int markerCount, const Outcome &o);

    QMutex m_mutex;
    QWaitCondition m_work;
    QWaitCondition m_done;
    std::deque<Row> m_queue;
    QHash<quint64, WriterState> m_writers;
    quint64 m_nextSeq = 1;
    quint64 m_nextWriter = 1;
    quint64 m_inFlight = 0; // the last row of the batch being written, 0 when none
    quint64 m_failures = 0; // attempts that failed, ever
    bool m_away = false;    // the last attempt failed: wait between attempts
    bool m_stopping = false;
    // The rows dropped because too many waited, told in one row before the others.
    int m_droppedRows = 0;
    Row m_droppedFirst;
    Target m_droppedTarget;
    bool m_busy = false; // a batch is being written
};

LogQueue *g_queue = nullptr;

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
    int left = 0;
    {
        QMutexLocker lock(&queue->m_mutex);
        queue->m_stopping = true;
        queue->m_work.wakeAll();
    }
    // Rows not yet tried are written; rows that wait for a server that is away are not tried
    // again. A server that hangs on the last attempt is given the time-outs of one attempt.
    const int limitMs = (DbConnection::ConnectTimeoutSeconds + DbConnection::readTimeoutSeconds()) *
                        1000;
    if (queue->wait(QDeadlineTimer(limitMs))) {
        QMutexLocker lock(&queue->m_mutex);
        left = int(queue->m_queue.size()) + queue->m_droppedRows;
        lock.unlock();
        delete queue;
    } else {
        // Still held up by the server: the thread is left to the end of the process.
        QMutexLocker lock(&queue->m_mutex);
        left = int(queue->m_queue.size()) + queue->m_droppedRows;
    }
    if (left > 0)
        qWarning("лог: событий не записано, сервер недоступен: %d", left);
}

quint64 LogQueue::addWriter(QObject *news, std::function<void()> tell)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = m_nextWriter++;
    m_writers[id].news = news;
    m_writers[id].tell = std::move(tell);
    return id;
}

void LogQueue::removeWriter(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    // Its rows stay and are written; only the news have nobody to go to.
    auto it = m_writers.find(id);
    if (it != m_writers.end())
        it->news = nullptr;
}

quint64 LogQueue::append(Row row, const Target &target, bool *away)
{
    QMutexLocker lock(&m_mutex);
    WriterState &writer = m_writers[row.writer];
    writer.target = target;
    if (int(m_queue.size()) >= EventLogger::WaitingLimit)
        dropOldest();
    row.seq = m_nextSeq++;
    m_queue.push_back(row);
    ++writer.waiting;
    *away = m_away;
    m_work.wakeAll();
    return row.seq;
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
        const quint64 id = it->writer;
        WriterState &writer = m_writers[id];
        --writer.waiting;
        ++writer.dropped;
        m_queue.erase(it);
        notify(id);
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

void LogQueue::waitFor(quint64 seq, int ms)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    const quint64 failures = m_failures;
    while (!settled(seq) && m_failures == failures && !deadline.hasExpired())
        m_done.wait(&m_mutex, deadline);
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

News LogQueue::take(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    WriterState &writer = m_writers[id];
    writer.told = false;
    News news;
    news.failures = writer.failures;
    writer.failures.clear();
    news.lastText = writer.lastText;
    news.waiting = writer.waiting;
    news.dropped = writer.dropped;
    news.resumed = writer.tellResumed;
    news.resumedCount = writer.resumedCount;
    news.droppedCount = writer.droppedCount;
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

QVector<Row> LogQueue::nextBatch(Target &target, bool &marker, int &markerCount)
{
    QVector<Row> batch;
    marker = false;
    markerCount = 0;
    if (m_droppedRows > 0) {
        // The dropped rows were the oldest: their row goes first, with the first one's time.
        Row row = m_droppedFirst;
        row.type = 0;
        row.id = QString();
        row.event = 0x004;
        row.value = 1;
        row.deskribe =
            QStringLiteral("Не записано событий журнала (переполнение очереди): %1").arg(m_droppedRows);
        target = m_droppedTarget;
        marker = true;
        markerCount = m_droppedRows;
        batch << row;
        return batch;
    }
    target = m_writers.value(m_queue.front().writer).target;
    for (const Row &row : m_queue) {
        if (batch.size() >= RowsPerStatement || m_writers.value(row.writer).target != target)
            break;
        batch << row;
    }
    return batch;
}

LogQueue::Outcome LogQueue::write(const QString &connection, const QVector<Row> &rows)
{
    Outcome o;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    auto bind = [](QSqlQuery &q, const Row &r) {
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
        o.kind = Failure::Write;
        o.lost = DbConnection::connectionLost(e) || DbConnection::unreachable(e);
        o.text = errorText(e);
    };

    if (rows.size() > 1) {
        QStringList values;
        for (int i = 0; i < rows.size(); ++i)
            values << QString::fromLatin1(OneRow);
        QSqlQuery q(db);
        bool ok = q.prepare(QString::fromLatin1(Columns) + values.join(QLatin1Char(',')));
        if (ok) {
            for (const Row &r : rows)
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
    for (const Row &r : rows) {
        bind(q, r);
        if (!q.exec()) {
            failed(q.lastError());
            return o;
        }
        ++o.written;
    }
    return o;
}

// Nobody may read the news for a while (no event loop): only the latest failures are kept.
void tellFailure(WriterState &writer, Failure kind, const QString &text)
{
    if (writer.failures.size() >= 100)
        writer.failures.removeFirst();
    writer.failures.append({kind, text});
}

void LogQueue::settle(const QVector<Row> &batch, bool marker, int markerCount, const Outcome &o)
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
    if (marker) {
        if (o.written > 0) {
            m_droppedRows -= markerCount;
            written(batch.first().writer);
        }
    } else {
        for (int i = 0; i < o.written; ++i) {
            // Rows may have given way meanwhile: only what is still at the front goes.
            if (!m_queue.empty() && m_queue.front().seq == batch.at(i).seq) {
                const quint64 id = m_queue.front().writer;
                m_queue.pop_front();
                --m_writers[id].waiting;
                written(id);
            }
        }
    }
    if (o.written > 0)
        m_away = false;
    if (o.failed) {
        const Row &row = batch.at(qMin(o.written, batch.size() - 1));
        WriterState &writer = m_writers[row.writer];
        if (o.lost) {
            // The row waits; the writer says so once for the outage.
            m_away = true;
            ++m_failures;
            writer.lastText = o.text;
            if (!writer.away) {
                writer.away = true;
                writer.resumed = 0;
                tellFailure(writer, o.kind, o.text);
            }
        } else {
            // The server will never take this row: it goes, and the operator is told.
            if (marker) {
                m_droppedRows -= markerCount;
            } else if (!m_queue.empty() && m_queue.front().seq == row.seq) {
                m_queue.pop_front();
                --writer.waiting;
            }
            tellFailure(writer, o.kind, o.text);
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
    for (const Row &row : batch)
        told.insert(row.writer);
    for (quint64 id : told)
        notify(id);
}

void LogQueue::run()
{
    const QString connection = EventLogger::connectionName();
    Target current;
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
            if (m_stopping)
                break;
        }
        Target target;
        bool marker = false;
        int markerCount = 0;
        const QVector<Row> batch = nextBatch(target, marker, markerCount);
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
                outcome.kind = Failure::Connect;
                outcome.text = errorText(db.lastError());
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

} // namespace

EventLogger::EventLogger(QWidget *parent, uint programNumber, const QString &host,
                         const QString &database, const QString &group)
    : m_parent(parent), m_program(programNumber), m_host(host), m_database(database), m_group(group)
{
    // The writer thread only tells that there is news; what it is, is read here.
    m_id = LogQueue::instance().addWriter(&m_news, [this] { refreshBox(); });
}

EventLogger::EventLogger(QWidget *parent, uint programNumber, const QString &host)
    : EventLogger(parent, programNumber, host, QStringLiteral("zelkondb"))
{
}

EventLogger::~EventLogger()
{
    if (g_queue)
        g_queue->removeWriter(m_id);
}

QString EventLogger::Get_Host() const
{
    const QString working = QString::fromLatin1(WorkingConnection);
    if (QSqlDatabase::contains(working)) {
        const QString host = QSqlDatabase::database(working, false).hostName();
        if (!host.isEmpty())
            return host;
    }
    return m_host;
}

quint64 EventLogger::enqueue(uint type_obj, const QString &id_obj, uint num_event,
                             quint64 value_event, const QString &deskribe)
{
    Row row;
    row.writer = m_id;
    row.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.user = m_user;
    row.type = type_obj;
    row.id = id_obj;
    row.program = m_program;
    row.event = num_event;
    row.value = value_event;
    row.deskribe = deskribe;
    const Target target{Get_Host(), m_database, DbConnection::loggerPassword(m_group)};
    bool away = false;
    const quint64 seq = LogQueue::instance().append(row, target, &away);
    return away ? 0 : seq;
}

void EventLogger::Write_Event(uint type_obj, const QString &id_obj, uint num_event,
                              quint64 value_event, const QString &deskribe)
{
    const quint64 seq = enqueue(type_obj, id_obj, num_event, value_event, deskribe);
    // With the server away the row joins the others that wait; nothing is gained by waiting.
    if (seq != 0)
        LogQueue::instance().waitFor(seq, WriteWaitMs);
    refreshBox();
}

void EventLogger::Post_Event(uint type_obj, const QString &id_obj, uint num_event,
                             quint64 value_event, const QString &deskribe)
{
    enqueue(type_obj, id_obj, num_event, value_event, deskribe);
}

int EventLogger::Get_Waiting() const
{
    return LogQueue::instance().waiting(m_id);
}

int EventLogger::Get_Dropped() const
{
    return LogQueue::instance().dropped(m_id);
}

int EventLogger::Get_Unshown_Failures() const
{
    return m_box.unshown();
}

bool EventLogger::Wait_Written(int ms)
{
    return LogQueue::instance().waitWritten(ms);
}

void EventLogger::refreshBox()
{
    const News news = LogQueue::instance().take(m_id);
    const QString title = QStringLiteral("лог");
    for (const auto &[kind, text] : news.failures) {
        if (kind == Failure::Connect)
            m_box.showOver(nullptr, QMessageBox::Critical, title,
                           QStringLiteral("Ошибка соединения: ") + text);
        else
            m_box.showOver(m_parent, QMessageBox::Critical, title,
                           QStringLiteral("Ошибка записи данных: ") + text);
    }
    auto lost = [](int dropped) {
        return dropped > 0
                   ? QStringLiteral("\nПотеряно событий (очередь переполнена): %1").arg(dropped)
                   : QString();
    };
    if (news.resumed) {
        const QString text = QStringLiteral("Запись журнала возобновлена");
        const QString detail =
            QStringLiteral("Записано ожидавших событий: %1").arg(news.resumedCount) +
            lost(news.droppedCount);
        if (!m_box.isOpen())
            m_box.showOver(nullptr, QMessageBox::Information, title, text);
        if (QMessageBox *box = m_box.box()) {
            box->setIcon(QMessageBox::Information);
            box->setText(text);
            box->setInformativeText(detail);
        }
        return;
    }
    QMessageBox *box = m_box.box();
    if (!box)
        return;
    if (news.waiting > 0 || news.dropped > 0)
        box->setInformativeText(QStringLiteral("Ожидают записи событий: %1").arg(news.waiting) +
                                lost(news.dropped));
}
