#include "MapFile.h"

#include "account/StreamText.h"
#include "map/MapReader.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "text/NameList.h"

#include <QDataStream>
#include <QHash>
#include <QtEndian>
#include <cmath>

namespace MapFile {

namespace {

// The smallest record of each section, for holding counts against the bytes that remain.
constexpr int kMinCircle = 4 + 4 + 12;
constexpr int kMinElement = 8 + 4 + 4 + 4 + 3 * 4 + 2 + 6 * 4 + 8;
constexpr int kMinLink = 12;
constexpr int kMinCoordinate = 8 + 4 + 4;

qint32 rounded(qreal value)
{
    // As the database rounds the save's doubles: halves away from zero.
    return qint32(std::round(value));
}

class Cursor
{
public:
    explicit Cursor(const QByteArray &bytes) : m_bytes(bytes) {}

    int remaining() const { return m_bytes.size() - m_pos; }
    bool i8(qint8 &v)
    {
        if (remaining() < 1)
            return false;
        v = qint8(m_bytes.at(m_pos++));
        return true;
    }
    bool i32(qint32 &v) { return StreamText::readInt32(m_bytes, &m_pos, &v); }
    bool i64(qint64 &v)
    {
        if (remaining() < 8)
            return false;
        v = qFromBigEndian<qint64>(m_bytes.constData() + m_pos);
        m_pos += 8;
        return true;
    }
    bool text(QString &v) { return StreamText::readString(m_bytes, &m_pos, &v); }
    // A count of records of at least `minSize` bytes each.
    bool count(qint32 &n, int minSize) { return i32(n) && n >= 0 && qint64(n) * minSize <= remaining(); }
    bool intList(QVector<qint32> &v, int end)
    {
        quint32 n = 0;
        if (end - m_pos < 4 || !StreamText::readCount(m_bytes, &m_pos, &n) ||
            qint64(n) * 4 > end - m_pos)
            return false;
        v.resize(int(n));
        for (quint32 i = 0; i < n; ++i)
            i32(v[int(i)]);
        return true;
    }
    bool intList(QVector<qint32> &v) { return intList(v, m_bytes.size()); }
    // The picture: an int32 marker, and after a 1 the PNG data up to its IEND chunk. `stored`
    // takes the marker and the PNG data, to be decoded once the map's size is known.
    bool picture(QByteArray &stored)
    {
        const int start = m_pos;
        qint32 marker = 0;
        if (!i32(marker))
            return false;
        if (marker == 0)
            return true;
        static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
        if (remaining() < 8 || m_bytes.mid(m_pos, 8) != signature)
            return false;
        m_pos += 8;
        for (;;) {
            quint32 length = 0;
            if (!StreamText::readCount(m_bytes, &m_pos, &length) || remaining() < 4 ||
                qint64(length) + 8 > remaining())
                return false;
            const QByteArray type = m_bytes.mid(m_pos, 4);
            m_pos += 4 + int(length) + 4;
            if (type == "IEND")
                break;
        }
        stored = m_bytes.mid(start, m_pos - start);
        return true;
    }
    int pos() const { return m_pos; }
    void seek(int pos) { m_pos = pos; }

private:
    const QByteArray &m_bytes;
    int m_pos = 0;
};

QString typeNameOf(const QString &name)
{
    if (name == QStringLiteral("КД3/9"))
        return QStringLiteral("КД3/9-ПРС");
    if (name == QStringLiteral("КД(СРС)"))
        return QStringLiteral("КД3/9-СРС");
    return name;
}

} // namespace

bool write(QIODevice &out, const QRVSMap &map, const QVector<StationPrototype> &types,
           bool backgroundShown)
{
    QDataStream s(&out);
    s.setVersion(QDataStream::Qt_5_15);
    s << map.Get_Name() << map.Get_Version() << map.Get_Background()
      << qint8(backgroundShown ? 1 : 0) << qint32(map.Get_Width()) << qint32(map.Get_Height())
      << qint32(map.Get_Scale());

    QVector<const QKrug *> circles;
    for (int k = 0; k < map.Krug_Count(); ++k) {
        if (!map.Get_Krug(k)->Is_Removed())
            circles << map.Get_Krug(k);
    }
    s << qint32(circles.size());
    for (const QKrug *krug : circles)
        s << qint32(krug->Get_Id()) << krug->Get_Name() << krug->Get_Angle_Name()
          << qint32(krug->Get_Name_Pos().x()) << qint32(krug->Get_Name_Pos().y());

    QVector<const QStantion *> elements;
    for (int i = 0; i < map.Stantion_Count(); ++i) {
        if (!map.Get_Stantion(i)->Is_Removed())
            elements << map.Get_Stantion(i);
    }
    s << qint32(elements.size());
    for (const QStantion *e : elements) {
        QVector<qint32> ids;
        for (const QKrug *krug : e->Get_Krug_List())
            ids << qint32(krug->Get_Id());
        // Named by the first station type of the element's (unsigned) type number.
        QString typeName = QLatin1String("");
        for (const StationPrototype &t : types) {
            if (t.Get_Type_Number() == qint32(e->Get_Type())) {
                typeName = t.Get_Name();
                break;
            }
        }
        QPoint pos = e->Get_Pos();
        if (const MyPixmapItem *icon = e->Get_Pixmap_Item())
            pos = QPoint(rounded(icon->x()), rounded(icon->y()));
        s << qint64(e->Get_Uid()) << e->Get_Name() << ids
          << typeName << qint32(e->Get_IP1())
          << qint32(e->Get_IP2()) << e->Get_Mask_Av() << qint8(e->Get_Dis_Monitor())
          << qint8(e->Get_Count_Diap()) << qint32(pos.x()) << qint32(pos.y())
          << e->Get_Angle_Name() << qint32(e->Get_Name_Pos().x())
          << qint32(e->Get_Name_Pos().y()) << e->Get_Code() << qint64(e->Get_Ref_Geo_El());
    }

    s << qint32(map.Soed_Count());
    for (int l = 0; l < map.Soed_Count(); ++l) {
        const QSoedStantion *soed = map.Get_Soed(l);
        const QStantion *first = nullptr, *second = nullptr;
        for (int i = 0; i < map.Stantion_Count() && !(first && second); ++i) {
            const QStantion *e = map.Get_Stantion(i);
            if (!e->Get_Pixmap_Item())
                continue;
            if (!first && e->Get_Pixmap_Item() == soed->Get_Item1())
                first = e;
            if (!second && e->Get_Pixmap_Item() == soed->Get_Item2())
                second = e;
        }
        const bool both = first && second;
        s << soed->Get_Id() << qint32(both ? first->Get_IP1() : 0)
          << qint32(both ? second->Get_IP1() : 0);
    }

    // Each picket block starts with as many zero bytes as all earlier picket lists take.
    s << qint32(elements.size());
    quint32 leading = 0;
    static const QByteArray zeros(4096, '\0');
    for (const QStantion *e : elements) {
        const quint32 list = 4 + 4 * quint32(e->Piket_Count());
        s << qint64(e->Get_Uid()) << e->Get_GPS() << quint32(leading + list);
        for (quint32 left = leading; left > 0 && s.status() == QDataStream::Ok;) {
            const int chunk = int(qMin<quint32>(left, quint32(zeros.size())));
            if (s.writeRawData(zeros.constData(), chunk) != chunk)
                return false;
            left -= quint32(chunk);
        }
        s << quint32(e->Piket_Count());
        for (int p = 0; p < e->Piket_Count(); ++p)
            s << e->Get_Piket(p);
        leading += list;
    }
    return s.status() == QDataStream::Ok;
}

Loaded read(const QByteArray &bytes, QVector<StationPrototype> &types)
{
    Loaded loaded;
    auto map = std::make_unique<QRVSMap>();
    Cursor c(bytes);

    QString name, version;
    QByteArray picture;
    qint8 shown = 0;
    qint32 width = 0, height = 0, scale = 0;
    if (!c.text(name) || !c.text(version) || !c.picture(picture) || !c.i8(shown) || !c.i32(width) ||
        !c.i32(height) || !c.i32(scale))
        return loaded;
    // A picture that cannot be read, or would take more room than the map's size calls for, is
    // a damaged file.
    QImage background;
    if (!picture.isEmpty()) {
        background = MapReader::background(picture, QSize(width, height));
        if (background.isNull())
            return loaded;
    }
    map->Set_Name(name);
    map->Set_Version(version);
    map->Set_Background(background);
    map->Set_Image_Visible(quint8(shown));
    map->Set_Width(width);
    map->Set_Height(height);
    map->Set_Scale(scale);

    qint32 n = 0;
    if (!c.count(n, kMinCircle))
        return loaded;
    for (qint32 k = 0; k < n; ++k) {
        qint32 id = 0, angle = 0, x = 0, y = 0;
        QString circle;
        if (!c.i32(id) || !c.text(circle) || !c.i32(angle) || !c.i32(x) || !c.i32(y))
            return loaded;
        QKrug krug;
        krug.Set_Id(quint32(id));
        krug.Set_Name(circle);
        krug.Set_Angle_Name(angle);
        krug.Set_Name_Pos(x, y);
        map->Add_Krug(krug);
    }

    if (!c.count(n, kMinElement))
        return loaded;
    for (qint32 i = 0; i < n; ++i) {
        qint64 uid = 0, ref = 0;
        QString element, typeName;
        QVector<qint32> ids;
        qint32 ip1 = 0, ip2 = 0, mask = 0, x = 0, y = 0, angle = 0, nx = 0, ny = 0, code = 0;
        qint8 off = 0, count = 0;
        if (!c.i64(uid) || !c.text(element) || !c.intList(ids) || !c.text(typeName) ||
            !c.i32(ip1) || !c.i32(ip2) || !c.i32(mask) || !c.i8(off) || !c.i8(count) ||
            !c.i32(x) || !c.i32(y) || !c.i32(angle) || !c.i32(nx) || !c.i32(ny) ||
            !c.i32(code) || !c.i64(ref))
            return loaded;
        QStantion s;
        s.Set_Uid(uid);
        s.Set_Name(element);
        QList<const QKrug *> krugs;
        krugs.reserve(ids.size());
        for (qint32 id : ids) {
            if (const QKrug *krug = map->Get_Krug(map->Krug_Index_By_Id(quint32(id))))
                krugs << krug;
        }
        s.Add_Krugs(krugs);
        const QString wanted = typeNameOf(typeName);
        const StationPrototype *type = nullptr;
        for (const StationPrototype &t : types) {
            if (t.Get_Name() == wanted) {
                type = &t;
                break;
            }
        }
        if (type) {
            s.Set_Type(quint8(type->Get_Type_Number()));
        } else if (uid != 0) {
            loaded.unknownTypes << element;
            s.Set_Type(types.isEmpty() ? 0 : quint8(types.first().Get_Type_Number()));
        }
        s.Set_IP1(quint32(ip1));
        s.Set_IP2(quint32(ip2));
        s.Set_Mask_Av(mask);
        s.Set_Dis_Monitor(quint8(off));
        s.Set_Count_Diap(quint8(count));
        s.Set_State(off == 1 ? 0 : 1);
        s.Set_Pos(x, y);
        s.Set_Angle_Name(angle);
        s.Set_Name_Pos(nx, ny);
        s.Set_Code(code);
        s.Set_Ref_Geo_El(ref);
        // Names are unique within a map, and a map file's first save finds the stored rows by
        // name: a second element of a name would be lost, or take another's row.
        if (uid != 0 && !map->Add_Stantion(s)) {
            loaded.refusal = QStringLiteral("Ошибка открытия карты: в файле несколько станций с "
                                            "названием «%1»")
                                 .arg(NameList::shown(element));
            return loaded;
        }
    }

    if (!c.count(n, kMinLink))
        return loaded;
    for (qint32 l = 0; l < n; ++l) {
        qint32 id = 0, a = 0, b = 0;
        if (!c.i32(id) || !c.i32(a) || !c.i32(b))
            return loaded;
        QSoedStantion soed;
        soed.Set_Id(id);
        soed.Set_Stantion1(a);
        soed.Set_Stantion2(b);
        soed.Set_Visible(0);
        map->Add_Soed(soed);
    }

    if (!c.count(n, kMinCoordinate))
        return loaded;
    // The first element of each uid, in map order.
    QHash<qint64, QStantion *> byUid;
    byUid.reserve(map->Stantion_Count());
    for (int i = map->Stantion_Count() - 1; i >= 0; --i)
        byUid.insert(map->Get_Stantion(i)->Get_Uid(), map->Get_Stantion(i));
    qint64 offset = 0;
    for (qint32 r = 0; r < n; ++r) {
        qint64 uid = 0;
        QString gps;
        quint32 length = 0;
        if (!c.i64(uid) || !c.text(gps) || c.remaining() < 4)
            return loaded;
        int pos = c.pos();
        StreamText::readCount(bytes, &pos, &length);
        if (qint64(length) > bytes.size() - pos || offset > qint64(length))
            return loaded;
        const int end = pos + int(length);
        c.seek(pos + int(offset));
        QVector<qint32> pickets;
        if (!c.intList(pickets, end))
            return loaded;
        offset += 4 + 4 * qint64(pickets.size());
        c.seek(end);
        if (QStantion *s = byUid.value(uid)) {
            s->Clear_Pikets();
            for (qint32 p : pickets)
                s->Add_Piket(p);
            s->Set_GPS(gps);
        }
    }
    loaded.map = std::move(map);
    return loaded;
}

QString unknownTypesText(const QStringList &elements)
{
    if (elements.size() == 1)
        return QStringLiteral("Не удалось отпределить тип станции ") +
               NameList::shown(elements.first()) + QStringLiteral(". Установлен случайный тип.");
    return QStringLiteral("Не удалось отпределить тип станций (%1): %2. Установлен случайный тип.")
        .arg(QString::number(elements.size()), NameList::brief(elements));
}

} // namespace MapFile
