#include "RunAgain.h"

#include <QVector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void runAgainThrough(const QByteArray &helper, const QStringList &options, int argc, char **argv)
{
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
