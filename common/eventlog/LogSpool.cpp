#include "eventlog/LogSpool.h"

#include "platform/AtomicFile.h"
#include "platform/DurableFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Magic[] = "ZLKEVLOG"; // 8 bytes, no terminator in the file
constexpr int MagicSize = 8;
constexpr quint32 Version = 1;
constexpr int HashSize = 32; // SHA-256 of everything before it
const char *const TimeFormat = "yyyy-MM-dd hh:mm:ss";
// The least a row takes: its time text, four empty texts' lengths, three numbers of 4 bytes and
// one of 8.
constexpr int SmallestRow = 4 + 19 + 3 * 4 + 3 * 4 + 8;

QString damaged()
{
    return QStringLiteral("файл повреждён");
}

void putNumber(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void putNumber(QByteArray &out, quint64 v)
{
    char b[8];
    qToBigEndian(v, b);
    out.append(b, 8);
}

void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putNumber(out, quint32(utf8.size()));
    out.append(utf8);
}

// Reads the body of a file, every length held against the bytes that remain.
class Reader
{
public:
    Reader(const QByteArray &bytes, int from, int end) : m_bytes(bytes), m_at(from), m_end(end) {}

    int left() const { return m_end - m_at; }
    bool number(quint32 *v)
    {
        if (left() < 4)
            return false;
        *v = qFromBigEndian<quint32>(m_bytes.constData() + m_at);
        m_at += 4;
        return true;
    }
    bool number(quint64 *v)
    {
        if (left() < 8)
            return false;
        *v = qFromBigEndian<quint64>(m_bytes.constData() + m_at);
        m_at += 8;
        return true;
    }
    bool text(QString *v)
    {
        quint32 size = 0;
        if (!number(&size) || size > quint32(left()))
            return false;
        QTextCodec::ConverterState state;
        *v = QTextCodec::codecForName("UTF-8")->toUnicode(m_bytes.constData() + m_at, int(size),
                                                          &state);
        m_at += int(size);
        return state.invalidChars == 0 && state.remainingChars == 0;
    }

private:
    const QByteArray &m_bytes;
    int m_at;
    int m_end;
};

enum class Read { Whole, Gone, LeftAlone };

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// Reads `path` when it is a plain file of this user that nobody else may read or write.
Read readOwn(const QString &path, QByteArray *bytes, LogSpool::Problem *problem)
{
    problem->path = path;
    const QByteArray native = QFile::encodeName(path);
    // No link is followed, and a pipe put in its place does not hold the program up.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Read::Gone;
        if (error == ELOOP) {
            problem->what = QStringLiteral("не обычный файл");
            problem->details = QStringLiteral("символическая ссылка");
        } else {
            problem->what = QStringLiteral("файл не читается");
            problem->details = QString::fromLocal8Bit(std::strerror(error));
        }
        return Read::LeftAlone;
    }
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        problem->what = QStringLiteral("файл не читается");
        problem->details = QString::fromLocal8Bit(std::strerror(errno));
        return Read::LeftAlone;
    }
    if (!S_ISREG(st.st_mode)) {
        problem->what = QStringLiteral("не обычный файл");
        problem->details = QStringLiteral("тип и права: %1").arg(uint(st.st_mode), 0, 8);
        return Read::LeftAlone;
    }
    if (st.st_uid != ::geteuid()) {
        problem->what = QStringLiteral("файл принадлежит другому пользователю");
        problem->details = QStringLiteral("владелец: uid %1, права: %2")
                               .arg(st.st_uid)
                               .arg(modeText(st.st_mode));
        return Read::LeftAlone;
    }
    if ((st.st_mode & 077) != 0) {
        problem->what = QStringLiteral("файл доступен другим пользователям");
        problem->details = QStringLiteral("права: %1, ожидались 0600").arg(modeText(st.st_mode));
        return Read::LeftAlone;
    }
    if (st.st_size > LogSpool::MaxFileBytes) {
        problem->what = damaged();
        problem->details = QStringLiteral("размер %1 байт больше допустимого").arg(st.st_size);
        return Read::LeftAlone;
    }
    bytes->resize(int(st.st_size));
    qint64 got = 0;
    while (got < st.st_size) {
        const ssize_t n = ::read(fd, bytes->data() + got, size_t(st.st_size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem->what = QStringLiteral("файл не читается");
            problem->details = QString::fromLocal8Bit(std::strerror(errno));
            return Read::LeftAlone;
        }
        if (n == 0)
            break;
        got += n;
    }
    // A file that changed its size under the read is not what fstat saw.
    bytes->resize(int(got));
    return Read::Whole;
}

// A name the folder gives its own files: never a temporary name or a lock.
bool spoolName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^events-\\d{8}-\\d{9}-\\d+-\\d+\\.spool$"));
    return pattern.match(name).hasMatch();
}

} // namespace

LogSpool::LogSpool() = default;

LogSpool::~LogSpool() = default;

QString LogSpool::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zelkon/eventlog");
}

QByteArray LogSpool::encode(const QString &group, const QString &database,
                            const QVector<LogRow> &rows)
{
    QByteArray out(Magic, MagicSize);
    putNumber(out, Version);
    putText(out, group);
    putText(out, database);
    putNumber(out, quint32(rows.size()));
    for (const LogRow &r : rows) {
        putText(out, r.time);
        putText(out, r.user);
        putNumber(out, quint32(r.type));
        putText(out, r.id);
        putNumber(out, quint32(r.program));
        putNumber(out, quint32(r.event));
        putNumber(out, quint64(r.value));
        putText(out, r.deskribe);
    }
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha256));
    return out;
}

bool LogSpool::decode(const QByteArray &bytes, QString *group, QString *database,
                      QVector<LogRow> *rows, QString *what)
{
    rows->clear();
    if (bytes.size() < MagicSize + 4 + HashSize || !bytes.startsWith(QByteArray(Magic, MagicSize))) {
        *what = bytes.startsWith(QByteArray(Magic, MagicSize)) ? QStringLiteral("файл обрезан")
                                                               : QStringLiteral("неизвестный формат");
        return false;
    }
    const int end = bytes.size() - HashSize;
    Reader in(bytes, MagicSize, end);
    quint32 version = 0;
    in.number(&version);
    if (version != Version) {
        *what = QStringLiteral("неизвестная версия формата: %1").arg(version);
        return false;
    }
    if (QCryptographicHash::hash(QByteArray::fromRawData(bytes.constData(), end),
                                 QCryptographicHash::Sha256) != bytes.mid(end)) {
        *what = QStringLiteral("контрольная сумма не совпадает: файл обрезан или изменён");
        return false;
    }
    quint32 count = 0;
    if (!in.text(group) || !in.text(database) || !in.number(&count) ||
        quint64(count) * SmallestRow > quint64(in.left())) {
        *what = QStringLiteral("неверный заголовок");
        return false;
    }
    QVector<LogRow> out;
    out.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        LogRow r;
        quint32 type = 0, program = 0, event = 0;
        quint64 value = 0;
        if (!in.text(&r.time) || !in.text(&r.user) || !in.number(&type) || !in.text(&r.id) ||
            !in.number(&program) || !in.number(&event) || !in.number(&value) ||
            !in.text(&r.deskribe)) {
            *what = QStringLiteral("неверная запись %1").arg(i + 1);
            return false;
        }
        if (!QDateTime::fromString(r.time, QString::fromLatin1(TimeFormat)).isValid()) {
            *what = QStringLiteral("неверное время события в записи %1").arg(i + 1);
            return false;
        }
        r.type = type;
        r.program = program;
        r.event = event;
        r.value = value;
        out << r;
    }
    if (in.left() != 0) {
        *what = QStringLiteral("лишние данные после записи %1").arg(count);
        return false;
    }
    *rows = out;
    return true;
}

QVector<LogRow> LogSpool::take(const QString &group, const QString &database,
                               QVector<Problem> *problems)
{
    QVector<LogRow> taken;
    const QDir dir(folder());
    const QStringList names =
        dir.entryList({QStringLiteral("events-*.spool")},
                      QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDir::Name);
    for (const QString &name : names) {
        if (!spoolName(name))
            continue;
        const QString path = dir.filePath(name);
        // Already taken by this program, and not yet finished.
        if (std::any_of(m_taken.begin(), m_taken.end(),
                        [&](const Taken &t) { return t.path == path && t.lock; }))
            continue;
        QByteArray bytes;
        Problem problem;
        const Read read = readOwn(path, &bytes, &problem);
        if (read == Read::Gone)
            continue;
        QString fileGroup, fileDatabase;
        QVector<LogRow> rows;
        if (read == Read::Whole &&
            !decode(bytes, &fileGroup, &fileDatabase, &rows, &problem.details))
            problem.what = damaged();
        if (!problem.what.isEmpty()) {
            problems->append(problem);
            continue;
        }
        if (fileGroup != group || fileDatabase != database)
            continue;
        // Another program of the suite may be writing these rows.
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // It may have finished them just before.
        if (!QFile::exists(path))
            continue;
        const int file = int(m_taken.size());
        for (LogRow &r : rows) {
            r.spool = file;
            taken << r;
        }
        m_taken.push_back(Taken{path, group, database, std::move(lock)});
    }
    return taken;
}

void LogSpool::finished(int file)
{
    if (file < 0 || file >= int(m_taken.size()) || !m_taken[size_t(file)].lock)
        return;
    Taken &t = m_taken[size_t(file)];
    QFile::remove(t.path);
    DurableFile::syncFolder(folder());
    t.lock.reset();
}

void LogSpool::finishAll(const QString &group, const QString &database)
{
    for (size_t i = 0; i < m_taken.size(); ++i) {
        if (m_taken[i].group == group && m_taken[i].database == database)
            finished(int(i));
    }
}

bool LogSpool::save(const QString &group, const QString &database, const QVector<LogRow> &rows,
                    QString *path, QString *error)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("не удалось создать папку %1").arg(dir);
        return false;
    }
    // The folder is the user's alone: nobody else sees which events wait, or puts files there.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
    static int saved = 0;
    const QString name = QStringLiteral("events-%1-%2-%3.spool")
                             .arg(QDateTime::currentDateTime().toString(
                                      QStringLiteral("yyyyMMdd-hhmmsszzz")))
                             .arg(::getpid())
                             .arg(++saved);
    *path = QDir(dir).filePath(name);
    switch (AtomicFile::write(*path, encode(group, database, rows), 0600)) {
    case AtomicFile::Written:
        DurableFile::syncFolder(dir);
        return true;
    case AtomicFile::OpenFailed:
        *error = QStringLiteral("не удалось создать файл %1").arg(*path);
        return false;
    case AtomicFile::WriteFailed:
        break;
    }
    *error = QStringLiteral("не удалось записать файл %1 (нет места на диске?)").arg(*path);
    return false;
}
