#pragma once

#include "LogCatalogue.h"

#include <QVector>

class StationPrototype;

// The value texts that the catalogue cannot give alone: they are read from the station types
// the viewer loaded at start-up. Neither function changes the types.
namespace RowDecoding {

// 0x401 with state 3 (in order) or 4 (faulty): the parameters of the row's "oid=", "val=" and
// "pro=" parts that changed, or the fallback; not set when a part is missing or the value is 0.
LogCatalogue::Text stateChangeValue(const QVector<StationPrototype> &types, quint64 state,
                                    const QString &idObj);

// 0x404: the name of the group (low 32 bits of the value) of the type named by "pro="; not set
// when no type has that name.
LogCatalogue::Text menuValue(const QVector<StationPrototype> &types, quint64 value,
                             const QString &idObj);

// The catalogue's entry for the row with the computed value texts in place.
LogCatalogue::Entry decode(const QVector<StationPrototype> &types, uint numEvent, quint64 value,
                           const QString &idObj);

} // namespace RowDecoding
