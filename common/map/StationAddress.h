#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <optional>

// A station's IPv4 address as the map tables hold it: one 32-bit word whose lowest byte is the
// first octet (192.168.1.10 is 10 << 24 | 1 << 16 | 168 << 8 | 192). Every program that shows an
// address or takes one from an operator goes through these two, so the byte order lives here only.
namespace StationAddress {
// Dotted text, lowest byte first, each octet in decimal without leading zeros.
QString toText(quint32 word);
// The first four dot-separated parts as decimal numbers, each cut to its low eight bits; a part
// that is empty, missing or no unsigned number reads as 0.
quint32 fromText(const QString &text);
// The lenient reading of an address typed by an operator or found in a device's files: decimal
// digits build up to four numbers, each saturating at 255; "." moves to the next number; every
// other character is ignored; digits after a fourth dot are dropped. A missing number is 0, so an
// empty text gives 0.0.0.0. Never fails.
QHostAddress lenient(const QString &text);
// The strict reading of an address, for comparing texts that may or may not be addresses (the
// log viewer's element filter): exactly four groups of decimal digits, each 0..255, leading
// zeros read as decimal ("010" is ten), blanks around the whole text ignored. The word as above,
// or nothing when the text is no such address.
std::optional<quint32> strict(const QString &text);
} // namespace StationAddress
