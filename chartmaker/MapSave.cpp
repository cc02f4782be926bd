#include "MapSave.h"

#include "map/QRVSMap.h"

namespace MapSave {

namespace {

bool endUsed(const QRVSMap &map, qint64 uid)
{
    for (int l = 0; l < map.Soed_Count(); ++l) {
        const QSoedStantion *soed = map.Get_Soed(l);
        if (qint64(soed->Get_Stantion1()) == uid || qint64(soed->Get_Stantion2()) == uid)
            return true;
    }
    return false;
}

void moveEnds(QRVSMap &map, qint64 from, qint64 to)
{
    for (int l = 0; l < map.Soed_Count(); ++l) {
        QSoedStantion *soed = map.Get_Soed(l);
        if (qint64(soed->Get_Stantion1()) == from)
            soed->Set_Stantion1(qint32(to));
        if (qint64(soed->Get_Stantion2()) == from)
            soed->Set_Stantion2(qint32(to));
    }
}

} // namespace

void rekeyLinks(QRVSMap &map, const QStantion &saved, qint64 oldUid)
{
    const qint64 newUid = saved.Get_Uid();
    // Searching a candidate here would carry the element's own links away from it.
    if (oldUid == newUid)
        return;
    qint64 candidate = newUid;
    while (endUsed(map, candidate))
        candidate += 100;
    if (candidate != newUid) {
        for (int i = 0; i < map.Stantion_Count(); ++i) {
            QStantion *other = map.Get_Stantion(i);
            if (other != &saved && other->Get_Uid() == newUid &&
                other->Get_Name() != saved.Get_Name())
                other->Set_Uid(candidate);
        }
        moveEnds(map, newUid, candidate);
    }
    moveEnds(map, oldUid, newUid);
}

} // namespace MapSave

#include "map/MyPixmapItem.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QGraphicsTextItem>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <cmath>

namespace MapSave {

namespace {

qint64 rounded(double v)
{
    return qint64(std::llround(v));
}

} // namespace

QByteArray fingerprint(const QRVSMap &map, bool backgroundShown)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_15);
    // The picture by identity: a new background is a new image.
    s << map.Get_Name() << map.Get_Background().cacheKey() << backgroundShown
      << map.Get_Width() << map.Get_Height() << map.Get_Scale();
    for (int k = 0; k < map.Krug_Count(); ++k) {
        const QKrug *krug = map.Get_Krug(k);
        s << bool(krug->Is_Removed());
        if (!krug->Is_Removed())
            s << krug->Get_Name();
    }
    for (int i = 0; i < map.Stantion_Count(); ++i) {
        const QStantion *e = map.Get_Stantion(i);
        s << bool(e->Is_Removed());
        if (e->Is_Removed())
            continue;
        QStringList circles;
        for (const QKrug *krug : e->Get_Krug_List())
            circles << krug->Get_Name();
        s << e->Get_Name() << circles << e->Get_Type() << e->Get_IP1() << e->Get_IP2()
          << e->Get_Mask_Av() << e->Get_Dis_Monitor() << e->Get_Count_Diap()
          << e->Get_Angle_Name() << e->Get_Code() << e->Get_Ref_Geo_El() << e->Get_GPS();
        for (int p = 0; p < e->Piket_Count(); ++p)
            s << e->Get_Piket(p);
        const MyPixmapItem *icon = e->Get_Pixmap_Item();
        const QGraphicsItem *label = e->Get_Name_Item();
        if (icon && label) {
            const QRectF box = icon->boundingRect();
            s << rounded(icon->x()) << rounded(icon->y())
              << rounded(label->x() - (icon->x() + box.width() / 2 -
                                       label->boundingRect().width() / 2))
              << rounded(label->y() - (icon->y() + box.height()));
        } else {
            s << e->Get_Pos() << e->Get_Name_Pos();
        }
    }
    for (int l = 0; l < map.Soed_Count(); ++l) {
        const QSoedStantion *soed = map.Get_Soed(l);
        const int a = map.Stantion_Index_By_Item(soed->Get_Item1());
        const int b = map.Stantion_Index_By_Item(soed->Get_Item2());
        s << bool(soed->Is_Visible()) << a << b << soed->Get_Stantion1() << soed->Get_Stantion2();
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

CarriedRows::CarriedRows(const QString &table, const QString &key, const QStringList &written)
    : m_table(table), m_key(key), m_written(written)
{
}

bool CarriedRows::read(QSqlQuery &q, const QString &column, const QVariant &value,
                       QString &error)
{
    m_rows.clear();
    m_taken.clear();
    // Locked for the rest of the save: an edit of another program waits for it and then lands
    // on the row that carries the edit's key again, instead of being overwritten by the copy.
    const QSqlDriver *driver = q.driver();
    const QString sql =
        QStringLiteral("select * from %1 where %2=? for update")
            .arg(driver->escapeIdentifier(m_table, QSqlDriver::TableName),
                 driver->escapeIdentifier(column, QSqlDriver::FieldName));
    if (!q.prepare(sql) || (q.addBindValue(value), !q.exec())) {
        error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QSqlRecord record = q.record();
        m_rows.insert(record.value(m_key).toLongLong(), record);
    }
    q.finish();
    return true;
}

qint64 CarriedRows::keyByName(const QString &nameColumn, const QString &name) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (!m_taken.value(it.key()) && it.value().value(nameColumn).toString() == name)
            return it.key();
    }
    return 0;
}

bool CarriedRows::restore(QSqlQuery &q, qint64 old, qint64 now, QString &error)
{
    if (!m_rows.contains(old) || m_taken.value(old))
        return false;
    const QSqlRecord &stored = m_rows[old];
    const QSqlDriver *driver = q.driver();
    QStringList assignments{driver->escapeIdentifier(m_key, QSqlDriver::FieldName) +
                            QStringLiteral("=?")};
    QVariantList values{old};
    for (int c = 0; c < stored.count(); ++c) {
        const QString name = stored.fieldName(c);
        if (name.compare(m_key, Qt::CaseInsensitive) == 0 ||
            m_written.contains(name, Qt::CaseInsensitive))
            continue;
        assignments << driver->escapeIdentifier(name, QSqlDriver::FieldName) + QStringLiteral("=?");
        values << stored.value(c);
    }
    values << now;
    const QString sql = QStringLiteral("update %1 set %2 where %3=?")
                            .arg(driver->escapeIdentifier(m_table, QSqlDriver::TableName),
                                 assignments.join(QLatin1Char(',')),
                                 driver->escapeIdentifier(m_key, QSqlDriver::FieldName));
    if (!q.prepare(sql)) {
        error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    // The row the procedure inserted must be there to take the key.
    if (q.numRowsAffected() != 1) {
        error = QStringLiteral("%1: no row %2").arg(m_table).arg(now);
        return false;
    }
    m_taken[old] = true;
    return true;
}

} // namespace MapSave
