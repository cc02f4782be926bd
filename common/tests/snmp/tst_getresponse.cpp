#include "SnmpTestUtil.h"
#include "snmp/ProSNMP.h"

#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's own count
#else
#include <malloc.h>
#endif

// What the process holds allocated now.
static qint64 allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

// A BER element with its length in the short or the long form.
static QByteArray element(const char *tag, const QByteArray &content)
{
    QByteArray length;
    if (content.size() < 0x80) {
        length = QByteArray(1, char(content.size()));
    } else {
        for (int n = content.size(); n > 0; n >>= 8)
            length.prepend(char(n & 0xFF));
        length.prepend(char(0x80 | length.size()));
    }
    return hex(tag) + length + content;
}

// A GetResponse around the given binding octets: version, community "k", request-id 9,
// error-status and error-index, all lengths in the short form.
static QByteArray response(const QByteArray &bindings, int status = 0, int version = 1)
{
    const QByteArray list = hex("30") + char(bindings.size()) + bindings;
    const QByteArray pdu = hex("02 01 09 02 01") + char(status) + hex("02 01 01") + list;
    const QByteArray msg =
        hex("02 01") + char(version) + hex("04 01 6B A2") + char(pdu.size()) + pdu;
    return hex("30") + char(msg.size()) + msg;
}

class TestGetResponse : public QObject
{
    Q_OBJECT
private slots:
    void severalTypes();
    void everyAcceptedType_data();
    void everyAcceptedType();
    void faults_data();
    void faults();
    void versionMismatchStopsThere();
    void unknownOidKeepsCount();
    void errorStatusWithNull();
    void wrongTypeIsMarkedAndParseGoesOn();
    void clearsKeepOrDropMarks();
    void claimedBindingsTakeNoRoom();
};

void TestGetResponse::severalTypes()
{
    const QByteArray dgram = hex(
        "30 81 A3 02 01 01 04 07 6B 65 73 74 72 65 6C A2 81 94 02 01 05 02 01 00 02 01 00 30 81 88"
        " 30 07 06 02 2B 01 02 01 FB"                   // 1.3.1 INTEGER -5
        " 30 08 06 02 2B 02 04 02 D1 F2"                // 1.3.2 text "Ст"
        " 30 08 06 02 2B 03 43 02 01 2C"                // 1.3.3 TimeTicks 300
        " 30 0A 06 02 2B 04 40 04 0A 01 02 03"          // 1.3.4 IpAddress 10.1.2.3
        " 30 0D 06 02 2B 05 44 07 9F 78 04 3F C0 00 00" // 1.3.5 Opaque float 1.5
        " 30 07 06 02 2B 06 44 01 AA"                   // 1.3.6 Opaque octets
        " 30 0C 06 02 2B 07 06 06 2B 06 01 04 01 01"    // 1.3.7 OID 1.3.6.1.4.1.1
        " 30 0B 06 02 2B 08 46 05 01 00 00 00 00"       // 1.3.8 Counter64 2^32
        " 30 07 06 02 2B 09 02 01 FF"                   // 1.3.9 INTEGER -1, 64 bits
        " 30 0B 06 02 2B 0A 47 05 00 FF FF FF FF"       // 1.3.10 UInteger32 max
        " 30 09 06 02 2B 0B 09 03 80 FF 03"             // 1.3.11 REAL 1.5
        " 30 09 06 02 2B 0C 04 03 C0 00 41");           // 1.3.12 octets C0 00 41
    QCOMPARE(dgram.size(), 166);

    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(dgram, allTypesStation(), 1), 0);
    QCOMPARE(m.Get_Version(), 1);
    QCOMPARE(m.Get_Community(), QStringLiteral("kestrel"));
    QCOMPARE(m.Get_Request_Id(), 5);
    QCOMPARE(m.Get_Error_Status(), 0);
    QCOMPARE(m.Get_Error_Index(), 0);
    QCOMPARE(m.Get_Count(), 12);
    QCOMPARE(m.Wrong_Type_Count(), 0);
    QCOMPARE(m.Get_Oid(0), QStringLiteral("1.3.1"));
    QCOMPARE(m.Get_Oid(11), QStringLiteral("1.3.12"));
    QCOMPARE(m.Get_Int_T1(0), -5);
    QCOMPARE(m.Get_Text_T3(1), QStringLiteral("Ст"));
    QCOMPARE(m.Get_TimeTicks_T9(2), quint64(300));
    QCOMPARE(m.Get_IpAddress_T5(3), 0x0A010203u);
    QCOMPARE(m.Get_Real_T2(4), 1.5);
    QCOMPARE(dump(m.Get_Opaque_T11(5)), QStringLiteral("AA"));
    QCOMPARE(m.Get_Oid_T10(6), QStringLiteral("1.3.6.1.4.1.1"));
    QCOMPARE(m.Get_Counter64_T15(7), quint64(1) << 32);
    QCOMPARE(m.Get_Int64_T66(8), qint64(-1));
    QCOMPARE(m.Get_UInt32_T6(9), 4294967295u);
    QCOMPARE(m.Get_Real_T2(10), 1.5);
    QCOMPARE(dump(m.Get_Octets_T12(11)), QStringLiteral("C0 00 41"));
    QVERIFY(m.Get_Null_Oids().isEmpty());
}

// Each identifier lands in the map of the parameter's type code, under the binding's index.
void TestGetResponse::everyAcceptedType_data()
{
    QTest::addColumn<QByteArray>("binding");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const char *binding, const QString &expected) {
        QTest::newRow(name) << hex(binding) << expected;
    };
    row("64 INTEGER to map 1", "30 07 06 02 2B 0F 02 01 80", "-128");
    row("13 INTEGER", "30 07 06 02 2B 11 02 01 07", "7");
    row("33 INTEGER as octets", "30 07 06 02 2B 12 02 01 FE", "FF FF FF FE");
    row("48 text", "30 07 06 02 2B 13 04 01 DF", "D0 AF");
    row("4 text", "30 07 06 02 2B 21 04 01 61", "a");
    row("50 text", "30 07 06 02 2B 22 04 01 62", "b");
    row("51 text", "30 07 06 02 2B 23 04 01 63", "c");
    row("7 Counter32", "30 07 06 02 2B 14 41 01 07", "7");
    row("18 Counter32", "30 07 06 02 2B 15 41 01 12", "18");
    row("35 Counter32 as octets", "30 07 06 02 2B 16 41 01 23", "00 00 00 23");
    row("8 Gauge32", "30 07 06 02 2B 17 42 01 08", "8");
    row("19 Gauge32", "30 07 06 02 2B 18 42 01 13", "19");
    row("36 Gauge32 as octets", "30 07 06 02 2B 19 42 01 24", "00 00 00 24");
    row("21 TimeTicks", "30 07 06 02 2B 1A 43 01 15", "21");
    row("38 TimeTicks as octets", "30 07 06 02 2B 1B 43 01 26", "00 00 00 00 00 00 00 26");
    row("20 Counter64", "30 07 06 02 2B 1C 46 01 14", "20");
    row("37 Counter64 as octets", "30 07 06 02 2B 1D 46 01 25", "00 00 00 00 00 00 00 25");
    row("17 UInteger32", "30 07 06 02 2B 1E 47 01 11", "17");
    row("34 UInteger32 as octets", "30 07 06 02 2B 1F 47 01 22", "00 00 00 22");
    row("49 UInteger32", "30 07 06 02 2B 20 47 01 31", "49");
}

void TestGetResponse::everyAcceptedType()
{
    QFETCH(QByteArray, binding);
    QFETCH(QString, expected);
    // The binding goes second, so index 1 must be the one filled.
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(response(hex("30 06 06 02 2B 01 05 00") + binding),
                                  allTypesStation(), 1),
             0);
    QCOMPARE(m.Get_Count(), 2);
    QCOMPARE(m.Wrong_Type_Count(), 0);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const int code = tag.section(' ', 0, 0).toInt();
    QString got;
    switch (code) {
    case 64:
        got = QString::number(m.Get_Int_T1(1));
        break;
    case 13:
        got = QString::number(m.Get_Int_T13(1));
        break;
    case 33:
        got = dump(m.Get_Int_T33_Bytes(1));
        break;
    case 48:
        got = dump(m.Get_Text_T48_Utf8(1));
        break;
    case 4:
        got = m.Get_Text_T4(1);
        break;
    case 50:
        got = QString::fromUtf8(m.Get_Text_T50_Utf8(1));
        break;
    case 51:
        got = QString::fromUtf8(m.Get_Text_T51_Utf8(1));
        break;
    case 7:
        got = QString::number(m.Get_Counter32_T7(1));
        break;
    case 18:
        got = QString::number(m.Get_Counter32_T18(1));
        break;
    case 35:
        got = dump(m.Get_Counter32_T35_Bytes(1));
        break;
    case 8:
        got = QString::number(m.Get_Gauge32_T8(1));
        break;
    case 19:
        got = QString::number(m.Get_Gauge32_T19(1));
        break;
    case 36:
        got = dump(m.Get_Gauge32_T36_Bytes(1));
        break;
    case 21:
        got = QString::number(m.Get_TimeTicks_T21(1));
        break;
    case 38:
        got = dump(m.Get_TimeTicks_T38_Bytes(1));
        break;
    case 20:
        got = QString::number(m.Get_Counter64_T20(1));
        break;
    case 37:
        got = dump(m.Get_Counter64_T37_Bytes(1));
        break;
    case 17:
        got = QString::number(m.Get_UInt32_T17(1));
        break;
    case 34:
        got = dump(m.Get_UInt32_T34_Bytes(1));
        break;
    case 49:
        got = QString::number(m.Get_UInt32_T49(1));
        break;
    default:
        QFAIL("unknown type code in the table");
    }
    QCOMPARE(got, expected);
    // Nothing went to map 1 under index 1 from another family.
    if (code != 64)
        QCOMPARE(m.Get_Int_T1(1), 0);
}

void TestGetResponse::faults_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("code");
    const QByteArray ok = hex("30 07 06 02 2B 01 02 01 05");
    QTest::newRow("well formed") << response(ok) << 0;
    QTest::newRow("not a sequence") << hex("31 03 02 01 01") << 1;
    QTest::newRow("empty datagram") << QByteArray() << 1;
    QTest::newRow("trailing octet") << response(ok) + char(0) << 2;
    QTest::newRow("sequence cut short") << response(ok).left(20) << 2;
    QTest::newRow("version not integer") << hex("30 02 04 00") << 3;
    QTest::newRow("community not text") << hex("30 06 02 01 01 02 01 00") << 4;
    QTest::newRow("trap pdu") << hex("30 08 02 01 01 04 01 6B A4 00") << 5;
    QTest::newRow("get request pdu") << hex("30 08 02 01 01 04 01 6B A0 00") << 5;
    QTest::newRow("pdu runs past") << hex("30 08 02 01 01 04 01 6B A2 01") << 6;
    QTest::newRow("request-id missing") << hex("30 08 02 01 01 04 01 6B A2 00") << 3;
    QTest::newRow("error-status not integer")
        << hex("30 0D 02 01 01 04 01 6B A2 05 02 01 01 04 00") << 3;
    QTest::newRow("binding list not a sequence")
        << hex("30 13 02 01 01 04 01 6B A2 0B 02 01 01 02 01 00 02 01 00 31 00") << 1;
    QTest::newRow("binding not a sequence") << response(hex("31 00")) << 1;
    QTest::newRow("binding runs past list") << response(hex("30 09 06 02 2B 01")) << 2;
    QTest::newRow("binding with trailing length") << response(hex("30 81")) << 2;
    QTest::newRow("binding name not oid") << response(hex("30 04 04 02 2B 01")) << 6;
    QTest::newRow("unknown oid") << response(hex("30 07 06 02 2B 63 02 01 05")) << 15;
    QTest::newRow("binding without value") << response(hex("30 04 06 02 2B 01")) << 16;
    QTest::newRow("noSuchObject") << response(hex("30 06 06 02 2B 01 80 00")) << 16;
    QTest::newRow("endOfMibView") << response(hex("30 06 06 02 2B 01 82 00")) << 16;
    QTest::newRow("integer too long")
        << response(hex("30 0B 06 02 2B 01 02 05 01 02 03 04 05")) << 2;
    QTest::newRow("ip length 5") << response(hex("30 0B 06 02 2B 04 40 05 0A 01 02 03 04")) << 2;
    QTest::newRow("real special 44") << response(hex("30 07 06 02 2B 0B 09 01 44")) << 21;
    QTest::newRow("real base 11") << response(hex("30 08 06 02 2B 0B 09 02 B0 00")) << 23;
    QTest::newRow("value runs past binding") << response(hex("30 07 06 02 2B 02 04 05 61")) << 2;
    QTest::newRow("error-status 5") << response(ok, 5) << 5;
}

void TestGetResponse::faults()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, code);
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(datagram, allTypesStation(), 1), code);
}

void TestGetResponse::versionMismatchStopsThere()
{
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(response(hex("30 07 06 02 2B 01 02 01 05"), 0, 0),
                                  allTypesStation(), 1),
             10);
    QCOMPARE(m.Get_Version(), 0);
    QCOMPARE(m.Get_Community(), QString()); // nothing after the version was read
    QCOMPARE(m.Get_Oid(0), QStringLiteral("empty"));
}

void TestGetResponse::unknownOidKeepsCount()
{
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(response(hex("30 06 06 02 2B 01 05 00 30 06 06 02 2B 02 05 00")),
                                  allTypesStation(), 1),
             0);
    QCOMPARE(m.Get_Count(), 2);
    QCOMPARE(
        m.Parse_Get_Response(response(hex("30 07 06 02 2B 63 02 01 05")), allTypesStation(), 1),
        15);
    QCOMPARE(m.Get_Oid(0), QStringLiteral("1.3.99"));
    QCOMPARE(m.Get_Count(), 2);
}

void TestGetResponse::errorStatusWithNull()
{
    const QByteArray bindings = hex("30 06 06 02 2B 01 05 00 30 07 06 02 2B 02 04 01 61");
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(response(bindings, 2), allTypesStation(), 1), 2);
    QCOMPARE(m.Get_Error_Status(), 2);
    QCOMPARE(m.Get_Error_Index(), 1);
    QCOMPARE(m.Get_Null_Oids(), QStringList{"1.3.1"});
    QCOMPARE(m.Get_Count(), 2);
    QCOMPARE(m.Get_Text_T3(1), QStringLiteral("a"));
    QCOMPARE(m.Is_Wrong_Type(0), false);

    QCOMPARE(m.Parse_Get_Response(response(bindings, 0), allTypesStation(), 1), 0);
    QVERIFY(m.Get_Null_Oids().isEmpty());
}

void TestGetResponse::wrongTypeIsMarkedAndParseGoesOn()
{
    // An INTEGER for text (code 3), TimeTicks for raw ticks (14), anything for codes 0 and 65,
    // an Opaque for an INTEGER parameter; then a good value.
    const QByteArray bindings = hex("30 07 06 02 2B 02 02 01 05"
                                    "30 07 06 02 2B 0D 43 01 05"
                                    "30 07 06 02 2B 0E 02 01 05"
                                    "30 07 06 02 2B 10 02 01 05"
                                    "30 07 06 02 2B 01 44 01 05"
                                    "30 07 06 02 2B 01 02 01 06");
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(response(bindings), allTypesStation(), 1), 0);
    QCOMPARE(m.Get_Count(), 6);
    QCOMPARE(m.Wrong_Type_Count(), 5);
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(m.Is_Wrong_Type(i), qPrintable(QString::number(i)));
        QCOMPARE(m.Get_Wrong_Type(i), quint8(1));
    }
    QCOMPARE(m.Is_Wrong_Type(5), false);
    QCOMPARE(m.Get_Int_T1(5), 6);
    // The dropped values are nowhere: index 0 and 4 hold nothing in map 1.
    QCOMPARE(m.Get_Text_T3(0), QString());
    m.Clear_Values();
    m.Add_Oid("1.3");
    m.Increment_Count();
    QVERIFY(m.Build_Set_Request("", 1, 1).endsWith(hex("05 00")));
}

void TestGetResponse::clearsKeepOrDropMarks()
{
    const QByteArray bindings = hex("30 06 06 02 2B 01 05 00 30 07 06 02 2B 02 02 01 05");
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(response(bindings, 3), allTypesStation(), 1), 3);
    QCOMPARE(m.Get_Null_Oids().size(), 1);
    QCOMPARE(m.Is_Wrong_Type(1), true);
    m.Clear_Values();
    QCOMPARE(m.Get_Count(), 0);
    QCOMPARE(m.Get_Error_Status(), 0);
    QCOMPARE(m.Get_Null_Oids().size(), 1);
    QCOMPARE(m.Is_Wrong_Type(1), true);
    m.Clear_All();
    QVERIFY(m.Get_Null_Oids().isEmpty());
    QCOMPARE(m.Is_Wrong_Type(1), false);
}

QTEST_GUILESS_MAIN(TestGetResponse)
// Bindings of a dozen syntaxes and then thousands of two-octet elements that are no bindings:
// the reply is refused, and what the parser keeps is room for the bindings it read, not for
// all that the list seemed to hold.
void TestGetResponse::claimedBindingsTakeNoRoom()
{
    const QByteArray bindings = hex(" 30 07 06 02 2B 01 02 01 FB"
                                    " 30 08 06 02 2B 02 04 02 D1 F2"
                                    " 30 08 06 02 2B 03 43 02 01 2C"
                                    " 30 0A 06 02 2B 04 40 04 0A 01 02 03"
                                    " 30 0D 06 02 2B 05 44 07 9F 78 04 3F C0 00 00"
                                    " 30 07 06 02 2B 06 44 01 AA"
                                    " 30 0C 06 02 2B 07 06 06 2B 06 01 04 01 01"
                                    " 30 0B 06 02 2B 08 46 05 01 00 00 00 00"
                                    " 30 07 06 02 2B 09 02 01 FF"
                                    " 30 0B 06 02 2B 0A 47 05 00 FF FF FF FF"
                                    " 30 09 06 02 2B 0B 09 03 80 FF 03"
                                    " 30 09 06 02 2B 0C 04 03 C0 00 41");
    QByteArray list = bindings;
    for (int k = 0; k < 32441; ++k)
        list += hex("05 00");
    const QByteArray pdu = hex("02 01 05 02 01 00 02 01 00") + element("30", list);
    const QByteArray dgram =
        element("30", hex("02 01 01 04 07 6B 65 73 74 72 65 6C") + element("A2", pdu));

    const StationPrototype type = allTypesStation();
    const qint64 before = allocatedBytes();
    ProSNMP m;
    QVERIFY(m.Parse_Get_Response(dgram, type, 1) > 0);
    const qint64 kept = allocatedBytes() - before;
    QVERIFY2(kept < dgram.size(),
             qPrintable(
                 QStringLiteral("%1 bytes kept for a datagram of %2").arg(kept).arg(dgram.size())));
    // The bindings before the damage were read.
    QCOMPARE(m.Get_Oid(11), QStringLiteral("1.3.12"));
}

#include "tst_getresponse.moc"
