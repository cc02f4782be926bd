#include "SnmpTestUtil.h"
#include "snmp/ProSNMP.h"

#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(ProSNMP &)>)

class TestProSNMP : public QObject
{
    Q_OBJECT
private slots:
    void newObject();
    void accessors();
    void octetAccessors();
    void utf8Accessors();
    void clears();
    void getRequest();
    void getRequestList();
    void setRequest();
    void setValueByMap_data();
    void setValueByMap();
    void setRequestMapOrder();
    void setRequestCountBeyondOids();
    void valuesInAnyIndexOrder();
    void trapBuild();
    void trapParse();
    void trapParseFaults_data();
    void trapParseFaults();
};

void TestProSNMP::newObject()
{
    ProSNMP m;
    QCOMPARE(m.Get_Count(), 0);
    QCOMPARE(m.Get_Oid(0), QStringLiteral("empty"));
    QCOMPARE(m.Is_Wrong_Type(0), false);
    QCOMPARE(m.Get_Wrong_Type(0), quint8(255));
    QCOMPARE(m.Wrong_Type_Count(), 0);
    QCOMPARE(m.Get_Error_Status(), 0);
    QCOMPARE(m.Get_Error_Index(), 0);
    QVERIFY(m.Get_Null_Oids().isEmpty());
}

void TestProSNMP::accessors()
{
    ProSNMP m;
    m.Set_Int_T1(0, -5);
    QCOMPARE(m.Get_Int_T1(0), -5);
    // A getter of an absent index gives the zero value and leaves the entry behind: the builder
    // then finds it in that map.
    QCOMPARE(m.Get_Int_T13(1), 0);
    m.Add_Oid("1.3.6.1.4.1.1.1.0");
    m.Add_Oid("1.3.6.1.4.1.1.2.0");
    m.Increment_Count();
    m.Increment_Count();
    QCOMPARE(m.Get_Count(), 2);
    QCOMPARE(m.Get_Oid(1), QStringLiteral("1.3.6.1.4.1.1.2.0"));
    QCOMPARE(m.Get_Oid(2), QStringLiteral("empty"));
    QCOMPARE(m.Get_Oid(-1), QStringLiteral("empty"));
    const QByteArray set = m.Build_Set_Request("", 1, 1);
    QVERIFY(set.endsWith(hex("06 08 2B 06 01 04 01 01 02 00 02 01 00")));
    m.Remove_Int_T13(1);
    QVERIFY(m.Build_Set_Request("", 1, 1).endsWith(hex("02 00 05 00")));
}

void TestProSNMP::octetAccessors()
{
    ProSNMP m;
    m.Set_Int_T33_Bytes(0, hex("01 02 03 04"));
    QCOMPARE(dump(m.Get_Int_T33_Bytes(0)), QStringLiteral("01 02 03 04"));
    m.Set_Int_T33_Bytes(0, hex("FF FE"));
    QCOMPARE(dump(m.Get_Int_T33_Bytes(0)), QStringLiteral("00 00 FF FE"));
    m.Set_Int_T33_Bytes(1, hex("FF FF FF FB"));
    QCOMPARE(dump(m.Get_Int_T33_Bytes(1)), QStringLiteral("FF FF FF FB"));
    m.Set_UInt32_T34_Bytes(0, QByteArray());
    QCOMPARE(dump(m.Get_UInt32_T34_Bytes(0)), QStringLiteral("00 00 00 00"));
    QCOMPARE(dump(m.Get_UInt32_T34_Bytes(5)), QStringLiteral("00 00 00 00"));
    m.Set_Counter32_T35_Bytes(0, hex("80 00 00 01"));
    QCOMPARE(dump(m.Get_Counter32_T35_Bytes(0)), QStringLiteral("80 00 00 01"));
    m.Set_Gauge32_T36_Bytes(0, hex("12 34"));
    QCOMPARE(dump(m.Get_Gauge32_T36_Bytes(0)), QStringLiteral("00 00 12 34"));
    m.Set_Counter64_T37_Bytes(0, hex("80 00 00 00"));
    QCOMPARE(dump(m.Get_Counter64_T37_Bytes(0)), QStringLiteral("00 00 00 00 80 00 00 00"));
    m.Set_TimeTicks_T38_Bytes(0, hex("01 02 03 04 05 06 07 08"));
    QCOMPARE(dump(m.Get_TimeTicks_T38_Bytes(0)), QStringLiteral("01 02 03 04 05 06 07 08"));

    // 2147483648 goes out as an unsigned number, not as a negative or sign-extended one.
    ProSNMP s;
    s.Add_Oid("1.3");
    s.Set_Counter64_T37_Bytes(0, hex("80 00 00 00"));
    s.Increment_Count();
    QVERIFY(s.Build_Set_Request("", 1, 1).endsWith(hex("06 01 2B 46 05 00 80 00 00 00")));
}

void TestProSNMP::utf8Accessors()
{
    ProSNMP m;
    const QByteArray utf8 = QStringLiteral("Станция").toUtf8();
    m.Set_Text_T48_Utf8(0, utf8);
    QCOMPARE(m.Get_Text_T48_Utf8(0), utf8);
    m.Set_Text_T50_Utf8(0, utf8 + QByteArray("\0tail", 5));
    QCOMPARE(m.Get_Text_T50_Utf8(0), utf8);
    QCOMPARE(m.Get_Text_T51_Utf8(3), QByteArray());
}

void TestProSNMP::clears()
{
    // Marks and NULL OIDs come only from a parse; a trap datagram cannot make them, so the
    // reply-parser test covers the marks. Here the values and the count.
    ProSNMP m;
    m.Add_Oid("1.3");
    m.Set_Text_T3(0, "x");
    m.Increment_Count();
    m.Clear_Values();
    QCOMPARE(m.Get_Count(), 0);
    QCOMPARE(m.Get_Oid(0), QStringLiteral("empty"));
    QCOMPARE(m.Get_Text_T3(0), QString());
}

void TestProSNMP::getRequest()
{
    QCOMPARE(dump(ProSNMP::Build_Get_Request("1.3.6.1.2.1.1.1.0", "", 1, 1)),
             dump(hex("30 20 02 01 01 04 00 A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 "
                      "2B 06 01 02 01 01 01 00 05 00")));
    QCOMPARE(dump(ProSNMP::Build_Get_Request("1.3.6.1.2.1.1.3.0", "kestrel", 70000, 1)),
             dump(hex("30 29 02 01 01 04 07 6B 65 73 74 72 65 6C A0 1B 02 03 01 11 70 02 01 00 "
                      "02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 03 00 05 00")));
}

void TestProSNMP::getRequestList()
{
    QCOMPARE(dump(ProSNMP::Build_Get_Request_List({}, "", 1, 1)),
             dump(hex("30 12 02 01 01 04 00 A0 0B 02 01 01 02 01 00 02 01 00 30 00")));

    QCOMPARE(dump(ProSNMP::Build_Get_Request_List({"1.3.1", "1.3.2"}, "", -1, 1)),
             dump(hex("30 22 02 01 01 04 00 A0 1B 02 01 FF 02 01 00 02 01 00 30 10 30 06 06 02 "
                      "2B 01 05 00 30 06 06 02 2B 02 05 00")));

    // 401 OIDs of three octets each give 400 bindings of 30 07 06 03 2B 81 xx 05 00 ... nine
    // octets each: 3600 octets of bindings, list header 30 82 0E 10.
    QStringList oids;
    for (int i = 0; i < 401; ++i)
        oids << QString("1.3.%1").arg(128 + i % 100);
    const QByteArray dgram = ProSNMP::Build_Get_Request_List(oids, "", 1, 1);
    const int list = dgram.indexOf(hex("30 82 0E 10"));
    QVERIFY(list > 0);
    QCOMPARE(dgram.size() - list - 4, 3600);
    QCOMPARE(dump(dgram.mid(list + 4, 9)), QStringLiteral("30 07 06 03 2B 81 00 05 00"));
    // The 400th binding (index 399) is 1.3.(128 + 99).
    QCOMPARE(dump(dgram.right(9)), QStringLiteral("30 07 06 03 2B 81 63 05 00"));
}

void TestProSNMP::setRequest()
{
    ProSNMP m;
    m.Clear_Values();
    m.Add_Oid("1.3.6.1.4.1.1.1.0");
    m.Set_Int_T1(0, -5);
    m.Increment_Count();
    QCOMPARE(dump(m.Build_Set_Request("", 300, 1)),
             dump(hex("30 22 02 01 01 04 00 A3 1B 02 02 01 2C 02 01 00 02 01 00 30 0F 30 0D 06 "
                      "08 2B 06 01 04 01 01 01 00 02 01 FB")));
    ProSNMP empty;
    QCOMPARE(dump(empty.Build_Set_Request("", 1, 1)),
             dump(hex("30 12 02 01 01 04 00 A3 0B 02 01 01 02 01 00 02 01 00 30 00")));
}

// The SNMP syntax that each value map puts on the wire for a binding 1.3 = value.
void TestProSNMP::setValueByMap_data()
{
    QTest::addColumn<std::function<void(ProSNMP &)>>("fill");
    QTest::addColumn<QByteArray>("value");
    using F = std::function<void(ProSNMP &)>;
    const auto row = [](const char *name, F fill, const char *value) {
        QTest::newRow(name) << fill << hex(value);
    };
    row(
        "1 int", [](ProSNMP &m) { m.Set_Int_T1(0, 300); }, "02 02 01 2C");
    row(
        "2 real", [](ProSNMP &m) { m.Set_Real_T2(0, -1.0); },
        "09 0A C1 FF CC 10 00 00 00 00 00 00");
    row(
        "3 text", [](ProSNMP &m) { m.Set_Text_T3(0, QStringLiteral("Ст")); }, "04 02 D1 F2");
    row(
        "4 text", [](ProSNMP &m) { m.Set_Text_T4(0, "ab"); }, "04 02 61 62");
    row(
        "5 ip", [](ProSNMP &m) { m.Set_IpAddress_T5(0, 0xC0A80001); }, "40 04 C0 A8 00 01");
    row(
        "6 uint32", [](ProSNMP &m) { m.Set_UInt32_T6(0, 0xFFFFFFFF); }, "47 05 00 FF FF FF FF");
    row(
        "7 counter32", [](ProSNMP &m) { m.Set_Counter32_T7(0, 5); }, "41 01 05");
    row(
        "8 gauge32", [](ProSNMP &m) { m.Set_Gauge32_T8(0, 128); }, "42 02 00 80");
    row(
        "9 timeticks", [](ProSNMP &m) { m.Set_TimeTicks_T9(0, (quint64(1) << 32) | 7); },
        "43 01 07");
    row(
        "10 oid", [](ProSNMP &m) { m.Set_Oid_T10(0, "1.3.6.1.4.1.1"); }, "06 06 2B 06 01 04 01 01");
    row(
        "11 opaque", [](ProSNMP &m) { m.Set_Opaque_T11(0, hex("00 FF")); }, "44 02 00 FF");
    row(
        "12 octets", [](ProSNMP &m) { m.Set_Octets_T12(0, hex("C0 41 00 42")); },
        "04 04 C0 41 00 42");
    row(
        "12 MAC beginning with 00",
        [](ProSNMP &m) { m.Set_Octets_T12(0, hex("00 1A 2B 00 4D 5E")); },
        "04 06 00 1A 2B 00 4D 5E");
    row(
        "13 int", [](ProSNMP &m) { m.Set_Int_T13(0, -129); }, "02 02 FF 7F");
    row(
        "14 raw ticks", [](ProSNMP &m) { m.Set_TimeTicks_Raw_T14(0, hex("FF 00")); },
        "43 02 FF 00");
    row(
        "15 counter64", [](ProSNMP &m) { m.Set_Counter64_T15(0, quint64(1) << 32); },
        "46 05 01 00 00 00 00");
    row(
        "17 uint32", [](ProSNMP &m) { m.Set_UInt32_T17(0, 1); }, "47 01 01");
    row(
        "18 counter32", [](ProSNMP &m) { m.Set_Counter32_T18(0, 1); }, "41 01 01");
    row(
        "19 gauge32", [](ProSNMP &m) { m.Set_Gauge32_T19(0, 1); }, "42 01 01");
    row(
        "20 counter64", [](ProSNMP &m) { m.Set_Counter64_T20(0, 1); }, "46 01 01");
    row(
        "21 timeticks", [](ProSNMP &m) { m.Set_TimeTicks_T21(0, 1); }, "43 01 01");
    row(
        "33 int", [](ProSNMP &m) { m.Set_Int_T33_Bytes(0, hex("FF FF FF FE")); }, "02 01 FE");
    row(
        "34 uint32", [](ProSNMP &m) { m.Set_UInt32_T34_Bytes(0, hex("80 00")); }, "47 03 00 80 00");
    row(
        "35 counter32", [](ProSNMP &m) { m.Set_Counter32_T35_Bytes(0, hex("01")); }, "41 01 01");
    row(
        "36 gauge32", [](ProSNMP &m) { m.Set_Gauge32_T36_Bytes(0, hex("02")); }, "42 01 02");
    row(
        "37 counter64", [](ProSNMP &m) { m.Set_Counter64_T37_Bytes(0, hex("03")); }, "46 01 03");
    row(
        "38 timeticks", [](ProSNMP &m) { m.Set_TimeTicks_T38_Bytes(0, hex("04")); }, "43 01 04");
    row(
        "48 text", [](ProSNMP &m) { m.Set_Text_T48_Utf8(0, QStringLiteral("Я").toUtf8()); },
        "04 01 DF");
    row(
        "49 uint32", [](ProSNMP &m) { m.Set_UInt32_T49(0, 200); }, "47 02 00 C8");
    row(
        "50 text", [](ProSNMP &m) { m.Set_Text_T50_Utf8(0, "a"); }, "04 01 61");
    row(
        "51 text", [](ProSNMP &m) { m.Set_Text_T51_Utf8(0, "b"); }, "04 01 62");
    row(
        "66 int64 low 32 bits", [](ProSNMP &m) { m.Set_Int64_T66(0, 0x1FFFFFFFFll); }, "02 01 FF");
    row(
        "none", [](ProSNMP &) {}, "05 00");
}

void TestProSNMP::setValueByMap()
{
    QFETCH(std::function<void(ProSNMP &)>, fill);
    QFETCH(QByteArray, value);
    ProSNMP m;
    m.Clear_Values();
    m.Add_Oid("1.3");
    fill(m);
    m.Increment_Count();
    const QByteArray binding = hex("06 01 2B") + value;
    const QByteArray pdu = hex("02 01 07 02 01 00 02 01 00 30") + char(binding.size() + 2) +
                           char(0x30) + char(binding.size()) + binding;
    const QByteArray msg = hex("02 01 01 04 00 A3") + char(pdu.size()) + pdu;
    QCOMPARE(dump(m.Build_Set_Request("", 7, 1)), dump(hex("30") + char(msg.size()) + msg));
}

void TestProSNMP::setRequestMapOrder()
{
    ProSNMP m;
    m.Clear_Values();
    for (const char *oid : {"1.3.1", "1.3.2", "1.3.3", "1.3.4"}) {
        m.Add_Oid(oid);
        m.Increment_Count();
    }
    m.Set_Text_T3(0, "x");
    m.Set_Int_T1(0, 1); // map 1 comes before map 3
    m.Set_Counter32_T7(1, 2);
    m.Set_UInt32_T17(1, 3); // map 17 before map 7
    m.Set_Int64_T66(2, 4);
    m.Set_UInt32_T49(2, 5); // map 49 before the last, 66
    QCOMPARE(dump(m.Build_Set_Request("", 1, 1)),
             dump(hex("30 35 02 01 01 04 00 A3 2E 02 01 01 02 01 00 02 01 00 30 23 "
                      "30 07 06 02 2B 01 02 01 01 30 07 06 02 2B 02 47 01 03 "
                      "30 07 06 02 2B 03 47 01 05 30 06 06 02 2B 04 05 00")));
}

// A count above the number of OIDs added must not read past the OID list.
void TestProSNMP::setRequestCountBeyondOids()
{
    ProSNMP m;
    m.Add_Oid("1.3");
    m.Set_Int_T1(0, 1);
    m.Set_Int_T1(1, 2);
    m.Increment_Count();
    m.Increment_Count();
    QCOMPARE(dump(m.Build_Set_Request("", 1, 1)),
             dump(hex("30 1A 02 01 01 04 00 A3 13 02 01 01 02 01 00 02 01 00 30 08 30 06 06 01 "
                      "2B 02 01 01")));
}

// A caller may fill, replace and remove values in any index order; each index keeps its own.
void TestProSNMP::valuesInAnyIndexOrder()
{
    ProSNMP m;
    for (int i : {5, 1, 3, 0, 4, 2})
        m.Set_Int_T1(i, 10 * i);
    m.Set_Int_T1(3, -3); // replaces
    m.Remove_Int_T1(4);
    m.Remove_Int_T1(7); // absent: nothing happens
    m.Set_Text_T3(2, "b");
    m.Set_Text_T3(0, "a");
    QCOMPARE(m.Get_Int_T1(0), 0);
    QCOMPARE(m.Get_Int_T1(1), 10);
    QCOMPARE(m.Get_Int_T1(2), 20);
    QCOMPARE(m.Get_Int_T1(3), -3);
    QCOMPARE(m.Get_Int_T1(5), 50);
    QCOMPARE(m.Get_Text_T3(0), QStringLiteral("a"));
    QCOMPARE(m.Get_Text_T3(2), QStringLiteral("b"));
    QCOMPARE(m.Get_Text_T3(1), QString()); // the getter leaves an empty entry behind
    QCOMPARE(m.Get_Int_T1(4), 0);          // and so here: index 4 is back in map 1
    for (int i = 0; i < 6; ++i) {
        m.Add_Oid(QStringLiteral("1.3.%1").arg(i));
        m.Increment_Count();
    }
    // Map 1 comes first for every index it holds: indices 0 and 2 have texts too.
    QCOMPARE(dump(m.Build_Set_Request("", 1, 1)),
             dump(hex("30 48 02 01 01 04 00 A3 41 02 01 01 02 01 00 02 01 00 30 36 "
                      "30 07 06 02 2B 00 02 01 00 30 07 06 02 2B 01 02 01 0A "
                      "30 07 06 02 2B 02 02 01 14 30 07 06 02 2B 03 02 01 FD "
                      "30 07 06 02 2B 04 02 01 00 30 07 06 02 2B 05 02 01 32")));
}

void TestProSNMP::trapBuild()
{
    ProSNMP m;
    QCOMPARE(dump(m.Build_Trap_V1("", "1.3.6.1.4.1.1", 0x0A010203, 6, 200, 300)),
             dump(hex("30 22 02 01 01 04 00 A4 1B 06 06 2B 06 01 04 01 01 40 04 0A 01 02 03 "
                      "02 01 06 02 02 00 C8 43 02 01 2C 30 00")));
    // The time stamp carries no sign octet, and its bindings come from the maps as a SET's do.
    m.Add_Oid("1.3");
    m.Set_Text_T3(0, QStringLiteral("Я"));
    m.Increment_Count();
    QCOMPARE(dump(m.Build_Trap_V1("k", "1.3", 0, 0, 0, 0x80)),
             dump(hex("30 24 02 01 01 04 01 6B A4 1C 06 01 2B 40 04 00 00 00 00 02 01 00 02 01 "
                      "00 43 01 80 30 08 30 06 06 01 2B 04 01 DF")));
}

void TestProSNMP::trapParse()
{
    // A trap from a station: version 0, community "public", enterprise 1.3.6.1.4.1.1,
    // agent 10.1.2.3, generic 6, specific 200, time stamp 300, and one binding of each syntax.
    const QByteArray bindings = hex("30 05 06 01 2B 02 00"             // INTEGER, empty -> 0
                                    "30 07 06 01 2B 04 02 C0 FF"       // text Ая
                                    "30 08 06 01 2B 06 03 2B 06 01"    // OID 1.3.6.1
                                    "30 08 06 01 2B 09 03 80 FF 03"    // REAL 1.5
                                    "30 09 06 01 2B 40 04 C0 A8 00 01" // IpAddress
                                    "30 06 06 01 2B 41 01 07"          // Counter32
                                    "30 06 06 01 2B 42 01 08"          // Gauge32
                                    "30 06 06 01 2B 43 01 09"          // TimeTicks
                                    "30 07 06 01 2B 44 02 AA BB"       // Opaque
                                    "30 06 06 01 2B 46 01 0F"          // Counter64
                                    "30 06 06 01 2B 47 01 06"          // UInteger32
                                    "30 05 06 01 2B 05 00"             // NULL
                                    "30 03 06 01 2B");                 // no value at all
    const QByteArray pdu = hex("06 06 2B 06 01 04 01 01 40 04 0A 01 02 03 02 01 06 02 02 00 C8 "
                               "43 02 01 2C 30 81") +
                           char(bindings.size()) + bindings;
    const QByteArray msg = hex("02 01 00 04 06 70 75 62 6C 69 63 A4 81") + char(pdu.size()) + pdu;
    const QByteArray dgram = hex("30 81") + char(msg.size()) + msg;

    ProSNMP m;
    m.Set_Text_T48_Utf8(0, "kept"); // the UTF-8 maps are not the trap parser's
    QCOMPARE(m.Parse_Trap_V1(dgram), 0);
    QCOMPARE(m.Get_Version(), 0);
    QCOMPARE(m.Get_Community(), QStringLiteral("public"));
    QCOMPARE(m.Get_Enterprise(), QStringLiteral("1.3.6.1.4.1.1"));
    QCOMPARE(m.Get_Agent_Address(), 0x0A010203u);
    QCOMPARE(m.Get_Generic_Trap(), quint8(6));
    QCOMPARE(m.Get_Specific_Trap(), quint8(200));
    QCOMPARE(m.Get_Time_Stamp(), quint64(300));
    QCOMPARE(m.Get_Count(), 13);
    QCOMPARE(m.Get_Oid(12), QStringLiteral("1.3"));
    QCOMPARE(m.Get_Int_T1(0), 0);
    QCOMPARE(m.Get_Text_T3(1), QStringLiteral("Ая"));
    QCOMPARE(m.Get_Oid_T10(2), QStringLiteral("1.3.6.1"));
    QCOMPARE(m.Get_Real_T2(3), 1.5);
    QCOMPARE(m.Get_IpAddress_T5(4), 0xC0A80001u);
    QCOMPARE(m.Get_Counter32_T7(5), 7u);
    QCOMPARE(m.Get_Gauge32_T8(6), 8u);
    QCOMPARE(m.Get_TimeTicks_T9(7), quint64(9));
    QCOMPARE(dump(m.Get_Opaque_T11(8)), QStringLiteral("AA BB"));
    QCOMPARE(m.Get_Counter64_T15(9), quint64(15));
    QCOMPARE(m.Get_UInt32_T6(10), 6u);
    QCOMPARE(m.Get_Text_T48_Utf8(0), QByteArray("kept"));
    QCOMPARE(m.Wrong_Type_Count(), 0);
    // The NULL binding is listed and counted but holds no value: the builder sends it as NULL.
    m.Clear_Values();
    m.Add_Oid("1.3");
    m.Increment_Count();
    QVERIFY(m.Build_Set_Request("", 1, 1).endsWith(hex("05 00")));

    // What we build reads back with the same header.
    ProSNMP b;
    ProSNMP r;
    QCOMPARE(r.Parse_Trap_V1(b.Build_Trap_V1("c", "1.3.6.1.4.1.1", 0x0A010203, 6, 200, 300)), 0);
    QCOMPARE(r.Get_Enterprise(), QStringLiteral("1.3.6.1.4.1.1"));
    QCOMPARE(r.Get_Agent_Address(), 0x0A010203u);
    QCOMPARE(r.Get_Generic_Trap(), quint8(6));
    QCOMPARE(r.Get_Specific_Trap(), quint8(200));
    QCOMPARE(r.Get_Time_Stamp(), quint64(300));
    QCOMPARE(r.Get_Count(), 0);
}

void TestProSNMP::trapParseFaults_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("code");
    const char *head = "02 01 00 04 00";
    const auto trap = [&](const char *pdu) {
        const QByteArray p = hex(pdu);
        const QByteArray msg = hex(head) + hex("A4") + char(p.size()) + p;
        return hex("30") + char(msg.size()) + msg;
    };
    QTest::newRow("get response") << hex("30 10 02 01 01 04 00 A2 09 02 01 01 02 01 00 02 01 00")
                                  << 5;
    QTest::newRow("ok") << trap("06 01 2B 40 04 00 00 00 00 02 01 00 02 01 00 43 01 00 30 00") << 0;
    QTest::newRow("not a sequence") << hex("31 00") << 1;
    QTest::newRow("trailing octet") << hex("30 00 00") << 2;
    QTest::newRow("version missing") << hex("30 00") << 3;
    QTest::newRow("community not text") << hex("30 06 02 01 00 02 01 00") << 4;
    QTest::newRow("enterprise not oid") << trap("04 00") << 6;
    QTest::newRow("agent not ip") << trap("06 01 2B 04 00") << 1;
    QTest::newRow("agent length 5") << trap("06 01 2B 40 05 00 00 00 00 00") << 2;
    QTest::newRow("generic not int") << trap("06 01 2B 40 04 00 00 00 00 04 00") << 3;
    QTest::newRow("time stamp not ticks")
        << trap("06 01 2B 40 04 00 00 00 00 02 01 00 02 01 00 02 01 00 30 00") << 3;
    QTest::newRow("bindings not a sequence")
        << trap("06 01 2B 40 04 00 00 00 00 02 01 00 02 01 00 43 01 00 31 00") << 1;
    QTest::newRow("binding runs past")
        << trap("06 01 2B 40 04 00 00 00 00 02 01 00 02 01 00 43 01 00 30 02 30 05") << 2;
    QTest::newRow("binding name not oid")
        << trap("06 01 2B 40 04 00 00 00 00 02 01 00 02 01 00 43 01 00 30 04 30 02 04 00") << 6;
    QTest::newRow("binding value malformed")
        << trap("06 01 2B 40 04 00 00 00 00 02 01 00 02 01 00 43 01 00 30 08 30 06 06 01 2B 09 "
                "01 44")
        << 21;
}

void TestProSNMP::trapParseFaults()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, code);
    ProSNMP m;
    QCOMPARE(m.Parse_Trap_V1(datagram), code);
}

QTEST_GUILESS_MAIN(TestProSNMP)
#include "tst_prosnmp.moc"
