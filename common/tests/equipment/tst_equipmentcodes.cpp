#include "equipment/EquipmentCodes.h"

#include <QTest>

using namespace EquipmentCodes;

namespace {

const QString typePrefix = QStringLiteral("Тип: ");

QString codeText(int code)
{
    return QStringLiteral("Код №") + QString::number(code);
}

} // namespace

class TestEquipmentCodes : public QObject
{
    Q_OBJECT
private slots:
    // Every code of the small tables: its name, or the fallback, and back again.
    void smallTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("safety device")
            << "safety" << QStringList{"Нет", "БХВ", "СУТП", "РУТП", "ИСАВП-РТ"};
        QTest::newRow("brake device") << "brake" << QStringList{"Нет", "КЛУБ", "БЛОК"};
        QTest::newRow("manufacturer")
            << "maker" << QStringList{"Не определен", "Тарвел", "КОРВЕНТ"};
    }

    void smallTables()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        auto text = [&](quint8 c) {
            return table == "safety"  ? Safety_Device_Text(c)
                   : table == "brake" ? Brake_Device_Text(c)
                                      : Manufacturer_Text(c);
        };
        auto code = [&](const QString &n) {
            return table == "safety"  ? Safety_Device_Code(n)
                   : table == "brake" ? Brake_Device_Code(n)
                                      : Manufacturer_Code(n);
        };
        for (int c = 0; c < 256; ++c) {
            const QString name = text(quint8(c));
            if (c < names.size()) {
                QCOMPARE(name, names.at(c));
                QCOMPARE(int(code(name)), c);
            } else {
                QCOMPARE(name, codeText(c));
                QCOMPARE(int(code(name)), 255);
            }
        }
        QCOMPARE(int(code(QString())), 255);
        QCOMPARE(int(code(names.last().toLower())), 255);
        QCOMPARE(int(code(names.last() + " ")), 255);
    }

    void radioModels_data()
    {
        QTest::addColumn<int>("manufacturer");
        QTest::addColumn<QStringList>("models");
        const QStringList trk{"ТРК-7-63", "ТРК-7-65", "ТРК-7-68", "ТРК-7-70", "ТРК-7-74"};
        QTest::newRow("undetermined maker") << 0 << trk;
        QTest::newRow("Тарвел") << 1 << trk;
        QTest::newRow("КОРВЕНТ") << 2 << QStringList{"СТ-840"};
        QTest::newRow("maker 3 without a name") << 3 << QStringList{"ТРК-7-76"};
    }

    void radioModels()
    {
        QFETCH(int, manufacturer);
        QFETCH(QStringList, models);
        for (int m = 0; m < 256; ++m) {
            const QString name = Radio_Model_Text(quint8(manufacturer), quint8(m));
            if (m < models.size()) {
                QCOMPARE(name, models.at(m));
                QCOMPARE(int(Radio_Model_Code(name)), m);
            } else {
                QCOMPARE(name, codeText(m));
                QCOMPARE(int(Radio_Model_Code(name)), 255);
            }
        }
    }

    void radioModelEdges()
    {
        QCOMPARE(Manufacturer_Text(3), codeText(3));
        QCOMPARE(Radio_Model_Text(3, 0), QStringLiteral("ТРК-7-76"));
        QCOMPARE(Radio_Model_Text(2, 1), codeText(1));
        for (int maker = 4; maker < 256; ++maker)
            for (int m : {0, 1, 4, 255})
                QVERIFY(Radio_Model_Text(quint8(maker), quint8(m)).isEmpty());
        QCOMPARE(int(Radio_Model_Code(QString())), 255);
        QCOMPARE(int(Radio_Model_Code(QStringLiteral("трк-7-76"))), 255);
    }

    void locomotiveRows_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "ER20CF";
        QTest::newRow("4") << 4 << "Ласточка";
        QTest::newRow("11") << 11 << "ЧС1";
        QTest::newRow("12") << 12 << "ЧС2";
        QTest::newRow("47") << 47 << "2ЭС4К";
        QTest::newRow("94") << 94 << "ЭНЗ";
        QTest::newRow("119") << 119 << "ТЭП70";
        QTest::newRow("121") << 121 << "ТГМ1,2";
        QTest::newRow("189") << 189 << "АГМс,у";
        QTest::newRow("222") << 222 << "ПА 300/Р";
        QTest::newRow("245") << 245 << "GWM110";
        QTest::newRow("255") << 255 << "09-32CSM";
    }

    void locomotiveRows()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(Locomotive_Series_Text(quint16(code)), name);
        QCOMPARE(Locomotive_Series_Code(name), code);
    }

    // 248 named rows that lead back to their code (or, for a repeated name, to its first
    // code); every other code gives a "Тип: " text that leads back to the code.
    void locomotiveRoundTrip()
    {
        const QMap<int, int> repeated{{96, 91}, {239, 146}, {253, 251}};
        const QSet<int> unnamed{0, 5, 6, 7, 8, 9, 10, 120};
        int named = 0;
        QList<int> codes;
        for (int c = 0; c < 1024; ++c)
            codes << c;
        codes << 0x7FFF << 0x8000 << 0xFFFF;
        for (int c : qAsConst(codes)) {
            const QString name = Locomotive_Series_Text(quint16(c));
            if (c > 255 || unnamed.contains(c)) {
                QCOMPARE(name, typePrefix + QString::number(c));
            } else {
                ++named;
                QVERIFY2(!name.isEmpty() && !name.startsWith(typePrefix), qPrintable(name));
            }
            QCOMPARE(Locomotive_Series_Code(name), repeated.value(c, c));
        }
        QCOMPARE(named, 248);
        QCOMPARE(Locomotive_Series_Text(91), Locomotive_Series_Text(96));
        QCOMPARE(Locomotive_Series_Code(QStringLiteral("ЭД12Д")), 91);
        QCOMPARE(Locomotive_Series_Code(QStringLiteral("ТГК2")), 146);
        QCOMPARE(Locomotive_Series_Code(QStringLiteral("08-275/3S")), 251);
    }

    void locomotiveNamesBackToCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("exact") << "ЧС2" << 12;
        QTest::newRow("lower case") << "чс2" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("unknown series") << "ЧС2000" << -1;
        QTest::newRow("fallback text") << "Тип: 120" << 120;
        QTest::newRow("fallback above 255") << "Тип: 300" << 300;
        QTest::newRow("fallback of letters") << "Тип: абв" << 0;
        QTest::newRow("fallback without number") << "Тип: " << 0;
        QTest::newRow("lower-case word") << "тип: 120" << -1;
    }

    void locomotiveNamesBackToCode()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(Locomotive_Series_Code(name), code);
    }
};

QTEST_GUILESS_MAIN(TestEquipmentCodes)
#include "tst_equipmentcodes.moc"
