#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <functional>

class QRVSMap;
class QSqlQuery;

// Reads one map of the radio network from its four tables (`rvsmap`, `krugrvs`, `station`,
// `soedst`) into a map object, on a query of the caller's connection. The map's id goes into
// every statement as a bound value; the circles, stations and links come in the order they were
// made, which is the order of the map.
class MapReader
{
public:
    // `queryForStatement` gives the query for each statement. The monitor makes sure its
    // connection is open there, and reopening the connection renews the query, so the reader
    // never keeps one from the statement before.
    explicit MapReader(std::function<QSqlQuery *()> queryForStatement);

    // Fills `map`, whose id must be set. False when a statement failed; errorText() then holds
    // the server's words and the map holds whatever was read before.
    bool read(QRVSMap &map);

    // Whether `rvsmap` still had the map's row (its size, scale and background were read).
    bool hadMapRow() const { return m_hadMapRow; }
    QString errorText() const { return m_error; }

    // The background as the map editor stores it: QDataStream's form of a QImage (an int32
    // marker, 0 for none, then the image file). Anything unreadable, or a picture too large to
    // be a map's, gives a null image.
    static QImage background(const QByteArray &blob);
    // A station's circle ids: QDataStream's form of a QVector<qint32>. A count that the bytes
    // cannot hold gives no ids at all.
    static QVector<qint32> circleIds(const QByteArray &blob);

    static constexpr qint64 MaxBackgroundPixels = qint64(1) << 28;

private:
    // The query that ran `sql`, positioned before its first row; null when it failed.
    QSqlQuery *exec(const QString &sql, quint32 mapId);

    std::function<QSqlQuery *()> m_queryForStatement;
    bool m_hadMapRow = false;
    QString m_error;
};
