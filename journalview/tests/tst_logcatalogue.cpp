#include "LogCatalogue.h"

#include <QTest>

namespace {
// A cell that keeps no text, kept apart from the empty text.
const QString unset = QStringLiteral("<not set>");

QString shown(const LogCatalogue::Text &text)
{
    return text ? *text : unset;
}

constexpr quint64 above32 = (quint64(1) << 32) + 1; // 4294967297
} // namespace

// The event catalogue, row by row as the suite's operators read it.
class TestLogCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void programs_data()
    {
        QTest::addColumn<uint>("number");
        QTest::addColumn<QString>("text");
        const char *const names[] = {"Нет",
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
        for (uint n = 0; n < 11; ++n)
            QTest::addRow("%u", n) << n << QString::fromUtf8(names[n]);
        QTest::newRow("11") << 11u << "ПО № 11";
        QTest::newRow("largest") << 4294967295u << "ПО № 4294967295";
    }
    void programs()
    {
        QFETCH(uint, number);
        QFETCH(QString, text);
        QCOMPARE(LogCatalogue::programText(number), text);
    }

    // Object, event and value texts and the colour of every code row, the "other" values, the
    // code 0 and an unknown code of every class, classes outside the table, and values beyond
    // 32 bits.
    void entries_data()
    {
        QTest::addColumn<uint>("event");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("idObj");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("eventText");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<int>("colour");

        const auto add = [](const char *name, uint event, quint64 value, const char *idObj,
                            const QString &object, const char *eventText, const char *valueText,
                            Qt::GlobalColor colour) {
            QTest::newRow(name) << event << value << QString::fromUtf8(idObj) << object
                                << (eventText ? QString::fromUtf8(eventText) : unset)
                                << (valueText ? QString::fromUtf8(valueText) : unset)
                                << int(colour);
        };

        // System events: the object text never shows `id_obj`.
        const QString sys = QStringLiteral("Системное событие");
        const Qt::GlobalColor blue = Qt::blue;
        add("0x001", 0x001, 7, "main", sys, "Запуск ПО", "", blue);
        add("0x002", 0x002, 0, " ", sys, "Завершение ПО", "", blue);
        add("0x003/1", 0x003, 1, "", sys, "Вход в систему", "Пустой пароль", blue);
        add("0x003/2", 0x003, 2, "", sys, "Вход в систему", "Доступ запрещен", blue);
        add("0x003/3", 0x003, 3, "", sys, "Вход в систему", "Доступ разрешен", blue);
        add("0x003/other", 0x003, 0, "", sys, "Вход в систему", "Код события №0", blue);
        add("0x003/2^32+1", 0x003, above32, "", sys, "Вход в систему",
            "Код события №4294967297", blue);
        add("0x004/1", 0x004, 1, "", sys, "Сеть", "Ошибка связи с БД", blue);
        add("0x004/2", 0x004, 2, "", sys, "Сеть", "Ошибка сети  Ethernet", blue);
        add("0x004/2 blank object", 0x004, 2, " ", sys, "Сеть", "Ошибка сети  Ethernet", blue);
        add("0x004/2 station's error reply", 0x004, 2, "127.0.0.2",
            "Системное событие '127.0.0.2'", "Сеть", "Ошибка в ответе станции", blue);
        add("0x004/1 with an object", 0x004, 1, "127.0.0.2", sys, "Сеть", "Ошибка связи с БД",
            blue);
        add("0x004/3 the monitor's round outlasting its period", 0x004, 3, "Участок 1",
            "Системное событие 'Участок 1'", "Сеть", "Круг опроса длится дольше периода", blue);
        add("0x004/other", 0x004, 4, "", sys, "Сеть", "Код события №4", blue);
        add("0x005", 0x005, 1, "", sys, "Запуск ПО", "Код события №1", blue);
        add("0x006", 0x006, 5, "", sys, "Обновление БД", "", blue);
        add("0x007", 0x007, 5, "", sys, "Устанановка пароля логгера", "", blue);
        add("0x008", 0x008, 0, "01-02-2026 - 03-02-2026", sys,
            "Печать логов 01-02-2026 - 03-02-2026", "", blue);
        add("0x009/0", 0x009, 0, "x.jrnl", sys, "Создание резервной копии x.jrnl", "Успешно", blue);
        add("0x009/other", 0x009, 1, "", sys, "Создание резервной копии ",
            "Успешно. Логи за данный период удалены из БД", blue);
        add("0x009/2^32", 0x009, quint64(1) << 32, "", sys, "Создание резервной копии ",
            "Успешно. Логи за данный период удалены из БД", blue);
        add("0x000", 0x000, 9, "", sys, "Событие №0", "Код события №9", blue);
        add("0x00A", 0x00A, 9, "", sys, "Событие №10", "Код события №9", blue);
        add("0x0FF", 0x0FF, 9, "", sys, "Событие №255", "Код события №9", blue);

        // Map events: the object names the head of `id_obj`.
        const QString map = QStringLiteral("Карта 'Участок 1'");
        const Qt::GlobalColor cyan = Qt::darkCyan;
        add("0x101/0", 0x101, 0, "Участок 1?x", map, "Открытие карты", "Успешно", cyan);
        add("0x101/other", 0x101, 4, "Участок 1", map, "Открытие карты", "С ошибкой №4", cyan);
        add("0x102/0", 0x102, 0, "Участок 1", map, "Закрытие карты", "Успешно", cyan);
        add("0x102/other", 0x102, 1, "Участок 1", map, "Закрытие карты", "С ошибкой №1", cyan);
        add("0x103/1", 0x103, 1, "Участок 1", map, "Сохранение карты", "Ошибка верификации", cyan);
        add("0x103/2", 0x103, 2, "Участок 1", map, "Сохранение карты", "Успешно", cyan);
        add("0x103/3", 0x103, 3, "Участок 1", map, "Сохранение карты", "Перезапись карты", cyan);
        add("0x103/other", 0x103, 0, "Участок 1", map, "Сохранение карты", "Ошибка №0", cyan);
        add("0x104/1", 0x104, 1, "Участок 1", map, "Удаление карты", "Ошибка верификации", cyan);
        add("0x104/2", 0x104, 2, "Участок 1", map, "Удаление карты", "Успешно", cyan);
        add("0x104/other", 0x104, 5, "Участок 1", map, "Удаление карты", "Ошибка №5", cyan);
        add("0x105", 0x105, 120, "Участок 1", map, "Изменение масштаба карты",
            "Новый масштаб №120 %", cyan);
        add("0x106/1", 0x106, 1, "Участок 1", map, "Создание карты", "Успешно", cyan);
        add("0x106/2", 0x106, 2, "Участок 1", map, "Создание карты",
            "Карта с таким названием уже существует", cyan);
        add("0x106/other", 0x106, 3, "Участок 1", map, "Создание карты", "Ошибка №3", cyan);
        add("0x107/0", 0x107, 0, "Участок 1", map, "Изменение сост. мониторинга карты",
            "Мониторинг отключен", cyan);
        add("0x107/1", 0x107, 1, "Участок 1", map, "Изменение сост. мониторинга карты",
            "Мониторинг включен", cyan);
        add("0x107/other", 0x107, 2, "Участок 1", map, "Изменение сост. мониторинга карты",
            "Ошибка №2", cyan);
        add("0x108/0", 0x108, 0, "Участок 1", map, "Изменение режима отображения кругов",
            "Отображать все", cyan);
        add("0x108/1", 0x108, 1, "Участок 1", map, "Изменение режима отображения кругов",
            "Все эл-ты включенные в круги", cyan);
        add("0x108/2", 0x108, 2, "Участок 1", map, "Изменение режима отображения кругов",
            "Все эл-ты не включенные в круги", cyan);
        add("0x108/3", 0x108, 3, "Участок 1", map, "Изменение режима отображения кругов",
            "Все эл-ты включенные в выбраный круг", cyan);
        add("0x108/other", 0x108, 4, "Участок 1", map, "Изменение режима отображения кругов",
            "Ошибка №4", cyan);
        add("0x109/1", 0x109, 1, "Участок 1", map, "Установка параметров из меню формы",
            "Нет ответа", cyan);
        add("0x109/2", 0x109, 2, "Участок 1", map, "Установка параметров из меню формы",
            "Успешно", cyan);
        add("0x109/3", 0x109, 3, "Участок 1", map, "Установка параметров из меню формы",
            "Не установлен", cyan);
        add("0x109/other", 0x109, 5, "Участок 1", map, "Установка параметров из меню формы",
            "Ошибка № 5", cyan);
        add("0x109/2^32+1", 0x109, above32, "Участок 1", map,
            "Установка параметров из меню формы", "Ошибка № 4294967297", cyan);
        add("0x100", 0x100, 2, "Участок 1", map, "Событие карты №256", "Код события №2", cyan);
        add("0x10A", 0x10A, 2, "Участок 1", map, "Событие карты №266", "Код события №2", cyan);

        // Configurator events: the object names all of `id_obj`.
        const QString cfg = QStringLiteral("Конфигурирование объекта с IP: 10.1.2.3?pro=Р");
        const Qt::GlobalColor gray = Qt::darkGray;
        const char *const cfgTexts[] = {"Открытие конфигурации", "Закрытие конфигурации",
                                        "Сохранение шаблона",    "Загрузка шаблона",
                                        "Удаление шаблона",      "Установка параметров",
                                        "Чтение параметров",     "Установка паролей"};
        for (uint code = 0x201; code <= 0x208; ++code) {
            const QByteArray name = "0x" + QByteArray::number(code, 16);
            add(name.constData(), code, code * 3, "10.1.2.3?pro=Р", cfg, cfgTexts[code - 0x201],
                "-", gray);
        }
        const struct
        {
            quint64 value;
            const char *text;
        } snmp[] = {{0, "-"},
                    {1, "Ответ не помещается в одно сообщение"},
                    {2, "Несуществующая переменная"},
                    {3, "Недопустимое значение"},
                    {4, "Параметр только для чтения"},
                    {5, "Неопознанная ошибка"},
                    {6, "Ошибка №6"},
                    {7, "Не верно указан тип"},
                    {17, "Нет дступа для записи значений"},
                    {255, "Неопознанная ошибка"},
                    {256 + 17, "Ошибка №273"},
                    {(quint64(1) << 32) + 2, "Ошибка №4294967298"}};
        for (const auto &s : snmp) {
            const QByteArray name = "0x209/" + QByteArray::number(s.value);
            add(name.constData(), 0x209, s.value, "10.1.2.3?pro=Р", cfg, "Ошибка SNMP протокола",
                s.text, gray);
        }
        // A write's rows: no answer and not set apart from what was sent or done.
        const struct
        {
            quint64 value;
            const char *text;
        } writes[] = {{0, "-"},
                      {1, "Нет ответа"},
                      {2, "-"},
                      {3, "Не установлено"},
                      {4, "-"},
                      {(quint64(1) << 32) + 1, "-"},
                      {(quint64(1) << 32) + 3, "-"}};
        for (const auto &s : writes) {
            const QByteArray name = "0x206/" + QByteArray::number(s.value);
            add(name.constData(), 0x206, s.value, "10.1.2.3?pro=Р", cfg, "Установка параметров",
                s.text, gray);
        }
        add("0x200", 0x200, 1, "10.1.2.3?pro=Р", cfg, "Событие карты №512", "Код события №1", gray);
        add("0x20A", 0x20A, 1, "10.1.2.3?pro=Р", cfg, "Событие карты №522", "Код события №1", gray);

        // Station-type events.
        const QString proto = QStringLiteral("Прототип 'РС-46М'");
        const Qt::GlobalColor black = Qt::black;
        const char *const protoTexts[] = {"Создание нового прототипа",
                                          "Открытие прототипа",
                                          "Изменения прототипа не сохранены",
                                          "Изменения прототипа сохранены",
                                          "Прототипа сохранен как новый прототип",
                                          "Перезапись прототипа",
                                          "Удаление прототипа"};
        for (uint code = 0x301; code <= 0x307; ++code) {
            const QByteArray name = "0x" + QByteArray::number(code, 16);
            add(name.constData(), code, 9, "РС-46М", proto, protoTexts[code - 0x301], "", black);
        }
        add("0x300", 0x300, 9, "РС-46М", proto, "Событие протототипа №768", "Код события №9",
            black);
        add("0x308", 0x308, 9, "РС-46М", proto, "Событие протототипа №776", "Код события №9",
            black);

        // Radio objects: the object names the head; 0x401's values 3 and 4 show their fallbacks
        // here (the station types are the decoder's).
        const QString radio = QStringLiteral("Объект с IP: 10.1.2.3");
        add("0x401/0", 0x401, 0, "10.1.2.3?pro=Р", radio, "Изменение состояния",
            "Исключен из мониторинга", Qt::darkYellow);
        add("0x401/1", 0x401, 1, "10.1.2.3", radio, "Изменение состояния", "Включен в мониторинг",
            Qt::darkYellow);
        add("0x401/2", 0x401, 2, "10.1.2.3", radio, "Изменение состояния", "Нет связи",
            Qt::darkMagenta);
        add("0x401/3", 0x401, 3, "10.1.2.3", radio, "Изменение состояния", "-Исправно-",
            Qt::darkGreen);
        add("0x401/4", 0x401, 4, "10.1.2.3", radio, "Изменение состояния", "-Неисправно-",
            Qt::red);
        add("0x401/7", 0x401, 7, "10.1.2.3", radio, "Изменение состояния", nullptr, black);
        add("0x401/2^32+1", 0x401, above32, "10.1.2.3", radio, "Изменение состояния", nullptr,
            black);
        add("0x402/0", 0x402, 0, "10.1.2.3", radio, "Изменение мониторинга",
            "Включен в мониторинг", Qt::darkYellow);
        add("0x402/1", 0x402, 1, "10.1.2.3", radio, "Изменение мониторинга",
            "Исключен из мониторинга", Qt::darkYellow);
        add("0x402/2^32", 0x402, quint64(1) << 32, "10.1.2.3", radio, "Изменение мониторинга",
            "Исключен из мониторинга", Qt::darkYellow);
        add("0x403", 0x403, 3, "10.1.2.3", radio, "Запуск конфигуратора", "", black);
        add("0x404", 0x404, 3, "10.1.2.3?pro=Р", radio, "Запуск меню", nullptr, black);
        add("0x400", 0x400, 3, "10.1.2.3", radio, nullptr, nullptr, black);
        add("0x405", 0x405, 3, "10.1.2.3?x", radio, nullptr, nullptr, black);

        // Users.
        const QString user = QStringLiteral("Пользователь 'operator1'");
        const char *const userTexts[] = {"Создание пользователя", "Удаление пользователя",
                                         "Изменение ролей", "Смена пароля"};
        for (uint code = 0x601; code <= 0x604; ++code) {
            const QByteArray name = "0x" + QByteArray::number(code, 16);
            add(name.constData(), code, 1, "operator1", user, userTexts[code - 0x601], "", black);
        }
        add("0x600", 0x600, 1, "operator1", user, "Событие №1536", "Код события №1", black);
        add("0x605", 0x605, 1, "operator1", user, "Событие №1541", "Код события №1", black);

        // Locomotives.
        const QString loco = QStringLiteral("Локомотив '2ТЭ116-1234'");
        add("0x701", 0x701, 12, "2ТЭ116-1234", loco, "Появление в пределах доступа", "№ 12",
            black);
        add("0x702", 0x702, above32, "2ТЭ116-1234", loco, "Выход за пределы доступа",
            "№ 4294967297", black);
        add("0x700", 0x700, 12, "2ТЭ116-1234", loco, "Событие №1792", "Код события №12", black);
        add("0x703", 0x703, 12, "2ТЭ116-1234", loco, "Событие №1795", "Код события №12", black);

        // Classes outside the table: no object text, the general fallback, black.
        add("0x501", 0x501, 1, "10.1.2.3", unset, "Событие №1281", "Код события №1", black);
        add("0x801", 0x801, 1, "x", unset, "Событие №2049", "Код события №1", black);
        // Bits above 15 are no part of the class: a system event without a code row.
        add("0x10001", 0x10001, 1, "x", sys, "Событие №65537", "Код события №1", blue);
        add("largest", 0xFFFFFFFFu, ~quint64(0), "", unset, "Событие №4294967295",
            "Код события №18446744073709551615", black);
    }
    void entries()
    {
        QFETCH(uint, event);
        QFETCH(quint64, value);
        QFETCH(QString, idObj);
        QFETCH(QString, object);
        QFETCH(QString, eventText);
        QFETCH(QString, valueText);
        QFETCH(int, colour);
        const LogCatalogue::Entry e = LogCatalogue::lookup(event, value, idObj);
        QCOMPARE(shown(e.object), object);
        QCOMPARE(shown(e.event), eventText);
        QCOMPARE(shown(e.value), valueText);
        QCOMPARE(int(e.colour), colour);
    }

    // The parts of `id_obj`; a missing part is empty and nothing is read beyond the text.
    void objectParts_data()
    {
        QTest::addColumn<QString>("idObj");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("keys");   // of the tokens, in order
        QTest::addColumn<QStringList>("values"); // of the tokens, in order
        QTest::newRow("SNMP state change")
            << "10.1.2.3?oid=1.3.6.1.4 val=5 pro=РС-46М" << "10.1.2.3"
            << "oid=1.3.6.1.4 val=5 pro=РС-46М" << QStringList{"oid", "val", "pro"}
            << QStringList{"1.3.6.1.4", "5", "РС-46М"};
        QTest::newRow("echo state change") << "10.1.2.3?pro=РС" << "10.1.2.3" << "pro=РС"
                                           << QStringList{"pro"} << QStringList{"РС"};
        QTest::newRow("no tail") << "10.1.2.3" << "10.1.2.3" << "" << QStringList{}
                                 << QStringList{};
        QTest::newRow("empty") << "" << "" << "" << QStringList{} << QStringList{};
        QTest::newRow("two question marks") << "a?pro=X val=1?pro=Y" << "a" << "pro=X val=1"
                                            << QStringList{"pro", "val"} << QStringList{"X", "1"};
        QTest::newRow("empty tokens kept") << "a? pro=X " << "a" << " pro=X "
                                           << QStringList{"", "pro", ""}
                                           << QStringList{"", "X", ""};
        QTest::newRow("token without =, second = cuts") << "a?oid val=1=2 =z" << "a"
                                                        << "oid val=1=2 =z"
                                                        << QStringList{"oid", "val", ""}
                                                        << QStringList{"", "1", "z"};
        QTest::newRow("question mark last") << "a?" << "a" << "" << QStringList{""}
                                            << QStringList{""};
    }
    void objectParts()
    {
        QFETCH(QString, idObj);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        const LogCatalogue::ObjectParts parts = LogCatalogue::objectParts(idObj);
        QCOMPARE(parts.head, head);
        QCOMPARE(parts.tail, tail);
        QStringList gotKeys, gotValues;
        for (const QString &token : parts.tokens) {
            gotKeys << LogCatalogue::tokenKey(token);
            gotValues << LogCatalogue::tokenValue(token);
        }
        QCOMPARE(gotKeys, keys);
        QCOMPARE(gotValues, values);
    }

    void lastValueWins()
    {
        const QStringList tokens = LogCatalogue::objectParts("a?pro=X pro=Y oid=1").tokens;
        QCOMPARE(LogCatalogue::lastValueOf(tokens, "pro"), QStringLiteral("Y"));
        QCOMPARE(LogCatalogue::lastValueOf(tokens, "PRO"), QString());
        QCOMPARE(LogCatalogue::lastValueOf(tokens, "val"), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogCatalogue)
#include "tst_logcatalogue.moc"
