#include "ConsoleLogSettings.h"

#include "eventlog/EventLogger.h"
#include "platform/Registry.h"
#include "startup/InstallGroup.h"

ConsoleLogSettings ConsoleLogSettings::forGroup(const QString &group)
{
    ConsoleLogSettings s;
    s.group = group;
    if (group.isEmpty())
        return s;
    s.prefix = InstallGroup::accountPrefix(group);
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

ConsoleLogSettings ConsoleLogSettings::read(const QString &workingDirectory)
{
    InstallGroupRule rule; // a folder that begins with the product word, else a group with it
    rule.several = InstallGroupRule::Several::First;
    return forGroup(InstallGroup::find(rule, nullptr, workingDirectory));
}

std::unique_ptr<EventLogger> ConsoleLogSettings::startLogger(QWidget *parent,
                                                             const QString &userName,
                                                             QString *user) const
{
    if (group.isEmpty())
        return nullptr;
    auto logger = std::make_unique<EventLogger>(parent, EventLogger::DeviceTools, host, database,
                                                group);
    *user = logUser(userName);
    logger->Set_User(*user);
    return logger;
}
