#include "ConsoleFiles.h"

#include "Cp866Field.h"
#include "CrcTables.h"

#include "platform/LegacyText.h"

#include <QIODevice>
#include <cstring>

namespace {
const char kMagic[12] = {'p', 's', '_', 'k', 'a', 'l', 'v', 'i', 's', ' ', 0, 0};
} // namespace

QByteArray ConsoleFile::build(const ConfigImage &image, const QString &comment,
                              const CrcTables &crc)
{
    QByteArray file(kSize, '\0');
    auto *bytes = reinterpret_cast<quint8 *>(file.data());
    std::memcpy(bytes, kMagic, sizeof kMagic);
    QString text = comment;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QStrToCP866(text, bytes + kCommentAt, kCommentBytes, Cp866AllBytes);
    std::memcpy(bytes + kImageAt, image.data(), ConfigImage::kSize);
    const quint32 sum = crc.crc32(bytes + kCommentAt, kSize - kCommentAt);
    for (int i = 0; i < 4; ++i)
        bytes[12 + i] = quint8(sum >> (8 * i));
    return file;
}

bool ConsoleFile::parse(const QByteArray &file, const CrcTables &crc, ConfigImage *image,
                        QString *comment)
{
    if (file.size() < kSize || std::memcmp(file.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    const auto *bytes = reinterpret_cast<const quint8 *>(file.constData());
    const quint32 stored = quint32(bytes[12]) | quint32(bytes[13]) << 8 |
                           quint32(bytes[14]) << 16 | quint32(bytes[15]) << 24;
    if (crc.crc32(bytes + kCommentAt, kSize - kCommentAt) != stored)
        return false;
    *comment = CP866ToQStr(bytes + kCommentAt, kCommentBytes);
    std::memcpy(image->data(), bytes + kImageAt, ConfigImage::kSize);
    return true;
}

QByteArray ConsoleTable::exportText(const ConfigImage &image, const Book &book)
{
    QString text;
    for (int r = 0; r < book.rows; ++r) {
        const int entry = book.at + ConfigImage::kEntrySize * r;
        text += (book.dmr ? image.DmrIdToQStr(entry) : image.IP4ToQStr(unsigned(entry))) +
                QLatin1Char('\t') + image.text(entry + 4, ConfigImage::kEntryNameSize) +
                QLatin1Char('\n');
    }
    return LegacyText::encode(text);
}

bool ConsoleTable::import(QIODevice &file, ConfigImage &image, const Book &book)
{
    // A longer line is read in pieces, each taken as a line of its own.
    constexpr qint64 linePiece = 254;
    for (int k = 0; k < book.rows; ++k) {
        if (file.atEnd())
            return true;
        const QByteArray line = file.readLine(linePiece + 1);
        if (line.isEmpty())
            return false;
        QList<QByteArray> tokens;
        QByteArray token;
        for (const char c : line) {
            if (c == ';' || c == '\t' || c == '\n' || c == '\r') {
                if (!token.isEmpty())
                    tokens << token;
                token.clear();
            } else {
                token += c;
            }
        }
        if (!token.isEmpty())
            tokens << token;
        if (tokens.isEmpty())
            continue; // an empty line leaves its entry as it is
        const int entry = book.at + ConfigImage::kEntrySize * k;
        const QString first = LegacyText::decode(tokens[0]);
        if (book.dmr)
            image.QStrToDmrId(first, entry);
        else
            image.QStrToIP4(first, entry);
        if (tokens.size() >= 2)
            image.setText(LegacyText::decode(tokens[1]), entry + 4, ConfigImage::kEntryNameSize,
                          0);
    }
    return true;
}

int Compare_Dmr_Id(const quint8 *a, const quint8 *b)
{
    const quint32 x = (a[0] | a[1] << 8 | a[2] << 16) & ConfigImage::kMaxDmrId;
    const quint32 y = (b[0] | b[1] << 8 | b[2] << 16) & ConfigImage::kMaxDmrId;
    if (x == y)
        return 0;
    if (x == 0)
        return 1;
    if (y == 0)
        return -1;
    return x < y ? -1 : 1;
}

quint8 dmrNameKey(quint8 b)
{
    if (b >= 0x61 && b <= 0x7A)
        return quint8(b - 0x20);
    if (b >= 0x86 && b <= 0x9F)
        return quint8(b + 1);
    if (b >= 0xA0 && b <= 0xA5)
        return quint8(b - 0x20);
    if (b >= 0xA6 && b <= 0xAF)
        return quint8(b - 0x1F);
    if (b >= 0xE0 && b <= 0xEF)
        return quint8(b - 0x4F);
    if (b == 0xF0 || b == 0xF1)
        return 0x86;
    return b;
}

int Compare_Dmr_Name(const quint8 *a, const quint8 *b)
{
    const quint8 *x = a + 4;
    const quint8 *y = b + 4;
    if (x[0] == 0 || y[0] == 0)
        return x[0] == 0 && y[0] == 0 ? 0 : (x[0] == 0 ? 1 : -1);
    for (int i = 0; i < ConfigImage::kEntryNameSize; ++i) {
        const quint8 kx = dmrNameKey(x[i]);
        const quint8 ky = dmrNameKey(y[i]);
        if (kx != ky)
            return kx < ky ? -1 : 1;
        if (kx == 0)
            return 0;
    }
    return 0;
}
