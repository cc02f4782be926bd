#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>

class QIODevice;
class QRVSMap;
class QSqlQuery;

// Reads one map of the radio network from the four tables that the monitor and the map editor
// read alike (`rvsmap`, `krugrvs`, `station`, `soedst`) into a map object, on a query of the
// caller's connection, and decodes the byte columns of the map tables. Every value goes into a
// statement as a bound value and the columns are read by name; the circles, stations and links
// come in the order they were made, which is the order of the map. What only one program reads
// (the map editor's track tables) it runs through exec().
class MapReader
{
public:
    // `queryForStatement` gives the query for each statement. The monitor makes sure its
    // connection is open there, and reopening the connection renews the query, so the reader
    // never keeps one from the statement before.
    explicit MapReader(std::function<QSqlQuery *()> queryForStatement);

    // Fills `map`, whose id must be set. False when a statement failed; errorText() then holds
    // the server's words and the map holds whatever was read before. The background is set
    // only when `image` holds bytes, so a map without one has none.
    bool read(QRVSMap &map);

    // Runs one statement with its bound values: the query positioned before its first row, or
    // null when it failed (errorText() says why). The caller finishes it.
    QSqlQuery *exec(const QString &sql, const QVariantList &values);

    // Whether `rvsmap` still had the map's row (its size, scale and background were read).
    bool hadMapRow() const { return m_hadMapRow; }
    QString errorText() const { return m_error; }

    // The background as the map editor stores it: QDataStream's form of a QImage (an int32
    // marker, 0 for none, then the image file), for a map of `mapSize`. Anything unreadable, or
    // a picture that would decode to more bytes than backgroundAllowance(), gives a null image:
    // the picture's size and pixel format are read from its header first, so such a picture
    // is refused before any of its pixels are read or room is taken for them.
    static QImage background(const QByteArray &blob, const QSize &mapSize = QSize());
    static QImage background(QIODevice &device, const QSize &mapSize = QSize());
    // The bytes a background may decode to on a map of `mapSize`. The picture is drawn
    // stretched over the map in 32-bit pixels, so a map needs as many bytes as that takes; a
    // smaller map may still carry any picture of practical size, and none more than a gibibyte.
    static qint64 backgroundAllowance(const QSize &mapSize);
    // `picture` stretched over a map of `mapSize` as the scene's background; a null image when
    // the stretched picture would pass MaxBackgroundBytes (a map of tens of thousands of pixels
    // a side), so that no map makes room for more than a gibibyte of background.
    static QImage stretchedBackground(const QImage &picture, const QSize &mapSize);
    // The bytes a picture of this size and format takes once decoded (lines of whole 32-bit
    // words, as QImage keeps them; the widest pixels when the format is not known).
    static qint64 decodedBytes(const QSize &size, QImage::Format format);
    // A station's circle ids (`kruglist`) and picket kilometres (`Piket_km`): QDataStream's form
    // of a QVector<qint32>. A count that the bytes cannot hold gives an empty list.
    static QVector<qint32> circleIds(const QByteArray &blob);
    static QVector<qint32> pickets(const QByteArray &blob);

    // 256 MiB: 64 megapixels in 8-bit colour, a photo or scan of any practical size.
    static constexpr qint64 MinBackgroundBytes = qint64(1) << 28;
    static constexpr qint64 MaxBackgroundBytes = qint64(1) << 30;

private:
    static QVector<qint32> int32List(const QByteArray &blob);

    std::function<QSqlQuery *()> m_queryForStatement;
    bool m_hadMapRow = false;
    QString m_error;
};
