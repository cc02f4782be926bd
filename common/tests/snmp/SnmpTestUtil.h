#pragma once

#include <QByteArray>
#include <QString>

// Byte vectors in the tests are written as hex octets separated by blanks, as in a packet dump.
inline QByteArray hex(const char *octets)
{
    return QByteArray::fromHex(QByteArray(octets).replace(' ', ""));
}

inline QString dump(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"

#include <initializer_list>
#include <utility>

// A station type with one parameter per {OID, type code}.
inline StationPrototype stationType(std::initializer_list<std::pair<const char *, quint8>> params)
{
    StationPrototype type;
    for (const auto &p : params) {
        OIDPrototipe parameter;
        parameter.Set_OID(QString::fromLatin1(p.first));
        parameter.Set_Type(p.second);
        parameter.Set_Community(QStringLiteral("kestrel"));
        type.Add_Parameter(parameter);
    }
    return type;
}

// One parameter of every type code, with short OIDs 1.3.n (06 02 2B 0n) that keep hand-written
// vectors readable.
inline StationPrototype allTypesStation()
{
    return stationType(
        {{"1.3.1", 1},   {"1.3.2", 3},   {"1.3.3", 9},   {"1.3.4", 5},   {"1.3.5", 2},
         {"1.3.6", 11},  {"1.3.7", 10},  {"1.3.8", 15},  {"1.3.9", 66},  {"1.3.10", 6},
         {"1.3.11", 2},  {"1.3.12", 12}, {"1.3.13", 14}, {"1.3.14", 0},  {"1.3.15", 64},
         {"1.3.16", 65}, {"1.3.17", 13}, {"1.3.18", 33}, {"1.3.19", 48}, {"1.3.20", 7},
         {"1.3.21", 18}, {"1.3.22", 35}, {"1.3.23", 8},  {"1.3.24", 19}, {"1.3.25", 36},
         {"1.3.26", 21}, {"1.3.27", 38}, {"1.3.28", 20}, {"1.3.29", 37}, {"1.3.30", 17},
         {"1.3.31", 34}, {"1.3.32", 49}, {"1.3.33", 4},  {"1.3.34", 50}, {"1.3.35", 51}});
}
