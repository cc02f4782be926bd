#include "platform/Registry.h"

#include <QFileInfo>

namespace {
std::unique_ptr<QSettings> openStore()
{
    auto s = std::make_unique<QSettings>(Registry::filePath(), QSettings::IniFormat);
    s->setIniCodec("UTF-8");
    s->setFallbacksEnabled(false);
    return s;
}
} // namespace

QString Registry::filePath()
{
    const QString env = qEnvironmentVariable("ZELKON_REGISTRY");
    return env.isEmpty() ? QStringLiteral("/etc/zelkon/registry.ini") : env;
}

std::unique_ptr<QSettings> Registry::openSoftware()
{
    return openStore();
}

std::unique_ptr<QSettings> Registry::openGroup(const QString &group)
{
    auto s = openStore();
    s->beginGroup(group);
    return s;
}

QStringList Registry::softwareGroups()
{
    return openStore()->childGroups();
}

bool Registry::check(QString *error)
{
    const QString path = filePath();
    const QFileInfo info(path);
    QString why;
    if (info.exists() && (!info.isFile() || !info.isReadable())) {
        why = QStringLiteral("Registry file %1 cannot be read").arg(path);
    } else {
        auto s = openStore();
        if (s->status() == QSettings::AccessError)
            why = QStringLiteral("Registry file %1 cannot be read").arg(path);
        else if (s->status() == QSettings::FormatError)
            why = QStringLiteral("Registry file %1 is damaged").arg(path);
    }
    if (error)
        *error = why;
    return why.isEmpty();
}

QString Registry::value(const QString &group, const QString &name)
{
    const QVariant v = openGroup(group)->value(name);
    return v.isValid() ? v.toString() : QString();
}

bool Registry::setValue(const QString &group, const QString &name, const QString &value)
{
    auto s = openGroup(group);
    s->setValue(name, value);
    s->sync();
    return s->status() == QSettings::NoError;
}
