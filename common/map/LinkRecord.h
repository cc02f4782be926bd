#pragma once

#include <QLineF>
#include <QtGlobal>

class MyPixmapItem;

// What a link and a track sector have in common: the ids of the two joined stations, the map,
// the line between them and the scene items at both ends. The map finds the stations of a link
// through its end items; the ids are only what the database rows said.
template <typename LineItem> class LinkRecord
{
public:
    qint32 Get_Id() const { return m_id; }
    void Set_Id(qint32 id) { m_id = id; }
    qint32 Get_Stantion1() const { return m_stantion1; }
    void Set_Stantion1(qint32 uid) { m_stantion1 = uid; }
    qint32 Get_Stantion2() const { return m_stantion2; }
    void Set_Stantion2(qint32 uid) { m_stantion2 = uid; }
    qint32 Get_Map_Id() const { return m_mapId; }
    void Set_Map_Id(qint32 id) { m_mapId = id; }
    QLineF Get_Line() const { return m_line; }
    void Set_Line(qreal x1, qreal y1, qreal x2, qreal y2) { m_line = QLineF(x1, y1, x2, y2); }
    MyPixmapItem *Get_Item1() const { return m_item1; }
    void Set_Item1(MyPixmapItem *item) { m_item1 = item; }
    MyPixmapItem *Get_Item2() const { return m_item2; }
    void Set_Item2(MyPixmapItem *item) { m_item2 = item; }
    LineItem *Get_Line_Item() const { return m_lineItem; }
    void Set_Line_Item(LineItem *item) { m_lineItem = item; }
    quint8 Is_Visible() const { return m_visible; }
    void Set_Visible(quint8 visible) { m_visible = visible; }

    // 1 when `uid` is the first station, else 2 when it is the second, else 0.
    int End_Of(qint64 uid) const
    {
        if (uid == m_stantion1)
            return 1;
        if (uid == m_stantion2)
            return 2;
        return 0;
    }

    void Clear_Ids()
    {
        m_id = 0;
        m_stantion1 = 0;
        m_stantion2 = 0;
    }

private:
    qint32 m_id = 0;
    qint32 m_stantion1 = 0;
    qint32 m_stantion2 = 0;
    qint32 m_mapId = 0;
    QLineF m_line;
    MyPixmapItem *m_item1 = nullptr;
    MyPixmapItem *m_item2 = nullptr;
    LineItem *m_lineItem = nullptr;
    quint8 m_visible = 1;
};
