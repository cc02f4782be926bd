#pragma once

#include "StationModel.h"
#include "path/LinkPath.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace stationsim {

// A scenario file read into stations: their first values and behaviour, and the changes to come.
// The format is described in README.md beside this file.
struct Scenario
{
    int port = -1; // -1: not given in the file
    // The path between the stations and whoever asks them, the same settings each way (each
    // direction with a queue and a random sequence of its own); inactive when not given.
    simpath::LinkPath::Settings path;
    QVector<StationModel> stations;
    // Changes by time, one list per station (same order as stations), sorted by atMs.
    QVector<QVector<Change>> timedChanges;

    // Reads the JSON text; on failure error tells what and where, and the scenario is unusable.
    bool load(const QByteArray &json, QString &error);
    bool loadFile(const QString &path, QString &error);
};

} // namespace stationsim
