#include "ConsoleLogSettings.h"

#include "platform/Registry.h"

ConsoleLogSettings ConsoleLogSettings::forGroup(const QString &group)
{
    ConsoleLogSettings s;
    s.group = group;
    if (group.isEmpty())
        return s;
    QString rest = group;
    rest.remove(QStringLiteral("Zelkon"));
    if (!rest.isEmpty()) {
        rest.remove(QLatin1Char('-'));
        s.prefix = QStringLiteral("zk") + rest + QLatin1Char('_');
    }
    const QString database = Registry::value(group, QStringLiteral("namebd"));
    if (!database.isNull())
        s.database = database;
    const QString host = Registry::value(group, QStringLiteral("iphost"));
    if (!host.isNull())
        s.host = host;
    return s;
}

QString ConsoleLogSettings::logUser(const QString &userName) const
{
    return userName == QLatin1String("root") ? userName : prefix + userName;
}

// TEMPORARY until the shared installation-group finder lands: replaced by its call.
ConsoleLogSettings ConsoleLogSettings::read(const QString &workingDirectory)
{
    const QString dir = workingDirectory.split(QLatin1Char('\\')).last().split(QLatin1Char('/')).last();
    QString group;
    if (dir.startsWith(QLatin1String("Zelkon"))) {
        group = dir;
    } else {
        for (const QString &g : Registry::softwareGroups())
            if (g.contains(QLatin1String("Zelkon"))) {
                group = g;
                break;
            }
    }
    return forGroup(group);
}
