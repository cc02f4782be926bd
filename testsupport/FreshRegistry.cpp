#include "FreshRegistry.h"

QString FreshRegistry::next()
{
    const QString path = m_dir.filePath(QStringLiteral("registry%1.ini").arg(++m_count));
    qputenv("ZELKON_REGISTRY", path.toUtf8());
    return path;
}
