#pragma once

#include "ConfigImage.h"

#include <QByteArray>
#include <QString>

class CrcTables;

// The configuration file (*.ps_kal): 2560 bytes, the magic "ps_kalvis " and two zero bytes,
// the CRC-32 of bytes 16..2559 little-endian at 12, the comment in code page 866 (CR LF line
// breaks, at most 239 bytes, zero-filled) at 16, and the image at 256.
namespace ConsoleFile {

constexpr int kSize = 2560;
constexpr int kCommentAt = 16;
constexpr int kCommentBytes = 239;
constexpr int kImageAt = 256;

QByteArray build(const ConfigImage &image, const QString &comment, const CrcTables &crc);

// True when `bytes` (at least the file's first 2560 bytes) is such a file: magic and CRC hold.
bool parse(const QByteArray &bytes, const CrcTables &crc, ConfigImage *image, QString *comment);

} // namespace ConsoleFile

class QIODevice;

// The address-book text files: one line per entry, the address (DMR: the ID in decimal), a tab
// and the name, in Windows-1251, lines ending in LF; the reader also takes CR LF.
namespace ConsoleTable {

struct Book
{
    int at;     // offset of the first 16-byte entry in the image
    int rows;
    bool dmr;
};

QByteArray exportText(const ConfigImage &image, const Book &book);

// Reads one line per entry, in order, until the entries or the file end; false when a read
// failed (what was read before stays stored).
bool import(QIODevice &file, ConfigImage &image, const Book &book);

} // namespace ConsoleTable

// The DMR book's sort orders over two 16-byte entries: empty entries (ID 0, or an empty name)
// last; IDs ascending; names by the console's case-blind key of code page 866.
int Compare_Dmr_Id(const quint8 *a, const quint8 *b);
int Compare_Dmr_Name(const quint8 *a, const quint8 *b);
quint8 dmrNameKey(quint8 byte);
