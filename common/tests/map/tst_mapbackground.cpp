// A map's background is refused by the bytes it would decode to, read from its header before
// any pixel is: a small crafted picture of a huge size costs neither the time nor the room of
// decoding it.
#include "map/MapReader.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QtEndian>
#include <QtTest>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void chunk(QByteArray &png, const char *type, const QByteArray &data)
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
QByteArray zeroPng(int width, int height, int depth, bool data)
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

// QDataStream's form of a picture: the marker, then the picture's file.
QByteArray blob(const QByteArray &png)
{
    return QByteArray("\x00\x00\x00\x01", 4) + png;
}

// A buffer that counts what its reader took.
class CountingBuffer : public QBuffer
{
public:
    qint64 taken = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        taken += qMax<qint64>(n, 0);
        return n;
    }
};

} // namespace

class TestMapBackground : public QObject
{
    Q_OBJECT

private slots:
    void allowanceFollowsTheMapSize_data()
    {
        QTest::addColumn<QSize>("map");
        QTest::addColumn<qint64>("allowed");
        const qint64 floor = MapReader::MinBackgroundBytes;
        QTest::newRow("no size") << QSize() << floor;
        QTest::newRow("negative") << QSize(-5, 4000) << floor;
        QTest::newRow("ordinary map") << QSize(2000, 2000) << floor;
        QTest::newRow("big map") << QSize(12000, 9000) << qint64(12000) * 9000 * 4;
        QTest::newRow("huge map") << QSize(100000, 100000) << MapReader::MaxBackgroundBytes;
    }

    void allowanceFollowsTheMapSize()
    {
        QFETCH(QSize, map);
        QFETCH(qint64, allowed);
        QCOMPARE(MapReader::backgroundAllowance(map), allowed);
    }

    void decodedBytesByFormat_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("32-bit") << QSize(100, 10) << int(QImage::Format_RGB32) << qint64(4000);
        QTest::newRow("8-bit lines padded")
            << QSize(3, 2) << int(QImage::Format_Grayscale8) << qint64(8);
        QTest::newRow("16-bit channels")
            << QSize(16384, 16383) << int(QImage::Format_RGBA64) << qint64(16384) * 8 * 16383;
        QTest::newRow("format not told")
            << QSize(2, 2) << int(QImage::Format_Invalid) << qint64(32);
    }

    void decodedBytesByFormat()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QFETCH(qint64, bytes);
        QCOMPARE(MapReader::decodedBytes(size, QImage::Format(format)), bytes);
    }

    // A 16384 x 16383 picture of 16-bit zeros would decode to 2 GiB: refused having read its
    // header alone, on an ordinary map and on one of its own size.
    void hugePictureRefusedByItsHeader()
    {
        const QByteArray crafted = blob(zeroPng(16384, 16383, 16, true));
        QVERIFY(crafted.size() > 10 * 1024 * 1024);
        for (const QSize &map : {QSize(2000, 2000), QSize(16384, 16383), QSize()}) {
            CountingBuffer device;
            device.setData(crafted);
            QVERIFY(device.open(QIODevice::ReadOnly));
            QVERIFY(MapReader::background(device, map).isNull());
            QVERIFY2(device.taken < 1024, qPrintable(QString::number(device.taken)));
        }
        // The same picture in 8-bit colour (1 GiB) only on a map that needs as much.
        const QByteArray header = blob(zeroPng(16384, 16383, 8, false));
        QVERIFY(MapReader::background(header, QSize(4000, 3000)).isNull());
    }

    // Pictures within the map's allowance are read whole; damaged ones give no picture.
    void picturesOfAMapAreRead()
    {
        QImage picture(50, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray stored;
        {
            QDataStream out(&stored, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_15);
            out << picture;
        }
        QCOMPARE(MapReader::background(stored, QSize(800, 600)), picture);
        QCOMPARE(MapReader::background(stored), picture);
        QCOMPARE(MapReader::background(blob(zeroPng(300, 200, 8, true)), QSize(800, 600)).size(),
                 QSize(300, 200));
        QVERIFY(MapReader::background(stored.left(stored.size() / 2), QSize(800, 600)).isNull());
        QVERIFY(MapReader::background(QByteArray(4, '\0'), QSize(800, 600)).isNull());
    }
};

QTEST_MAIN(TestMapBackground)
#include "tst_mapbackground.moc"
