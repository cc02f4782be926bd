#include "services/TrapServiceScript.h"

#include "platform/InstallPaths.h"

namespace TrapServiceScript {

QString path(const QString &location, Action action)
{
    return InstallPaths::file(location,
                              action == Start ? QStringLiteral("1.sh") : QStringLiteral("2.sh"));
}

ServiceScript::Result run(const QString &location, Action action, const QString &workingDirectory)
{
    QStringList steps{QStringLiteral("cd -- \"$ZELKON_LOCATION\" || exit 1")};
    if (action == Start)
        steps << QStringLiteral("\"$ZELKON_CONTROLLER\" -i trapcourier")
              << QStringLiteral("\"$ZELKON_CONTROLLER\" courierd -s");
    else
        steps << QStringLiteral("\"$ZELKON_CONTROLLER\" courierd -t")
              << QStringLiteral("\"$ZELKON_CONTROLLER\" courierd -u");
    return ServiceScript::run(path(location, action), steps,
                              {{QStringLiteral("ZELKON_LOCATION"), location},
                               {QStringLiteral("ZELKON_CONTROLLER"),
                                InstallPaths::program(location, QStringLiteral("controller"))}},
                              ServiceScript::DefaultTimeoutMs,
                              workingDirectory.isEmpty() ? location : workingDirectory);
}

} // namespace TrapServiceScript
