#pragma once

// Small PNG files made for tests of readers: a picture's header can claim any size, and a
// picture of zeros compresses to almost nothing, so a file of a few bytes can stand for one that
// decodes to gigabytes.
#include <QByteArray>
#include <QtEndian>

namespace CraftedPng {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void chunk(QByteArray &png, const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    char crc[4];
    qToBigEndian(crc32(body), crc);
    png.append(crc, 4);
}

// Bits of a deflate stream, least significant first; Huffman codes go in from their first bit.
struct Bits
{
    QByteArray out;
    quint32 acc = 0;
    int count = 0;
    void put(quint32 value, int n)
    {
        acc |= value << count;
        count += n;
        while (count >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            count -= 8;
        }
    }
    void code(quint32 code, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            put((code >> i) & 1, 1);
    }
};

// A PNG of width x height pixels of zeros (colour type 6, `depth` bits per channel), whose
// image data is one fixed-code deflate block: a zero, then copies of 258 bytes at distance 1.
// With `data` false it holds the header alone.
inline QByteArray zeroPng(int width, int height, int depth, bool data)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = 6;
    chunk(png, "IHDR", header);
    if (data) {
        const qint64 raw = qint64(height) * (1 + qint64(width) * 4 * depth / 8);
        Bits b;
        b.out.append("\x78\x01", 2);
        b.put(1, 1);     // the last block
        b.put(1, 2);     // fixed codes
        b.code(0x30, 8); // literal 0
        qint64 left = raw - 1;
        for (; left >= 258; left -= 258) {
            b.code(0xC5, 8); // length 258
            b.code(0, 5);    // distance 1
        }
        for (; left > 0; --left)
            b.code(0x30, 8);
        b.code(0, 7); // end of block
        b.put(0, 7);
        QByteArray stream = b.out;
        char adler[4];
        qToBigEndian(quint32((raw % 65521) << 16 | 1), adler);
        stream.append(adler, 4);
        chunk(png, "IDAT", stream);
    }
    chunk(png, "IEND", QByteArray());
    return png;
}

} // namespace CraftedPng
