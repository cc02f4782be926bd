#include "LevelVariant.h"

namespace {
const QString Base = QStringLiteral("1.3.6.1.4.1.52640.12.");

// What both tools share: the texts of `quantity`, levels under `arc` up to `maximum`, the types.
LevelVariant levelsAndTypes(const QString &quantity, int arc, const QString &maximum)
{
    LevelVariant v;
    v.quantity = quantity;
    v.addressTitle = QStringLiteral("Регулировка порогов %1: ").arg(quantity);
    v.nameTitle = QStringLiteral("Регулировка попрога %1: ").arg(quantity);
    for (int n = 1; n <= 4; ++n)
        v.parameters.append({Base + QStringLiteral("%1.%2.0").arg(arc).arg(n), 6,
                             QStringLiteral("Уровень %1(ПП%2)").arg(quantity).arg(n), maximum});
    for (int n = 1; n <= 4; ++n)
        v.parameters.append({Base + QStringLiteral("%1.1.0").arg(784 + 8 * (n - 1)), 1,
                             QStringLiteral("Тип приемопередатчика(ПП%1)").arg(n),
                             QStringLiteral("13")});
    return v;
}
} // namespace

LevelVariant LevelVariant::noisetune()
{
    LevelVariant v = levelsAndTypes(QStringLiteral("ПШ"), 211, QStringLiteral("255"));
    v.sampleMask = 0xFF;
    v.localPort = 49078;
    v.thresholds = true;
    v.slot1RangeByType = false;
    v.parameters.append({Base + QStringLiteral("1539.1.0"), 6, QStringLiteral("Порог ПШ(ПП1)"),
                         QStringLiteral("255")});
    for (int n = 1; n <= 4; ++n)
        v.parameters.append({Base + QStringLiteral("1667.%1.0").arg(n), 1,
                             QStringLiteral("Порог ПШ(ПП%1)").arg(n), QStringLiteral("250")});
    return v;
}

LevelVariant LevelVariant::iftune()
{
    LevelVariant v = levelsAndTypes(QStringLiteral("ПЧ"), 212, QStringLiteral("65535"));
    v.sampleMask = 0xFFFF;
    v.localPort = 0;
    v.thresholds = false;
    v.slot1RangeByType = true;
    return v;
}
