#include "platform/InstallPaths.h"

#include <QDir>

namespace InstallPaths {

QString program(const QString &location, const QString &name)
{
    QString base = name;
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    return file(location, base);
}

QString file(const QString &location, const QString &relative)
{
    QString rel = relative;
    while (rel.startsWith(QLatin1Char('/')) || rel.startsWith(QLatin1Char('\\')))
        rel.remove(0, 1);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (location.isEmpty())
        return rel;
    return QDir::cleanPath(location + QLatin1Char('/') + rel);
}

QString helpPage(const QString &location)
{
    return file(location, QStringLiteral("help/default.html"));
}

} // namespace InstallPaths
