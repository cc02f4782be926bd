#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// What sets the two level tools apart: the quantity they plot, its parameters, the width of a
// sample, the local port and whether the slots' thresholds are read and set.
struct LevelParameter
{
    QString oid;
    quint8 type;     // station-type code: 6 UInteger32, 1 INTEGER
    QString name;    // attribute text under key + 1
    QString maximum; // attribute text under key + 4
};

struct LevelVariant
{
    QString quantity;            // "ПШ" or "ПЧ": axis label and every text of the window
    QString addressTitle;        // title prefix followed by the dotted address
    QString nameTitle;           // title prefix followed by the station's name
    QVector<LevelParameter> parameters; // levels 0..3, types 4..7, thresholds 8..12 when any
    quint16 sampleMask;          // the bits of a level that enter the history
    quint16 localPort;           // 0: a free port of the system's choice
    bool thresholds;             // the slots' thresholds are read, shown and set
    bool slot1RangeByType;       // slot 1's y axis spans 16 bits for type 1, 8 for types 2, 5

    // The squelch levels and thresholds.
    static LevelVariant noisetune();
    // The IF levels, 16 bits a sample; nothing is written.
    static LevelVariant iftune();
};

// Indexes of the parameter table.
namespace LevelIndex {
constexpr int FirstLevel = 0;
constexpr int FirstType = 4;
constexpr int Threshold1539 = 8;
constexpr int FirstThreshold = 9;
constexpr int Count = 13;
} // namespace LevelIndex

