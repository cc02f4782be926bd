#include "NetworkNamespace.h"

#include "BuildPaths.h"
#include "RunAgain.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

bool NetworkNamespace::inside()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable("ZELKON_NETNS").toLongLong(&ok);
    return ok && pid == qint64(getpid());
}

void NetworkNamespace::enter(int argc, char **argv, const QStringList &options)
{
    if (inside()) {
        // The descriptor that keeps the device namespace stays with this process alone: a
        // program the test starts must not keep the namespace alive after the test.
        bool ok = false;
        const int hold = qEnvironmentVariableIntValue("ZELKON_DEVICE_HOLD", &ok);
        if (ok)
            ::fcntl(hold, F_SETFD, FD_CLOEXEC);
        return;
    }
    runAgainThrough(QFile::encodeName(BuildPaths::source(QStringLiteral("scripts/netns-run"))),
                    options, argc, argv);
}

QStringList NetworkNamespace::deviceOptions(const QString &ours, const QStringList &device)
{
    return {QStringLiteral("--device"), ours, device.join(QLatin1Char(','))};
}

qintptr NetworkNamespace::deviceUdpSocket(const QHostAddress &address, quint16 port,
                                          QString *error)
{
    const QByteArray path = qgetenv("ZELKON_DEVICE_NETNS");
    QString reason;
    int fd = -1;
    if (path.isEmpty()) {
        reason = QStringLiteral("no device namespace (scripts/netns-run --device)");
    } else {
        // The network namespace belongs to the thread: a thread of its own enters the device
        // namespace, makes the socket there and ends.
        std::thread([&] {
            const int ns = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
                reason = QStringLiteral("cannot enter %1: %2")
                             .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(
                                                                    std::strerror(errno)));
                if (ns >= 0)
                    ::close(ns);
                return;
            }
            ::close(ns);
            fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(port);
            sa.sin_addr.s_addr = htonl(address.toIPv4Address());
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
                reason = QStringLiteral("cannot bind %1:%2 in the device namespace: %3")
                             .arg(address.toString())
                             .arg(port)
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
            }
        }).join();
    }
    if (fd < 0 && error)
        *error = reason;
    return fd;
}
