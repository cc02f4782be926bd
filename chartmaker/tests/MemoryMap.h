#pragma once

#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "proto/StationPrototype.h"

#include <QColor>
#include <QDataStream>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QListWidget>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <memory>

// A small map made in memory for the map editor's tests that need no server, the station types
// it is drawn with, and small helpers of the map editor's tests and benchmarks.
namespace MemoryMap {

// Two station types, 3 and 200 (a number above 127), each drawn at a size of its own per state,
// from a small picture of one colour that the drawing must stretch; then a third type that has
// number 3 again ("Тень").
struct Look
{
    int type;
    int state;
    QSize size;
    QColor colour;
};
inline const QVector<Look> &looks()
{
    static const QVector<Look> all = {
        {3, 0, QSize(30, 20), Qt::darkGray},
        {3, 1, QSize(32, 24), Qt::blue},
        {200, 0, QSize(36, 28), Qt::darkGreen},
        {200, 1, QSize(40, 40), Qt::green},
    };
    return all;
}

inline QVector<StationPrototype> stationTypes()
{
    QVector<StationPrototype> types;
    for (int type : {3, 200}) {
        StationPrototype p;
        p.Set_Type_Number(type);
        p.Set_Name(type == 3 ? QStringLiteral("Станция") : QStringLiteral("Ретранслятор"));
        for (const Look &look : looks()) {
            if (look.type != type)
                continue;
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(look.colour);
            PrototipePicture picture;
            picture.Set_Image(image);
            picture.Set_Width(look.size.width());
            picture.Set_Height(look.size.height());
            p.Set_Picture(look.state, picture);
        }
        types << p;
    }
    StationPrototype shadow = types.first();
    shadow.Set_Name(QStringLiteral("Тень"));
    types << shadow;
    return types;
}

struct Element
{
    const char *name;
    int type;
    QPoint pos;
    QPoint namePos;
    QVector<int> circles;
    int disMonitor;
    quint32 ip1;
};
// Circles "Север" and "Юг"; uids 10 to 13. Element 2's type has no station type; element 1 is
// out of monitoring.
inline const QVector<Element> &elements()
{
    static const QVector<Element> all = {
        {"Пост 1", 3, QPoint(100, 100), QPoint(0, 0), {0}, 0, 0x0100000A},
        {"Пост 2", 200, QPoint(300, 120), QPoint(5, -3), {0, 1}, 1, 0x0200000A},
        {"Чужой", 77, QPoint(50, 400), QPoint(0, 0), {1}, 0, 0x0300000A},
        {"Пост 4", 3, QPoint(500, 300), QPoint(-7, 4), {}, 0, 0x0400000A},
    };
    return all;
}
// Links by element index; the one to element 2 cannot be drawn.
inline const QVector<QPair<int, int>> &links()
{
    static const QVector<QPair<int, int>> all = {{0, 1}, {1, 3}, {2, 3}, {0, 3}};
    return all;
}

inline std::unique_ptr<QRVSMap> smallMap(int width = 1000, int height = 800)
{
    auto map = std::make_unique<QRVSMap>();
    map->Set_Id(7);
    map->Set_Name(QStringLiteral("Участок"));
    map->Set_Width(width);
    map->Set_Height(height);
    map->Set_Scale(100);
    QImage background(50, 40, QImage::Format_RGB32);
    background.fill(Qt::yellow);
    map->Set_Background(background);
    map->Set_Image_Visible(1);
    for (const char *name : {"Север", "Юг"}) {
        QKrug krug;
        krug.Set_Id(uint(map->Krug_Count() + 1));
        krug.Set_Name(QString::fromUtf8(name));
        map->Add_Krug(krug);
    }
    qint64 uid = 10;
    for (const Element &e : elements()) {
        QStantion s;
        s.Set_Uid(uid++);
        s.Set_Name(QString::fromUtf8(e.name));
        s.Set_Type(quint8(e.type));
        s.Set_Pos(e.pos.x(), e.pos.y());
        s.Set_Name_Pos(e.namePos.x(), e.namePos.y());
        for (int k : e.circles)
            s.Add_Krug(map->Get_Krug(k));
        s.Set_Dis_Monitor(quint8(e.disMonitor));
        s.Set_State(e.disMonitor == 1 ? 0 : 1);
        s.Set_IP1(e.ip1);
        map->Add_Stantion(s);
    }
    for (const auto &link : links()) {
        QSoedStantion soed;
        soed.Set_Id(100 + map->Soed_Count());
        soed.Set_Stantion1(qint32(10 + link.first));
        soed.Set_Stantion2(qint32(10 + link.second));
        map->Add_Soed(soed);
    }
    return map;
}

inline QPointF centre(const QGraphicsPixmapItem *icon)
{
    return icon->pos() + QPointF(icon->pixmap().width() / 2.0, icon->pixmap().height() / 2.0);
}

// Where the label rule puts the element's label.
inline QPointF labelPos(const QStantion &s)
{
    const QGraphicsPixmapItem *icon = s.Get_Pixmap_Item();
    const QGraphicsItem *label = s.Get_Name_Item();
    return QPointF(icon->x() + icon->pixmap().width() / 2.0 - label->boundingRect().width() / 2 +
                       s.Get_Name_Pos().x(),
                   icon->y() + icon->pixmap().height() + s.Get_Name_Pos().y());
}

// The texts of a list's entries, in order.
inline QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The names of the elements whose icons are selected, then those of the list's selected entries,
// as "icons|entries".
inline QString selection(const QRVSMap &map, const QListWidget *list)
{
    QStringList icons;
    for (int i = 0; i < map.Stantion_Count(); ++i) {
        const QStantion *s = map.Get_Stantion(i);
        if (s->Get_Pixmap_Item() && s->Get_Pixmap_Item()->isSelected())
            icons << s->Get_Name();
    }
    QStringList entries;
    for (const QListWidgetItem *item : list->selectedItems())
        entries << item->text();
    return icons.join(QLatin1Char(',')) + QLatin1Char('|') + entries.join(QLatin1Char(','));
}

// A list of 32-bit values as the map tables store circle ids and pickets.
inline QByteArray int32Blob(const QVector<qint32> &values)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_15);
    s << values;
    return out;
}

} // namespace MemoryMap
