#pragma once

#include <QFile>
#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>

#include <unistd.h>

// What a test sees from outside of a program it started: whether the process holds a TCP
// connection to a port (a connect that waits on a frozen server, whose kernel still takes the
// connection). The process's socket inodes are matched against its network's TCP table.
namespace ProcessSockets {

inline QSet<QString> socketInodes(qint64 pid)
{
    QSet<QString> inodes;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                   QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        char target[128];
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fd);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QString text = QString::fromLatin1(target, int(n));
        if (text.startsWith(QLatin1String("socket:[")) && text.endsWith(QLatin1Char(']')))
            inodes << text.mid(8, text.size() - 9);
    }
    return inodes;
}

// The connections of the process's own to `port` that the kernel counts as established:
// sockets it inherited from the calling process (a test's own connections, which the client
// library does not close on exec) are not its own.
inline int connectionsTo(qint64 pid, int port)
{
    const QSet<QString> inodes = socketInodes(pid) - socketInodes(::getpid());
    if (inodes.isEmpty())
        return 0;
    int found = 0;
    for (const char *table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the header
        while (!file.atEnd()) {
            const QStringList f = QString::fromLatin1(file.readLine())
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // sl local remote state queues timer retransmits uid timeout inode ...
            if (f.size() < 10 || f.at(3) != QLatin1String("01"))
                continue;
            bool ok = false;
            const int remotePort = f.at(2).section(QLatin1Char(':'), 1).toInt(&ok, 16);
            if (ok && remotePort == port && inodes.contains(f.at(9)))
                ++found;
        }
    }
    return found;
}

// True while the process has a connection of its own to `port` (connectionsTo).
inline bool connectedTo(qint64 pid, int port)
{
    return connectionsTo(pid, port) > 0;
}

} // namespace ProcessSockets
