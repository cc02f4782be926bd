#include "RowDecoding.h"

#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"

namespace RowDecoding {

namespace {

const StationPrototype *typeNamed(const QVector<StationPrototype> &types, const QString &name)
{
    for (const StationPrototype &type : types) {
        if (type.Get_Name() == name)
            return &type;
    }
    return nullptr;
}

bool isBitField(quint8 type)
{
    return type == 13 || (type >= 17 && type <= 21);
}

} // namespace

LogCatalogue::Text stateChangeValue(const QVector<StationPrototype> &types, quint64 state,
                                    const QString &idObj)
{
    const bool faulty = state == 4;
    const QStringList tokens = LogCatalogue::objectParts(idObj).tokens;
    const QString oid = LogCatalogue::lastValueOf(tokens, QStringLiteral("oid"));
    const QString typeName = LogCatalogue::lastValueOf(tokens, QStringLiteral("pro"));
    bool ok = false;
    quint64 v = LogCatalogue::lastValueOf(tokens, QStringLiteral("val")).toULongLong(&ok);
    if (!ok)
        v = 0;
    if (v == 0 || oid.isEmpty() || typeName.isEmpty())
        return std::nullopt;

    OIDPrototipe parameter;
    if (const StationPrototype *type = typeNamed(types, typeName))
        parameter = type->Copy_Parameter(oid);
    QList<qint64> keys;
    if (!parameter.Get_Text_Keys(keys))
        return LogCatalogue::stateListFallback(faulty);

    QStringList changed;
    const quint8 kind = parameter.Get_Type();
    const quint64 parameterKey = quint64(parameter.Get_Key());
    for (const qint64 key : keys) {
        const quint64 k = quint64(key);
        if ((isBitField(kind) && k <= parameterKey && (v & k) != 0) || (kind == 1 && v == k))
            changed << parameter.Get_Text(key);
    }
    if (changed.isEmpty())
        return LogCatalogue::stateListFallback(faulty);
    return LogCatalogue::stateListHead(faulty) + changed.join(QStringLiteral(", "));
}

LogCatalogue::Text menuValue(const QVector<StationPrototype> &types, quint64 value,
                             const QString &idObj)
{
    const QString typeName =
        LogCatalogue::lastValueOf(LogCatalogue::objectParts(idObj).tokens, QStringLiteral("pro"));
    if (typeName.isEmpty())
        return std::nullopt;
    const StationPrototype *type = typeNamed(types, typeName);
    if (!type)
        return std::nullopt;
    return type->Get_Group_Name(qint32(quint32(value & 0xFFFFFFFFu)));
}

LogCatalogue::Entry decode(const QVector<StationPrototype> &types, uint numEvent, quint64 value,
                           const QString &idObj)
{
    LogCatalogue::Entry entry = LogCatalogue::lookup(numEvent, value, idObj);
    if (numEvent == 0x401 && (value == 3 || value == 4))
        entry.value = stateChangeValue(types, value, idObj);
    else if (numEvent == 0x404)
        entry.value = menuValue(types, value, idObj);
    return entry;
}

} // namespace RowDecoding
