#include "LogCatalogue.h"

namespace LogCatalogue {

namespace {

QString num(quint64 n)
{
    return QString::number(n);
}

QString eventNumber(const char *prefix, uint numEvent)
{
    return QString::fromUtf8(prefix) + num(numEvent);
}

QString valueCode(quint64 value)
{
    return QStringLiteral("Код события №") + num(value);
}

// One value list: the text of the first listed value equal to `value`, else `other`.
struct ValueText
{
    quint64 value;
    const char *text;
};
QString pick(quint64 value, std::initializer_list<ValueText> list, const QString &other)
{
    for (const ValueText &v : list) {
        if (v.value == value)
            return QString::fromUtf8(v.text);
    }
    return other;
}

QString head(const QString &idObj)
{
    return idObj.section(QLatin1Char('?'), 0, 0);
}

// The texts of class 0x000.
bool systemEvent(uint numEvent, quint64 v, const QString &idObj, Entry &e)
{
    switch (numEvent) {
    case 0x001:
        e.event = QStringLiteral("Запуск ПО");
        e.value = QString();
        return true;
    case 0x002:
        e.event = QStringLiteral("Завершение ПО");
        e.value = QString();
        return true;
    case 0x003:
        e.event = QStringLiteral("Вход в систему");
        e.value = pick(v, {{1, "Пустой пароль"}, {2, "Доступ запрещен"}, {3, "Доступ разрешен"}},
                       valueCode(v));
        return true;
    case 0x004:
        e.event = QStringLiteral("Сеть");
        if (v == 2 && !idObj.trimmed().isEmpty()) {
            // The monitor writes a station's error reply under the station's address; its own
            // network failure names no object. The row names the station, its comment the error.
            e.object = QStringLiteral("Системное событие '") + idObj + QLatin1Char('\'');
            e.value = QStringLiteral("Ошибка в ответе станции");
            return true;
        }
        if (v == 3) {
            // The monitor's polling round outlasted its period; the row names the map.
            e.object = QStringLiteral("Системное событие '") + idObj + QLatin1Char('\'');
            e.value = QStringLiteral("Круг опроса длится дольше периода");
            return true;
        }
        e.value = pick(v, {{1, "Ошибка связи с БД"}, {2, "Ошибка сети  Ethernet"}}, valueCode(v));
        return true;
    case 0x005:
        e.event = QStringLiteral("Запуск ПО");
        e.value = valueCode(v);
        return true;
    case 0x006:
        e.event = QStringLiteral("Обновление БД");
        e.value = QString();
        return true;
    case 0x007:
        e.event = QStringLiteral("Устанановка пароля логгера");
        e.value = QString();
        return true;
    case 0x008:
        e.event = QStringLiteral("Печать логов ") + idObj;
        e.value = QString();
        return true;
    case 0x009:
        e.event = QStringLiteral("Создание резервной копии ") + idObj;
        e.value = v == 0 ? QStringLiteral("Успешно")
                         : QStringLiteral("Успешно. Логи за данный период удалены из БД");
        return true;
    default:
        return false;
    }
}

bool mapEvent(uint numEvent, quint64 v, Entry &e)
{
    const QString error = QStringLiteral("Ошибка №") + num(v);
    switch (numEvent) {
    case 0x101:
        e.event = QStringLiteral("Открытие карты");
        e.value = pick(v, {{0, "Успешно"}}, QStringLiteral("С ошибкой №") + num(v));
        return true;
    case 0x102:
        e.event = QStringLiteral("Закрытие карты");
        e.value = pick(v, {{0, "Успешно"}}, QStringLiteral("С ошибкой №") + num(v));
        return true;
    case 0x103:
        e.event = QStringLiteral("Сохранение карты");
        e.value = pick(v, {{1, "Ошибка верификации"}, {2, "Успешно"}, {3, "Перезапись карты"}},
                       error);
        return true;
    case 0x104:
        e.event = QStringLiteral("Удаление карты");
        e.value = pick(v, {{1, "Ошибка верификации"}, {2, "Успешно"}}, error);
        return true;
    case 0x105:
        e.event = QStringLiteral("Изменение масштаба карты");
        e.value = QStringLiteral("Новый масштаб №") + num(v) + QStringLiteral(" %");
        return true;
    case 0x106:
        e.event = QStringLiteral("Создание карты");
        e.value = pick(v, {{1, "Успешно"}, {2, "Карта с таким названием уже существует"}}, error);
        return true;
    case 0x107:
        e.event = QStringLiteral("Изменение сост. мониторинга карты");
        e.value = pick(v, {{0, "Мониторинг отключен"}, {1, "Мониторинг включен"}}, error);
        return true;
    case 0x108:
        e.event = QStringLiteral("Изменение режима отображения кругов");
        e.value = pick(v,
                       {{0, "Отображать все"},
                        {1, "Все эл-ты включенные в круги"},
                        {2, "Все эл-ты не включенные в круги"},
                        {3, "Все эл-ты включенные в выбраный круг"}},
                       error);
        return true;
    case 0x109:
        e.event = QStringLiteral("Установка параметров из меню формы");
        e.value = pick(v, {{1, "Нет ответа"}, {2, "Успешно"}, {3, "Не установлен"}},
                       QStringLiteral("Ошибка № ") + num(v));
        return true;
    default:
        return false;
    }
}

bool configuratorEvent(uint numEvent, quint64 v, Entry &e)
{
    static const char *const texts[] = {"Открытие конфигурации", "Закрытие конфигурации",
                                        "Сохранение шаблона",    "Загрузка шаблона",
                                        "Удаление шаблона",      "Установка параметров",
                                        "Чтение параметров",     "Установка паролей"};
    if (numEvent >= 0x201 && numEvent <= 0x208) {
        e.event = QString::fromUtf8(texts[numEvent - 0x201]);
        // A write the station did not answer, or a parameter it was not given, must not read
        // like the row of a write done.
        e.value = numEvent == 0x206
                      ? pick(v, {{1, "Нет ответа"}, {3, "Не установлено"}}, QStringLiteral("-"))
                      : QStringLiteral("-");
        return true;
    }
    if (numEvent == 0x209) {
        e.event = QStringLiteral("Ошибка SNMP протокола");
        e.value = pick(v,
                       {{0, "-"},
                        {1, "Ответ не помещается в одно сообщение"},
                        {2, "Несуществующая переменная"},
                        {3, "Недопустимое значение"},
                        {4, "Параметр только для чтения"},
                        {5, "Неопознанная ошибка"},
                        {7, "Не верно указан тип"},
                        {17, "Нет дступа для записи значений"},
                        {255, "Неопознанная ошибка"}},
                       QStringLiteral("Ошибка №") + num(v));
        return true;
    }
    return false;
}

bool prototypeEvent(uint numEvent, Entry &e)
{
    static const char *const texts[] = {"Создание нового прототипа",
                                        "Открытие прототипа",
                                        "Изменения прототипа не сохранены",
                                        "Изменения прототипа сохранены",
                                        "Прототипа сохранен как новый прототип",
                                        "Перезапись прототипа",
                                        "Удаление прототипа"};
    if (numEvent < 0x301 || numEvent > 0x307)
        return false;
    e.event = QString::fromUtf8(texts[numEvent - 0x301]);
    e.value = QString();
    return true;
}

void radioEvent(uint numEvent, quint64 v, Entry &e)
{
    switch (numEvent) {
    case 0x401:
        e.event = QStringLiteral("Изменение состояния");
        switch (v) {
        case 0:
            e.value = QStringLiteral("Исключен из мониторинга");
            e.colour = Qt::darkYellow;
            break;
        case 1:
            e.value = QStringLiteral("Включен в мониторинг");
            e.colour = Qt::darkYellow;
            break;
        case 2:
            e.value = QStringLiteral("Нет связи");
            e.colour = Qt::darkMagenta;
            break;
        case 3:
            e.value = stateListFallback(false);
            e.colour = Qt::darkGreen;
            break;
        case 4:
            e.value = stateListFallback(true);
            e.colour = Qt::red;
            break;
        default:
            break; // value not set, black
        }
        return;
    case 0x402:
        e.event = QStringLiteral("Изменение мониторинга");
        e.value = v == 0 ? QStringLiteral("Включен в мониторинг")
                         : QStringLiteral("Исключен из мониторинга");
        e.colour = Qt::darkYellow;
        return;
    case 0x403:
        e.event = QStringLiteral("Запуск конфигуратора");
        e.value = QString();
        return;
    case 0x404:
        e.event = QStringLiteral("Запуск меню");
        return; // the value is the station type's group, computed from the row
    default:
        return; // neither event nor value
    }
}

bool userEvent(uint numEvent, Entry &e)
{
    static const char *const texts[] = {"Создание пользователя", "Удаление пользователя",
                                        "Изменение ролей", "Смена пароля"};
    if (numEvent < 0x601 || numEvent > 0x604)
        return false;
    e.event = QString::fromUtf8(texts[numEvent - 0x601]);
    e.value = QString();
    return true;
}

bool locomotiveEvent(uint numEvent, quint64 v, Entry &e)
{
    if (numEvent != 0x701 && numEvent != 0x702)
        return false;
    e.event = numEvent == 0x701 ? QStringLiteral("Появление в пределах доступа")
                                : QStringLiteral("Выход за пределы доступа");
    e.value = QStringLiteral("№ ") + num(v);
    return true;
}

} // namespace

QString programText(uint numPO)
{
    static const char *const texts[] = {"Нет",
                                        "Редактор прототипов",
                                        "Конфигуратор",
                                        "Редактор карт",
                                        "Мониторинг",
                                        "АРМ",
                                        "Редактор пользователей",
                                        "Просмотр логов",
                                        "Резервное копирование",
                                        "Обновление ПО",
                                        "Служба мониторинга"};
    if (numPO < sizeof texts / sizeof texts[0])
        return QString::fromUtf8(texts[numPO]);
    return QStringLiteral("ПО № ") + num(numPO);
}

Entry lookup(uint numEvent, quint64 v, const QString &idObj)
{
    Entry e;
    // Codes without a row of their own take their class's texts.
    const auto fallback = [&](const char *eventPrefix) {
        e.event = eventNumber(eventPrefix, numEvent);
        e.value = valueCode(v);
    };
    switch (numEvent & 0xFF00) {
    case 0x000:
        e.object = QStringLiteral("Системное событие");
        e.colour = Qt::blue;
        if (!systemEvent(numEvent, v, idObj, e))
            fallback("Событие №");
        break;
    case 0x100:
        e.object = QStringLiteral("Карта '") + head(idObj) + QLatin1Char('\'');
        e.colour = Qt::darkCyan;
        if (!mapEvent(numEvent, v, e))
            fallback("Событие карты №");
        break;
    case 0x200:
        e.object = QStringLiteral("Конфигурирование объекта с IP: ") + idObj;
        e.colour = Qt::darkGray;
        if (!configuratorEvent(numEvent, v, e))
            fallback("Событие карты №"); // the map class's words, as the suite has always shown
        break;
    case 0x300:
        e.object = QStringLiteral("Прототип '") + idObj + QLatin1Char('\'');
        if (!prototypeEvent(numEvent, e))
            fallback("Событие протототипа №");
        break;
    case 0x400:
        e.object = QStringLiteral("Объект с IP: ") + head(idObj);
        radioEvent(numEvent, v, e);
        break;
    case 0x600:
        e.object = QStringLiteral("Пользователь '") + idObj + QLatin1Char('\'');
        if (!userEvent(numEvent, e))
            fallback("Событие №");
        break;
    case 0x700:
        e.object = QStringLiteral("Локомотив '") + idObj + QLatin1Char('\'');
        if (!locomotiveEvent(numEvent, v, e))
            fallback("Событие №");
        break;
    default:
        fallback("Событие №");
        break;
    }
    return e;
}

QString stateListHead(bool faulty)
{
    return faulty ? QStringLiteral("Переход в неисправное состояние следующих параметров: ")
                  : QStringLiteral("Переход в исправное состояние следующих параметров: ");
}

QString stateListFallback(bool faulty)
{
    return faulty ? QStringLiteral("-Неисправно-") : QStringLiteral("-Исправно-");
}

ObjectParts objectParts(const QString &idObj)
{
    ObjectParts parts;
    const int first = idObj.indexOf(QLatin1Char('?'));
    if (first < 0) {
        parts.head = idObj;
        return parts;
    }
    parts.head = idObj.left(first);
    const int second = idObj.indexOf(QLatin1Char('?'), first + 1);
    parts.tail = second < 0 ? idObj.mid(first + 1) : idObj.mid(first + 1, second - first - 1);
    parts.tokens = parts.tail.split(QLatin1Char(' '));
    return parts;
}

QString tokenKey(const QString &token)
{
    return token.section(QLatin1Char('='), 0, 0);
}

QString tokenValue(const QString &token)
{
    return token.section(QLatin1Char('='), 1, 1);
}

QString lastValueOf(const QStringList &tokens, const QString &key)
{
    QString value;
    for (const QString &token : tokens) {
        if (tokenKey(token) == key)
            value = tokenValue(token);
    }
    return value;
}

} // namespace LogCatalogue
