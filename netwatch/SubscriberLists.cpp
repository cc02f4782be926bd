#include "SubscriberLists.h"

namespace SubscriberLists {

QStringList headers(int kind, bool second)
{
    switch (kind) {
    case 48:
        return {QStringLiteral("ДМР\nидентификатор"),
                QStringLiteral("Промежуточное\nустройство\nуправления"),
                QStringLiteral("Устройство\nуправления"),
                QStringLiteral("Устройство\nбезопасности"),
                QStringLiteral("Производитель"),
                QStringLiteral("Модель"),
                QStringLiteral("Дата\nвыпуска"),
                QStringLiteral("Тип\nлокомотива"),
                QStringLiteral("№\nлокомотива"),
                QStringLiteral("Состояние"),
                QStringLiteral("RSSI"),
                QStringLiteral("Мобильный\nRSSI")};
    case 50:
        return {QStringLiteral("ДМР\nидентификатор"),
                QStringLiteral("Устройство\nбезопасности"),
                QStringLiteral("Производитель"),
                QStringLiteral("Модель"),
                QStringLiteral("Дата\nвыпуска"),
                QStringLiteral("№ радиостанции"),
                QStringLiteral("Тип\nлокомотива"),
                QStringLiteral("№\nлокомотива"),
                QStringLiteral("№ поезда"),
                QStringLiteral("Состояние"),
                QStringLiteral("RSSI"),
                QStringLiteral("RSSI\nабонента"),
                QStringLiteral("Тип\nкоординат"),
                QStringLiteral("Координаты")};
    case 51:
        if (second) {
            return {QStringLiteral("ДМР\nидентификатор"),
                    QStringLiteral("Производитель"),
                    QStringLiteral("Модель"),
                    QStringLiteral("Дата\nвыпуска"),
                    QStringLiteral("Серийный\nномер"),
                    QStringLiteral("№\nрадиостанции"),
                    QStringLiteral("Состояние"),
                    QStringLiteral("RSSI"),
                    QStringLiteral("RSSI\nабонента"),
                    QStringLiteral("Координаты"),
                    QStringLiteral("Исключ. ситуации")};
        }
        return {
            QStringLiteral("ДМР\nидентификатор"), QStringLiteral("Устройство\nпринуд.\nторможения"),
            QStringLiteral("Производитель"),      QStringLiteral("Модель"),
            QStringLiteral("Дата\nвыпуска"),      QStringLiteral("Серийный\nномер"),
            QStringLiteral("Тип\nлокомотива"),    QStringLiteral("№\nлокомотива"),
            QStringLiteral("Состояние"),          QStringLiteral("RSSI"),
            QStringLiteral("RSSI\nабонента"),     QStringLiteral("Координаты"),
            QStringLiteral("Исключ. ситуации")};
    default:
        return {};
    }
}

} // namespace SubscriberLists
