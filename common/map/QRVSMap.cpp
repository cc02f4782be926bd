#include "map/QRVSMap.h"

#include "map/MyPixmapItem.h"

#include <QGraphicsLineItem>

#include <vector>

namespace {

template <typename T> bool touches(const T &link, const MyPixmapItem *icon)
{
    return icon && (link.Get_Item1() == icon || link.Get_Item2() == icon);
}

template <typename T> bool joins(const T &link, const MyPixmapItem *a, const MyPixmapItem *b)
{
    return a && b &&
           ((link.Get_Item1() == a && link.Get_Item2() == b) ||
            (link.Get_Item1() == b && link.Get_Item2() == a));
}

template <typename T> QList<T *> linksAt(const RecordList<T> &list, const QStantion &stantion)
{
    QList<T *> found;
    for (T *link : list) {
        if (touches(*link, stantion.Get_Pixmap_Item()))
            found.append(link);
    }
    return found;
}

template <typename T>
T *linkBetween(const RecordList<T> &list, const QStantion &a, const QStantion &b)
{
    for (T *link : list) {
        if (joins(*link, a.Get_Pixmap_Item(), b.Get_Pixmap_Item()))
            return link;
    }
    return nullptr;
}

template <typename T> bool eraseLink(RecordList<T> &list, int index)
{
    T *link = list.at(index);
    if (!link)
        return false;
    // The line item leaves the scene as it is destroyed.
    delete link->Get_Line_Item();
    list.eraseAt(index);
    return true;
}

template <typename T, typename Match> int firstLive(const RecordList<T> &list, Match match)
{
    const int count = list.size();
    T *const *records = list.begin();
    for (int i = 0; i < count; ++i) {
        if (!records[i]->Is_Removed() && match(*records[i]))
            return i;
    }
    return -1;
}

// The first record of the indexes that is not marked removed, or -1.
template <typename T> int firstLiveOf(const RecordList<T> &list, const QVector<int> *indexes)
{
    if (!indexes)
        return -1;
    for (const int i : *indexes) {
        if (!list.at(i)->Is_Removed())
            return i;
    }
    return -1;
}

template <typename Key> const QVector<int> *find(const QHash<Key, QVector<int>> &hash, const Key &key)
{
    const auto it = hash.constFind(key);
    return it == hash.constEnd() ? nullptr : &it.value();
}

} // namespace

void MapSlot::changed() const
{
    if (m_map)
        m_map->indexStale();
}

QRVSMap::QRVSMap() = default;

QRVSMap::~QRVSMap() = default;

void QRVSMap::Set_Background(const QImage &image)
{
    m_background = image;
    m_backgroundLoaded = 1;
}

void QRVSMap::refreshIndex() const
{
    if (!m_indexStale)
        return;
    m_krugsByName.clear();
    m_krugsById.clear();
    m_stantionsByName.clear();
    for (int k = 0; k < m_krugs.size(); ++k) {
        const QKrug *krug = m_krugs.at(k);
        m_krugsByName[krug->m_name].append(k);
        m_krugsById[krug->m_id].append(k);
    }
    for (int i = 0; i < m_stantions.size(); ++i)
        m_stantionsByName[m_stantions.at(i)->m_name].append(i);
    m_indexStale = false;
}

bool QRVSMap::Add_Krug(const QKrug &krug)
{
    if (Krug_Index_By_Name(krug.m_name) >= 0)
        return false;
    const int index = m_krugs.size();
    m_krugs.append(krug)->m_slot.m_map = this;
    // Appended last, so each key's indexes stay in list order.
    m_krugsByName[krug.m_name].append(index);
    m_krugsById[krug.m_id].append(index);
    return true;
}

bool QRVSMap::Add_Stantion(const QStantion &stantion)
{
    refreshIndex();
    // A removed station keeps its name taken.
    if (m_stantionsByName.contains(stantion.m_name))
        return false;
    const int index = m_stantions.size();
    m_stantions.append(stantion)->m_slot.m_map = this;
    m_stantionsByName[stantion.m_name].append(index);
    return true;
}

bool QRVSMap::Add_New_Stantion(const QStantion &stantion)
{
    // Among n stations at most n of the uids 1..n+1 are taken, so the smallest free one is found
    // by marking those in one pass; removed stations keep their uids.
    const size_t span = size_t(m_stantions.size()) + 2;
    std::vector<char> taken(span, 0);
    char *mark = taken.data();
    for (const QStantion *other : m_stantions) {
        const qint64 uid = other->m_uid;
        if (uid >= 1 && quint64(uid) < span)
            mark[uid] = 1;
    }
    qint64 uid = 1;
    while (mark[uid])
        ++uid;

    QStantion added(stantion);
    added.m_uid = uid;
    return Add_Stantion(added);
}

bool QRVSMap::Add_Soed(const QSoedStantion &soed)
{
    m_soeds.append(soed);
    return true;
}

bool QRVSMap::Add_Way_Sector(const QWaySector &sector)
{
    m_waySectors.append(sector);
    return true;
}

int QRVSMap::Krug_Index_By_Name(const QString &name) const
{
    refreshIndex();
    return firstLiveOf(m_krugs, find(m_krugsByName, name));
}

int QRVSMap::Krug_Index_By_Id(quint32 id) const
{
    refreshIndex();
    return firstLiveOf(m_krugs, find(m_krugsById, id));
}

int QRVSMap::Krug_Index_By_List_Item(const QListWidgetItem *item) const
{
    if (!item)
        return -1;
    return firstLive(m_krugs, [&](const QKrug &k) { return k.Get_List_Item() == item; });
}

int QRVSMap::Stantion_Index_By_Name(const QString &name) const
{
    refreshIndex();
    return firstLiveOf(m_stantions, find(m_stantionsByName, name));
}

int QRVSMap::Stantion_Index_By_Item(const QGraphicsItem *item) const
{
    if (!item)
        return -1;
    return firstLive(m_stantions, [&](const QStantion &s) {
        const QGraphicsItem *icon = s.Get_Pixmap_Item();
        return icon == item;
    });
}

int QRVSMap::Stantion_Index_By_List_Item(const QListWidgetItem *item) const
{
    if (!item)
        return -1;
    return firstLive(m_stantions, [&](const QStantion &s) { return s.Get_List_Item() == item; });
}

bool QRVSMap::Remove_Krug(int index)
{
    QKrug *krug = m_krugs.at(index);
    if (!krug)
        return false;
    for (QStantion *stantion : m_stantions)
        stantion->Remove_Krug(krug);
    krug->Clear();
    krug->Set_Removed();
    return true;
}

bool QRVSMap::Remove_Stantion(int index)
{
    QStantion *stantion = m_stantions.at(index);
    if (!stantion)
        return false;
    Hide_Soed_Of_Stantion(*stantion);
    stantion->Set_Removed();
    return true;
}

void QRVSMap::Hide_Soed_Of_Stantion(const QStantion &stantion)
{
    for (int i = m_soeds.size() - 1; i >= 0; --i) {
        QSoedStantion *soed = m_soeds.at(i);
        if (!touches(*soed, stantion.Get_Pixmap_Item()))
            continue;
        soed->Set_Visible(0);
        if (soed->Get_Line_Item())
            soed->Get_Line_Item()->hide();
    }
}

QList<QSoedStantion *> QRVSMap::Soed_Of_Stantion(const QStantion &stantion) const
{
    return linksAt(m_soeds, stantion);
}

bool QRVSMap::Is_Linked(const QStantion &a, const QStantion &b) const
{
    return Find_Soed(a, b) != nullptr;
}

QSoedStantion *QRVSMap::Find_Soed(const QStantion &a, const QStantion &b) const
{
    return linkBetween(m_soeds, a, b);
}

bool QRVSMap::Remove_Soed(int index)
{
    return eraseLink(m_soeds, index);
}

QList<QWaySector *> QRVSMap::Way_Sectors_Of_Stantion(const QStantion &stantion) const
{
    return linksAt(m_waySectors, stantion);
}

bool QRVSMap::Is_Way_Linked(const QStantion &a, const QStantion &b) const
{
    return Find_Way_Sector(a, b) != nullptr;
}

QWaySector *QRVSMap::Find_Way_Sector(const QStantion &a, const QStantion &b) const
{
    return linkBetween(m_waySectors, a, b);
}

bool QRVSMap::Remove_Way_Sector(int index)
{
    return eraseLink(m_waySectors, index);
}

void QRVSMap::Hide_Way_Sector_Of_Stantion(const QStantion &stantion)
{
    for (int i = m_waySectors.size() - 1; i >= 0; --i) {
        QWaySector *sector = m_waySectors.at(i);
        if (!touches(*sector, stantion.Get_Pixmap_Item()))
            continue;
        if (sector->Get_Line_Item())
            sector->Get_Line_Item()->hide();
        return;
    }
}

void QRVSMap::Clear()
{
    m_krugs.clear();
    m_stantions.clear();
    m_soeds.clear();
    m_waySectors.clear();
    m_krugsByName.clear();
    m_krugsById.clear();
    m_stantionsByName.clear();
    m_indexStale = false;
    m_background = QImage();
    m_backgroundLoaded = 0;
    m_zoom = 1.0;
}
