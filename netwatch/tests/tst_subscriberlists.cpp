#include "SubscriberLists.h"

#include <QTest>

using namespace SubscriberLists;

namespace {

// A record of `size` zero bytes with the given bytes set.
QByteArray record(int size, const QMap<int, quint8> &bytes)
{
    QByteArray r(size, '\0');
    for (auto it = bytes.constBegin(); it != bytes.constEnd(); ++it)
        r[it.key()] = char(it.value());
    return r;
}

QString xml(const QString &tag, const QString &attributes, const QByteArray &records)
{
    return QStringLiteral("<%1 %2>%3</%1>")
        .arg(tag, attributes, QString::fromLatin1(records.toBase64()));
}

const QString kAllFaults = QStringLiteral(
    "неиспр. АФУ1, неиспр. АФУ2, неиспр. АФУ3, неиспр. ПП1, неиспр. ПП2, неиспр. ПП3, "
    "неиспр. ПУ1, неиспр. ПУ2, неиспр. ЭП1к, неиспр. ЭП2к");

} // namespace

class TestSubscriberLists : public QObject
{
    Q_OBJECT
private slots:
    void layout48_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("device bits")
            << record(15, {{0, 0x39}, {1, 0x30}, {3, 0x03}}) << QStringList{"12345",
                                                                            "Присутствует",
                                                                            "БХВ",
                                                                            "Нет",
                                                                            "Не определен",
                                                                            "ТРК-7-76",
                                                                            "2000-0",
                                                                            "Тип: 0",
                                                                            "0",
                                                                            "Исправно",
                                                                            "0",
                                                                            "0"};
        // Byte 3: present, control device 2, safety device 1, manufacturer bit 0; byte 4 the
        // manufacturer's two high bits (3 in all) and model 0; year 24 and month 11; series 12.
        QTest::newRow("every field") << record(15, {{0, 0xFF},
                                                    {1, 0xFF},
                                                    {2, 0xFF},
                                                    {3, 0x95},
                                                    {4, 0x01},
                                                    {5, 0x60},
                                                    {6, 0x2C},
                                                    {7, 0x03},
                                                    {8, 0x34},
                                                    {9, 0x12},
                                                    {10, 0x01},
                                                    {11, 0xEE},
                                                    {12, 0xEE},
                                                    {13, 200},
                                                    {14, 77}})
                                     << QStringList{"16777215", "Присутствует",   "СУТП",    "КЛУБ",
                                                    "Код №3",   "ТРК-7-76",       "2024-11", "ЧС2",
                                                    "4660",     "Неисправно АФУ", "200",     "77"};
        // The model's bits cross from byte 4 into byte 5, the year's from 5 into 6, the
        // series' from 6 into 7.
        QTest::newRow("fields across bytes")
            << record(15, {{4, 0xFC}, {5, 0xFF}, {6, 0xC3}, {7, 0xFF}})
            << QStringList{"0",
                           "Отсутствует",
                           "Нет",
                           "Нет",
                           "Не определен",
                           "Код №255",
                           "2255-0",
                           "Тип: 1023",
                           "0",
                           "Исправно",
                           "0",
                           "0"};
    }

    void layout48()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, row);
        const Rows rows = decode48(bytes + bytes + QByteArray(14, '\x55'));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), row);
        QCOMPARE(rows.at(1), row);
        QCOMPARE(rows.at(0).size(), headers(48).size());
    }

    void layout50_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("row");
        const QMap<int, quint8> full{{0, 0x01},  {3, 0x21},  {6, 0x02},  {7, 0x01},  {9, 0x10},
                                     {10, 0x72}, {11, 23},   {12, 0x39}, {13, 0x05}, {15, 0xFF},
                                     {16, 0xFF}, {17, 45},   {18, 90},   {19, 0x34}, {20, 0xD0},
                                     {21, 0xBC}, {22, 0x0A}, {23, 12},   {24, 0x45}, {25, 0x32},
                                     {26, 0x50}, {27, 0xF7}};
        QTest::newRow("GPS") << record(29, full) << QStringList{"1",      "БЛОК",
                                                                "Тарвел", "ТРК-7-68",
                                                                "2023-7", "258",
                                                                "ЧС2К",   "43981",
                                                                "1337",   "Исправно",
                                                                "90",     "45",
                                                                "GPS",    "N55°20.35 E9°5.12"};
        QMap<int, quint8> west = full;
        west[26] = 0xD0; // E from an arithmetic shift: the sign bit fills the top
        QTest::newRow("GPS, sign bit")
            << record(29, west)
            << QStringList{
                   "1",     "БЛОК", "Тарвел",   "ТРК-7-68", "2023-7", "258", "ЧС2К",
                   "43981", "1337", "Исправно", "90",       "45",     "GPS", "N55°244.35 E9°5.12"};
        QMap<int, quint8> invalid = full;
        invalid[26] = 0x10;
        QTest::newRow("GPS not valid")
            << record(29, invalid)
            << QStringList{"1",     "БЛОК", "Тарвел",   "ТРК-7-68", "2023-7", "258", "ЧС2К",
                           "43981", "1337", "Исправно", "90",       "45",     "GPS", ""};
        QTest::newRow("pickets, other maker")
            << record(29, {{3, 0x30}, {9, 0x20}, {10, 0x02}, {15, 0xFE}, {16, 0xFF}})
            << QStringList{"0",
                           "",
                           "КОРВЕНТ",
                           "Код модели: 2",
                           "2000-0",
                           "0",
                           "Тип: 0",
                           "0",
                           "0",
                           "неиспр. ЭП2к",
                           "0",
                           "0",
                           "Пикет-километры",
                           "Достоверно"};
        QTest::newRow("type 2, faults")
            << record(29, {{3, 0x12}, {9, 0xF0}, {15, 0xFF}, {16, 0xFD}})
            << QStringList{"0",      "КЛУБ", "Код №15", "Код модели: 0", "2000-0", "0",
                           "Тип: 0", "0",    "0",       "неиспр. АФУ1",  "0",      "0",
                           "",       ""};
        QTest::newRow("every fault") << record(29, {{3, 0x03}})
                                     << QStringList{"0",
                                                    "Нет",
                                                    "Не определен",
                                                    "Код модели: 0",
                                                    "2000-0",
                                                    "0",
                                                    "Тип: 0",
                                                    "0",
                                                    "0",
                                                    kAllFaults,
                                                    "0",
                                                    "0",
                                                    "",
                                                    ""};
    }

    void layout50()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, row);
        const Rows rows = decode50(bytes + QByteArray(28, '\x01'));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0), row);
        QCOMPARE(row.size(), headers(50).size());
    }

    void layout51_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("carried");
        QTest::addColumn<QStringList>("handHeld");
        const QMap<int, quint8> carried{{0, 0x02},  {3, 0x01},  {4, 0x18},  {8, 0xFF},  {9, 0xFB},
                                        {12, 0x01}, {14, 1},    {15, 2},    {16, 3},    {17, 4},
                                        {18, 5},    {19, 6},    {20, 0x02}, {22, 0x07}, {25, 0x01},
                                        {26, 0x30}, {27, 0x01}, {28, 21},   {29, 12},   {30, 0x10},
                                        {31, 0x27}, {32, 100},  {33, 50}};
        QTest::newRow("carried, braking device") << record(34, carried)
                                                 << QStringList{"2",
                                                                "Присутствует",
                                                                "Тарвел",
                                                                "ТРК-7-70",
                                                                "2021-12",
                                                                "10000",
                                                                "Сапсан",
                                                                "7",
                                                                "неиспр. оборуд-я торм-я",
                                                                "100",
                                                                "50",
                                                                "N6°5.4 E3°2.1",
                                                                "Mandown, Экстренное торможение"}
                                                 << QStringList{};
        QMap<int, quint8> noBrake = carried;
        noBrake[25] = 0;
        noBrake[12] = 0;
        noBrake[4] = 0;
        QTest::newRow("carried, no braking device")
            << record(34, noBrake)
            << QStringList{"2", "Отсутствует", "Тарвел", "ТРК-7-70", "2021-12", "10000", "Сапсан",
                           "7", "Исправно",    "100",    "50",       "",        ""}
            << QStringList{};
        QMap<int, quint8> faults = carried;
        faults[8] = 0x00;
        faults[9] = 0x00;
        faults[27] = 7;
        QTest::newRow("carried, every fault, other maker")
            << record(34, faults)
            << QStringList{"2",
                           "Присутствует",
                           "Код №7",
                           "Код модели: 3",
                           "2021-12",
                           "10000",
                           "Сапсан",
                           "7",
                           QStringLiteral("неиспр. оборуд-я торм-я, ") + kAllFaults,
                           "100",
                           "50",
                           "N6°5.4 E3°2.1",
                           "Mandown, Экстренное торможение"}
            << QStringList{};
        const QList<QPair<quint8, QString>> states{
            {0x01, "Разряжена"},   {0x07, "Исправно"},    {0x06, "Неисправно АФУ"},
            {0x03, "Заряд Б 10%"}, {0x05, "Заряд Б 30%"}, {0x00, "Неисправно АФУ, Разряжена"}};
        for (const auto &state : states) {
            QTest::addRow("hand-held, state 0x%02x", state.first)
                << record(34, {{0, 0x03},
                               {4, 0x08},
                               {8, state.first},
                               {22, 0x2A},
                               {26, 0x00},
                               {27, 0x01},
                               {28, 20},
                               {29, 1},
                               {32, 7},
                               {33, 8}})
                << QStringList{}
                << QStringList{"3",          "Тарвел", "СТ-840", "2020-1", "0",      "42",
                               state.second, "7",      "8",      "",       "Mandown"};
        }
    }

    void layout51()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, carried);
        QFETCH(QStringList, handHeld);
        // Trailing bytes of less than a record are ignored.
        const Rows51 rows = decode51(bytes + QByteArray(20, '\x01'));
        QCOMPARE(rows.carried.size(), carried.isEmpty() ? 0 : 1);
        QCOMPARE(rows.handHeld.size(), handHeld.isEmpty() ? 0 : 1);
        if (!carried.isEmpty()) {
            QCOMPARE(rows.carried.at(0), carried);
            QCOMPARE(carried.size(), headers(51).size());
        }
        if (!handHeld.isEmpty()) {
            QCOMPARE(rows.handHeld.at(0), handHeld);
            QCOMPARE(handHeld.size(), headers(51, true).size());
        }
    }

    // Records are decoded in order into their tables; bytes short of a record make none.
    void recordCounts()
    {
        const QByteArray carried = record(34, {{0, 1}, {3, 1}});
        const QByteArray handHeld = record(34, {{0, 2}});
        const Rows51 rows = decode51(carried + handHeld + carried + handHeld + handHeld);
        QCOMPARE(rows.carried.size(), 2);
        QCOMPARE(rows.handHeld.size(), 3);
        QCOMPARE(rows.handHeld.at(2).at(0), QStringLiteral("2"));
        for (int size : {0, 14}) {
            QVERIFY(decode48(QByteArray(size, '\x7F')).isEmpty());
        }
        QVERIFY(decode50(QByteArray(28, '\x7F')).isEmpty());
        const Rows51 none = decode51(QByteArray(33, '\x7F'));
        QVERIFY(none.carried.isEmpty() && none.handHeld.isEmpty());
    }

    void captions_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("records"); // bytes; -1 none
        const QByteArray two = QByteArray(2 * 15, '\x01');
        QTest::newRow("frequency and power")
            << xml("DMRPRSAbList", "frq='451.2' power='1' poweri1='2'", two)
            << " Частота канала: 451.2, Мощность: Номинал" << 30;
        QTest::newRow("both channels")
            << xml("DMRPRSAbList",
                   "frq='451.2' power='2' error='1' errorafu='3' frqi1='460.1' poweri1='0' "
                   "errori1='1' errorafui1='1'",
                   two)
            << " Частота канала: 451.2, Мощность: Максимум, Неисправность: Отсутствие ПП, "
               "АФУ: Ошибка АФУ,  Частота инд. канала: 460.1, Мощность инд. кан.: Минимум, "
               "Неисправность инд. кан.: Отсутствие ПП, АФУ инд. кан.: Ошибка АФУ"
            << 30;
        QTest::newRow("locomotive list")
            << xml("DMRSRSLokMobList",
                   "frq='1' power='0' error='0' errorafu='1' frqi1='9' poweri1='1'", two)
            << " Частота канала: 1, Мощность: Минимум, АФУ: Ошибка АФУ" << 30;
        QTest::newRow("data list, no attributes")
            << xml("DMRDataMobileList", "", QByteArray()) << "" << 0;
        QTest::newRow("other power, no number")
            << xml("DMRDataMobileList", "power='5' error='x' errorafu='-1'", two) << "" << 30;
        QTest::newRow("power no number") << xml("DMRDataMobileList", "power='x'", two) << "" << 30;
        QTest::newRow("wrapped Base64") << "<DMRPRSAbList frq='5'>\n  AQEB\n  AQEB\n</DMRPRSAbList>"
                                        << " Частота канала: 5" << 6;
        QTest::newRow("other tag") << xml("DMRList", "frq='1'", two) << "" << -1;
        QTest::newRow("malformed") << "<DMRPRSAbList frq='1'>AQEB"
                                   << "" << -1;
        QTest::newRow("no XML") << "AQEBAQEB"
                                << "" << -1;
        QTest::newRow("empty") << ""
                               << "" << -1;
        QTest::newRow("bad Base64") << "<DMRPRSAbList frq='1'>AQ$$EB</DMRPRSAbList>"
                                    << "" << -1;
        QTest::newRow("texts inside the root, CDATA, comment")
            << "<DMRPRSAbList frq='2'><x>AQEB</x><![CDATA[AQEB]]><!-- AQ --></DMRPRSAbList>"
            << " Частота канала: 2" << 6;
        QTest::newRow("character reference") << "<DMRPRSAbList>AQE&#x42;</DMRPRSAbList>"
                                             << "" << 3;
        // Stations declare no document type; one would let a short reply declare entities.
        QTest::newRow("DOCTYPE, no entity")
            << "<?xml version='1.0'?><!DOCTYPE DMRPRSAbList><DMRPRSAbList frq='1'>AQEB"
               "</DMRPRSAbList>"
            << "" << -1;
        QTest::newRow("entity used once")
            << "<!DOCTYPE DMRPRSAbList [<!ENTITY e 'AQEB'>]><DMRPRSAbList frq='1'>&e;"
               "</DMRPRSAbList>"
            << "" << -1;
        QTest::newRow("undeclared entity") << "<DMRPRSAbList frq='1'>&e;</DMRPRSAbList>"
                                           << "" << -1;
        QTest::newRow("entity referenced 1000 times")
            << QStringLiteral("<!DOCTYPE DMRPRSAbList [<!ENTITY e \"%1\">]><DMRPRSAbList>%2"
                              "</DMRPRSAbList>")
                   .arg(QString(20000, QLatin1Char('A')), QStringLiteral("&e;").repeated(1000))
            << "" << -1;
        // One reply datagram carries at most 65 507 bytes: a list up to that size is read, a
        // larger one came from no station.
        const QString open = QStringLiteral("<DMRPRSAbList>");
        const QString close = QStringLiteral("</DMRPRSAbList>");
        const QString full = QString::fromLatin1(QByteArray(48000, '\x01').toBase64());
        const QString padding(MaxListBytes - open.size() - close.size() - full.size(),
                              QLatin1Char(' '));
        QTest::newRow("largest reply") << open + full + padding + close << "" << 48000;
        QTest::newRow("beyond one reply")
            << open + full + padding + QLatin1Char(' ') + close << "" << -1;
    }

    void captions()
    {
        QFETCH(QString, value);
        QFETCH(QString, caption);
        QFETCH(int, records);
        const ListValue list = readList(value.toUtf8());
        QCOMPARE(list.caption, caption);
        QCOMPARE(list.records.size(), qMax(records, 0));
        if (records > 0)
            QCOMPARE(list.records, QByteArray(records, '\x01'));
    }

    // The bound per kind follows from the record bytes one reply can carry.
    void recordBound()
    {
        QCOMPARE(MaxRecordBytes, 49128);
        QCOMPARE(maxRecords(48), 3275);
        QCOMPARE(maxRecords(50), 1694);
        QCOMPARE(maxRecords(51), 1444);
        QCOMPARE(maxRecords(12), 0);
    }
};

QTEST_APPLESS_MAIN(TestSubscriberLists)
#include "tst_subscriberlists.moc"
