#include "TrapNumbers.h"

#include <QSqlQuery>
#include <QVariant>

namespace TrapNumbers {

int fill(QSqlQuery &query, QVector<StationPrototype> &types)
{
    // Descriptions and type names may hold quotes and backslashes: they are bound, never
    // pasted into the statement.
    const QString statement = QStringLiteral(
        "select traplist.idtraplist, traplist.id_rvspro from traplist, rvsprototipe "
        "where traplist.id_rvspro=rvsprototipe.idRVSPrototipe and traplist.Description=? "
        "and rvsprototipe.RVSPrName=?");
    // A null text would bind as NULL and match nothing; the empty text is what the file gave.
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    const bool prepared = query.prepare(statement);
    int failed = 0;
    for (StationPrototype &type : types) {
        const QString typeName = text(type.Get_Name());
        for (qint32 i = 0; i < type.Trap_Count(); ++i) {
            PrototipeTrap *trap = type.Get_Trap(i);
            qint32 idTraplist = 0;
            qint32 idRvspro = 0;
            query.bindValue(0, text(trap->Get_Description()));
            query.bindValue(1, typeName);
            if (!prepared || !query.exec()) {
                ++failed;
            } else if (query.next()) {
                idTraplist = query.value(QStringLiteral("idtraplist")).toInt();
                idRvspro = query.value(QStringLiteral("id_rvspro")).toInt();
            }
            query.finish();
            trap->Set_Id_Traplist(idTraplist);
            trap->Set_Id_Rvspro(idRvspro);
        }
    }
    return failed;
}

} // namespace TrapNumbers
