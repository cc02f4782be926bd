#include "MainWindow.h"
#include "EventRows.h"
#include "MainWindowTestAccess.h"

#include "CutTexts.h"
#include "DesktopFont.h"
#include "FreshRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

const QString kStation = QStringLiteral("Пост 12 - 10.1.0.12");
const QString kType = QStringLiteral("РС 46 М"); // a type name with blanks
const QString kBitsOid = QStringLiteral("1.3.6.1.4.1.7.1.1");
const QString kCodeOid = QStringLiteral("1.3.6.1.4.1.7.1.2");
const QString kFaultPrefix =
    QStringLiteral("Переход в неисправное состояние следующих параметров: ");
const QString kWorkPrefix = QStringLiteral("Переход в исправное состояние следующих параметров: ");

// The station type the details name: a bit-field parameter with its own key 7 and texts for
// bits 1, 2, 4 and 8 (8 lies above the key), a plain-code parameter, and one named page.
StationPrototype stationType()
{
    StationPrototype type;
    type.Set_Type_Number(3);
    type.Set_Name(kType);
    OIDPrototipe bits;
    bits.Set_OID(kBitsOid);
    bits.Set_Type(13);
    bits.Set_Key(7);
    bits.Add_Text(1, QStringLiteral("Питание"));
    bits.Add_Text(2, QStringLiteral("Передатчик"));
    bits.Add_Text(4, QStringLiteral("Приёмник"));
    bits.Add_Text(8, QStringLiteral("Вне ключа"));
    type.Add_Parameter(bits);
    OIDPrototipe code;
    code.Set_OID(kCodeOid);
    code.Set_Type(1);
    code.Set_Key(3);
    code.Add_Text(2, QStringLiteral("Авария"));
    code.Add_Text(3, QStringLiteral("Перегрев"));
    type.Add_Parameter(code);
    type.Set_Group_Name(5, QStringLiteral("Настройки канала"));
    return type;
}

QString snmp(const QString &oid, const QString &val, const QString &pro = kType)
{
    return kStation + QStringLiteral("?oid=") + oid + QStringLiteral(" val=") + val +
           QStringLiteral(" pro=") + pro;
}

struct Row
{
    QString object, event, value;
    QColor colour;
};

} // namespace

class TestEventTable : public QObject
{
    Q_OBJECT

private:
    FreshRegistry m_registry;

    static Row top(const EventCells &t, int row = 0)
    {
        return {t.text(row, 0), t.text(row, 1), t.text(row, 2), t.foreground(row, 0)};
    }

private slots:
    void initTestCase()
    {
        QFile f(m_registry.next());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Zelkon]\nLocation=/opt/zelkon\n");
    }

    // Every class and event of the catalogue: the three texts and the colour of all five cells.
    void catalogue_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<uint>("num");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");

        const auto add = [](const char *name, const QString &id, uint num, quint64 value,
                            const QString &object, const QString &event, const QString &text,
                            const QColor &colour) {
            QTest::newRow(name) << id << num << value << object << event << text << colour;
        };
        const QColor blue(Qt::blue), darkBlue(Qt::darkBlue), cyan(Qt::darkCyan),
            yellow(Qt::darkYellow), magenta(Qt::darkMagenta), green(Qt::darkGreen), red(Qt::red),
            black(Qt::black);

        // System.
        const QString sys = QStringLiteral("Системное событие ' '");
        add("0x001", " ", 0x001, 0, sys, "Запуск ПО", "", blue);
        add("0x002", " ", 0x002, 0, sys, "Завершение ПО", "", blue);
        add("0x003 empty", " ", 0x003, 1, sys, "Вход в систему", "Пустой пароль", blue);
        add("0x003 denied", " ", 0x003, 2, sys, "Вход в систему", "Доступ запрещен", blue);
        add("0x003 allowed", " ", 0x003, 3, sys, "Вход в систему", "Доступ разрешен", blue);
        add("0x003 other", " ", 0x003, 9, sys, "Вход в систему", "Код события №9", blue);
        add("0x004 db", "", 0x004, 1, "Системное событие ''", "Сеть", "Ошибка связи с БД", blue);
        add("0x004 ethernet", " ", 0x004, 2, sys, "Сеть", "Ошибка сети  Ethernet", blue);
        add("0x004 station's error reply", "Ст. А - 127.0.0.2", 0x004, 2,
            "Системное событие 'Ст. А - 127.0.0.2'", "Сеть", "Ошибка в ответе станции", blue);
        add("0x004 round outlasting the period", "Участок 1", 0x004, 3,
            "Системное событие 'Участок 1'", "Сеть", "Круг опроса длится дольше периода", blue);
        add("0x004 other", " ", 0x004, 0, sys, "Сеть", "Код события №0", blue);
        add("0x005", " ", 0x005, 4, sys, "Запуск ПО", "Код события №4", blue);
        add("0x006", " ", 0x006, 1, sys, "Обновление БД", "", blue);
        add("0x007", " ", 0x007, 0, sys, "Устанановка пароля логгера", "", blue);
        add("0x000", " ", 0x000, 3, sys, "Событие №0", "Код события №3", blue);
        add("0x0FF", "a?b", 0x0FF, 1, "Системное событие 'a?b'", "Событие №255", "Код события №1",
            blue);

        // Map: the object is the text before any "?".
        const QString id = QStringLiteral("Участок 1?x=1");
        const QString map = QStringLiteral("Карта 'Участок 1'");
        add("0x101 ok", id, 0x101, 0, map, "Открытие карты", "Успешно", darkBlue);
        add("0x101 error", id, 0x101, 3, map, "Открытие карты", "С ошибкой №3", darkBlue);
        add("0x102 ok", id, 0x102, 0, map, "Закрытие карты", "Успешно", darkBlue);
        add("0x102 error", id, 0x102, 1, map, "Закрытие карты", "С ошибкой №1", darkBlue);
        add("0x103 verify", id, 0x103, 1, map, "Сохранение карты", "Ошибка верификации", darkBlue);
        add("0x103 ok", id, 0x103, 2, map, "Сохранение карты", "Успешно", darkBlue);
        add("0x103 overwrite", id, 0x103, 3, map, "Сохранение карты", "Перезапись карты", darkBlue);
        add("0x103 other", id, 0x103, 0, map, "Сохранение карты", "Ошибка №0", darkBlue);
        add("0x104 verify", id, 0x104, 1, map, "Удаление карты", "Ошибка верификации", darkBlue);
        add("0x104 ok", id, 0x104, 2, map, "Удаление карты", "Успешно", darkBlue);
        add("0x104 other", id, 0x104, 3, map, "Удаление карты", "Ошибка №3", darkBlue);
        add("0x105", id, 0x105, 150, map, "Изменение масштаба карты", "Новый масштаб №150 %",
            darkBlue);
        add("0x106 ok", id, 0x106, 1, map, "Создание карты", "Успешно", darkBlue);
        add("0x106 exists", id, 0x106, 2, map, "Создание карты",
            "Карта с таким названием уже существует", darkBlue);
        add("0x106 other", id, 0x106, 0, map, "Создание карты", "Ошибка №0", darkBlue);
        add("0x107 off", id, 0x107, 0, map, "Изменение сост. мониторинга карты",
            "Мониторинг отключен", darkBlue);
        add("0x107 on", id, 0x107, 1, map, "Изменение сост. мониторинга карты",
            "Мониторинг включен", darkBlue);
        add("0x107 other", id, 0x107, 2, map, "Изменение сост. мониторинга карты", "Ошибка №2",
            darkBlue);
        const char *modes[] = {"Отображать все", "Все эл-ты включенные в круги",
                               "Все эл-ты не включенные в круги",
                               "Все эл-ты включенные в выбраный круг"};
        for (int m = 0; m < 4; ++m)
            QTest::addRow("0x108 mode %d", m)
                << id << 0x108u << quint64(m) << map
                << QStringLiteral("Изменение режима отображения кругов")
                << QString::fromUtf8(modes[m]) << darkBlue;
        add("0x108 other", id, 0x108, 4, map, "Изменение режима отображения кругов", "Ошибка №4",
            darkBlue);
        add("0x109 silent", id, 0x109, 1, map, "Установка параметров из меню формы", "Нет ответа",
            darkBlue);
        add("0x109 ok", id, 0x109, 2, map, "Установка параметров из меню формы", "Успешно",
            darkBlue);
        add("0x109 not set", id, 0x109, 3, map, "Установка параметров из меню формы",
            "Не установлен", darkBlue);
        add("0x109 other", id, 0x109, 7, map, "Установка параметров из меню формы", "Ошибка № 7",
            darkBlue);
        add("0x100", id, 0x100, 1, map, "Событие карты №256", "Код события №1", darkBlue);
        add("0x10A", id, 0x10A, 7, map, "Событие карты №266", "Код события №7", darkBlue);
        add("0x1FF", id, 0x1FF, 0, map, "Событие карты №511", "Код события №0", darkBlue);
        add("bits above the class", id, 0x10101, 2, map, "Событие карты №65793", "Код события №2",
            darkBlue);

        // Configurator: the whole object text.
        const QString conf = QStringLiteral("Конфигурирование объекта с IP: 10.0.0.5?pro=x");
        const char *confEvents[] = {"Открытие конфигурации", "Закрытие конфигурации",
                                    "Сохранение шаблона",    "Загрузка шаблона",
                                    "Удаление шаблона",      "Установка параметров",
                                    "Чтение параметров",     "Установка паролей"};
        for (uint e = 0; e < 8; ++e)
            QTest::addRow("0x20%u", e + 1)
                << "10.0.0.5?pro=x" << 0x201u + e << quint64(5) << conf
                << QString::fromUtf8(confEvents[e]) << QStringLiteral("-") << cyan;
        add("0x200", "10.0.0.5?pro=x", 0x200, 2, conf, "Событие карты №512", "Код события №2",
            cyan);
        add("0x209", "10.0.0.5?pro=x", 0x209, 2, conf, "Событие карты №521", "Код события №2",
            cyan);

        // Stations: the object is the text before the details.
        const QString obj = QStringLiteral("Объект: ") + kStation;
        const QString ping = kStation + QStringLiteral("?pro=") + kType;
        add("0x401 out", kStation, 0x401, 0, obj, "Изменение состояния", "Исключен из мониторинга",
            yellow);
        add("0x401 in", kStation, 0x401, 1, obj, "Изменение состояния", "Включен в мониторинг",
            yellow);
        add("0x401 no link", ping, 0x401, 2, obj, "Изменение состояния", "Нет связи", magenta);
        add("0x401 ping works", ping, 0x401, 3, obj, "Изменение состояния", "", green);
        add("0x401 ping faulty", ping, 0x401, 4, obj, "Изменение состояния", "", red);
        add("0x401 no details", kStation, 0x401, 4, obj, "Изменение состояния", "", red);
        add("0x401 value 5", ping, 0x401, 5, obj, "Изменение состояния", "", black);
        add("0x401 2^32+2", ping, 0x401, (quint64(1) << 32) + 2, obj, "Изменение состояния", "",
            black);
        add("bits 6 faulty", snmp(kBitsOid, "6"), 0x401, 4, obj, "Изменение состояния",
            kFaultPrefix + "Передатчик, Приёмник", red);
        add("bits 6 working", snmp(kBitsOid, "6"), 0x401, 3, obj, "Изменение состояния",
            kWorkPrefix + "Передатчик, Приёмник", green);
        add("bit above the key", snmp(kBitsOid, "8"), 0x401, 4, obj, "Изменение состояния",
            "-Неисправно-", red);
        add("all bits", snmp(kBitsOid, "18446744073709551615"), 0x401, 3, obj,
            "Изменение состояния", kWorkPrefix + "Питание, Передатчик, Приёмник", green);
        add("code equal", snmp(kCodeOid, "3"), 0x401, 4, obj, "Изменение состояния",
            kFaultPrefix + "Перегрев", red);
        add("code without text", snmp(kCodeOid, "1"), 0x401, 3, obj, "Изменение состояния",
            "-Исправно-", green);
        add("unknown oid takes the first", snmp("1.2.3", "1"), 0x401, 4, obj, "Изменение состояния",
            kFaultPrefix + "Питание", red);
        add("unknown type", snmp(kBitsOid, "6", "Нет такого"), 0x401, 4, obj, "Изменение состояния",
            "-Неисправно-", red);
        add("val 0", snmp(kBitsOid, "0"), 0x401, 4, obj, "Изменение состояния", "", red);
        add("val not a number", snmp(kBitsOid, "x6"), 0x401, 4, obj, "Изменение состояния", "",
            red);
        add("last occurrence wins",
            kStation + "?oid=1.9 val=1 oid=" + kBitsOid + " val=2 pro=" + kType, 0x401, 4, obj,
            "Изменение состояния", kFaultPrefix + "Передатчик", red);
        add("second ? ends the details", snmp(kBitsOid, "6") + "?pro=Нет такого", 0x401, 4, obj,
            "Изменение состояния", kFaultPrefix + "Передатчик, Приёмник", red);
        add("0x402 in", kStation, 0x402, 0, obj, "Изменение мониторинга", "Включен в мониторинг",
            yellow);
        add("0x402 out", kStation, 0x402, 5, obj, "Изменение мониторинга",
            "Исключен из мониторинга", yellow);
        add("0x403", kStation, 0x403, 0, obj, "Запуск конфигуратора", "", black);
        add("0x404 page", ping, 0x404, 5, obj, "Запуск меню", "Настройки канала", black);
        add("0x404 low 32 bits", ping, 0x404, (quint64(1) << 32) + 5, obj, "Запуск меню",
            "Настройки канала", black);
        add("0x404 unknown page", ping, 0x404, 6, obj, "Запуск меню", "", black);
        add("0x404 type not loaded", kStation + "?pro=РС 10", 0x404, 5, obj, "Запуск меню", "",
            black);
        add("0x400", kStation, 0x400, 1, obj, "", "", black);
        add("0x405", kStation, 0x405, 1, obj, "", "", black);
        add("0x4FF", kStation, 0x4FF, 1, obj, "", "", black);

        // Users and locomotives: the whole object text.
        const QString user = QStringLiteral("Пользователь 'ivanov'");
        add("0x601", "ivanov", 0x601, 0, user, "Создание пользователя", "", black);
        add("0x602", "ivanov", 0x602, 0, user, "Удаление пользователя", "", black);
        add("0x603", "ivanov", 0x603, 0, user, "Изменение ролей", "", black);
        add("0x604", "ivanov", 0x604, 0, user, "Смена пароля", "", black);
        add("0x605", "ivanov", 0x605, 2, user, "Событие №1541", "Код события №2", black);
        const QString loco = QStringLiteral("Локомотив 'ВЛ80-1234'");
        add("0x701", "ВЛ80-1234", 0x701, 12, loco, "Появление в пределах доступа", "№ 12", black);
        add("0x702", "ВЛ80-1234", 0x702, 12, loco, "Выход за пределы доступа", "№ 12", black);
        add("0x700", "ВЛ80-1234", 0x700, 3, loco, "Событие №1792", "Код события №3", black);

        // Classes without words of their own.
        add("0x302", "x", 0x302, 5, "", "Событие №770", "Код события №5", black);
        add("0x500", "x", 0x500, 0, "", "Событие №1280", "Код события №0", black);
        add("0x801", "x", 0x801, 18446744073709551615ull, "", "Событие №2049",
            "Код события №18446744073709551615", black);
    }

    void catalogue()
    {
        QFETCH(QString, id);
        QFETCH(uint, num);
        QFETCH(quint64, value);
        QFETCH(QString, object);
        QFETCH(QString, event);
        QFETCH(QString, text);
        QFETCH(QColor, colour);

        MainWindow w;
        MainWindowTestAccess(w).prototypes() = {stationType()};
        const EventCells t(w);
        const QDateTime before = QDateTime::currentDateTime();
        w.Add_Event(1, id, num, value, QStringLiteral("Комментарий ") + id);
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(t.rowCount(), 1);
        QCOMPARE(t.text(0, 0), object);
        QCOMPARE(t.text(0, 1), event);
        QCOMPARE(t.text(0, 2), text);
        const QDateTime at =
            QDateTime::fromString(t.text(0, 3), QStringLiteral("dd-MM-yyyy HH:mm:ss"));
        QVERIFY2(at.isValid(), qPrintable(t.text(0, 3)));
        QVERIFY(at.toSecsSinceEpoch() >= before.toSecsSinceEpoch());
        QVERIFY(at.toSecsSinceEpoch() <= after.toSecsSinceEpoch());
        QCOMPARE(t.text(0, 4), QStringLiteral("Комментарий ") + id);
        for (int c = 0; c < 5; ++c) {
            const QVariant fg = t.index(0, c).data(Qt::ForegroundRole);
            QCOMPARE(fg.userType(), int(QMetaType::QColor));
            QCOMPARE(fg.value<QColor>(), colour);
            QCOMPARE(t.index(0, c).data(Qt::FontRole).value<QFont>().weight(), 8);
        }
        // The first event's first cell is the one marked selected.
        QCOMPARE(t.selected(), QModelIndexList{t.index(0, 0)});
    }

    // Newest first: texts and colours move down a row with every event; the 1001st event
    // drops the oldest.
    void newestFirstAndLimit()
    {
        MainWindow w;
        const EventCells t(w);
        for (int i = 0; i < 999; ++i)
            w.Add_Event(1, QStringLiteral("К%1").arg(i), i % 2 ? 0x002 : 0x101, 0, QString());
        QCOMPARE(t.rowCount(), 999);
        QCOMPARE(top(t, 0).object, QStringLiteral("Карта 'К998'"));
        QCOMPARE(top(t, 1).object, QStringLiteral("Системное событие 'К997'"));
        QCOMPARE(top(t, 1).colour, QColor(Qt::blue));
        QCOMPARE(top(t, 998).object, QStringLiteral("Карта 'К0'"));

        w.Add_Event(1, QStringLiteral("К999"), 0x002, 0, QString());
        QCOMPARE(t.rowCount(), 1000);
        QCOMPARE(top(t, 999).object, QStringLiteral("Карта 'К0'"));

        // The current cell on the oldest row of a full table stays on the last row.
        t.view()->setCurrentIndex(t.index(999, 1));
        w.Add_Event(1, QStringLiteral("К1000"), 0x102, 0, QString());
        QCOMPARE(t.rowCount(), 1000);
        QCOMPARE(t.currentRow(), 999);
        QVERIFY(t.selected().isEmpty());
        QCOMPARE(top(t, 0).event, QStringLiteral("Закрытие карты"));
        QCOMPARE(top(t, 0).colour, QColor(Qt::darkBlue));
        QCOMPARE(top(t, 999).object, QStringLiteral("Системное событие 'К1'"));
        QCOMPARE(top(t, 999).colour, QColor(Qt::blue));
        QCOMPARE(top(t, 998).object, QStringLiteral("Карта 'К2'"));
        QCOMPARE(top(t, 998).colour, QColor(Qt::darkBlue));
    }

    // The columns keep the widths the start-up gives them until an event's text is wider: then
    // its column grows to show it whole, and stays so while the event moves down. The window
    // keeps its size; the table scrolls sideways.
    void longEventShownWhole()
    {
        MainWindow w;
        MainWindowTestAccess access(w);
        access.prototypes() = {stationType()};
        const QSize windowSize = w.size();
        const EventCells t(w);
        QTableView *view = t.view();
        access.layOutEventTable();
        QVector<int> given;
        for (int c = 0; c < 5; ++c)
            given << view->columnWidth(c);
        QCOMPARE(given.mid(0, 4), QVector<int>(4, 200));
        QHeaderView *header = view->horizontalHeader();
        for (int c = 0; c < 5; ++c)
            QVERIFY(given.at(c) >= header->sectionSizeHint(c));

        auto widths = [view] {
            QVector<int> out;
            for (int c = 0; c < 5; ++c)
                out << view->columnWidth(c);
            return out;
        };
        auto shownWhole = [&t, view](int row) {
            for (int c = 0; c < 5; ++c) {
                const QFont font =
                    t.index(row, c).data(Qt::FontRole).value<QFont>().resolve(view->font());
                const int text = QFontMetrics(font).horizontalAdvance(t.text(row, c));
                if (text >= view->columnWidth(c))
                    return false;
            }
            return true;
        };

        w.Add_Event(1, QStringLiteral("К1"), 0x101, 0, QString());
        access.fitEventColumns();
        QCOMPARE(widths(), given);

        const QString comment = QStringLiteral("Станция перезапущена после длительного отсутствия "
                                               "питания на посту электрической централизации");
        w.Add_Event(1, snmp(kBitsOid, QStringLiteral("7")), 0x401, 4, comment);
        QCOMPARE(top(t).value,
                 kFaultPrefix + QStringLiteral("Питание, Передатчик, Приёмник"));
        access.fitEventColumns();
        QVERIFY(shownWhole(0));
        const QVector<int> grown = widths();
        for (int c = 0; c < 5; ++c)
            QVERIFY(grown.at(c) >= given.at(c));
        QCOMPARE(grown.at(3), given.at(3));
        QVERIFY(grown.at(0) > given.at(0));
        QVERIFY(grown.at(2) > given.at(2));
        QVERIFY(grown.at(4) > given.at(4));

        for (int i = 0; i < 3; ++i)
            w.Add_Event(1, QStringLiteral("К%1").arg(i), 0x102, 0, QString());
        access.fitEventColumns();
        QCOMPARE(widths(), grown);
        QVERIFY(shownWhole(3));
        QCOMPARE(w.size(), windowSize);
    }

    // What the operator sees: every cell on the table's own background in its event's colour,
    // the first ones too (the mark the table puts on each new event's first cell is not drawn
    // as a selection); a row the operator selects is drawn selected.
    void cellsDrawnAsTheirEvent()
    {
        MainWindow w;
        const EventCells t(w);
        QTableView *view = t.view();
        w.resize(1280, 900);
        // Laid out at once; no event loop runs, so the start-up does not.
        w.show();
        const QList<uint> events = {0x401, 0x101, 0x001, 0x102};
        for (const uint event : events)
            w.Add_Event(1, QStringLiteral("Пост"), event, 2, QStringLiteral("к"));
        // A point of a cell's background: right in the cell, away from its short text.
        const auto background = [&](int row, int column) {
            const QRect cell = view->visualRect(t.index(row, column));
            return view->viewport()->grab().toImage().pixelColor(cell.right() - 4,
                                                                 cell.center().y());
        };
        const QColor plain = view->palette().color(QPalette::Base);
        for (int row = 0; row < events.size(); ++row) {
            for (int column = 0; column < EventRows::Columns; ++column)
                QVERIFY2(background(row, column) == plain,
                         qPrintable(QStringLiteral("row %1, column %2: %3")
                                        .arg(row)
                                        .arg(column)
                                        .arg(background(row, column).name())));
        }

        view->selectRow(2);
        for (int column = 0; column < EventRows::Columns; ++column) {
            QVERIFY(background(2, column) != plain);
            QCOMPARE(background(1, column), plain);
        }
    }

    // The comment column ends within the table's visible width at the desktop's fonts, also
    // once the rows fill the table and its scroll bar takes room, and shows its text whole;
    // no heading is cut.
    void commentWhole_data()
    {
        QTest::addColumn<int>("pixels");
        for (const int pixels : {12, 13, 16})
            QTest::addRow("%d px", pixels) << pixels;
    }

    void commentWhole()
    {
        QFETCH(int, pixels);
        const DesktopFont font(pixels);
        MainWindow w;
        MainWindowTestAccess access(w);
        const EventCells t(w);
        QTableView *view = t.view();
        w.resize(1280, 900);
        w.show();
        access.layOutEventTable();
        const QString comment = QStringLiteral("Изменение состояния 'Ст. Озёрная'");
        const auto settle = [&] {
            view->doItemsLayout();
            QCoreApplication::sendPostedEvents();
            access.fitEventColumns();
        };
        const auto ends = [&] {
            return view->horizontalHeader()->sectionViewportPosition(4) + view->columnWidth(4);
        };
        const auto whole = [&] {
            const QFont cells =
                t.index(0, 4).data(Qt::FontRole).value<QFont>().resolve(view->font());
            return QFontMetrics(cells).horizontalAdvance(comment) < view->columnWidth(4);
        };

        w.Add_Event(1, QStringLiteral("Пост"), 0x401, 2, comment);
        settle();
        QVERIFY(!view->verticalScrollBar()->isVisible());
        QVERIFY2(ends() <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(ends()).arg(view->viewport()->width())));
        QVERIFY(whole());
        QCOMPARE(cutTexts(view), QStringList());

        for (int i = 0; i < 60; ++i)
            w.Add_Event(1, QStringLiteral("Пост"), 0x401, 2, comment);
        settle();
        QVERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY2(ends() <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(ends()).arg(view->viewport()->width())));
        QVERIFY(whole());
        QCOMPARE(cutTexts(view), QStringList());
    }

    // The current cell stays on the event it marks while rows move under it.
    void currentRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current"); // -1: none
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("selectionCleared");
        QTest::newRow("none") << 10 << -1 << -1 << false;
        QTest::newRow("row 0") << 10 << 0 << 0 << false;
        QTest::newRow("row 5") << 10 << 5 << 6 << true;
    }

    void currentRow()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(int, after);
        QFETCH(bool, selectionCleared);
        MainWindow w;
        const EventCells t(w);
        for (int i = 0; i < rows; ++i)
            w.Add_Event(0, QString::number(i), 0x001, 0, QString());
        t.view()->clearSelection();
        if (current >= 0)
            t.view()->setCurrentIndex(t.index(current, 2));
        const QString marked = current >= 0 ? t.text(current, 0) : QString();

        w.Add_Event(0, QStringLiteral("new"), 0x001, 0, QString());
        QCOMPARE(t.currentRow(), after);
        if (current >= 1) {
            QCOMPARE(t.currentColumn(), 2);
            QCOMPARE(t.text(after, 0), marked);
        }
        if (selectionCleared)
            QVERIFY(t.selected().isEmpty());
        else
            QCOMPARE(t.selected().size(), 1 + (current >= 0 ? 5 : 0));
    }
};

QTEST_MAIN(TestEventTable)
#include "tst_eventtable.moc"
