#include "NetworkNamespace.h"

#include <QByteArray>
#include <QVector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

bool NetworkNamespace::inside()
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable("ZELKON_NETNS").toLongLong(&ok);
    return ok && pid == qint64(getpid());
}

void NetworkNamespace::enter(int argc, char **argv, const QStringList &options)
{
    if (inside())
        return;
    const QByteArray helper = QByteArrayLiteral(ZELKON_SOURCE_DIR "/scripts/netns-run");
    QList<QByteArray> words;
    words << helper;
    for (const QString &o : options)
        words << o.toUtf8();
    words << QByteArrayLiteral("--");
    for (int i = 0; i < argc; ++i)
        words << QByteArray(argv[i]);
    QVector<char *> args;
    for (QByteArray &w : words)
        args << w.data();
    args << nullptr;
    std::fflush(nullptr);
    ::execv(helper.constData(), args.data());
    std::fprintf(stderr, "cannot start %s: %s\n", helper.constData(), std::strerror(errno));
    std::exit(1);
}
