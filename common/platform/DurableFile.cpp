#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool copy(const QString &from, const QString &to, int mode)
{
    QFile source(from);
    if (!QFileInfo(from).isFile() || !source.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo target(to);
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName()
                         + QStringLiteral(".part");
    QFile copy(part);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    bool ok = true;
    qint64 copied = 0;
    // One buffer for the whole file: a fresh megabyte per chunk is a fresh mapping (and its page
    // faults) for every megabyte of a large backup or database file.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (ok) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n <= 0) {
            ok = n == 0 && source.atEnd() && source.error() == QFileDevice::NoError;
            break;
        }
        ok = copy.write(buffer.constData(), n) == n;
        copied += n;
    }
    ok = ok && copied == source.size() && ::fsync(copy.handle()) == 0;
    if (ok && mode >= 0)
        ok = ::fchmod(copy.handle(), mode_t(mode)) == 0;
    copy.close();
    ok = ok && copy.error() == QFileDevice::NoError;
    if (ok)
        ok = ::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok) {
        QFile::remove(part);
        return false;
    }
    return syncFolder(target.absolutePath());
}

bool move(const QString &from, const QString &to, int mode)
{
    if (!QFileInfo(from).isFile())
        return false;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        if (mode >= 0 && ::chmod(QFile::encodeName(to).constData(), mode_t(mode)) != 0)
            return false;
        return syncFolder(QFileInfo(to).absolutePath());
    }
    if (errno != EXDEV)
        return false;
    // Another file system: the copy is on the disk before the source goes.
    return copy(from, to, mode) && QFile::remove(from);
}

} // namespace DurableFile
