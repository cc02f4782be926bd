#include "eventlog/LogQueue.h"

#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"
#include "db/ServerWords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The row and its key, written once (db/base.sql).
const char *const Call = "call add_log_work(?,?,?,?,?,?,?,?,?,?)";
// The row alone, where the procedure is missing.
const char *const Insert =
    "insert into log_work(date_time_event, user,  type_obj, id_obj, num_po, num_event, "
    "value_event, deskribe) values (?,?,?,?,?,?,?,?)";
// At an end that leaves the rest on disk, the server is waited for only while it writes a row
// at least this often.
constexpr int EndProgressMs = 250;
// And the spool writer is told to stop this long before the end's last moment.
constexpr int EndReleaseMs = 300;
// Rows that waited go to the server this many at a time: one batch is one step of the log.
constexpr int RowsPerBatch = 100;
// Nobody may read the news for a while (no event loop): only the latest failures are kept.
constexpr int KeptFailures = 100;

LogQueue *g_queue = nullptr;
// Rows handed over were kept nowhere at the end: the program does not end as if all was well.
bool g_lostAtEnd = false;

// The server's own words; the driver's when the server said nothing (no driver, no reply).
QString errorText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// `waitedMs`: how long the statement waited for its answer (a connection has none).
LogNews::Failure failureOf(LogNews::Failure::Kind kind, const QSqlError &e, qint64 waitedMs = 0)
{
    LogNews::Failure f;
    f.kind = kind;
    f.reason = ServerWords::reason(e, waitedMs);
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

quint64 newRun()
{
    quint64 run = 0;
    while (run == 0)
        run = QRandomGenerator::system()->generate64();
    return run;
}

} // namespace

LogQueue::LogQueue() : m_run(newRun())
{
    // The thread's name is its own (`top -H`, a debugger).
    setObjectName(QStringLiteral("LogQueue"));
    m_watch = std::thread([this] { watch(); });
}

LogQueue::~LogQueue()
{
    {
        QMutexLocker lock(&m_mutex);
        m_watchEnd = true;
        m_watchWake.wakeAll();
    }
    m_watch.join();
}

void LogQueue::beginCall(LogNews::Failure::Kind kind, const QString &host)
{
    QMutexLocker lock(&m_mutex);
    m_call.active = true;
    m_call.hung = false;
    m_call.due = QDeadlineTimer(HangMs);
    m_call.hang.kind = kind;
    m_call.hang.text = host;
    // A watch that waits for a call due earlier sees this one when it wakes.
    if (m_watchIdle)
        m_watchWake.wakeAll();
}

void LogQueue::endCall()
{
    QMutexLocker lock(&m_mutex);
    m_call.active = false;
}

void LogQueue::watch()
{
    // The driver's own time-outs are the server's last chance, not the clock of what the
    // operator is told: a frozen server or a cut network holds a connection for
    // ConnectTimeoutSeconds, a statement for ReadTimeoutSeconds, and a locked table for as long
    // as the lock lasts.
    QMutexLocker lock(&m_mutex);
    while (!m_watchEnd) {
        if (!m_call.active || m_call.hung) {
            m_watchIdle = true;
            m_watchWake.wait(&m_mutex);
            m_watchIdle = false;
            continue;
        }
        if (!m_call.due.hasExpired()) {
            m_watchWake.wait(&m_mutex, m_call.due);
            continue;
        }
        m_call.hung = true;
        LogNews::Failure &hang = m_call.hang;
        const QString host = hang.text;
        hang.reason = ServerWords::notAnswering();
        hang.text = (hang.kind == LogNews::Failure::Connect
                         ? QStringLiteral("Сервер %1 не ответил на соединение за %2 с; ответа ждут")
                         : QStringLiteral("Сервер %1 не ответил на запись события за %2 с; ответа "
                                          "ждут"))
                        .arg(host)
                        .arg(HangMs / 1000);
        // Told once: a failure that comes after it tells a server that did not answer.
        hang.late = true;
        for (auto it = m_writers.begin(); it != m_writers.end(); ++it) {
            if (it->waiting > 0)
                tellHang(it.key());
        }
    }
}

void LogQueue::tellHang(quint64 id)
{
    WriterState &writer = m_writers[id];
    // Its box already says that the server did not answer in time.
    if (writer.away && writer.last.late)
        return;
    if (!writer.away) {
        writer.away = true;
        writer.resumed = 0;
    }
    // Whatever it said before (that logging resumed, the words of a failure the server
    // answered with), the box now says what holds the rows up.
    writer.last = m_call.hang;
    tellFailure(writer.failures, m_call.hang);
    notify(id);
}

LogQueue *LogQueue::existing()
{
    return g_queue;
}

LogQueue &LogQueue::instance()
{
    if (!g_queue) {
        g_queue = new LogQueue;
        // The threads end with the application, before its driver plugins go.
        qAddPostRoutine(&LogQueue::stopAtExit);
        // A program that ends without its application object ending (its display went away,
        // exit() from a library) keeps on disk what was handed over just before.
        std::atexit(&LogQueue::keepAtExit);
        g_queue->m_spoolWriter.watchProblem([queue = g_queue](const QString &problem) {
            queue->diskProblem(problem);
        });
        g_queue->m_spoolWriter.start();
        g_queue->start();
    }
    return *g_queue;
}

void LogQueue::keepAtExit()
{
    if (LogQueue *queue = g_queue)
        queue->m_spoolWriter.waitKept(1000);
    if (g_lostAtEnd) {
        std::fflush(nullptr);
        ::_exit(EXIT_FAILURE);
    }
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

bool LogQueue::keepForEnd(const QDeadlineTimer &writtenBy, const QDeadlineTimer &keptBy)
{
    LogQueue *queue = g_queue;
    if (!queue)
        return true;
    // The program's own rows (those of earlier programs are in their files) and the row that
    // counts the ones that gave way.
    const auto ownWaiting = [queue] {
        return int(queue->m_queue.size()) - queue->m_spoolQueued > 0 || queue->m_open ||
               queue->m_sending;
    };
    {
        // Only while the server takes them: one that failed, or hangs, is not waited for.
        QMutexLocker lock(&queue->m_mutex);
        quint64 written = queue->m_written;
        QDeadlineTimer progress(EndProgressMs);
        while (ownWaiting() && !queue->m_away && !writtenBy.hasExpired() &&
               !progress.hasExpired()) {
            queue->m_done.wait(&queue->m_mutex, qMin(writtenBy, progress));
            if (queue->m_written != written) {
                written = queue->m_written;
                progress.setRemainingTime(EndProgressMs);
            }
        }
    }
    // What the server took is marked too, so that a file whose rows are all in goes. The
    // writer gets the last moments to stop, so that what it kept is known.
    const bool kept = queue->m_spoolWriter.waitKept(
        int(qMax(qint64(0), qMin(qint64(INT_MAX), keptBy.remainingTime() - EndReleaseMs))),
        true);
    queue->m_spoolWriter.releaseFiles(keptBy);
    // A claim under way holds the lock only while it reads a file.
    if (queue->m_spoolMutex.tryLock(int(qMin(qint64(INT_MAX), keptBy.remainingTime())))) {
        queue->m_spool.releaseClaims();
        queue->m_spoolMutex.unlock();
    }
    QMutexLocker lock(&queue->m_mutex);
    QVector<LogKey> unwritten;
    for (const LogRow &row : queue->m_queue) {
        if (row.spool < 0)
            unwritten << row.key;
    }
    if (unwritten.isEmpty())
        return true;
    // Said as the end of a program says it when it could keep its rows nowhere. Also when all
    // that was told before the wait is on disk: a row handed over after it (another thread's,
    // late) found the writer stopped, and is not taken for kept.
    const int onDisk = queue->m_spoolWriter.keptOf(unwritten);
    const int all = int(unwritten.size());
    if (onDisk == all || (onDisk < 0 && kept))
        return true;
    if (onDisk < 0)
        qCritical("лог: события, ожидавшие записи (%d), не дописаны в файлы программы: сколько из "
                  "них потеряно, неизвестно",
                  all);
    else if (onDisk == 0)
        qCritical("лог: события, ожидавшие записи (%d), не сохранены в файлах программы: все они "
                  "потеряны",
                  all);
    else
        qCritical("лог: события, ожидавшие записи, не сохранены в файлах программы: часть из них "
                  "потеряна (%d из %d)",
                  all - onDisk, all);
    return false;
}

void LogQueue::saveWaiting()
{
    // After a claim that is under way: its files are in the queue, or not claimed.
    QMutexLocker spool(&m_spoolMutex);
    // Everything handed over is on disk first: the file below may fail. Not under m_mutex: the
    // spool writer tells its problems under it.
    const QStringList ownFiles = m_spoolWriter.finish(ExitWaitMs);
    QMutexLocker lock(&m_mutex);
    // The rows of each installation, in the order they were given.
    QVector<QPair<QString, QString>> installations;
    QHash<QPair<QString, QString>, QVector<LogRow>> rows;
    auto add = [&](const LogRow &row) {
        const QPair<QString, QString> key = installation(row.writer);
        if (!rows.contains(key))
            installations << key;
        rows[key] << row;
    };
    if (m_sending)
        add(markerRow(*m_sending));
    if (m_open) {
        m_open->row.key = LogKey{m_run, m_nextSerial++};
        add(markerRow(*m_open));
    }
    for (const LogRow &row : m_queue)
        add(row);
    // A thread held up by the server finds nothing more to write once it goes on.
    m_queue.clear();
    m_spoolQueued = 0;
    m_inFlight = 0;
    m_open.reset();
    m_sending.reset();

    bool allSaved = true;
    QVector<LogKey> unsaved; // rows of the installations whose file was not written
    for (const auto &key : qAsConst(installations)) {
        const QVector<LogRow> &kept = rows[key];
        QString path, error;
        if (LogSpool::save(key.first, key.second, kept, &path, &error)) {
            // Its rows are in the new file, with the ones of earlier programs that still waited.
            m_spool.removeClaimed(key.first, key.second);
            qWarning("лог: событий ожидают записи: %d; они сохранены в %s и будут записаны при "
                     "следующем запуске программы комплекса",
                     kept.size(), qUtf8Printable(path));
        } else {
            allSaved = false;
            for (const LogRow &row : kept) {
                // The row counting those that gave way: they are in the program's files.
                if (!row.marker)
                    unsaved << row.key;
            }
            qWarning("лог: событий ожидают записи: %d; файл для них не записан (%s)%s",
                     kept.size(), qUtf8Printable(error),
                     ownFiles.isEmpty()
                         ? ""
                         : qUtf8Printable(QStringLiteral(", они остаются в ") +
                                          ownFiles.join(QStringLiteral(", "))));
        }
    }
    // The program's own files hold nothing that is not in the log or in the new files.
    if (allSaved) {
        m_spoolWriter.removeFiles();
        return;
    }
    // What neither the new files nor the program's own files hold is lost: told as it is.
    const int kept = m_spoolWriter.keptOf(unsaved);
    if (kept < 0 && !m_spoolWriter.allKept()) {
        g_lostAtEnd = true;
        qCritical("лог: события, ожидавшие записи (%d), не сохранены в новом файле, а файлы "
                  "программы не дописаны: сколько из них потеряно, неизвестно",
                  int(unsaved.size()));
    } else if (kept == 0 && !unsaved.isEmpty()) {
        g_lostAtEnd = true;
        qCritical("лог: события, ожидавшие записи (%d), не сохранены ни в новом файле, ни в "
                  "файлах программы: все они потеряны",
                  int(unsaved.size()));
    } else if (kept > 0 && kept < unsaved.size()) {
        g_lostAtEnd = true;
        qCritical("лог: события, ожидавшие записи, не сохранены ни в новом файле, ни в файлах "
                  "программы: часть из них потеряна (%d из %d)",
                  int(unsaved.size()) - kept, int(unsaved.size()));
    }
}

QPair<QString, QString> LogQueue::installation(quint64 writer) const
{
    const LogTarget target = m_writers.value(writer).target;
    return {target.group, target.database};
}

quint64 LogQueue::addWriter(QObject *news, std::function<void()> tell, const LogTarget &target)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = m_nextWriter++;
    WriterState &writer = m_writers[id];
    writer.news = news;
    writer.tell = std::move(tell);
    writer.target = target;

    // The first writer of an installation has the thread write what earlier programs of it
    // left waiting.
    const QPair<QString, QString> key{target.group, target.database};
    if (!m_claimed.contains(key)) {
        m_claimed.insert(key);
        m_toClaim << id;
        m_work.wakeAll();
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

void LogQueue::append(LogRow row, const QString &host)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = row.writer;
    WriterState &writer = m_writers[id];
    writer.target.host = host;
    // The limit is for the program's own rows: those of earlier programs are safe on disk.
    if (int(m_queue.size()) - m_spoolQueued >= EventLogger::WaitingLimit)
        dropOldest();
    row.key = LogKey{m_run, m_nextSerial++};
    m_spoolWriter.keep(writer.target.group, writer.target.database, row);
    // Only an idle thread waits for rows: one that writes, or waits for the server, takes them
    // as they come.
    if (m_queue.empty())
        m_work.wakeAll();
    m_queue.push_back(std::move(row));
    ++writer.waiting;
    // A row handed over while the server does not answer waits behind the call that hangs.
    if (m_call.active && m_call.hung)
        tellHang(id);
}

void LogQueue::rowGone(const LogRow &row, bool written)
{
    if (row.spool >= 0) {
        --m_spoolQueued;
        if (row.spool < m_spoolLeft.size() && --m_spoolLeft[row.spool] == 0)
            m_spoolDone << row.spool;
        return;
    }
    if (written)
        m_spoolWriter.settle(row.key);
    else
        m_spoolWriter.drop(row.key);
}

// The program's oldest row that is not being written, and may not have been, gives way; the
// row that stands for the dropped ones takes the time of the first of them. Rows of earlier
// programs never do: they are safe on disk until the server takes them.
void LogQueue::dropOldest()
{
    for (auto it = m_queue.begin() + m_inFlight; it != m_queue.end(); ++it) {
        if (it->sent || it->marker || it->spool >= 0)
            continue;
        const LogRow gone = *it;
        if (!m_open) {
            m_open = Marker{gone, 0};
            // Its key is given when it is sent.
            m_open->row.key = LogKey();
        }
        ++m_open->count;
        WriterState &writer = m_writers[gone.writer];
        --writer.waiting;
        ++writer.dropped;
        m_queue.erase(it);
        rowGone(gone, false);
        notify(gone.writer);
        return;
    }
}

void LogQueue::diskProblem(const QString &problem)
{
    QMutexLocker lock(&m_mutex);
    m_diskProblem = problem;
    for (auto it = m_writers.begin(); it != m_writers.end(); ++it) {
        it->diskChanged = true;
        notify(it.key());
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
        if (m_queue.empty() && !m_open && !m_sending && !m_busy && m_toClaim.isEmpty() &&
            !m_claiming && m_spoolDone.isEmpty() && m_moreToClaim.isEmpty())
            return true;
        if (deadline.hasExpired())
            return false;
        m_done.wait(&m_mutex, deadline);
    }
}

bool LogQueue::waitKept(int ms, bool hurry)
{
    return m_spoolWriter.waitKept(ms, hurry);
}

LogNews LogQueue::news(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    WriterState &writer = m_writers[id];
    writer.told = false;
    LogNews news;
    news.failures = writer.failures;
    writer.failures.clear();
    news.last = writer.last;
    news.away = writer.away;
    news.waiting = writer.waiting;
    news.dropped = writer.dropped;
    news.resumed = writer.tellResumed;
    news.resumedCount = writer.resumedCount;
    news.droppedCount = writer.droppedCount;
    news.diskChanged = writer.diskChanged;
    news.diskProblem = m_diskProblem;
    writer.diskChanged = false;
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
    return int(m_queue.size()) + (m_open ? 1 : 0) + (m_sending ? 1 : 0);
}

LogNews::Failure LogQueue::failure(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    const WriterState writer = m_writers.value(id);
    return writer.away ? writer.last : LogNews::Failure();
}

LogRow LogQueue::markerRow(const Marker &marker) const
{
    return countingRow(marker.row, marker.count);
}

LogRow LogQueue::countingRow(const LogRow &first, int count)
{
    // The dropped rows were the oldest: their row goes first, with the first one's time.
    LogRow row = first;
    row.spool = -1;
    row.marker = true;
    row.type = 0;
    row.id = QString();
    row.event = 0x004;
    row.value = 1;
    row.deskribe =
        QStringLiteral("Не записано событий журнала (переполнение очереди): %1").arg(count);
    return row;
}

QVector<LogRow> LogQueue::nextBatch(LogTarget &target, bool &marker)
{
    QVector<LogRow> batch;
    marker = false;
    m_inFlight = 0;
    if (m_open) {
        // Its count is fixed once it is sent: rows that give way meanwhile start a new one.
        m_sending = std::move(m_open);
        m_open.reset();
        if (m_sending->row.key.isNull())
            m_sending->row.key = LogKey{m_run, m_nextSerial++};
        target = m_writers.value(m_sending->row.writer).target;
        marker = true;
        batch << markerRow(*m_sending);
    } else {
        target = m_writers.value(m_queue.front().writer).target;
    }
    for (const LogRow &row : m_queue) {
        if (batch.size() >= RowsPerBatch || m_writers.value(row.writer).target != target)
            break;
        batch << row;
        ++m_inFlight;
    }
    return batch;
}

LogQueue::Outcome LogQueue::write(const QString &connection, const QVector<LogRow> &rows)
{
    Outcome o;
    o.results.fill(Outcome::Unsent, rows.size());
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const QString host = db.hostName();
    // Every statement is a call the watch looks after; none is under way once the batch ends.
    struct CallsEnd
    {
        LogQueue *queue;
        ~CallsEnd() { queue->endCall(); }
    } callsEnd{this};
    QElapsedTimer waited;
    const auto stopped = [&o, &waited](const QSqlError &e, int at) {
        o.failed = true;
        o.lost = DbConnection::connectionLost(e) || DbConnection::unreachable(e);
        if (o.lost)
            o.lostAt = at;
        o.failure = failureOf(LogNews::Failure::Write, e, waited.elapsed());
    };
    // A database the procedure has not reached yet (not upgraded, or `logger` not given it)
    // still takes the rows, with the insert of old: written, though not guarded against a
    // second copy.
    const auto withoutProcedure = [](const QSqlError &e) {
        const QString code = e.nativeErrorCode();
        return code == QLatin1String("1305") || code == QLatin1String("1370");
    };
    bool plain = false;
    QSqlQuery q(db);
    const auto insertInstead = [&](const QSqlError &e) {
        plain = true;
        static QSet<QString> told;
        if (!told.contains(db.databaseName())) {
            told.insert(db.databaseName());
            qWarning("лог: в базе данных %s нет процедуры add_log_work или она недоступна: "
                     "события записываются без защиты от повторной записи (%s)",
                     qUtf8Printable(db.databaseName()), qUtf8Printable(errorText(e)));
        }
        beginCall(LogNews::Failure::Write, host);
        waited.start();
        return q.prepare(QString::fromLatin1(Insert));
    };
    const auto prepare = [&] {
        beginCall(LogNews::Failure::Write, host);
        waited.start();
        if (q.prepare(QString::fromLatin1(Call)))
            return true;
        return withoutProcedure(q.lastError()) && insertInstead(q.lastError());
    };
    if (!prepare()) {
        stopped(q.lastError(), -1);
        return o;
    }
    // Each row is its own call and its own transaction: a row is written or not, and the one
    // whose answer is lost is the only one that may have been written unseen.
    for (int i = 0; i < rows.size(); ++i) {
        const LogRow &r = rows.at(i);
        if (!plain) {
            q.addBindValue(QVariant::fromValue<qulonglong>(r.key.run));
            q.addBindValue(QVariant::fromValue<qulonglong>(r.key.serial));
        }
        q.addBindValue(r.time);
        q.addBindValue(columnText(r.user));
        q.addBindValue(r.type);
        q.addBindValue(columnText(r.id));
        q.addBindValue(r.program);
        q.addBindValue(r.event);
        q.addBindValue(QVariant::fromValue<qulonglong>(r.value));
        q.addBindValue(columnText(r.deskribe));
        beginCall(LogNews::Failure::Write, host);
        waited.start();
        if (q.exec()) {
            o.results[i] = Outcome::Written;
            continue;
        }
        const QSqlError e = q.lastError();
        if (!plain && withoutProcedure(e)) {
            // The same row again, with the insert.
            if (!insertInstead(e)) {
                stopped(q.lastError(), i);
                break;
            }
            --i;
            continue;
        }
        if (DbConnection::refusedValue(e)) {
            // The server will never take this row: it goes, and the operator is told.
            o.results[i] = Outcome::Refused;
            o.refusals << failureOf(LogNews::Failure::Write, e);
            o.refusals.last().refused = true;
            continue;
        }
        stopped(e, i);
        break;
    }
    return o;
}

void LogQueue::settle(const QVector<LogRow> &batch, bool marker, const Outcome &o)
{
    // Under the lock. Rows in the order of the batch, then the failure.
    QSet<quint64> told;
    // The writer's rows are all written again after a failure: its box says so.
    const auto resumed = [&](WriterState &writer, quint64 id) {
        writer.away = false;
        // Also when none of them was written: the box no longer says the server is away.
        writer.tellResumed = true;
        writer.resumedCount = writer.resumed;
        writer.droppedCount = writer.dropped;
        writer.resumed = 0;
        writer.dropped = 0;
        told.insert(id);
    };
    auto written = [&](quint64 id) {
        WriterState &writer = m_writers[id];
        if (!writer.away)
            return;
        ++writer.resumed;
        if (writer.waiting == 0)
            resumed(writer, id);
    };
    int refusal = 0;
    auto refused = [&](quint64 id) {
        WriterState &writer = m_writers[id];
        tellFailure(writer.failures, o.refusals.value(refusal++));
        if (writer.away && writer.waiting == 0)
            resumed(writer, id);
        told.insert(id);
    };

    const int first = marker ? 1 : 0;
    // The end of the program may have saved the marker meanwhile.
    if (marker && m_sending) {
        const Outcome::Result result = o.results.value(0);
        if (result != Outcome::Unsent) {
            m_spoolWriter.dropsCounted(m_sending->count);
            m_written += result == Outcome::Written;
            if (result == Outcome::Written)
                written(batch.first().writer);
            else
                refused(batch.first().writer);
            m_sending.reset();
        } else if (o.lostAt == 0) {
            // It may be written: it stays, with its key, as a row of its own.
            LogRow row = batch.first();
            row.sent = true;
            const QPair<QString, QString> key = installation(row.writer);
            m_spoolWriter.keep(key.first, key.second, row);
            m_spoolWriter.dropsCounted(m_sending->count);
            m_queue.push_front(row);
            m_sending.reset();
        } else {
            // Not sent: it goes on counting, with the rows dropped meanwhile, under a key it
            // will get when it is sent.
            if (m_open)
                m_sending->count += m_open->count;
            m_open = std::move(m_sending);
            m_sending.reset();
            m_open->row.key = LogKey();
        }
    }
    for (int i = first; i < batch.size(); ++i) {
        const Outcome::Result result = o.results.value(i);
        const LogRow &row = batch.at(i);
        // The rows of the batch are still at the front: nothing drops a row being written.
        if (m_queue.empty() || m_queue.front().key != row.key)
            break;
        if (result == Outcome::Unsent) {
            // Its answer was lost: it may be written, and is never dropped now.
            if (o.lostAt == i)
                m_queue.front().sent = true;
            break;
        }
        m_queue.pop_front();
        --m_writers[row.writer].waiting;
        rowGone(row, true);
        if (result == Outcome::Written) {
            ++m_written;
            written(row.writer);
        } else {
            refused(row.writer);
        }
    }
    const bool progress = std::any_of(o.results.begin(), o.results.end(),
                                      [](Outcome::Result r) { return r != Outcome::Unsent; });
    if (progress)
        m_away = false;
    if (o.failed) {
        // The rows wait; the writer says so once for the outage.
        const LogRow &row = batch.at(qMax(0, o.lostAt));
        WriterState &writer = m_writers[row.writer];
        m_away = true;
        writer.last = o.failure;
        if (!writer.away) {
            writer.away = true;
            writer.resumed = 0;
            tellFailure(writer.failures, o.failure);
        }
        told.insert(row.writer);
    }
    // The count of waiting rows changed for every writer of the batch.
    for (const LogRow &row : batch)
        told.insert(row.writer);
    for (quint64 id : told)
        notify(id);
}

void LogQueue::claim(QMutexLocker &lock, quint64 writerId)
{
    // Reading and checking a file of MaxRows rows is no work for a window's thread.
    Q_ASSERT(QThread::currentThread() == this);
    const LogTarget target = m_writers.value(writerId).target;
    const int room = qMax(0, EventLogger::WaitingLimit - int(m_queue.size()));
    m_claiming = true;
    lock.unlock();
    const QSet<QString> own = m_spoolWriter.files();
    QVector<LogSpool::Problem> problems;
    bool more = false;
    // Held until the rows are in the queue (always before m_mutex): the end of the program
    // saves them, or finds the files unclaimed.
    QMutexLocker spool(&m_spoolMutex);
    const QVector<LogRow> rows =
        m_spool.claim(target.group, target.database, room, own, &problems, &more);
    for (const LogSpool::Problem &p : qAsConst(problems)) {
        if (p.taken)
            qWarning("лог: %s: %s (%s)", qUtf8Printable(p.what), qUtf8Printable(p.path),
                     qUtf8Printable(p.details));
        else
            qWarning("лог: %s, он оставлен без изменений: %s (%s)", qUtf8Printable(p.what),
                     qUtf8Printable(p.path), qUtf8Printable(p.details));
    }
    lock.relock();
    m_claiming = false;
    const QPair<QString, QString> installation{target.group, target.database};
    if (more)
        m_moreToClaim.insert(installation);
    else
        m_moreToClaim.remove(installation);
    WriterState &writer = m_writers[writerId];
    // Older than the program's own rows: they go first.
    std::deque<LogRow> claimed;
    for (LogRow row : rows) {
        row.writer = writerId;
        if (row.spool >= m_spoolLeft.size())
            m_spoolLeft.resize(row.spool + 1);
        ++m_spoolLeft[row.spool];
        ++writer.waiting;
        claimed.push_back(std::move(row));
    }
    // They may take the queue past the limit: they are on disk, and none of them gives way.
    m_spoolQueued += int(claimed.size());
    m_queue.insert(m_queue.begin(), claimed.begin(), claimed.end());
    if (!problems.isEmpty()) {
        writer.spoolProblems << problems;
        notify(writerId);
    }
    m_done.wakeAll();
}

void LogQueue::run()
{
    const QString connection = EventLogger::connectionName();
    LogTarget current;
    bool open = false;
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (!m_spoolDone.isEmpty()) {
            // They stay listed until they are gone: waitWritten() waits for that too.
            const QVector<int> done = m_spoolDone;
            lock.unlock();
            {
                QMutexLocker spool(&m_spoolMutex);
                for (int file : done)
                    m_spool.remove(file);
            }
            lock.relock();
            m_spoolDone.erase(m_spoolDone.begin(), m_spoolDone.begin() + done.size());
            m_done.wakeAll();
            continue;
        }
        if (!m_toClaim.isEmpty() && !m_stopping) {
            claim(lock, m_toClaim.takeFirst());
            continue;
        }
        if (m_queue.empty() && !m_open) {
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
            // Files left for want of room are claimed once the queue has room again.
            if (!m_moreToClaim.isEmpty() && !m_away) {
                const QPair<QString, QString> next = *m_moreToClaim.begin();
                for (auto it = m_writers.cbegin(); it != m_writers.cend(); ++it) {
                    if (it->target.group == next.first && it->target.database == next.second) {
                        m_toClaim << it.key();
                        break;
                    }
                }
                m_moreToClaim.remove(next);
                continue;
            }
            m_work.wait(&m_mutex);
            continue;
        }
        if (m_away) {
            // At the end nothing more is tried once the server has failed. New rows do not
            // hurry the next try: a burst while the server is away costs no attempts.
            if (m_stopping)
                break;
            const QDeadlineTimer retry(EventLogger::RetryIntervalMs);
            while (!m_stopping && m_toClaim.isEmpty() && !retry.hasExpired())
                m_work.wait(&m_mutex, retry);
            if (m_stopping || !m_toClaim.isEmpty() || (m_queue.empty() && !m_open))
                continue;
        }
        LogTarget target;
        bool marker = false;
        const QVector<LogRow> batch = nextBatch(target, marker);
        m_busy = true;
        lock.unlock();

        Outcome outcome;
        if (!open || target != current) {
            beginCall(LogNews::Failure::Connect, target.host);
            QSqlDatabase db =
                DbConnection::open(connection, target.host, target.database,
                                   QStringLiteral("logger"), DbConnection::loggerPassword(target.group));
            endCall();
            open = db.isOpen();
            current = target;
            if (!open) {
                outcome.results.fill(Outcome::Unsent, batch.size());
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
        outcome.failure.late = m_call.hung;
        settle(batch, marker, outcome);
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
