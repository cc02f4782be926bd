#pragma once

#include <QByteArray>
#include <QString>

class RepiterConfig;

// The repeater's 52-byte configuration packet: in its replies, in relaysetup's write requests,
// in ".CT840D72" files and in templates. Numbers are little-endian; an address a.b.c.d travels
// as the bytes d, c, b, a.
namespace RepeaterPacket {

constexpr int kSize = 52;
constexpr char kStart = char(0x80);
constexpr char kKindConfig = char(0x88); // the repeater's replies, files and templates
constexpr char kKindWrite = char(0x89);  // write requests

// The write request built from the record, with the window's packet id.
QByteArray encode(const RepiterConfig &config, quint16 packetId);

// The 4-byte read request.
QByteArray readRequest(quint16 packetId);

// True when the bytes are a configuration packet: at least kSize bytes (only the first kSize
// are read) starting kStart kKindConfig. Then every field has been stored into the record
// through its setter, in the packet's order, and *packetId holds the packet's id; otherwise
// nothing was touched.
bool decode(const QByteArray &bytes, RepiterConfig *config, quint16 *packetId);

// The address text's four bytes, last part first: each part read as a decimal number, its low
// 8 bits kept; an empty, non-numeric or missing part counts 0.
QByteArray addressBytes(const QString &text);
// The text of four address bytes stored last part first.
QString addressText(const char *bytes);

} // namespace RepeaterPacket
