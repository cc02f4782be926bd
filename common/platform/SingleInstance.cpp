#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QString keyToName(const QString &key)
{
    QString name;
    for (const QChar c : key)
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar('_');
    return name;
}

// The local server's name. Qt puts a plain name in the temporary folder, but a Unix socket's
// path has room for only 107 octets, and with access options Qt first binds it in a folder
// beside it whose name is 7 octets longer ("-XXXXXX/s"): under a deep TMPDIR (a clone's build
// folder, a test's own folder inside it) the server could not listen and a later copy could not
// reach the first. Such a path is replaced by a short one in /tmp that carries a digest of it,
// so copies that share a TMPDIR still meet and copies under different ones still do not.
QString serverNameFor(const QString &semaphoreKey)
{
    const QString name = keyToName(semaphoreKey);
    const QString inTemp = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
    const QByteArray path = QFile::encodeName(inTemp);
    const int bindRoom = 9;
    if (size_t(path.size() + bindRoom) < sizeof(sockaddr_un::sun_path))
        return name;
    const QByteArray digest =
        QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("/tmp/") + name.left(40) + QLatin1Char('-') +
           QString::fromLatin1(digest);
}

const QByteArray kRaise = "raise\n";

// The files of this process's first copy, as removeMarks() unlinks them: set before they are
// made, cleared before a guard lets them go.
struct Marks
{
    char lock[PATH_MAX] = {};
    char socket[PATH_MAX] = {};
};
Marks g_marks;
std::atomic<bool> g_marked{false};

void copyPath(char (&to)[PATH_MAX], const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const size_t n = std::min(size_t(native.size()), sizeof to - 1);
    std::memcpy(to, native.constData(), n);
    to[n] = '\0';
}

// What QLockFile writes, so that tools that read a lock's holder read this one's.
QByteArray holderText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}
} // namespace

void SingleInstance::removeMarks()
{
    if (!g_marked.exchange(false))
        return;
    // The socket while the lock is held, so that it is never a later copy's; then the lock file:
    // a copy that starts from then on makes its own.
    if (g_marks.socket[0])
        ::unlink(g_marks.socket);
    ::unlink(g_marks.lock);
}

SingleInstance::SingleInstance(const QString &memoryKey, const QString &semaphoreKey,
                               QObject *parent)
    : QObject(parent),
      m_lockPath(QDir::temp().filePath(keyToName(memoryKey) + QStringLiteral(".lock"))),
      m_serverName(serverNameFor(semaphoreKey))
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd < 0)
        return;
    // In the same order as removeMarks(), which has nothing to do then.
    g_marked.store(false);
    if (m_server)
        m_server->close();
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_lockFd);
}

bool SingleInstance::tryBecomeFirst()
{
    if (m_lockFd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_lockPath);
    // A copy that ends removes the file it holds: a file opened just before is then no one's
    // lock, and the one named now is tried.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            qWarning("SingleInstance: cannot open %s: %s", path.constData(), std::strerror(errno));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held = {}, named = {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_lockFd = fd;
            break;
        }
        ::close(fd);
    }
    if (m_lockFd < 0)
        return false;
    const QByteArray holder = holderText();
    if (::ftruncate(m_lockFd, 0) != 0 || ::pwrite(m_lockFd, holder.constData(), size_t(holder.size()), 0) != holder.size())
        qWarning("SingleInstance: cannot write %s: %s", path.constData(), std::strerror(errno));

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A server socket left behind by a killed copy is ours to remove: we hold the lock.
    QLocalServer::removeServer(m_serverName);
    copyPath(g_marks.lock, m_lockPath);
    // Named before it is made (as the server names it): an end while it is made removes it too.
    copyPath(g_marks.socket, m_serverName.startsWith(QLatin1Char('/'))
                                 ? m_serverName
                                 : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') +
                                       m_serverName);
    g_marked.store(true);
    if (!m_server->listen(m_serverName)) {
        // Still the first copy; only later copies cannot ask it to come forward.
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_serverName),
                 qPrintable(m_server->errorString()));
    } else {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *peer = m_server->nextPendingConnection()) {
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                    if (peer->readAll().contains(kRaise.trimmed()))
                        emit raiseRequested();
                    peer->disconnectFromServer();
                });
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
    return true;
}

bool SingleInstance::askFirstToRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::raiseWindow(QWidget *window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
