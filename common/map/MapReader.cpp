#include "map/MapReader.h"

#include "map/QRVSMap.h"

#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

namespace {

quint32 low32(const QVariant &value)
{
    return quint32(value.toULongLong());
}

} // namespace

MapReader::MapReader(std::function<QSqlQuery *()> queryForStatement)
    : m_queryForStatement(std::move(queryForStatement))
{
}

QImage MapReader::background(const QByteArray &blob, const QSize &mapSize)
{
    QBuffer buffer;
    buffer.setData(blob);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return background(buffer, mapSize);
}

QImage MapReader::background(QIODevice &device, const QSize &mapSize)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_5_15);
    qint32 marker = 0;
    in >> marker;
    if (in.status() != QDataStream::Ok || marker == 0)
        return QImage();
    QImageReader reader(&device);
    const QSize size = reader.size();
    if (!size.isValid() ||
        decodedBytes(size, reader.imageFormat()) > backgroundAllowance(mapSize))
        return QImage();
    return reader.read();
}

qint64 MapReader::backgroundAllowance(const QSize &mapSize)
{
    // Two sizes below 2^31 multiply within 2^62; the four bytes of a pixel are counted only
    // once the product is held to the cap, so the largest maps get the largest allowance.
    const qint64 pixels = qint64(qMax(mapSize.width(), 0)) * qMax(mapSize.height(), 0);
    return qBound(MinBackgroundBytes, qMin(pixels, MaxBackgroundBytes / 4) * 4,
                  MaxBackgroundBytes);
}

QImage MapReader::stretchedBackground(const QImage &picture, const QSize &mapSize)
{
    if (picture.isNull() || decodedBytes(mapSize, QImage::Format_ARGB32) > MaxBackgroundBytes)
        return QImage();
    return picture.scaled(mapSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

qint64 MapReader::decodedBytes(const QSize &size, QImage::Format format)
{
    const qint64 bits =
        format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    // A line of at most 2^31 pixels of 64 bits stays below 2^35 bytes.
    const qint64 line = (qint64(qMax(size.width(), 0)) * bits + 31) / 32 * 4;
    const qint64 lines = qMax(size.height(), 0);
    // A header may claim any size: one that takes more than 64 bits to count takes too much.
    if (lines > 0 && line > std::numeric_limits<qint64>::max() / lines)
        return std::numeric_limits<qint64>::max();
    return line * lines;
}

QVector<qint32> MapReader::circleIds(const QByteArray &blob)
{
    return int32List(blob);
}

QVector<qint32> MapReader::pickets(const QByteArray &blob)
{
    return int32List(blob);
}

QVector<qint32> MapReader::int32List(const QByteArray &blob)
{
    QVector<qint32> ids;
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || quint64(count) * 4 > quint64(blob.size() - 4))
        return ids;
    ids.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        in >> id;
        ids.append(id);
    }
    return ids;
}

QSqlQuery *MapReader::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery *query = m_queryForStatement();
    if (!query) {
        m_error = QStringLiteral("no connection to the server");
        return nullptr;
    }
    if (query->prepare(sql)) {
        for (const QVariant &value : values)
            query->addBindValue(value);
        if (query->exec())
            return query;
    }
    const QSqlError error = query->lastError();
    m_error = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    query->finish();
    return nullptr;
}

bool MapReader::read(QRVSMap &map)
{
    const QVariantList id{quint32(map.Get_Id())};

    QSqlQuery *q = exec(QStringLiteral("select version,image,imagevisible,widthmap,heightmap,"
                                       "scale from rvsmap where idrvsmap=?"),
                        id);
    if (!q)
        return false;
    m_hadMapRow = q->next();
    if (m_hadMapRow) {
        map.Set_Version(q->value(0).toString());
        map.Set_Image_Visible(quint8(q->value(2).toULongLong()));
        map.Set_Width(qint32(low32(q->value(3))));
        map.Set_Height(qint32(low32(q->value(4))));
        const QByteArray image = q->value(1).toByteArray();
        if (!image.isEmpty())
            map.Set_Background(background(image, QSize(map.Get_Width(), map.Get_Height())));
        // The scale box holds 1..1000 %. A scale outside (0 where none was saved) would give
        // the view a zoom that no later scale undoes; such a map opens at 100 %.
        const quint32 scale = low32(q->value(5));
        map.Set_Scale(scale >= 1 && scale <= 1000 ? qint32(scale) : 100);
    }
    q->finish();

    q = exec(QStringLiteral("select idkrug,namekrug,anglename,xcoordname,ycoordname "
                            "from krugrvs where idrvsmap=? order by idkrug"),
             id);
    if (!q)
        return false;
    while (q->next()) {
        QKrug krug;
        krug.Set_Id(low32(q->value(0)));
        krug.Set_Name(q->value(1).toString());
        krug.Set_Angle_Name(q->value(2).toInt());
        krug.Set_Name_Pos(q->value(3).toInt(), q->value(4).toInt());
        map.Add_Krug(krug);
    }
    q->finish();

    q = exec(QStringLiteral("select uid,namest,idrvsmap,comments,kruglist,idtypest,ip1,ip2,"
                            "maskavst,dismonitor,countdiap,xcoordst,ycoordst,anglenamest,"
                            "xcoordnamest,ycoordnamest,codest,refgeoel "
                            "from station where idrvsmap=? order by uid"),
             id);
    if (!q)
        return false;
    while (q->next()) {
        QStantion station;
        station.Set_Uid(qint64(q->value(0).toULongLong()));
        station.Set_Name(q->value(1).toString());
        station.Set_Map_Id(low32(q->value(2)));
        station.Set_Comments(q->value(3).toString());
        QList<const QKrug *> krugs;
        for (qint32 circleId : circleIds(q->value(4).toByteArray())) {
            if (const QKrug *krug = map.Get_Krug(map.Krug_Index_By_Id(quint32(circleId))))
                krugs << krug;
        }
        station.Add_Krugs(krugs);
        // A type number is 0..255: the low byte, never read as a signed one.
        station.Set_Type(quint8(low32(q->value(5))));
        station.Set_IP1(low32(q->value(6)));
        station.Set_IP2(low32(q->value(7)));
        station.Set_Mask_Av(q->value(8).toInt());
        station.Set_Dis_Monitor(quint8(q->value(9).toInt()));
        station.Set_State(station.Get_Dis_Monitor() == 1 ? 0 : 1);
        station.Set_Count_Diap(quint8(q->value(10).toInt()));
        station.Set_Pos(q->value(11).toInt(), q->value(12).toInt());
        station.Set_Angle_Name(q->value(13).toInt());
        station.Set_Name_Pos(q->value(14).toInt(), q->value(15).toInt());
        station.Set_Code(q->value(16).toInt());
        station.Set_Ref_Geo_El(qint64(q->value(17).toULongLong()));
        map.Add_Stantion(station);
    }
    q->finish();

    q = exec(QStringLiteral("select uid,idrvsmap,idstation1,idstation2 "
                            "from soedst where idrvsmap=? order by uid"),
             id);
    if (!q)
        return false;
    while (q->next()) {
        QSoedStantion soed;
        soed.Set_Id(qint32(q->value(0).toLongLong()));
        soed.Set_Map_Id(qint32(q->value(1).toLongLong()));
        soed.Set_Stantion1(qint32(q->value(2).toLongLong()));
        soed.Set_Stantion2(qint32(q->value(3).toLongLong()));
        map.Add_Soed(soed);
    }
    q->finish();
    return true;
}
