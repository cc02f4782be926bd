#include "services/StationSetupStart.h"

#include "map/QStantion.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"

namespace StationSetupStart {

QStringList arguments(const QString &login, const QString &password, const QStantion &station)
{
    // The type byte is read unsigned, as stationsetup reads its argument: a signed reading
    // would hand types 128..255 over as negative texts, which open no station.
    return {login, password, station.Get_IP1_Text(), QString::number(uint(station.Get_Type())),
            station.Get_Name()};
}

bool start(const QString &location, const QString &login, const QString &password,
           const QStantion &station)
{
    // An empty installation folder names no program; "/stationsetup" at the root is not ours.
    if (location.isEmpty())
        return false;
    return ProcessRunner::startDetached(InstallPaths::program(location, QStringLiteral("stationsetup")),
                                        arguments(login, password, station));
}

} // namespace StationSetupStart
