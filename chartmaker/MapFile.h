#pragma once

#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <memory>

class QIODevice;
class QRVSMap;

// The map file (".netplan"): the open map as one QDataStream (Qt_5_15, big-endian) of header,
// circles, elements, links and coordinates, with no magic, version or checksum of its own.
namespace MapFile {

// Writes the live circles and elements, every link (ends as the first addresses of the elements
// whose icons they join, both 0 when one is not found) and one coordinate record per written
// element, streamed. An element's picture position is its icon's scene position, rounded, when
// it has an icon. `backgroundShown` is the header's fourth value. False when a write failed.
bool write(QIODevice &out, const QRVSMap &map, const QVector<StationPrototype> &types,
           bool backgroundShown);

struct Loaded
{
    std::unique_ptr<QRVSMap> map;
    // Elements whose type name no station type has; each got the first station type.
    QStringList unknownTypes;
    // Why a readable file was refused (the box's text), when `map` is null for its content.
    QString refusal;
};

// Parses a whole file into a fresh map. Every count and length is held against the bytes that
// remain and the leading bytes of the picket blocks are skipped; a file that ends inside a
// section, holds a count that cannot fit, or a background that cannot be read or would decode
// to more than a map of the file's size may take (MapReader::background), gives a null map.
// A second element of a name already read gives a null map and a `refusal` naming the name.
// A second circle of a name is dropped.
Loaded read(const QByteArray &bytes, QVector<StationPrototype> &types);

// The one warning a read file's unknown type names give: the element's name when there is one,
// else how many elements and the first of their names; each name cut to a bounded length.
QString unknownTypesText(const QStringList &elements);

} // namespace MapFile
