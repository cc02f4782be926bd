#include "LevelVariant.h"

namespace {
const QString Base = QStringLiteral("1.3.6.1.4.1.52640.12.");
}

LevelVariant LevelVariant::noisetune()
{
    LevelVariant v;
    v.quantity = QStringLiteral("ПШ");
    v.addressTitle = QStringLiteral("Регулировка порогов ПШ: ");
    v.nameTitle = QStringLiteral("Регулировка попрога ПШ: ");
    v.sampleMask = 0xFF;
    v.localPort = 49078;
    v.thresholds = true;
    for (int n = 1; n <= 4; ++n)
        v.parameters.append({Base + QStringLiteral("211.%1.0").arg(n), 6,
                             QStringLiteral("Уровень ПШ(ПП%1)").arg(n), QStringLiteral("255")});
    for (int n = 1; n <= 4; ++n)
        v.parameters.append({Base + QStringLiteral("%1.1.0").arg(784 + 8 * (n - 1)), 1,
                             QStringLiteral("Тип приемопередатчика(ПП%1)").arg(n),
                             QStringLiteral("13")});
    v.parameters.append({Base + QStringLiteral("1539.1.0"), 6, QStringLiteral("Порог ПШ(ПП1)"),
                         QStringLiteral("255")});
    for (int n = 1; n <= 4; ++n)
        v.parameters.append({Base + QStringLiteral("1667.%1.0").arg(n), 1,
                             QStringLiteral("Порог ПШ(ПП%1)").arg(n), QStringLiteral("250")});
    return v;
}

