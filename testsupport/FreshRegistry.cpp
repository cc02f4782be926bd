#include "FreshRegistry.h"

#include <QDir>
#include <QFile>

QString FreshRegistry::next()
{
    const QString path = m_dir.filePath(QStringLiteral("registry%1.ini").arg(++m_count));
    qputenv("ZELKON_REGISTRY", path.toUtf8());
    return path;
}

bool FreshRegistry::write(const QString &ini)
{
    QFile f(next());
    const QByteArray bytes = ini.toUtf8();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

WorkFolder::WorkFolder() : m_start(QDir::currentPath()) {}

WorkFolder::~WorkFolder()
{
    leave();
}

bool WorkFolder::enter(const QString &name)
{
    const QString folder = path(name);
    return m_dir.isValid() && QDir().mkpath(folder) && QDir::setCurrent(folder);
}

void WorkFolder::leave()
{
    QDir::setCurrent(m_start);
}

QString WorkFolder::path(const QString &name) const
{
    return m_dir.filePath(name);
}
