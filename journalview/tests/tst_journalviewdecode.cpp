#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "proto/OIDPrototipe.h"
#include "proto/PrototipeFile.h"
#include "proto/StationPrototype.h"

#include "FreshRegistry.h"

#include <QTest>

namespace {
const QString unset = QStringLiteral("<not set>");
const QString typeName = QStringLiteral("РС-46М");
const QString bitsOid = QStringLiteral("1.3.6.1.4.1.2700.1");
const QString enumOid = QStringLiteral("1.3.6.1.4.1.2700.2");
const QString faultyHead = QStringLiteral("Переход в неисправное состояние следующих параметров: ");
const QString orderHead = QStringLiteral("Переход в исправное состояние следующих параметров: ");

// A small station type: a bit-field parameter (first), an enumerated one and a named group.
StationPrototype stationType()
{
    StationPrototype type;
    type.Set_Type_Number(3);
    type.Set_Name(typeName);
    OIDPrototipe bits;
    bits.Set_OID(bitsOid);
    bits.Set_Type(13);
    bits.Set_Key(8);
    bits.Add_Text(1, QStringLiteral("Питание"));
    bits.Add_Text(4, QStringLiteral("Антенна"));
    bits.Add_Text(8, QStringLiteral("Приёмник"));
    bits.Add_Text(16, QStringLiteral("атрибут")); // beyond the key: an attribute, no bit
    type.Add_Parameter(bits);
    OIDPrototipe states;
    states.Set_OID(enumOid);
    states.Set_Type(1);
    states.Set_Key(2);
    states.Add_Text(1, QStringLiteral("Норма"));
    states.Add_Text(2, QStringLiteral("Авария"));
    type.Add_Parameter(states);
    type.Set_Group_Name(3, QStringLiteral("Питание и связь"));
    return type;
}

QString cell(const EventCells &table, int row, int column)
{
    return table.text(row, column);
}
} // namespace

// Rows of the log decoded into the window's table against station types read from a `.proto`
// file, as the viewer reads them at start-up.
class TestJournalviewDecode : public QObject
{
    Q_OBJECT

private:
    FreshRegistry m_registry;
    QTemporaryDir m_dir;
    QVector<StationPrototype> m_types;

private slots:
    void initTestCase()
    {
        m_registry.next();
        QVERIFY(m_dir.isValid());
        PrototipeFile file;
        QCOMPARE(int(file.Write_Proto_Files({stationType()}, m_dir.path(), true)), 0);
        QCOMPARE(file.Read_Proto_File(m_types, m_dir.filePath(QStringLiteral("B_P_0.proto"))), 0);
        QCOMPARE(m_types.size(), 1);
        QCOMPARE(m_types.at(0).Get_Name(), typeName);
    }

    void computedValues_data()
    {
        QTest::addColumn<uint>("event");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("idObj");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<int>("colour");
        const QString snmp = QStringLiteral("10.1.2.3?oid=%1 val=%2 pro=%3");
        const auto row = [&](const char *name, uint event, quint64 value, const QString &idObj,
                             const QString &text, Qt::GlobalColor colour) {
            QTest::newRow(name) << event << value << idObj << text << int(colour);
        };
        row("faulty bits", 0x401, 4, snmp.arg(bitsOid, "5", typeName),
            faultyHead + "Питание, Антенна", Qt::red);
        row("in order bits", 0x401, 3, snmp.arg(bitsOid, "13", typeName),
            orderHead + "Питание, Антенна, Приёмник", Qt::darkGreen);
        row("no bit matches", 0x401, 4, snmp.arg(bitsOid, "2", typeName), "-Неисправно-", Qt::red);
        row("bits beyond the key", 0x401, 4, snmp.arg(bitsOid, "17", typeName),
            faultyHead + "Питание", Qt::red);
        row("value above 32 bits", 0x401, 4,
            snmp.arg(bitsOid, QString::number((quint64(1) << 40) | 4), typeName),
            faultyHead + "Антенна", Qt::red);
        row("enumerated match", 0x401, 4, snmp.arg(enumOid, "2", typeName), faultyHead + "Авария",
            Qt::red);
        row("enumerated no match", 0x401, 3, snmp.arg(enumOid, "3", typeName), "-Исправно-",
            Qt::darkGreen);
        row("unknown type", 0x401, 4, snmp.arg(bitsOid, "5", "Другой"), "-Неисправно-", Qt::red);
        row("unknown OID takes the first parameter", 0x401, 3, snmp.arg("1.2.3", "8", typeName),
            orderHead + "Приёмник", Qt::darkGreen);
        row("echo-polled station", 0x401, 3, "10.1.2.3?pro=" + typeName, unset, Qt::darkGreen);
        row("value 0", 0x401, 4, snmp.arg(bitsOid, "0", typeName), unset, Qt::red);
        row("value not a number", 0x401, 4, snmp.arg(bitsOid, "x5", typeName), unset, Qt::red);
        row("no tail", 0x401, 4, "10.1.2.3", unset, Qt::red);
        row("keys without values", 0x401, 4, "10.1.2.3?oid val pro", unset, Qt::red);
        row("two question marks", 0x401, 4,
            "10.1.2.3?oid=" + bitsOid + " val=4 pro=" + typeName + "?val=1 pro=Другой",
            faultyHead + "Антенна", Qt::red);
        row("later token wins", 0x401, 4,
            "10.1.2.3?val=1 oid=" + bitsOid + " pro=Другой val=4 pro=" + typeName,
            faultyHead + "Антенна", Qt::red);
        row("state 5", 0x401, 5, snmp.arg(bitsOid, "5", typeName), unset, Qt::black);
        row("state 2", 0x401, 2, snmp.arg(bitsOid, "5", typeName), "Нет связи", Qt::darkMagenta);

        row("menu group", 0x404, 3, "10.1.2.3?pro=" + typeName, "Питание и связь", Qt::black);
        row("menu group, high bits set", 0x404, (quint64(0xABCD) << 32) | 3,
            "10.1.2.3?pro=" + typeName, "Питание и связь", Qt::black);
        row("menu without such a group", 0x404, 2, "10.1.2.3?pro=" + typeName, "", Qt::black);
        row("service program", 0x404, 256 + 1, "10.1.2.3?pro=" + typeName, "", Qt::black);
        row("menu of an unknown type", 0x404, 3, "10.1.2.3?pro=Другой", unset, Qt::black);
        row("menu without a type", 0x404, 3, "10.1.2.3", unset, Qt::black);
        row("menu, empty type name", 0x404, 3, "10.1.2.3?pro=", unset, Qt::black);
    }
    void computedValues()
    {
        QFETCH(uint, event);
        QFETCH(quint64, value);
        QFETCH(QString, idObj);
        QFETCH(QString, valueText);
        QFETCH(int, colour);

        MainWindow w;
        MainWindowTestAccess access(w);
        access.prototypes() = m_types;
        const EventCells table(w);
        const QString named = QStringLiteral("Подстанция - ") + idObj;
        // The same row twice: nothing the first lookup did changes the second.
        for (int i = 0; i < 2; ++i)
            w.Decode_Log_Event(4, QStringLiteral("Иванов И. И."), uint(i), named, event, value,
                               QStringLiteral("описание"), QStringLiteral("02-03-2026 04:05:06"));
        QCOMPARE(table.rowCount(), 2);
        const QString expectedValue = valueText == unset ? QString() : valueText;
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(cell(table, row, 0), QStringLiteral("Мониторинг"));
            QCOMPARE(cell(table, row, 1), QStringLiteral("Иванов И. И."));
            // The station's name stands in front of the address.
            QCOMPARE(cell(table, row, 2),
                     QStringLiteral("Объект с IP: Подстанция - ") + idObj.section('?', 0, 0));
            QCOMPARE(cell(table, row, 4), expectedValue);
            QCOMPARE(cell(table, row, 5), QStringLiteral("02-03-2026 04:05:06"));
            QCOMPARE(cell(table, row, 6), QStringLiteral("описание"));
            for (int column = 0; column < 7; ++column) {
                QCOMPARE(table.font(row, column).weight(), 8);
                if (column < 5)
                    QCOMPARE(table.foreground(row, column), QColor(Qt::GlobalColor(colour)));
                else
                    QVERIFY(!table.foreground(row, column).isValid());
            }
        }
        // The types are as they were read.
        QCOMPARE(access.prototypes().at(0).Get_Group_Keys(), QList<qint32>{3});
        QCOMPARE(access.prototypes().at(0).Parameter_Count(), 2);
    }

    // Every class's colour reaches columns 0-4, the catalogue's fallbacks fill the cells, and
    // `type_obj` changes nothing.
    void plainRows_data()
    {
        QTest::addColumn<uint>("program");
        QTest::addColumn<uint>("event");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("idObj");
        QTest::addColumn<QStringList>("cells"); // columns 0, 2, 3, 4
        QTest::addColumn<int>("colour");
        QTest::newRow("system") << 7u << 0x003u << quint64(3) << ""
                                << QStringList{"Просмотр логов", "Системное событие",
                                               "Вход в систему", "Доступ разрешен"}
                                << int(Qt::blue);
        QTest::newRow("map") << 3u << 0x105u << quint64(120) << "Участок"
                             << QStringList{"Редактор карт", "Карта 'Участок'",
                                            "Изменение масштаба карты", "Новый масштаб №120 %"}
                             << int(Qt::darkCyan);
        QTest::newRow("configurator")
            << 2u << 0x20Au << quint64(1) << "10.1.2.3"
            << QStringList{"Конфигуратор", "Конфигурирование объекта с IP: 10.1.2.3",
                           "Событие карты №522", "Код события №1"}
            << int(Qt::darkGray);
        QTest::newRow("monitoring changed") << 4u << 0x402u << quint64(1) << "10.1.2.3"
                                            << QStringList{"Мониторинг", "Объект с IP: 10.1.2.3",
                                                           "Изменение мониторинга",
                                                           "Исключен из мониторинга"}
                                            << int(Qt::darkYellow);
        QTest::newRow("outside the classes")
            << 12u << 0x501u << quint64(9) << "x"
            << QStringList{"ПО № 12", "", "Событие №1281", "Код события №9"} << int(Qt::black);
    }
    void plainRows()
    {
        QFETCH(uint, program);
        QFETCH(uint, event);
        QFETCH(quint64, value);
        QFETCH(QString, idObj);
        QFETCH(QStringList, cells);
        QFETCH(int, colour);
        MainWindow w;
        const EventCells table(w);
        for (uint typeObj : {0u, 1u, 2u, 77u})
            w.Decode_Log_Event(program, QString(), typeObj, idObj, event, value, QString(),
                               QString());
        QCOMPARE(table.rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE((QStringList{cell(table, row, 0), cell(table, row, 2), cell(table, row, 3),
                                  cell(table, row, 4)}),
                     cells);
            QCOMPARE(table.foreground(row, 0), QColor(Qt::GlobalColor(colour)));
            QCOMPARE(table.foreground(row, 4), QColor(Qt::GlobalColor(colour)));
        }
    }
};

QTEST_MAIN(TestJournalviewDecode)
#include "tst_journalviewdecode.moc"
