#pragma once

#include "map/MapSlot.h"

#include <QPoint>
#include <QString>

class QListWidgetItem;

// One circle of a map (a row of `krugrvs`): a named group of stations. Stations refer to their
// circles by the record's address inside the map, so a circle record is never moved or freed
// while its map lives; removing a circle only clears and marks it.
class QKrug
{
public:
    QKrug() = default;

    quint32 Get_Id() const { return m_id; }
    void Set_Id(quint32 id)
    {
        m_id = id;
        m_slot.changed();
    }
    QString Get_Name() const { return m_name; }
    void Set_Name(const QString &name)
    {
        m_name = name;
        m_slot.changed();
    }
    qint32 Get_Aux() const { return m_aux; }
    void Set_Aux(qint32 aux) { m_aux = aux; }
    qint32 Get_Angle_Name() const { return m_angleName; }
    void Set_Angle_Name(qint32 angle) { m_angleName = angle; }
    QPoint Get_Name_Pos() const { return m_namePos; }
    void Set_Name_Pos(int x, int y) { m_namePos = QPoint(x, y); }
    QListWidgetItem *Get_List_Item() const { return m_listItem; }
    void Set_List_Item(QListWidgetItem *item) { m_listItem = item; }
    quint8 Is_Removed() const { return m_removed; }
    // Only Clear takes the mark away again.
    void Set_Removed() { m_removed = 1; }

    // Empties the circle and its removed mark; the list entry stays recorded.
    void Clear();

private:
    // The map finds circles by name and id through an index of its own.
    friend class QRVSMap;

    quint32 m_id = 0;
    QString m_name;
    qint32 m_aux = 0;
    qint32 m_angleName = 0;
    QPoint m_namePos;
    QListWidgetItem *m_listItem = nullptr;
    quint8 m_removed = 0;
    MapSlot m_slot;
};
