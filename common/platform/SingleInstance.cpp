#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <sys/un.h>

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
} // namespace

SingleInstance::SingleInstance(const QString &memoryKey, const QString &semaphoreKey,
                               QObject *parent)
    : QObject(parent),
      m_lockPath(QDir::temp().filePath(keyToName(memoryKey) + QStringLiteral(".lock"))),
      m_serverName(serverNameFor(semaphoreKey))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::tryBecomeFirst()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // No age limit: a lock is stale only when the copy that holds it no longer runs.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A server socket left behind by a killed copy is ours to remove: we hold the lock.
    QLocalServer::removeServer(m_serverName);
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
