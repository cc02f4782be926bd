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
