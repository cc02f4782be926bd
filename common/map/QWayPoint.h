#pragma once

#include <QString>
#include <QtGlobal>

// One surveyed point of a track sector (a row of `rvs_coord_points`). Points are found by their
// picket. The map editor carries points of the outside safety system's track in the same record,
// with the entry id in `picket`.
struct QWayPoint
{
    qint32 picket = 0;    // kilometre mark (`Picket_KM`)
    quint8 flag1 = 0;     // bit 1 of `Polus`
    quint8 flag2 = 0;     // bit 0 of `Polus`
    qint64 latitude = 0;  // `Latitude`
    qint64 longitude = 0; // `Longitude`
    QString text;
};
