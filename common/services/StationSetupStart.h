#pragma once

#include <QString>
#include <QStringList>

class QStantion;

// Starting the station configurator for one element of a map, as the monitor and the map
// editor both do: "stationsetup" of the installation folder, detached, with the login, the
// password, the element's first address in dotted form, its station type number (unsigned,
// 0..255) and its name, each an argument of its own and no shell in between. Nobody waits for
// it, and a program that cannot be started is not reported.
namespace StationSetupStart {

// The five arguments, in the order stationsetup reads them.
QStringList arguments(const QString &login, const QString &password, const QStantion &station);

// Starts Location + "/stationsetup"; false when it could not be started.
bool start(const QString &location, const QString &login, const QString &password,
           const QStantion &station);

} // namespace StationSetupStart
