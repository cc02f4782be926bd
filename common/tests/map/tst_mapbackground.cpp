// A map's background is refused by the bytes it would decode to, read from its header before
// any pixel is: a small crafted picture of a huge size costs neither the time nor the room of
// decoding it.
#include "map/MapReader.h"

#include "CraftedPng.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QTest>

#include <limits>

using CraftedPng::zeroPng;

namespace {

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
        // Its bytes take more than 64 bits to count.
        QTest::newRow("largest map") << QSize(2147483647, 2147483647)
                                     << MapReader::MaxBackgroundBytes;
        QTest::newRow("largest width") << QSize(2147483647, 1) << MapReader::MaxBackgroundBytes;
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
        // A header may claim more than 64 bits can count: as much as can be counted.
        QTest::newRow("largest header")
            << QSize(2147483647, 2147483647) << int(QImage::Format_Invalid)
            << std::numeric_limits<qint64>::max();
    }

    void decodedBytesByFormat()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QFETCH(qint64, bytes);
        QCOMPARE(MapReader::decodedBytes(size, QImage::Format(format)), bytes);
    }

    // The picture stretched over the map: at the map's size up to a gibibyte of 32-bit pixels,
    // none at all beyond (a map of 99999 a side, as the editor's size boxes allow, would take
    // 40 GB).
    void stretchedWithinTheCap_data()
    {
        QTest::addColumn<QSize>("map");
        QTest::addColumn<QSize>("stretched");
        QTest::newRow("ordinary map") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("past the cap") << QSize(16384, 16385) << QSize();
        QTest::newRow("largest the editor sets") << QSize(99999, 99999) << QSize();
        QTest::newRow("largest map") << QSize(2147483647, 2147483647) << QSize();
        QTest::newRow("no size") << QSize(0, 0) << QSize();
    }

    void stretchedWithinTheCap()
    {
        QFETCH(QSize, map);
        QFETCH(QSize, stretched);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QImage shown = MapReader::stretchedBackground(picture, map);
        QCOMPARE(shown.isNull() ? QSize() : shown.size(), stretched);
        QVERIFY(MapReader::stretchedBackground(QImage(), map).isNull());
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
        // The largest picture a header can claim, on the largest map: refused, never counted
        // past 64 bits (the sanitizers watch).
        const QByteArray largest = blob(zeroPng(2147483647, 2147483647, 16, false));
        for (const QSize &map : {QSize(2147483647, 2147483647), QSize(2000, 2000)})
            QVERIFY(MapReader::background(largest, map).isNull());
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
