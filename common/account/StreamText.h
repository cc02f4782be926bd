#pragma once

#include <QByteArray>
#include <QString>

// Strings in QDataStream's encoding (32-bit big-endian byte count, UTF-16 big-endian units; the
// count 0xFFFFFFFF is the null string), read with every count held against the bytes that
// remain, so a damaged file or blob never reads past its end or allocates what it does not hold.
namespace StreamText {

// Reads the 32-bit big-endian number at *pos and moves past it; false when fewer than 4 bytes
// remain.
bool readCount(const QByteArray &bytes, int *pos, quint32 *count);

// Reads one string at *pos and moves past it; false (and *pos unchanged) when the bytes end
// before the string does or its byte count is odd. An empty string reads as empty, not null.
bool readString(const QByteArray &bytes, int *pos, QString *text);

} // namespace StreamText
