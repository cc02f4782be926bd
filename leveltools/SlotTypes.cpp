#include "SlotTypes.h"

namespace SlotTypes {

QString title(int slot, quint8 type)
{
    static const char *const texts[] = {
        "Свободно",
        "КВ",
        "УКВ",
        "ДМР ПРС инд.канал",
        "DMR ПРС групповой канал",
        "УКВ в режиме ДМР",
        "УКВ репитер приемник",
        "УКВ репитер передатчик",
        "ДМР репитер приемник",
        "ДМР репитер передатчик",
        "ДМР передача данных",
        "ДМР СРС приемопередатчик",
        "ДМР СРС приемопередатчик",
        "ДМР передача данных(тест)",
        "ДМР Tier3 приемник",
        "ДМР Tier3 передатчик",
        "ДМР аудиоканал Tier3 приемник",
        "ДМР аудиоканал Tier3 передатчик",
        "ДМР Tier2 приемник",
        "ДМР Tier2 передатчик",
        "ДМР Репитер Вельдор приемник",
        "ДМР Репитер Вельдор передатчик",
        "Мост УКВ передатчик",
    };
    const QString text = type < sizeof texts / sizeof texts[0] ? QString::fromUtf8(texts[type])
                                                               : QStringLiteral("Неизвестный тип");
    return QStringLiteral("ПП%1: ").arg(slot + 1) + text;
}

bool usable(int slot, quint8 type)
{
    return (slot == 0 && type == 1) || type == 2 || type == 5 || type == 22;
}

bool hasThreshold(int slot, quint8 type)
{
    return (slot == 0 && type == 1) || type == 2 || type == 5;
}

} // namespace SlotTypes
