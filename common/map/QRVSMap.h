#pragma once

#include "map/QKrug.h"
#include "map/QSoedStantion.h"
#include "map/QStantion.h"
#include "map/QWaySector.h"
#include "map/RecordList.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

class QGraphicsItem;
class QListWidgetItem;

// One map of the radio network in memory (a row of `rvsmap`) with its circles, stations, links
// and track sectors in the order they were added.
//
// Every record lives in a node of its own (RecordList), so a pointer handed out by Get_Krug,
// Get_Stantion, Get_Soed or Get_Way_Sector, and every circle reference a station holds, stays valid
// while records are added; only Remove_Soed, Remove_Way_Sector (for the record they erase), Clear
// and the destructor end a record's life. A map is never copied: its stations refer to its circles.
//
// Records are removed by marking: counts and index access include marked records, lookups by
// name, scene item or list entry skip them.
//
// Circles are found by name and id, stations by name, through hashes kept beside the lists: each
// key holds the indexes of its records in list order, so a lookup gives the first match in the
// map's order in constant time and reading a map is linear in its size. A record changed through
// its pointer (a new name or id, a cleared circle) marks the hashes stale; the next lookup
// builds them again in one pass.
class QRVSMap
{
public:
    QRVSMap();
    ~QRVSMap();
    QRVSMap(const QRVSMap &) = delete;
    QRVSMap &operator=(const QRVSMap &) = delete;

    // Stores the picture and marks the map as having a background, also for a null picture.
    void Set_Background(const QImage &image);
    QImage Get_Background() const { return m_background; }
    quint8 Has_Background() const { return m_backgroundLoaded; }
    quint8 Get_Image_Visible() const { return m_imageVisible; }
    void Set_Image_Visible(quint8 visible) { m_imageVisible = visible; }
    qint32 Get_Id() const { return m_id; }
    void Set_Id(qint32 id) { m_id = id; }
    // Percent; 100 is 1:1.
    qint32 Get_Scale() const { return m_scale; }
    void Set_Scale(qint32 scale) { m_scale = scale; }
    QString Get_Name() const { return m_name; }
    void Set_Name(const QString &name) { m_name = name; }
    QString Get_Version() const { return m_version; }
    void Set_Version(const QString &version) { m_version = version; }
    double Get_Zoom() const { return m_zoom; }
    void Set_Zoom(double zoom) { m_zoom = zoom; }
    qint32 Get_Width() const { return m_width; }
    void Set_Width(qint32 width) { m_width = width; }
    qint32 Get_Height() const { return m_height; }
    void Set_Height(qint32 height) { m_height = height; }

    int Krug_Count() const { return m_krugs.size(); }
    int Stantion_Count() const { return m_stantions.size(); }
    int Soed_Count() const { return m_soeds.size(); }
    int Way_Sector_Count() const { return m_waySectors.size(); }

    // The record at an index, removed or not; null for an index outside the list.
    QKrug *Get_Krug(int index) const { return m_krugs.at(index); }
    QStantion *Get_Stantion(int index) const { return m_stantions.at(index); }
    QSoedStantion *Get_Soed(int index) const { return m_soeds.at(index); }
    QWaySector *Get_Way_Sector(int index) const { return m_waySectors.at(index); }

    // Refused (false, nothing changed) when a circle not marked removed has the same name.
    bool Add_Krug(const QKrug &krug);
    // Refused when any station, removed ones included, has the same name; the uid is kept.
    bool Add_Stantion(const QStantion &stantion);
    // As Add_Stantion, but the copy gets the smallest uid of 1 or more that no station has.
    bool Add_New_Stantion(const QStantion &stantion);
    bool Add_Soed(const QSoedStantion &soed);
    bool Add_Way_Sector(const QWaySector &sector);

    // Index of the first record not marked removed that matches, or -1. Names compare exactly;
    // items and list entries by identity, and a null one matches nothing.
    int Krug_Index_By_Name(const QString &name) const;
    int Krug_Index_By_Id(quint32 id) const;
    int Krug_Index_By_List_Item(const QListWidgetItem *item) const;
    int Stantion_Index_By_Name(const QString &name) const;
    int Stantion_Index_By_Item(const QGraphicsItem *item) const;
    int Stantion_Index_By_List_Item(const QListWidgetItem *item) const;

    // Takes the circle out of every station's list, clears it and marks it removed.
    bool Remove_Krug(int index);
    // Hides the station's links and marks it removed; its items and fields stay as they are.
    bool Remove_Stantion(int index);

    // Links and sectors are matched to a station by its icon item at either end; a station
    // without an icon has none.
    void Hide_Soed_Of_Stantion(const QStantion &stantion);
    QList<QSoedStantion *> Soed_Of_Stantion(const QStantion &stantion) const;
    bool Is_Linked(const QStantion &a, const QStantion &b) const;
    QSoedStantion *Find_Soed(const QStantion &a, const QStantion &b) const;
    // Deletes the link's line item and erases the link; later links move down by one.
    bool Remove_Soed(int index);

    QList<QWaySector *> Way_Sectors_Of_Stantion(const QStantion &stantion) const;
    bool Is_Way_Linked(const QStantion &a, const QStantion &b) const;
    QWaySector *Find_Way_Sector(const QStantion &a, const QStantion &b) const;
    bool Remove_Way_Sector(int index);
    // Hides the line item of the last sector at the station only; no field changes.
    void Hide_Way_Sector_Of_Stantion(const QStantion &stantion);

    // Empties the four lists and forgets the background; the map stays usable.
    void Clear();

private:
    friend class MapSlot;
    using Index = QVector<int>;
    void indexStale() { m_indexStale = true; }
    void refreshIndex() const;

    QImage m_background;
    quint8 m_imageVisible = 0;
    RecordList<QKrug> m_krugs;
    RecordList<QStantion> m_stantions;
    RecordList<QSoedStantion> m_soeds;
    RecordList<QWaySector> m_waySectors;
    qint32 m_id = 0;
    qint32 m_scale = 100;
    QString m_name;
    QString m_version = QStringLiteral("vers: 1.0");
    double m_zoom = 1.0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    quint8 m_backgroundLoaded = 0;
    // Every record's index under its key, removed ones included; lookups skip those.
    mutable QHash<QString, Index> m_krugsByName;
    mutable QHash<quint32, Index> m_krugsById;
    mutable QHash<QString, Index> m_stantionsByName;
    mutable bool m_indexStale = false;
};
