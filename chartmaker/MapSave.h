#pragma once

#include <QtGlobal>

class QRVSMap;
class QStantion;

namespace MapSave {

// After the database gave `saved` its new uid (already set) in place of `oldUid`: the map's link
// ends follow it. Link ends are 32-bit and compare as signed values widened to 64 bits. When
// another, not yet saved element holds the new uid and links use it, that element and its link
// ends move to the first of new + 100, new + 200, ... that no link uses. A uid handed back
// unchanged leaves every link as it is.
void rekeyLinks(QRVSMap &map, const QStantion &saved, qint64 oldUid);

} // namespace MapSave
