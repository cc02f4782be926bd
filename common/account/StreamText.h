#pragma once

#include <QByteArray>
#include <QDateTime>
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

// The other values of a stream, each false (and *pos unchanged) when the bytes end first.
// A signed 32-bit number.
bool readInt32(const QByteArray &bytes, int *pos, qint32 *value);
// A byte array: 32-bit byte count (0xFFFFFFFF the null array), then the bytes.
bool readBytes(const QByteArray &bytes, int *pos, QByteArray *data);
// A date and time as a stream of version Qt_5_2 or later writes it: Julian day (64 bits),
// milliseconds since midnight (32 bits, 0xFFFFFFFF a null time), the Qt::TimeSpec (8 bits)
// and, for an offset from UTC, the offset in seconds (32 bits). Any kind of time other than
// local time, UTC or an offset (a named time zone) is refused.
bool readDateTime(const QByteArray &bytes, int *pos, QDateTime *when);

} // namespace StreamText
