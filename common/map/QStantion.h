#pragma once

#include "map/MapSlot.h"
#include "map/StationHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

class MyPixmapItem;
class QGraphicsItem;
class QListWidgetItem;
class QKrug;

// One station of a map (a row of `station`): any network element placed on the map. The record
// owns only its texts and lists; the scene items it points to belong to the map view, and its
// circles are records of the same map, referred to by their address there.
class QStantion
{
public:
    QStantion();

    // Every field back to its initial value, except the scene pointers, spare ints 2 and 3 and
    // the history.
    void Reset();

    qint64 Get_Uid() const { return m_uid; }
    void Set_Uid(qint64 uid) { m_uid = uid; }
    QString Get_Name() const { return m_name; }
    void Set_Name(const QString &name)
    {
        m_name = name;
        m_slot.changed();
    }
    quint32 Get_Map_Id() const { return m_mapId; }
    void Set_Map_Id(quint32 id) { m_mapId = id; }
    qint32 Get_Aux1() const { return m_aux1; }
    void Set_Aux1(qint32 aux) { m_aux1 = aux; }
    // The station type number, 0..255.
    quint8 Get_Type() const { return m_type; }
    void Set_Type(quint8 type) { m_type = type; }
    // Addresses as the map tables hold them: first octet in the lowest byte.
    quint32 Get_IP1() const { return m_ip1; }
    void Set_IP1(quint32 ip) { m_ip1 = ip; }
    QString Get_IP1_Text() const;
    quint32 Get_IP2() const { return m_ip2; }
    void Set_IP2(quint32 ip) { m_ip2 = ip; }
    QString Get_IP2_Text() const;
    qint32 Get_Mask_Av() const { return m_maskAv; }
    void Set_Mask_Av(qint32 mask) { m_maskAv = mask; }
    quint8 Get_Dis_Monitor() const { return m_disMonitor; }
    void Set_Dis_Monitor(quint8 off) { m_disMonitor = off; }
    quint8 Get_Count_Diap() const { return m_countDiap; }
    void Set_Count_Diap(quint8 count) { m_countDiap = count; }
    QPoint Get_Pos() const { return m_pos; }
    void Set_Pos(int x, int y) { m_pos = QPoint(x, y); }
    qint32 Get_Angle_Name() const { return m_angleName; }
    void Set_Angle_Name(qint32 angle) { m_angleName = angle; }
    QPoint Get_Name_Pos() const { return m_namePos; }
    void Set_Name_Pos(int x, int y) { m_namePos = QPoint(x, y); }
    qint32 Get_Code() const { return m_code; }
    void Set_Code(qint32 code) { m_code = code; }
    qint64 Get_Ref_Geo_El() const { return m_refGeoEl; }
    void Set_Ref_Geo_El(qint64 ref) { m_refGeoEl = ref; }

    MyPixmapItem *Get_Pixmap_Item() const { return m_pixmapItem; }
    void Set_Pixmap_Item(MyPixmapItem *item) { m_pixmapItem = item; }
    // The name and info labels: scene items of the class the drawing program makes them of (the
    // map editor's are text items, the monitor's its own station labels).
    QGraphicsItem *Get_Name_Item() const { return m_nameItem; }
    void Set_Name_Item(QGraphicsItem *item) { m_nameItem = item; }
    QGraphicsItem *Get_Info_Item() const { return m_infoItem; }
    void Set_Info_Item(QGraphicsItem *item) { m_infoItem = item; }
    QListWidgetItem *Get_List_Item() const { return m_listItem; }
    void Set_List_Item(QListWidgetItem *item) { m_listItem = item; }

    qint32 Get_Aux2() const { return m_aux2; }
    void Set_Aux2(qint32 aux) { m_aux2 = aux; }
    // Monitoring state: 0 not monitored, 1 waiting, 2 no link, 3 working, 4 faulty.
    quint8 Get_State() const { return m_state; }
    void Set_State(quint8 state) { m_state = state; }
    qint32 Get_Aux3() const { return m_aux3; }
    void Set_Aux3(qint32 aux) { m_aux3 = aux; }

    // Picket kilometres; an index must lie below Piket_Count.
    int Piket_Count() const { return m_pikets.size(); }
    void Add_Piket(qint32 piket) { m_pikets.append(piket); }
    qint32 Get_Piket(int index) const { return m_pikets.at(index); }
    void Remove_Piket(int index) { m_pikets.removeAt(index); }
    void Clear_Pikets() { m_pikets.clear(); }

    QString Get_GPS() const { return m_gps; }
    void Set_GPS(const QString &gps) { m_gps = gps; }

    // History, one record per time.
    void Put_History(const QDateTime &time, const StationHistoryRecord &record);
    bool History_At(const QDateTime &time, StationHistoryRecord &out) const;
    bool History_Last(StationHistoryRecord &out) const;
    // Empties `out`, then copies every record earlier than both times; true when it copied any.
    bool History_Before(const QDateTime &a, const QDateTime &b,
                        QMap<QDateTime, StationHistoryRecord> &out) const;
    void Remove_History(const QDateTime &time) { m_history.remove(time); }
    void Clear_History() { m_history.clear(); }

    // Circles the station belongs to, each at most once.
    bool Has_Krugs() const { return !m_krugs.isEmpty(); }
    QList<const QKrug *> Get_Krug_List() const { return m_krugs; }
    bool In_Krug(const QKrug *krug) const { return m_krugs.contains(krug); }
    bool Add_Krug(const QKrug *krug);
    // Add_Krug for each circle in order, in one pass over the list whatever its length.
    void Add_Krugs(const QList<const QKrug *> &krugs);
    bool Remove_Krug(const QKrug *krug) { return m_krugs.removeOne(krug); }
    void Clear_Krugs() { m_krugs.clear(); }

    quint8 Is_Removed() const { return m_removed; }
    void Set_Removed() { m_removed = 1; }

    QString Get_Comments() const { return m_comments; }
    void Set_Comments(const QString &comments) { m_comments = comments; }

    // The GPS text of a station whose position was never surveyed.
    static QString defaultGps();

private:
    // The map finds stations by name through an index of its own and reads every uid.
    friend class QRVSMap;

    qint64 m_uid = 0;
    QString m_name;
    quint32 m_mapId = 0;
    qint32 m_aux1 = 0;
    quint8 m_type = 0;
    quint32 m_ip1 = 0;
    quint32 m_ip2 = 0;
    qint32 m_maskAv = 0;
    quint8 m_disMonitor = 0;
    quint8 m_countDiap = 255;
    QPoint m_pos;
    qint32 m_angleName = 0;
    QPoint m_namePos;
    qint32 m_code = 0;
    qint64 m_refGeoEl = 0;
    MyPixmapItem *m_pixmapItem = nullptr;
    QGraphicsItem *m_nameItem = nullptr;
    QGraphicsItem *m_infoItem = nullptr;
    QListWidgetItem *m_listItem = nullptr;
    qint32 m_aux2 = 0;
    quint8 m_state = 0;
    qint32 m_aux3 = 0;
    QList<qint32> m_pikets;
    QString m_gps;
    QMap<QDateTime, StationHistoryRecord> m_history;
    QList<const QKrug *> m_krugs;
    quint8 m_removed = 0;
    QString m_comments;
    MapSlot m_slot;
};
