#include "WriteFailure.h"

#include "BuildPaths.h"
#include "RunAgain.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>


namespace WriteFailure {

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    // Crossing the limit raises SIGXFSZ, whose default ends the process; ignored, the write
    // fails with EFBIG instead.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    m_handlerSet = m_previousHandler != SIG_ERR;
    struct rlimit limit = m_previous;
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_active)
        setrlimit(RLIMIT_FSIZE, &m_previous);
    if (m_handlerSet)
        std::signal(SIGXFSZ, m_previousHandler);
}

QString unopenablePath(const QString &dir, const QString &name)
{
    const QString blocker = QDir(dir).filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    return QDir(blocker).filePath(name);
}

bool insideSmallDisk()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable("ZELKON_SMALL_DISK_PID").toLongLong(&ok);
    return ok && pid == qint64(getpid());
}

void enterSmallDisk(int argc, char **argv, qint64 bytes, const QString &at)
{
    if (insideSmallDisk())
        return;
    QStringList options{QStringLiteral("--size"), QString::number(bytes)};
    if (!at.isEmpty())
        options << QStringLiteral("--at") << at;
    runAgainThrough(QFile::encodeName(BuildPaths::source(QStringLiteral("scripts/smalldisk-run"))),
                    options, argc, argv);
}

QString smallDisk()
{
    return insideSmallDisk() ? qEnvironmentVariable("ZELKON_SMALL_DISK") : QString();
}

Ballast::Ballast(const QString &dir, qint64 leave)
{
    const qint64 take = QStorageInfo(dir).bytesAvailable() - leave;
    // A name of its own, so that a second ballast adds to the first instead of replacing it.
    int fd = -1;
    for (int n = 0; fd < 0 && n < 1000; ++n) {
        m_path = QDir(dir).filePath(QStringLiteral(".ballast-%1").arg(n));
        fd = ::open(QFile::encodeName(m_path).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return;
    }
    if (fd < 0)
        return;
    // Reserved, not sparse: the blocks are taken at once, as written data would take them.
    m_active = take <= 0 || ::posix_fallocate(fd, 0, off_t(take)) == 0;
    ::close(fd);
    if (!m_active)
        QFile::remove(m_path);
}

Ballast::~Ballast()
{
    release();
}

void Ballast::release()
{
    if (m_active)
        QFile::remove(m_path);
    m_active = false;
}

ReadOnlyMount::ReadOnlyMount(const QString &dir) : m_path(QFile::encodeName(dir))
{
    if (!insideSmallDisk())
        return;
    if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return;
    if (::mount(nullptr, m_path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
        0) {
        ::umount2(m_path.constData(), MNT_DETACH);
        return;
    }
    m_active = true;
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (m_active)
        ::umount2(m_path.constData(), MNT_DETACH);
}

} // namespace WriteFailure
