#pragma once

#include <QByteArray>
#include <QString>

// rvsprototipeshablon is shared by two programs: stationsetup stores a station type's value
// map (a QDataStream blob) under the type's number, relaysetup stores the repeater's 52-byte
// configuration packet under the id of its prototype. A type number may equal that id, so
// the number alone does not tell whose a row is; the blob does. A value map begins with its
// 32-bit big-endian entry count, which never reaches 0x8088xxxx, so no map is taken for a
// packet. Each program lists, loads and deletes only its own rows through these conditions.
namespace TemplateRows {

constexpr int kRepeaterSize = 52;

// True when the bytes are a repeater template: exactly kRepeaterSize bytes starting
// 0x80 0x88.
bool isRepeaterPacket(const QByteArray &data);

// SQL conditions on the column shablon_data (no bound values; append with " and "). The
// two are complementary: every row, an empty or NULL blob included, meets exactly one.
QString repeaterCondition();
QString otherCondition();

} // namespace TemplateRows
