#include "EventCatalogue.h"

#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"

#include <QList>

namespace {

QString number(quint64 n)
{
    return QString::number(n);
}

QString eventNumber(quint32 num_event)
{
    return QStringLiteral("Событие №") + number(num_event);
}

QString valueCode(quint64 value)
{
    return QStringLiteral("Код события №") + number(value);
}

// The object of map and station events: what the caller wrote before its details.
QString beforeDetails(const QString &id_obj)
{
    return id_obj.section(QLatin1Char('?'), 0, 0);
}

const StationPrototype *typeNamed(const QString &name, const QVector<StationPrototype> &types)
{
    for (const StationPrototype &type : types) {
        if (type.Get_Name() == name)
            return &type;
    }
    return nullptr;
}

void systemEvent(EventCatalogue::Texts &t, const QString &id_obj, quint32 num_event, quint64 value)
{
    t.object = QStringLiteral("Системное событие '") + id_obj + QLatin1Char('\'');
    t.colour = Qt::blue;
    switch (num_event) {
    case 0x001:
        t.event = QStringLiteral("Запуск ПО");
        break;
    case 0x002:
        t.event = QStringLiteral("Завершение ПО");
        break;
    case 0x003:
        t.event = QStringLiteral("Вход в систему");
        if (value == 1)
            t.value = QStringLiteral("Пустой пароль");
        else if (value == 2)
            t.value = QStringLiteral("Доступ запрещен");
        else if (value == 3)
            t.value = QStringLiteral("Доступ разрешен");
        else
            t.value = valueCode(value);
        break;
    case 0x004:
        t.event = QStringLiteral("Сеть");
        if (value == 1)
            t.value = QStringLiteral("Ошибка связи с БД");
        else if (value == 2 && !id_obj.trimmed().isEmpty())
            // A station's error reply: the row names the station, its comment the error.
            t.value = QStringLiteral("Ошибка в ответе станции");
        else if (value == 2)
            t.value = QStringLiteral("Ошибка сети  Ethernet");
        else if (value == 3)
            // The open map's polling round outlasted the period; the row names the map.
            t.value = QStringLiteral("Круг опроса длится дольше периода");
        else
            t.value = valueCode(value);
        break;
    case 0x005:
        t.event = QStringLiteral("Запуск ПО");
        t.value = valueCode(value);
        break;
    case 0x006:
        t.event = QStringLiteral("Обновление БД");
        break;
    case 0x007:
        t.event = QStringLiteral("Устанановка пароля логгера");
        break;
    default:
        t.event = eventNumber(num_event);
        t.value = valueCode(value);
        break;
    }
}

// "Успешно" for 0, "С ошибкой №<value>" otherwise.
QString openCloseResult(quint64 value)
{
    return value == 0 ? QStringLiteral("Успешно") : QStringLiteral("С ошибкой №") + number(value);
}

QString errorNumber(quint64 value)
{
    return QStringLiteral("Ошибка №") + number(value);
}

void mapEvent(EventCatalogue::Texts &t, const QString &id_obj, quint32 num_event, quint64 value)
{
    t.object = QStringLiteral("Карта '") + beforeDetails(id_obj) + QLatin1Char('\'');
    t.colour = Qt::darkBlue;
    switch (num_event) {
    case 0x101:
        t.event = QStringLiteral("Открытие карты");
        t.value = openCloseResult(value);
        break;
    case 0x102:
        t.event = QStringLiteral("Закрытие карты");
        t.value = openCloseResult(value);
        break;
    case 0x103:
        t.event = QStringLiteral("Сохранение карты");
        if (value == 1)
            t.value = QStringLiteral("Ошибка верификации");
        else if (value == 2)
            t.value = QStringLiteral("Успешно");
        else if (value == 3)
            t.value = QStringLiteral("Перезапись карты");
        else
            t.value = errorNumber(value);
        break;
    case 0x104:
        t.event = QStringLiteral("Удаление карты");
        if (value == 1)
            t.value = QStringLiteral("Ошибка верификации");
        else if (value == 2)
            t.value = QStringLiteral("Успешно");
        else
            t.value = errorNumber(value);
        break;
    case 0x105:
        t.event = QStringLiteral("Изменение масштаба карты");
        t.value = QStringLiteral("Новый масштаб №") + number(value) + QStringLiteral(" %");
        break;
    case 0x106:
        t.event = QStringLiteral("Создание карты");
        if (value == 1)
            t.value = QStringLiteral("Успешно");
        else if (value == 2)
            t.value = QStringLiteral("Карта с таким названием уже существует");
        else
            t.value = errorNumber(value);
        break;
    case 0x107:
        t.event = QStringLiteral("Изменение сост. мониторинга карты");
        if (value == 0)
            t.value = QStringLiteral("Мониторинг отключен");
        else if (value == 1)
            t.value = QStringLiteral("Мониторинг включен");
        else
            t.value = errorNumber(value);
        break;
    case 0x108: {
        t.event = QStringLiteral("Изменение режима отображения кругов");
        static const char *const modes[] = {
            "Отображать все",
            "Все эл-ты включенные в круги",
            "Все эл-ты не включенные в круги",
            "Все эл-ты включенные в выбраный круг",
        };
        t.value = value < 4 ? QString::fromUtf8(modes[value]) : errorNumber(value);
        break;
    }
    case 0x109:
        t.event = QStringLiteral("Установка параметров из меню формы");
        if (value == 1)
            t.value = QStringLiteral("Нет ответа");
        else if (value == 2)
            t.value = QStringLiteral("Успешно");
        else if (value == 3)
            t.value = QStringLiteral("Не установлен");
        else
            t.value = QStringLiteral("Ошибка № ") + number(value);
        break;
    default:
        t.event = QStringLiteral("Событие карты №") + number(num_event);
        t.value = valueCode(value);
        break;
    }
}

void configuratorEvent(EventCatalogue::Texts &t, const QString &id_obj, quint32 num_event,
                       quint64 value)
{
    t.object = QStringLiteral("Конфигурирование объекта с IP: ") + id_obj;
    t.colour = Qt::darkCyan;
    static const char *const events[] = {
        "Открытие конфигурации", "Закрытие конфигурации", "Сохранение шаблона", "Загрузка шаблона",
        "Удаление шаблона",      "Установка параметров",  "Чтение параметров",  "Установка паролей",
    };
    if (num_event >= 0x201 && num_event <= 0x208) {
        t.event = QString::fromUtf8(events[num_event - 0x201]);
        t.value = QStringLiteral("-");
    } else {
        // The configurator's unnamed codes carry the map's words, as they always have.
        t.event = QStringLiteral("Событие карты №") + number(num_event);
        t.value = valueCode(value);
    }
}

void userEvent(EventCatalogue::Texts &t, const QString &id_obj, quint32 num_event, quint64 value)
{
    t.object = QStringLiteral("Пользователь '") + id_obj + QLatin1Char('\'');
    switch (num_event) {
    case 0x601:
        t.event = QStringLiteral("Создание пользователя");
        break;
    case 0x602:
        t.event = QStringLiteral("Удаление пользователя");
        break;
    case 0x603:
        t.event = QStringLiteral("Изменение ролей");
        break;
    case 0x604:
        t.event = QStringLiteral("Смена пароля");
        break;
    default:
        t.event = eventNumber(num_event);
        t.value = valueCode(value);
        break;
    }
}

void locomotiveEvent(EventCatalogue::Texts &t, const QString &id_obj, quint32 num_event,
                     quint64 value)
{
    t.object = QStringLiteral("Локомотив '") + id_obj + QLatin1Char('\'');
    if (num_event == 0x701 || num_event == 0x702) {
        t.event = num_event == 0x701 ? QStringLiteral("Появление в пределах доступа")
                                     : QStringLiteral("Выход за пределы доступа");
        t.value = QStringLiteral("№ ") + number(value);
    } else {
        t.event = eventNumber(num_event);
        t.value = valueCode(value);
    }
}

} // namespace

QColor EventCatalogue::stateColour(quint8 state)
{
    switch (state) {
    case 1:
        return Qt::darkYellow;
    case 2:
        return Qt::darkMagenta;
    case 3:
        return Qt::darkGreen;
    case 4:
        return Qt::red;
    default:
        return Qt::black;
    }
}

QString EventCatalogue::detail(const QString &id_obj, const QString &key)
{
    const int mark = id_obj.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return QString();
    const QString details = id_obj.mid(mark + 1).section(QLatin1Char('?'), 0, 0);

    QString found;
    bool inKey = false; // the item being read belongs to `key`
    for (const QString &item : details.split(QLatin1Char(' '))) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (inKey)
                found += QLatin1Char(' ') + item;
            continue;
        }
        inKey = item.left(eq) == key;
        if (inKey)
            found = item.mid(eq + 1);
    }
    return found;
}

QString EventCatalogue::parameterText(const QString &id_obj, quint64 state,
                                      const QVector<StationPrototype> &types)
{
    const QString oid = detail(id_obj, QStringLiteral("oid"));
    const QString pro = detail(id_obj, QStringLiteral("pro"));
    bool isNumber = false;
    quint64 val = detail(id_obj, QStringLiteral("val")).toULongLong(&isNumber);
    if (!isNumber)
        val = 0;
    if (val == 0 || oid.isEmpty() || pro.isEmpty())
        return QString();

    const StationPrototype *type = typeNamed(pro, types);
    const OIDPrototipe parameter = type ? type->Copy_Parameter(oid) : OIDPrototipe();

    QStringList taken;
    QList<qint64> keys;
    parameter.Get_Text_Keys(keys);
    const quint8 code = parameter.Get_Type();
    const bool bits = code == 13 || (code >= 17 && code <= 21);
    for (qint64 k : keys) {
        const quint64 key = quint64(k);
        const bool take = bits ? key <= quint64(parameter.Get_Key()) && (val & key) != 0
                               : code == 1 && key == val;
        if (take)
            taken << parameter.Get_Text(k);
    }

    if (taken.isEmpty())
        return state == 3 ? QStringLiteral("-Исправно-") : QStringLiteral("-Неисправно-");
    return (state == 3 ? QStringLiteral("Переход в исправное состояние следующих параметров: ")
                       : QStringLiteral("Переход в неисправное состояние следующих параметров: ")) +
           taken.join(QStringLiteral(", "));
}

QString EventCatalogue::groupName(const QString &id_obj, quint64 value,
                                  const QVector<StationPrototype> &types)
{
    const QString pro = detail(id_obj, QStringLiteral("pro"));
    if (pro.isEmpty())
        return QString();
    const StationPrototype *type = typeNamed(pro, types);
    return type ? type->Get_Group_Name(qint32(quint32(value))) : QString();
}

EventCatalogue::Texts EventCatalogue::describe(const QString &id_obj, quint32 num_event,
                                               quint64 value_event,
                                               const QVector<StationPrototype> &types)
{
    Texts t;
    switch (num_event & 0xFF00) {
    case 0x000:
        systemEvent(t, id_obj, num_event, value_event);
        break;
    case 0x100:
        mapEvent(t, id_obj, num_event, value_event);
        break;
    case 0x200:
        configuratorEvent(t, id_obj, num_event, value_event);
        break;
    case 0x400:
        t.object = QStringLiteral("Объект: ") + beforeDetails(id_obj);
        if (num_event == 0x401) {
            t.event = QStringLiteral("Изменение состояния");
            if (value_event == 0) {
                t.value = QStringLiteral("Исключен из мониторинга");
                t.colour = Qt::darkYellow;
            } else if (value_event == 1) {
                t.value = QStringLiteral("Включен в мониторинг");
                t.colour = stateColour(1);
            } else if (value_event == 2) {
                t.value = QStringLiteral("Нет связи");
                t.colour = stateColour(2);
            } else if (value_event == 3 || value_event == 4) {
                t.value = parameterText(id_obj, value_event, types);
                t.colour = stateColour(quint8(value_event));
            }
        } else if (num_event == 0x402) {
            t.event = QStringLiteral("Изменение мониторинга");
            t.value = value_event == 0 ? QStringLiteral("Включен в мониторинг")
                                       : QStringLiteral("Исключен из мониторинга");
            t.colour = Qt::darkYellow;
        } else if (num_event == 0x403) {
            t.event = QStringLiteral("Запуск конфигуратора");
        } else if (num_event == 0x404) {
            t.event = QStringLiteral("Запуск меню");
            t.value = groupName(id_obj, value_event, types);
        }
        break;
    case 0x600:
        userEvent(t, id_obj, num_event, value_event);
        break;
    case 0x700:
        locomotiveEvent(t, id_obj, num_event, value_event);
        break;
    default:
        t.event = eventNumber(num_event);
        t.value = valueCode(value_event);
        break;
    }
    return t;
}
