#pragma once

#include "proto/StationPrototype.h"

#include <QVector>

class QSqlQuery;

// The rows of table `traplist` that belong to the traps of the station types: a trap is found by
// its description together with its station type's name (`rvsprototipe`.`RVSPrName`).
namespace TrapNumbers {

// Gives every trap of every type, in list order, its `idtraplist` and `id_rvspro` from the first
// matching row, one statement per trap on `query`. A trap without a row, or whose statement
// fails, gets 0 and 0. Nothing is reported. Returns the number of statements that failed.
int fill(QSqlQuery &query, QVector<StationPrototype> &types);

} // namespace TrapNumbers
