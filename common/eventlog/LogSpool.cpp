#include "eventlog/LogSpool.h"

#include "platform/AtomicFile.h"
#include "platform/DurableFile.h"

#include <QAtomicInt>
#include <QBuffer>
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
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Magic[] = "ZLKEVLOG"; // 8 bytes, no terminator in the file
constexpr int MagicSize = 8;
// 1: one block of rows without keys and one checksum over the whole file (programs before the
// keys); 2: frames; 3: frames whose head carries a check of its own, so that a damaged length is
// told apart from a last frame that never reached the disk whole.
constexpr quint32 OldVersion = 1;
constexpr quint32 UncheckedHeadVersion = 2;
constexpr quint32 Version = 3;
constexpr int HashSize = 32; // SHA-256
constexpr int HeadCheckSize = 4;
constexpr int UncheckedFrameHead = 1 + 4;               // kind, payload length
constexpr int FrameHead = 1 + 4 + HeadCheckSize;       // and the head's check
constexpr char HeaderFrame = 'H';
constexpr char RowsFrame = 'R';
constexpr char SettledFrame = 'S';
constexpr quint8 AppendedFlag = 1;
constexpr quint8 MarkerFlag = 1;
// The least a row takes: its time text, four texts' lengths, three numbers of 4 bytes and one
// of 8; in frames also its key and flags.
constexpr int SmallestOldRow = 4 + 19 + 3 * 4 + 3 * 4 + 8;
constexpr int SmallestRow = 8 + 8 + 1 + SmallestOldRow;
// The smallest piece a disk writes whole: a write a power cut stopped leaves zeros from a
// boundary of such pieces on.
constexpr int DiskBlock = 512;

QString damaged()
{
    return QStringLiteral("файл повреждён");
}

QString cutOrChanged()
{
    return QStringLiteral("контрольная сумма не совпадает: файл обрезан или изменён");
}

void putNumber(QByteArray &out, quint8 v)
{
    out.append(char(v));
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

// The first bytes of the SHA-256 of a frame's kind and length.
QByteArray headCheck(const char *head)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(head, UncheckedFrameHead),
                                    QCryptographicHash::Sha256)
        .left(HeadCheckSize);
}

QByteArray frame(char kind, const QByteArray &payload)
{
    QByteArray out;
    out.reserve(FrameHead + payload.size() + HashSize);
    out.append(kind);
    putNumber(out, quint32(payload.size()));
    out.append(headCheck(out.constData()));
    out.append(payload);
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha256));
    return out;
}

void putRow(QByteArray &out, const LogRow &r)
{
    putNumber(out, r.key.run);
    putNumber(out, r.key.serial);
    putNumber(out, quint8(r.marker ? MarkerFlag : 0));
    putText(out, r.time);
    putText(out, r.user);
    putNumber(out, quint32(r.type));
    putText(out, r.id);
    putNumber(out, quint32(r.program));
    putNumber(out, quint32(r.event));
    putNumber(out, quint64(r.value));
    putText(out, r.deskribe);
}

// Reads bytes, every length held against the bytes that remain.
class Reader
{
public:
    Reader(const QByteArray &bytes, int from, int end) : m_bytes(bytes), m_at(from), m_end(end) {}

    int left() const { return m_end - m_at; }
    bool number(quint8 *v)
    {
        if (left() < 1)
            return false;
        *v = quint8(m_bytes.at(m_at));
        m_at += 1;
        return true;
    }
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
    // Strict UTF-8, every character kept: a leading U+FEFF is a character of the text, not a
    // mark to take away.
    bool text(QString *v)
    {
        quint32 size = 0;
        if (!number(&size) || size > quint32(left()))
            return false;
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        *v = QTextCodec::codecForMib(106)->toUnicode(m_bytes.constData() + m_at, int(size),
                                                     &state);
        m_at += int(size);
        return state.invalidChars == 0 && state.remainingChars == 0;
    }

private:
    const QByteArray &m_bytes;
    int m_at;
    int m_end;
};

// The columns of a row after its key; false when any is wrong.
bool readColumns(Reader &in, LogRow *r)
{
    quint32 type = 0, program = 0, event = 0;
    quint64 value = 0;
    if (!in.text(&r->time) || !in.text(&r->user) || !in.number(&type) || !in.text(&r->id) ||
        !in.number(&program) || !in.number(&event) || !in.number(&value) ||
        !in.text(&r->deskribe))
        return false;
    r->type = type;
    r->program = program;
    r->event = event;
    r->value = value;
    return true;
}

// What a file holds.
struct Content
{
    QString group;
    QString database;
    QVector<LogRow> rows; // in order, the settled ones left out
    QString note;         // what was passed over in a file that is taken: to be named
    // Whose the file is, once its header was read: a program's rows saved whole at its end, or
    // the file a program appended to while it ran (left by a program that did not end).
    LogSpool::Source source = LogSpool::Source::Unknown;
};

// The earlier format: a header with the count, the rows, one checksum over everything before
// it. Its rows get keys from the checksum and their places.
bool decodeOld(const QByteArray &bytes, Content *out, QString *what)
{
    if (bytes.size() < MagicSize + 4 + HashSize) {
        *what = QStringLiteral("файл обрезан");
        return false;
    }
    const int end = bytes.size() - HashSize;
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromRawData(bytes.constData(), end),
                                                     QCryptographicHash::Sha256);
    if (hash != bytes.mid(end)) {
        *what = cutOrChanged();
        return false;
    }
    Reader in(bytes, MagicSize + 4, end);
    quint32 count = 0;
    if (!in.text(&out->group) || !in.text(&out->database) || !in.number(&count) ||
        quint64(count) * SmallestOldRow > quint64(in.left())) {
        *what = QStringLiteral("неверный заголовок");
        return false;
    }
    if (count > quint32(LogSpool::MaxRows)) {
        *what = QStringLiteral("записей %1, больше допустимого (%2)").arg(count).arg(LogSpool::MaxRows);
        return false;
    }
    const quint64 run = qFromBigEndian<quint64>(hash.constData()) | 1;
    out->rows.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        LogRow r;
        if (!readColumns(in, &r)) {
            *what = QStringLiteral("неверная запись %1").arg(i + 1);
            return false;
        }
        if (!LogSpool::validTime(r.time)) {
            *what = QStringLiteral("неверное время события в записи %1").arg(i + 1);
            return false;
        }
        r.key = LogKey{run, i + 1};
        out->rows << r;
    }
    if (in.left() != 0) {
        *what = QStringLiteral("лишние данные после записи %1").arg(count);
        return false;
    }
    return true;
}

// Reads exactly `size` bytes.
bool readExactly(QIODevice &in, qint64 size, QByteArray *bytes)
{
    bytes->resize(int(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = in.read(bytes->data() + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// Reads a file of `size` bytes from `in`. With `headerOnly`, only what names the installation
// (it is checked once the file is held). False with the fault in *what.
bool readContent(QIODevice &in, qint64 size, Content *out, QString *what, bool headerOnly = false)
{
    QByteArray start;
    if (size < MagicSize || !readExactly(in, MagicSize, &start) ||
        start != QByteArray(Magic, MagicSize)) {
        *what = QStringLiteral("неизвестный формат");
        return false;
    }
    QByteArray versionBytes;
    if (size < MagicSize + 4 || !readExactly(in, 4, &versionBytes)) {
        *what = QStringLiteral("файл обрезан");
        return false;
    }
    const quint32 version = qFromBigEndian<quint32>(versionBytes.constData());
    if (version == OldVersion) {
        QByteArray rest;
        if (!readExactly(in, size - MagicSize - 4, &rest)) {
            *what = QStringLiteral("файл не читается");
            return false;
        }
        return decodeOld(start + versionBytes + rest, out, what);
    }
    if (version != Version && version != UncheckedHeadVersion) {
        *what = QStringLiteral("неизвестная версия формата: %1").arg(version);
        return false;
    }
    const int frameHead = version == Version ? FrameHead : UncheckedFrameHead;

    qint64 at = MagicSize + 4;
    bool appended = false;
    bool haveHeader = false;
    quint32 wholeCount = 0; // of a file written whole
    int rowCount = 0;
    QVector<LogRow> rows;
    QSet<LogKey> settled;
    QByteArray payload;
    qint64 zeroTail = 0;
    // A write a power cut stopped may leave the file as long as the write meant it, with zeros
    // from a block boundary to the end (some file systems do). In a file being appended, a frame
    // that runs into such zeros is that last write: the frames before it were synced, so they
    // are given, and the torn frame is passed over.
    qint64 tornAt = -1;
    // Where such zeros begin, when the file from `frameAt` on ends in zeros from a block
    // boundary: the boundary, else -1.
    const auto tearFrom = [&](qint64 frameAt) -> qint64 {
        if (!appended || !in.seek(frameAt))
            return -1;
        QByteArray rest;
        if (!readExactly(in, size - frameAt, &rest))
            return -1;
        qint64 zeros = rest.size();
        while (zeros > 0 && rest.at(int(zeros - 1)) == '\0')
            --zeros;
        const qint64 from = frameAt + qMax<qint64>(zeros, 1);
        const qint64 boundary = (from + DiskBlock - 1) / DiskBlock * DiskBlock;
        return boundary < size ? boundary : -1;
    };
    // A head that fails: the zeros begin inside it (at most at `zerosBy`).
    const auto tornHead = [&](qint64 frameAt, qint64 zerosBy) {
        const qint64 boundary = tearFrom(frameAt);
        if (boundary < 0 || boundary > zerosBy)
            return false;
        tornAt = boundary;
        return true;
    };
    // A frame whose check fails: the frame's own check tells a tear from damage. Zeros that
    // begin before its stored check leave the whole check zero, which no SHA-256 is; zeros that
    // begin inside it leave the payload as it was written, so the stored check's bytes before
    // them are the computed check's. Anything else is damage.
    const auto tornFrame = [&](qint64 frameAt, qint64 frameEnd, const QByteArray &stored,
                               const QByteArray &computed) {
        const qint64 boundary = tearFrom(frameAt);
        const qint64 checkAt = frameEnd - HashSize;
        if (boundary < 0 || boundary >= frameEnd)
            return false;
        if (boundary > checkAt) {
            const int kept = int(boundary - checkAt);
            if (stored.left(kept) != computed.left(kept))
                return false;
        }
        tornAt = boundary;
        return true;
    };
    // A file being appended that ends inside its last frame lost the end of its last write:
    // the frames before it are given, and the cut is named.
    qint64 cutAt = -1;
    while (at < size) {
        // A frame cut short is the end of a file whose program died while appending to it; in
        // a file written whole it is damage.
        const auto cutShort = [&] {
            if (appended) {
                cutAt = at;
                return true;
            }
            *what = QStringLiteral("файл обрезан");
            return false;
        };
        QByteArray head;
        if (size - at < frameHead) {
            if (cutShort())
                break;
            return false;
        }
        if (!readExactly(in, frameHead, &head)) {
            *what = QStringLiteral("файл не читается");
            return false;
        }
        // Zeros where a frame should begin: what some file systems leave of writes a power cut
        // stopped. The whole frames before them were synced; nothing after them is.
        if (appended && head.count('\0') == head.size()) {
            QByteArray rest;
            if (!readExactly(in, size - at - frameHead, &rest)) {
                *what = QStringLiteral("файл не читается");
                return false;
            }
            if (rest.count('\0') == rest.size()) {
                zeroTail = size - at;
                break;
            }
            *what = QStringLiteral("неверный заголовок блока на смещении %1").arg(at);
            return false;
        }
        const char kind = head.at(0);
        const quint32 length = qFromBigEndian<quint32>(head.constData() + 1);
        // A changed length would pass for a frame cut short: the head's own check tells.
        const bool checkedHead = frameHead == FrameHead;
        if (checkedHead && head.mid(UncheckedFrameHead) != headCheck(head.constData())) {
            if (tornHead(at, at + frameHead - 1))
                break;
            *what = QStringLiteral("неверный заголовок блока на смещении %1").arg(at);
            return false;
        }
        if (length > quint32(LogSpool::MaxFrameBytes)) {
            if (!checkedHead && tornHead(at, at + frameHead - 1))
                break;
            *what = QStringLiteral("неверная длина блока на смещении %1").arg(at);
            return false;
        }
        if (size - at < frameHead + qint64(length) + HashSize) {
            // Without a check of the head a changed length cannot be told from a cut: such a
            // file is kept whole rather than taken in part.
            if (!checkedHead && appended) {
                if (tornHead(at, at + frameHead - 1))
                    break;
                *what = QStringLiteral("длина блока на смещении %1 выходит за конец файла: файл "
                                       "обрезан или повреждён")
                            .arg(at);
                return false;
            }
            if (cutShort())
                break;
            return false;
        }
        QByteArray hash;
        if (!readExactly(in, length, &payload) || !readExactly(in, HashSize, &hash)) {
            *what = QStringLiteral("файл не читается");
            return false;
        }
        QCryptographicHash check(QCryptographicHash::Sha256);
        check.addData(head);
        check.addData(payload);
        const QByteArray computed = check.result();
        if (computed != hash) {
            if (tornFrame(at, at + frameHead + qint64(length) + HashSize, hash, computed))
                break;
            *what = cutOrChanged();
            return false;
        }
        at += frameHead + length + HashSize;

        Reader in(payload, 0, payload.size());
        if (!haveHeader) {
            quint8 flags = 0;
            if (kind != HeaderFrame || !in.text(&out->group) || !in.text(&out->database) ||
                !in.number(&flags) || !in.number(&wholeCount) || in.left() != 0) {
                *what = QStringLiteral("неверный заголовок");
                return false;
            }
            appended = flags & AppendedFlag;
            out->source = appended ? LogSpool::Source::Appended : LogSpool::Source::SavedWhole;
            // No program writes more: none of them is read.
            if (wholeCount > quint32(LogSpool::MaxRows)) {
                *what = QStringLiteral("записей %1, больше допустимого (%2)")
                            .arg(wholeCount)
                            .arg(LogSpool::MaxRows);
                return false;
            }
            haveHeader = true;
            if (headerOnly)
                return true;
            continue;
        }
        quint32 count = 0;
        if (kind == RowsFrame) {
            if (!in.number(&count) || quint64(count) * SmallestRow > quint64(in.left())) {
                *what = QStringLiteral("неверный блок записей после записи %1").arg(rowCount);
                return false;
            }
            if (rowCount + qint64(count) > (appended ? LogSpool::MaxRows : qint64(wholeCount))) {
                *what = appended ? QStringLiteral("записей больше допустимого (%1)")
                                       .arg(LogSpool::MaxRows)
                                 : QStringLiteral("записей больше, чем в заголовке (%1)")
                                       .arg(wholeCount);
                return false;
            }
            for (quint32 i = 0; i < count; ++i) {
                LogRow r;
                quint8 flags = 0;
                ++rowCount;
                if (!in.number(&r.key.run) || !in.number(&r.key.serial) || !in.number(&flags) ||
                    !readColumns(in, &r)) {
                    *what = QStringLiteral("неверная запись %1").arg(rowCount);
                    return false;
                }
                if (!LogSpool::validTime(r.time)) {
                    *what = QStringLiteral("неверное время события в записи %1").arg(rowCount);
                    return false;
                }
                r.marker = flags & MarkerFlag;
                rows << r;
            }
        } else if (kind == SettledFrame) {
            if (!in.number(&count) || quint64(count) * 16 != quint64(in.left())) {
                *what = QStringLiteral("неверный блок записанных событий");
                return false;
            }
            for (quint32 i = 0; i < count; ++i) {
                LogKey key;
                in.number(&key.run);
                in.number(&key.serial);
                settled.insert(key);
            }
        } else {
            *what = QStringLiteral("неизвестный блок на смещении %1").arg(at - frameHead - length -
                                                                          HashSize);
            return false;
        }
        if (in.left() != 0) {
            *what = QStringLiteral("лишние данные после записи %1").arg(rowCount);
            return false;
        }
    }
    if (!haveHeader || (!appended && quint32(rowCount) != wholeCount)) {
        *what = QStringLiteral("файл обрезан");
        return false;
    }
    if (zeroTail > 0)
        out->note = QStringLiteral("после записей %1 нулевых байт").arg(zeroTail);
    if (cutAt >= 0)
        out->note = QStringLiteral("файл обрезан внутри последнего блока (с байта %1), события "
                                   "до него взяты")
                        .arg(cutAt);
    if (tornAt >= 0)
        out->note = QStringLiteral("запись оборвана: с байта %1 до конца файла нули, события "
                                   "до этого места взяты")
                        .arg(tornAt);
    QSet<LogKey> seen;
    for (const LogRow &r : qAsConst(rows)) {
        if (!settled.contains(r.key) && !seen.contains(r.key)) {
            seen.insert(r.key);
            out->rows << r;
        }
    }
    return true;
}

enum class Opened { Ready, Gone, LeftAlone };

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// Opens `path` for reading into *file when it is a plain file of this user that nobody else
// may read or write and whose size is one a program writes.
Opened openOwn(const QString &path, QFile *file, qint64 *size, LogSpool::Problem *problem)
{
    problem->path = path;
    const QByteArray native = QFile::encodeName(path);
    // No link is followed, and a pipe put in its place does not hold the program up.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Opened::Gone;
        if (error == ELOOP) {
            problem->what = QStringLiteral("не обычный файл");
            problem->details = QStringLiteral("символическая ссылка");
        } else {
            problem->what = QStringLiteral("файл не читается");
            problem->details = QString::fromLocal8Bit(std::strerror(error));
        }
        return Opened::LeftAlone;
    }
    struct stat st;
    const auto leftAlone = [&](const QString &what, const QString &details) {
        ::close(fd);
        problem->what = what;
        problem->details = details;
        return Opened::LeftAlone;
    };
    if (::fstat(fd, &st) != 0)
        return leftAlone(QStringLiteral("файл не читается"),
                         QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return leftAlone(QStringLiteral("не обычный файл"),
                         QStringLiteral("тип и права: %1").arg(uint(st.st_mode), 0, 8));
    if (st.st_uid != ::geteuid())
        return leftAlone(QStringLiteral("файл принадлежит другому пользователю"),
                         QStringLiteral("владелец: uid %1, права: %2")
                             .arg(st.st_uid)
                             .arg(modeText(st.st_mode)));
    if ((st.st_mode & 077) != 0)
        return leftAlone(QStringLiteral("файл доступен другим пользователям"),
                         QStringLiteral("права: %1, ожидались 0600").arg(modeText(st.st_mode)));
    // No program writes more: nothing of it is read.
    if (st.st_size > LogSpool::MaxFileBytes)
        return leftAlone(damaged(), QStringLiteral("размер %1 байт больше допустимого (%2)")
                                        .arg(st.st_size)
                                        .arg(LogSpool::MaxFileBytes));
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problem->what = QStringLiteral("файл не читается");
        problem->details = file->errorString();
        return Opened::LeftAlone;
    }
    *size = st.st_size;
    return Opened::Ready;
}

// A name the folder gives its own files: never a temporary name or a lock.
bool spoolName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^events-\\d{8}-\\d{9}-\\d+-\\d+\\.spool$"));
    return pattern.match(name).hasMatch();
}

int digits(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

LogSpool::LogSpool() = default;

QString LogSpool::sourceText(Source source)
{
    switch (source) {
    case Source::SavedWhole:
        return QStringLiteral("события, сохранённые программой при закрытии");
    case Source::Appended:
        return QStringLiteral("файл очереди программы, которая не завершилась штатно");
    case Source::Unknown:
        break;
    }
    return QString();
}

LogSpool::~LogSpool() = default;

QString LogSpool::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zelkon/eventlog");
}

bool LogSpool::makeFolder(QString *error)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("не удалось создать папку %1").arg(dir);
        return false;
    }
    // The folder is the user's alone: nobody else sees which events wait, or puts files there.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
    return true;
}

QString LogSpool::newPath()
{
    // Made with the C library alone: a program that ends without its application object (its
    // display gone) names its last file after Qt's locale data may have gone.
    static QAtomicInt made;
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    ::localtime_r(&now.tv_sec, &local);
    char name[96];
    std::snprintf(name, sizeof name, "events-%04d%02d%02d-%02d%02d%02d%03ld-%lld-%d.spool",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, long(now.tv_nsec / 1000000),
                  static_cast<long long>(::getpid()), made.fetchAndAddRelaxed(1) + 1);
    return folder() + QLatin1Char('/') + QString::fromLatin1(name);
}

bool LogSpool::validTime(const QString &time)
{
    if (time.size() != 19 || time.at(4) != QLatin1Char('-') || time.at(7) != QLatin1Char('-') ||
        time.at(10) != QLatin1Char(' ') || time.at(13) != QLatin1Char(':') ||
        time.at(16) != QLatin1Char(':'))
        return false;
    const int year = digits(time, 0, 4), month = digits(time, 5, 2), day = digits(time, 8, 2);
    const int hour = digits(time, 11, 2), minute = digits(time, 14, 2),
              second = digits(time, 17, 2);
    // The server's DATETIME takes the years 1000 to 9999.
    if (year < 1000 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

QByteArray LogSpool::header(const QString &group, const QString &database, bool appended,
                            int rows)
{
    QByteArray out(Magic, MagicSize);
    putNumber(out, Version);
    QByteArray payload;
    putText(payload, group);
    putText(payload, database);
    putNumber(payload, quint8(appended ? AppendedFlag : 0));
    putNumber(payload, quint32(appended ? 0 : rows));
    out.append(frame(HeaderFrame, payload));
    return out;
}

QByteArray LogSpool::rowFrames(const QVector<LogRow> &rows, int *skipped)
{
    QByteArray out;
    QByteArray payload;
    quint32 count = 0;
    const auto flush = [&] {
        if (count == 0)
            return;
        QByteArray counted;
        putNumber(counted, count);
        out.append(frame(RowsFrame, counted + payload));
        payload.clear();
        count = 0;
    };
    if (skipped)
        *skipped = 0;
    for (const LogRow &r : rows) {
        QByteArray one;
        putRow(one, r);
        // Longer than any column of the server takes: it could never be written.
        if (one.size() > MaxFrameBytes - 4) {
            if (skipped)
                ++*skipped;
            continue;
        }
        if (count > 0 && payload.size() + one.size() > FrameBytes)
            flush();
        payload.append(one);
        ++count;
    }
    flush();
    return out;
}

QByteArray LogSpool::settledFrame(const QVector<LogKey> &keys)
{
    QByteArray payload;
    putNumber(payload, quint32(keys.size()));
    for (const LogKey &key : keys) {
        putNumber(payload, key.run);
        putNumber(payload, key.serial);
    }
    return frame(SettledFrame, payload);
}

QByteArray LogSpool::encode(const QString &group, const QString &database,
                            const QVector<LogRow> &rows)
{
    int skipped = 0;
    const QByteArray frames = rowFrames(rows, &skipped);
    return header(group, database, false, rows.size() - skipped) + frames;
}

bool LogSpool::decode(const QByteArray &bytes, QString *group, QString *database,
                      QVector<LogRow> *rows, QString *what)
{
    rows->clear();
    if (bytes.size() > MaxFileBytes) {
        *what = QStringLiteral("размер %1 байт больше допустимого (%2)")
                    .arg(bytes.size())
                    .arg(MaxFileBytes);
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Content content;
    if (!readContent(buffer, bytes.size(), &content, what))
        return false;
    *group = content.group;
    *database = content.database;
    *rows = content.rows;
    *what = content.note;
    return true;
}

QVector<LogRow> LogSpool::claim(const QString &group, const QString &database, int room,
                                const QSet<QString> &passOver, QVector<Problem> *problems,
                                bool *more)
{
    QVector<LogRow> claimed;
    QSet<LogKey> keys;
    *more = false;
    const QDir dir(folder());
    const QStringList names =
        dir.entryList({QStringLiteral("events-*.spool")},
                      QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDir::Name);
    const auto tell = [&](const Problem &problem) {
        const QString seen = problem.path + QLatin1Char('\n') + problem.what +
                             QLatin1Char('\n') + problem.details;
        if (m_named.contains(seen))
            return;
        m_named.insert(seen);
        problems->append(problem);
    };
    for (const QString &name : names) {
        if (!spoolName(name))
            continue;
        const QString path = dir.filePath(name);
        if (passOver.contains(path) ||
            std::any_of(m_claimed.begin(), m_claimed.end(),
                        [&](const Claimed &c) { return c.path == path && c.lock; }))
            continue;
        QFile file;
        qint64 size = 0;
        Problem problem;
        const Opened opened = openOwn(path, &file, &size, &problem);
        if (opened == Opened::Gone)
            continue;
        if (opened == Opened::LeftAlone) {
            tell(problem);
            continue;
        }
        Content head;
        const bool headRead = readContent(file, size, &head, &problem.details, true);
        problem.source = head.source;
        if (!headRead) {
            problem.what = damaged();
            tell(problem);
            continue;
        }
        if (head.group != group || head.database != database)
            continue;
        if (room <= claimed.size()) {
            *more = true;
            continue;
        }
        // Another program of the suite may be writing these rows.
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // Its program may have finished it just before.
        if (!QFile::exists(path))
            continue;
        Content content;
        if (!file.seek(0) || !readContent(file, size, &content, &problem.details)) {
            problem.what = damaged();
            tell(problem);
            continue;
        }
        // Its rows are safe where they are: a file that does not fit waits on disk for room.
        // The first file of a claim is taken whatever its size, as no file holds more than
        // MaxRows and one that never fitted would never be written.
        if (!claimed.isEmpty() && claimed.size() + content.rows.size() > room) {
            *more = true;
            continue;
        }
        if (!content.note.isEmpty()) {
            problem.what = QStringLiteral("конец файла не дописан");
            problem.details = content.note;
            problem.taken = true;
            tell(problem);
        }
        const int index = int(m_claimed.size());
        m_claimed.push_back(Claimed{path, group, database, std::move(lock)});
        int added = 0;
        for (LogRow &r : content.rows) {
            // Two files may hold one row: a program that ended after saving its rows anew and
            // before removing the files they came from.
            if (keys.contains(r.key))
                continue;
            keys.insert(r.key);
            r.spool = index;
            r.sent = false;
            claimed << r;
            ++added;
        }
        if (added == 0)
            remove(index);
    }
    return claimed;
}

void LogSpool::remove(int file)
{
    if (file < 0 || file >= int(m_claimed.size()) || !m_claimed[size_t(file)].lock)
        return;
    Claimed &c = m_claimed[size_t(file)];
    QFile::remove(c.path);
    DurableFile::syncFolder(folder());
    c.lock.reset();
}

void LogSpool::removeClaimed(const QString &group, const QString &database)
{
    for (size_t i = 0; i < m_claimed.size(); ++i) {
        if (m_claimed[i].group == group && m_claimed[i].database == database)
            remove(int(i));
    }
}

void LogSpool::releaseClaims()
{
    for (Claimed &c : m_claimed)
        c.lock.reset();
}

bool LogSpool::save(const QString &group, const QString &database, const QVector<LogRow> &rows,
                    QString *path, QString *error)
{
    if (!makeFolder(error))
        return false;
    // No file holds more rows than a reader takes: more go into further files.
    QStringList made;
    for (int from = 0; from == 0 || from < rows.size(); from += MaxRows) {
        *path = newPath();
        switch (AtomicFile::write(*path, encode(group, database, rows.mid(from, MaxRows)), 0600)) {
        case AtomicFile::Written:
            made << *path;
            continue;
        case AtomicFile::OpenFailed:
            *error = QStringLiteral("не удалось создать файл %1").arg(*path);
            break;
        case AtomicFile::WriteFailed:
            *error = QStringLiteral("не удалось записать файл %1 (нет места на диске?)").arg(*path);
            break;
        }
        for (const QString &half : qAsConst(made))
            QFile::remove(half);
        return false;
    }
    DurableFile::syncFolder(folder());
    *path = made.join(QStringLiteral(", "));
    return true;
}
