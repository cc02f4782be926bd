#include "eventlog/LogSpoolWriter.h"

#include "eventlog/LogSpool.h"
#include "platform/DurableFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <climits>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Room kept in a file for the marks of its rows once they are written: a key each, and a frame
// per group.
constexpr qint64 MarkRoom = 1024 * 1024;

// What a row takes in a file at most (texts in UTF-8 take up to three bytes a UTF-16 unit).
qint64 rowBytesAtMost(const LogRow &r)
{
    return 64 + 3 * qint64(r.time.size() + r.user.size() + r.id.size() + r.deskribe.size());
}

} // namespace

struct LogSpoolWriter::File
{
    QString path;
    QString group;
    QString database;
    int fd = -1;
    std::unique_ptr<QLockFile> lock;
    qint64 bytes = 0;    // on disk and synced
    qint64 planned = 0;  // bytes + what this group adds, at most
    int rows = 0;        // rows in it, this group's included
    int live = 0;        // rows that still need writing or a count
    bool full = false;   // takes no more rows
    QVector<LogRow> newRows;
    QVector<LogKey> newMarks;
    QVector<LogKey> newDropMarks; // written once the rows of the group are on disk everywhere
};

LogSpoolWriter::LogSpoolWriter()
{
    // Before the process's first lock there: later writers of the process would take its own.
    static const bool swept = (removeStaleLocks(), true);
    Q_UNUSED(swept);
    setObjectName(QStringLiteral("LogSpoolWriter"));
    m_clock.start();
}

LogSpoolWriter::~LogSpoolWriter()
{
    finish(2000);
    for (const auto &file : m_files) {
        if (file->fd >= 0)
            ::close(file->fd);
    }
}

void LogSpoolWriter::tell(Change &&change)
{
    // Under the lock. The thread sleeps until the group is due once it has one: only the
    // group's first change wakes it.
    if (m_changes.empty()) {
        m_firstTold = m_clock.elapsed();
        m_wake.wakeOne();
    }
    m_changes.push_back(std::move(change));
    ++m_told;
}

void LogSpoolWriter::keep(const QString &group, const QString &database, const LogRow &row)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return;
    Change change{Change::Keep, row.key, 0, group, database, row};
    tell(std::move(change));
}

void LogSpoolWriter::settle(const LogKey &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return;
    tell(Change{Change::Settle, key, 0, QString(), QString(), LogRow()});
}

void LogSpoolWriter::drop(const LogKey &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return;
    tell(Change{Change::Drop, key, 0, QString(), QString(), LogRow()});
}

void LogSpoolWriter::dropsCounted(int count)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping || count <= 0)
        return;
    tell(Change{Change::Counted, LogKey(), count, QString(), QString(), LogRow()});
}

bool LogSpoolWriter::waitKept(int ms, bool hurry)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    const quint64 target = m_told;
    if (hurry) {
        m_now = true;
        m_wake.wakeOne();
    }
    while (m_done < target) {
        if (!isRunning() || !m_kept.wait(&m_mutex, deadline))
            break;
    }
    if (hurry)
        m_now = false;
    return m_done >= target;
}

QSet<QString> LogSpoolWriter::files() const
{
    QMutexLocker lock(&m_mutex);
    return m_paths;
}

QStringList LogSpoolWriter::finish(int ms)
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_now = true;
        m_wake.wakeOne();
    }
    if (isRunning() && !wait(QDeadlineTimer(ms))) {
        // Held up by the disk: its files are as the last group left them.
        QMutexLocker lock(&m_mutex);
        return m_paths.values();
    }
    QStringList waiting;
    for (const auto &file : m_files) {
        if (file->live > 0)
            waiting << file->path;
    }
    return waiting;
}

bool LogSpoolWriter::allKept() const
{
    QMutexLocker lock(&m_mutex);
    return m_done >= m_told;
}

int LogSpoolWriter::keptOf(const QVector<LogKey> &keys) const
{
    if (isRunning())
        return -1;
    // A row has its file as soon as it is placed; it is on disk once its group was written.
    QSet<LogKey> unwritten;
    for (const auto &file : m_files) {
        for (const LogRow &row : file->newRows)
            unwritten.insert(row.key);
    }
    int kept = 0;
    for (const LogKey &key : keys)
        kept += m_where.contains(key) && !unwritten.contains(key);
    return kept;
}

void LogSpoolWriter::removeFiles()
{
    if (isRunning())
        return;
    for (const auto &file : m_files)
        removeFile(*file);
    m_files.clear();
    m_where.clear();
    DurableFile::syncFolder(LogSpool::folder());
}

bool LogSpoolWriter::releaseFiles(const QDeadlineTimer &by)
{
    finish(int(qMin(qint64(INT_MAX), by.remainingTime())));
    if (isRunning())
        return false;
    for (const auto &file : m_files)
        file->lock.reset();
    return true;
}

void LogSpoolWriter::removeStaleLocks()
{
    const QDir dir(LogSpool::folder());
    const QString host = QSysInfo::machineHostName();
    for (const QString &name : dir.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        const QString path = dir.filePath(name);
        QLockFile lock(path);
        qint64 pid = 0;
        QString lockHost, app;
        if (lock.getLockInfo(&pid, &lockHost, &app) && pid == QCoreApplication::applicationPid() &&
            (lockHost.isEmpty() || lockHost == host)) {
            QFile::remove(path);
            continue;
        }
        if (QFile::exists(path.chopped(int(qstrlen(".lock")))))
            continue;
        // Taken only when its program no longer runs; letting it go removes it.
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
}

void LogSpoolWriter::run()
{
    // The end's thread may wait for this one: an end signal comes to another.
    sigset_t ends;
    sigemptyset(&ends);
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&ends, number);
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_changes.empty() && !m_behind) {
            if (m_stopping)
                break;
            m_wake.wait(&m_mutex);
            continue;
        }
        // A group is what is told within GroupMs of its first change: a row the server takes
        // meanwhile never goes to disk, and a burst goes in one write. A write that failed is
        // tried again on its own, whether rows come or not; one that waits for it does not
        // hurry it.
        const qint64 now = m_clock.elapsed();
        // While a write fails, nothing is tried before its time, new rows or not: each try
        // costs the disk a file and a lock that fail again.
        const qint64 due = m_changes.empty() ? m_retryAt
                           : m_behind       ? qMax(m_retryAt, m_firstTold + GroupMs)
                                            : m_firstTold + GroupMs;
        const bool hurried = m_stopping || (m_now && !(m_behind && now < m_retryAt));
        if (!hurried && now < due) {
            m_wake.wait(&m_mutex, QDeadlineTimer(due - now));
            continue;
        }
        std::vector<Change> changes;
        changes.swap(m_changes);
        const quint64 upTo = m_told;
        lock.unlock();
        m_newProblem.clear();
        const bool whole = apply(changes);
        // Told once when it begins, again when its cause changes, and once when it is over.
        if (m_newProblem != m_problem && (!whole || m_newProblem.isEmpty())) {
            m_problem = whole ? QString() : m_newProblem;
            if (m_tellProblem)
                m_tellProblem(m_problem);
        }
        lock.relock();
        m_behind = !whole;
        if (whole) {
            m_done = upTo;
        }
        else
            m_retryAt = m_clock.elapsed() + RetryMs;
        m_kept.wakeAll();
        // At the end a disk that fails is not waited for: what could not be kept is in the
        // queue, which the end saves elsewhere.
        if (!whole && m_stopping)
            break;
    }
    m_kept.wakeAll();
}

LogSpoolWriter::File *LogSpoolWriter::openFile(const QString &group, const QString &database)
{
    QString error;
    errno = 0;
    if (!LogSpool::makeFolder(&error)) {
        failed(error, errno);
        return nullptr;
    }
    auto file = std::make_unique<File>();
    file->path = LogSpool::newPath();
    file->group = group;
    file->database = database;
    file->lock = std::make_unique<QLockFile>(file->path + QStringLiteral(".lock"));
    file->lock->setStaleLockTime(0);
    errno = 0;
    if (!file->lock->tryLock(0)) {
        // A new name is never another program's: a lock that cannot be had could not be made.
        const int error = errno;
        // Named by the folder: a new file is tried under a new name each time.
        failed(file->lock->error() == QLockFile::LockFailedError
                   ? QStringLiteral("файл %1 занят").arg(file->path)
                   : QStringLiteral("не удалось создать файл блокировки в папке %1")
                         .arg(LogSpool::folder()),
               error);
        return nullptr;
    }
    const QByteArray native = QFile::encodeName(file->path);
    file->fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file->fd < 0) {
        failed(QStringLiteral("не удалось создать файл в папке %1").arg(LogSpool::folder()), errno);
        return nullptr;
    }
    const QByteArray header = LogSpool::header(group, database, true);
    if (!write(*file, header) || !DurableFile::syncFolder(LogSpool::folder())) {
        ::close(file->fd);
        ::unlink(native.constData());
        return nullptr;
    }
    file->planned = file->bytes;
    {
        QMutexLocker lock(&m_mutex);
        m_paths.insert(file->path);
    }
    m_files.push_back(std::move(file));
    return m_files.back().get();
}

bool LogSpoolWriter::write(File &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (done == bytes.size() && ::fdatasync(file.fd) == 0) {
        file.bytes += bytes.size();
        return true;
    }
    // A short write sets no errno: the disk took what fitted.
    failed(QStringLiteral("не удалось записать файл %1").arg(file.path),
           done < bytes.size() && errno == 0 ? ENOSPC : errno);
    // Back to the last whole group: a frame cut short in the middle would spoil the file.
    if (::ftruncate(file.fd, file.bytes) == 0)
        ::lseek(file.fd, file.bytes, SEEK_SET);
    return false;
}

void LogSpoolWriter::failed(const QString &what, int error)
{
    if (!m_newProblem.isEmpty())
        return;
    // The cause in the operator's words: a disk full is told as such, whichever call met it.
    struct statvfs disk = {};
    const QByteArray folder = QFile::encodeName(LogSpool::folder());
    const bool full = error == ENOSPC || error == EDQUOT ||
                      (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0) ||
                      (::statvfs(QFile::encodeName(QFileInfo(LogSpool::folder()).path()).constData(),
                                 &disk) == 0 &&
                       disk.f_bavail == 0);
    QString cause;
    if (full)
        cause = QStringLiteral("нет места на диске");
    else if (error == EACCES || error == EPERM)
        cause = QStringLiteral("нет прав на запись");
    else if (error == EROFS)
        cause = QStringLiteral("диск доступен только для чтения");
    else if (error != 0)
        cause = QString::fromLocal8Bit(std::strerror(error));
    else
        cause = QStringLiteral("причина неизвестна");
    m_newProblem = what + QStringLiteral(": ") + cause;
    if (m_newProblem != m_problem)
        qWarning("лог: %s", qUtf8Printable(m_newProblem));
}

void LogSpoolWriter::removeFile(File &file)
{
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
    }
    QFile::remove(file.path);
    file.lock.reset();
    QMutexLocker lock(&m_mutex);
    m_paths.remove(file.path);
}

bool LogSpoolWriter::apply(std::vector<Change> &told)
{
    // Rows that could not be placed before come first.
    std::vector<Change> changes;
    changes.swap(m_homeless);
    for (Change &change : told)
        changes.push_back(std::move(change));

    // Rows the server took before their group was due never go to disk.
    QSet<LogKey> settledNow;
    for (const Change &change : changes) {
        if (change.kind == Change::Settle)
            settledNow.insert(change.key);
    }
    QSet<LogKey> passed;
    QHash<QPair<QString, QString>, File *> current;
    for (const auto &file : m_files) {
        if (!file->full)
            current.insert({file->group, file->database}, file.get());
    }
    bool counted = false;
    // An installation whose file could not be made is tried once a pass: its other rows wait
    // with the first for the next try.
    QSet<QPair<QString, QString>> unmade;
    const auto mark = [&](const LogKey &key, bool dropped) {
        File *file = m_where.take(key);
        if (!file)
            return;
        (dropped ? file->newDropMarks : file->newMarks) << key;
        --file->live;
    };
    for (Change &change : changes) {
        switch (change.kind) {
        case Change::Keep: {
            if (m_where.contains(change.key))
                break;
            if (settledNow.contains(change.key)) {
                passed.insert(change.key);
                break;
            }
            const auto installation = qMakePair(change.group, change.database);
            File *file = current.value(installation);
            const qint64 size = rowBytesAtMost(change.row);
            if (file && (file->rows >= LogSpool::MaxRows ||
                         file->planned + size > LogSpool::MaxFileBytes - MarkRoom)) {
                file->full = true;
                file = nullptr;
            }
            if (!file) {
                file = unmade.contains(installation) ? nullptr
                                                     : openFile(change.group, change.database);
                if (!file) {
                    unmade.insert(installation);
                    m_homeless.push_back(std::move(change));
                    break;
                }
                current.insert(installation, file);
            }
            file->newRows << change.row;
            file->planned += size;
            ++file->rows;
            ++file->live;
            m_where.insert(change.key, file);
            break;
        }
        case Change::Settle:
            if (!passed.contains(change.key))
                mark(change.key, false);
            break;
        case Change::Drop:
            m_drops.push_back(change.key);
            break;
        case Change::Counted:
            for (int i = 0; i < change.count && !m_drops.empty(); ++i) {
                mark(m_drops.front(), true);
                m_drops.pop_front();
            }
            counted = true;
            break;
        }
    }

    // The rows first, everywhere; the marks of rows that gave way only once the row that
    // counts them is on disk, so that neither is ever found without the other.
    bool whole = m_homeless.empty();
    for (const auto &file : m_files) {
        if (file->newRows.isEmpty() && file->newMarks.isEmpty() &&
            (counted || file->newDropMarks.isEmpty()))
            continue;
        QByteArray bytes = LogSpool::rowFrames(file->newRows);
        if (!file->newMarks.isEmpty())
            bytes += LogSpool::settledFrame(file->newMarks);
        if (!counted && !file->newDropMarks.isEmpty())
            bytes += LogSpool::settledFrame(file->newDropMarks);
        if (write(*file, bytes)) {
            file->newRows.clear();
            file->newMarks.clear();
            if (!counted)
                file->newDropMarks.clear();
        } else {
            whole = false;
        }
        file->planned = file->bytes + file->newRows.size() * 64;
    }
    if (counted && whole) {
        for (const auto &file : m_files) {
            if (file->newDropMarks.isEmpty())
                continue;
            if (write(*file, LogSpool::settledFrame(file->newDropMarks)))
                file->newDropMarks.clear();
            else
                whole = false;
        }
    }
    // A file whose rows are all written goes.
    for (auto it = m_files.begin(); it != m_files.end();) {
        File &file = **it;
        if (file.live == 0 && file.newRows.isEmpty() && file.newDropMarks.isEmpty()) {
            removeFile(file);
            it = m_files.erase(it);
        } else {
            ++it;
        }
    }
    return whole;
}
