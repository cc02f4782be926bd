#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>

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
    // marker, 0 for none, then the image file). Anything unreadable, or a picture too large to
    // be a map's, gives a null image.
    static QImage background(const QByteArray &blob);
    // A station's circle ids (`kruglist`) and picket kilometres (`Piket_km`): QDataStream's form
    // of a QVector<qint32>. A count that the bytes cannot hold gives an empty list.
    static QVector<qint32> circleIds(const QByteArray &blob);
    static QVector<qint32> pickets(const QByteArray &blob);

    static constexpr qint64 MaxBackgroundPixels = qint64(1) << 28;

private:
    static QVector<qint32> int32List(const QByteArray &blob);

    std::function<QSqlQuery *()> m_queryForStatement;
    bool m_hadMapRow = false;
    QString m_error;
};
