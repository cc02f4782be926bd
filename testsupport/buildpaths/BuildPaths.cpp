#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Through Qt's message handler, so that a test's log shows it in place; before an application
// object exists it goes to stderr.
void complain(const QString &line)
{
    qWarning("%s", qUtf8Printable(line));
}

// /proc/self/exe also works before an application object exists (a test that runs itself again
// in a namespace decides that first thing in main()).
QString runningExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString joined(const QString &root, const QString &relative)
{
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + relative;
}

} // namespace

namespace BuildPaths {

QString buildRootOf(const QString &executable)
{
    QDir dir = QFileInfo(executable).absoluteDir();
    do {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return dir.absolutePath();
    } while (dir.cdUp());
    complain(
        QStringLiteral("no build folder (one holding CMakeCache.txt) above %1").arg(executable));
    return QString();
}

QString sourceRootOf(const QString &buildRoot)
{
    if (buildRoot.isEmpty())
        return QString();
    const QString named = QDir(buildRoot).filePath(QStringLiteral("zelkon-source-dir"));
    QFile file(named);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("no source folder: %1 cannot be read (%2)")
                     .arg(named, file.errorString()));
        return QString();
    }
    const QString root = QString::fromUtf8(file.readAll()).trimmed();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        complain(QStringLiteral("no source folder: %1 names \"%2\", which is no folder")
                     .arg(named, root));
        return QString();
    }
    return root;
}

QString buildRoot()
{
    static const QString root = buildRootOf(runningExecutable());
    return root;
}

QString sourceRoot()
{
    static const QString root = sourceRootOf(buildRoot());
    return root;
}

QString built(const QString &relative)
{
    return joined(buildRoot(), relative);
}

QString source(const QString &relative)
{
    return joined(sourceRoot(), relative);
}

QString testData(const QString &name)
{
    if (sourceRoot().isEmpty())
        return QString();
    const QString folder =
        QDir(buildRoot()).relativeFilePath(QFileInfo(runningExecutable()).absolutePath());
    return joined(sourceRoot(), folder + QStringLiteral("/data/") + name);
}

} // namespace BuildPaths
