#include "params/VarbindValue.h"
#include "platform/LegacyText.h"
#include "snmp/ProSNMP.h"

#include <QTextCodec>
#include <QTest>

using namespace VarbindValue;

namespace {

const QString kOid = QStringLiteral("1.3.6.1.4.1.9.1.0");

// One BER element with a short-form length, written the way a reader of the standard would.
QByteArray tlv(quint8 tag, const QByteArray &content)
{
    Q_ASSERT(content.size() < 128);
    return QByteArray(1, char(tag)) + QByteArray(1, char(content.size())) + content;
}

// The SetRequest "kestrel", request-id 7, one binding of kOid with `value` (an element).
QByteArray setRequestByHand(const QByteArray &value)
{
    const QByteArray name = tlv(0x06, QByteArray::fromHex("2b06010401090100"));
    const QByteArray bindings = tlv(0x30, tlv(0x30, name + value));
    const QByteArray pdu = tlv(0xA3, tlv(0x02, "\x07") + tlv(0x02, QByteArray(1, '\0')) +
                                         tlv(0x02, QByteArray(1, '\0')) + bindings);
    return tlv(0x30, tlv(0x02, "\x01") + tlv(0x04, "kestrel") + pdu);
}

QByteArray setRequestOf(ProSNMP &m)
{
    m.Add_Oid(kOid);
    m.Increment_Count();
    return m.Build_Set_Request(QStringLiteral("kestrel"), 7, 1);
}

QVariant u64(quint64 v)
{
    return QVariant::fromValue<qulonglong>(v);
}

QVariant s64(qint64 v)
{
    return QVariant::fromValue<qlonglong>(v);
}

const QByteArray kNull = QByteArray::fromHex("0500");

} // namespace

Q_DECLARE_METATYPE(VarbindValue::Program)
Q_DECLARE_METATYPE(VarbindValue::Outcome)

class TestVarbindValue : public QObject
{
    Q_OBJECT
private slots:
    // Each type code's value as the program read it off its editor gives the binding written by
    // hand; codes a program does not serve send nothing or NULL.
    void binding_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QByteArray>("element"); // hex of the binding's value

        const auto C = Program::Configurator;
        const auto W = Program::ParameterWindow;
        const auto Set = Outcome::Set;
        const QByteArray none;

        QTest::newRow("1 negative") << C << 1 << s64(-2) << none << 0 << Set << QByteArray("0201fe");
        QTest::newRow("1 keeps the low 32 bits") << C << 1 << u64(0x100000005ull) << none << 0
                                                 << Set << QByteArray("020105");
        QTest::newRow("1 from decimal text") << W << 1 << QVariant("-300") << none << 0 << Set
                                             << QByteArray("0202fed4");
        QTest::newRow("1 from text that is no number") << W << 1 << QVariant("12 dB") << none << 0
                                                       << Set << QByteArray("020100");
        QTest::newRow("64 as INTEGER") << C << 64 << QVariant(300) << none << 0 << Set
                                       << QByteArray("0202012c");
        QTest::newRow("66 low 32 bits, signed") << C << 66 << s64(0x1FFFFFFFFll) << none << 0 << Set
                                                << QByteArray("0201ff");
        QTest::newRow("6 UInteger32") << C << 6 << u64(0xFFFFFFFFu) << none << 0 << Set
                                      << QByteArray("470500ffffffff");
        QTest::newRow("7 Counter32") << C << 7 << QVariant(5) << none << 0 << Set
                                     << QByteArray("410105");
        QTest::newRow("8 Gauge32 from text") << W << 8 << QVariant("200") << none << 0 << Set
                                             << QByteArray("420200c8");
        QTest::newRow("9 TimeTicks") << C << 9 << u64(0x1234) << none << 0 << Set
                                     << QByteArray("43021234");
        QTest::newRow("15 Counter64") << C << 15 << u64(0x0102030405060708ull) << none << 0 << Set
                                      << QByteArray("46080102030405060708");
        QTest::newRow("13 bit set") << C << 13 << u64(5) << none << 0 << Set << QByteArray("020105");
        QTest::newRow("17 bit set") << W << 17 << u64(0x80000000u) << none << 0 << Set
                                    << QByteArray("47050080000000");
        QTest::newRow("18 bit set") << C << 18 << u64(3) << none << 0 << Set << QByteArray("410103");
        QTest::newRow("19 bit set") << C << 19 << u64(3) << none << 0 << Set << QByteArray("420103");
        QTest::newRow("20 bit set, 64 bits") << C << 20 << u64(0x100000000ull) << none << 0 << Set
                                             << QByteArray("46050100000000");
        QTest::newRow("21 bit set") << C << 21 << u64(3) << none << 0 << Set << QByteArray("430103");
        QTest::newRow("14 digits") << C << 14 << u64(5) << none << 0 << Set << QByteArray("430135");
        QTest::newRow("14 digits, several") << W << 14 << u64(1234) << none << 0 << Set
                                            << QByteArray("430431323334");
        QTest::newRow("14 zero") << W << 14 << u64(0) << none << 0 << Set << QByteArray("430130");
        QTest::newRow("2 REAL 1.0") << C << 2 << QVariant(1.0) << none << 0 << Set
                                    << QByteArray("090a81ffcc10000000000000");
        QTest::newRow("3 padded to its length") << C << 3 << QVariant("ab") << none << 8 << Set
                                                << QByteArray("04086162000000000000");
        QTest::newRow("3 longer than its length") << W << 3 << QVariant("abcdef") << none << 3
                                                  << Set << QByteArray("0406616263646566");
        QTest::newRow("3 Windows-1251 without a codec")
            << C << 3 << QVariant(QStringLiteral("Привет")) << none << 0 << Set
            << QByteArray("0406cff0e8e2e5f2");
        QTest::newRow("3 the type's codec") << C << 3 << QVariant(QStringLiteral("Пр"))
                                            << QByteArray("KOI8-R") << 4 << Set
                                            << QByteArray("0404f0d20000");
        QTest::newRow("3 cut at a zero character")
            << C << 3 << QVariant(QString::fromLatin1("ab\0cd", 5)) << none << 0 << Set
            << QByteArray("04026162");
        QTest::newRow("4 every octet, zeros included")
            << C << 4 << QVariant(QByteArray::fromHex("0100c802")) << none << 0 << Set
            << QByteArray("04040100c802");
        QTest::newRow("11 Opaque") << W << 11 << QVariant(QByteArray::fromHex("0100")) << none << 0
                                   << Set << QByteArray("44020100");
        QTest::newRow("33 INTEGER from octets")
            << C << 33 << QVariant(QByteArray::fromHex("fffffffe")) << none << 0 << Set
            << QByteArray("0201fe");
        QTest::newRow("34 UInteger32 from octets")
            << C << 34 << QVariant(QByteArray::fromHex("00000100")) << none << 0 << Set
            << QByteArray("47020100");
        QTest::newRow("35 Counter32 from octets")
            << W << 35 << QVariant(QByteArray::fromHex("05")) << none << 0 << Set
            << QByteArray("410105");
        QTest::newRow("36 Gauge32 from octets")
            << C << 36 << QVariant(QByteArray::fromHex("0102")) << none << 0 << Set
            << QByteArray("42020102");
        QTest::newRow("37 Counter64 from octets")
            << C << 37 << QVariant(QByteArray::fromHex("0000000100000000")) << none << 0 << Set
            << QByteArray("46050100000000");
        QTest::newRow("38 TimeTicks from octets")
            << C << 38 << QVariant(QByteArray::fromHex("0007")) << none << 0 << Set
            << QByteArray("430107");
        QTest::newRow("5 dotted text") << C << 5 << QVariant("192.168.0.1") << none << 0 << Set
                                       << QByteArray("4004c0a80001");
        QTest::newRow("5 fields cut, missing ones 0") << W << 5 << QVariant("300.1.x") << none
                                                      << 0 << Set << QByteArray("40042c010000");
        QTest::newRow("5 the number") << C << 5 << u64(0x0A010203) << none << 0 << Set
                                      << QByteArray("40040a010203");
        QTest::newRow("49 three fields, not cut") << W << 49 << QVariant("10.1.300") << none << 0
                                                  << Set << QByteArray("47040a01012c");
        QTest::newRow("10 OID") << C << 10 << QVariant("1.3.6.1.4.1") << none << 0 << Set
                                << QByteArray("06052b06010401");
        QTest::newRow("12 hardware address") << C << 12 << QVariant("0a:1B:2c:3D:4e:5F") << none
                                             << 0 << Set << QByteArray("04060a1b2c3d4e5f");
        QTest::newRow("12 octets") << W << 12 << QVariant(QByteArray::fromHex("0a1b2c3d4e5f"))
                                   << none << 0 << Set << QByteArray("04060a1b2c3d4e5f");
        QTest::newRow("0 NULL") << C << 0 << QVariant(5) << none << 0 << Outcome::Null << kNull;
        for (int type : {48, 50, 51})
            QTest::addRow("%d NULL in the window", type)
                << W << type << QVariant("x") << none << 0 << Outcome::Null << kNull;
        for (int type : {48, 49, 50, 51, 16, 22, 32, 39, 63, 65, 67, 255})
            QTest::addRow("%d not written by the configurator", type)
                << C << type << QVariant(1) << none << 0 << Outcome::Stop << kNull;
        for (int type : {64, 66, 16, 65, 255})
            QTest::addRow("%d not written by the window", type)
                << W << type << QVariant(1) << none << 0 << Outcome::Stop << kNull;
    }

    void binding()
    {
        QFETCH(Program, program);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, codec);
        QFETCH(int, textLength);
        QFETCH(Outcome, outcome);
        QFETCH(QByteArray, element);

        Options options;
        options.program = program;
        options.codec = codec.isEmpty() ? nullptr : QTextCodec::codecForName(codec);
        options.textLength = textLength;
        QVERIFY(codec.isEmpty() || options.codec);

        ProSNMP m;
        QCOMPARE(put(m, 0, type, value, options), outcome);
        QCOMPARE(outcomeOf(type, program), outcome);
        const QByteArray element0 = element == kNull ? kNull : QByteArray::fromHex(element);
        QCOMPARE(setRequestOf(m).toHex(), setRequestByHand(element0).toHex());
    }

    // A value put and removed again leaves no value behind, whichever map its type uses.
    void removeTakesTheValueBack()
    {
        for (Program program : {Program::Configurator, Program::ParameterWindow}) {
            for (int type = 0; type < 256; ++type) {
                Options options;
                options.program = program;
                ProSNMP m;
                if (put(m, 0, type, QVariant("1.2"), options) != Outcome::Set)
                    continue;
                ProSNMP kept;
                put(kept, 0, type, QVariant("1.2"), options);
                const QByteArray name = QByteArray::number(type);
                QVERIFY2(setRequestOf(kept) != setRequestByHand(kNull), name);
                remove(m, 0, type);
                QVERIFY2(setRequestOf(m) == setRequestByHand(kNull), name);
            }
        }
    }

    // The text an event row gives a value: what the binding carries, whichever form the
    // program read it in; a container's octets all in hex (a zero inside is an element's value),
    // a bit set as its number, never as text cut at a zero or as one box.
    void loggedText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("1 negative, as 64 bits") << 1 << u64(quint64(-5)) << "-5";
        QTest::newRow("1 from qint32") << 1 << QVariant(qint32(-5)) << "-5";
        QTest::newRow("1 low 32 bits") << 1 << u64(0x100000005ull) << "5";
        QTest::newRow("64") << 64 << QVariant(-300) << "-300";
        QTest::newRow("66 low 32 bits, signed") << 66 << s64(0x1FFFFFFFFll) << "-1";
        QTest::newRow("6 UInteger32") << 6 << u64(0xFFFFFFFFu) << "4294967295";
        QTest::newRow("8 from text") << 8 << QVariant("200") << "200";
        QTest::newRow("15 Counter64") << 15 << u64(5000000000ull) << "5000000000";
        QTest::newRow("13 bit set") << 13 << u64(2) << "2";
        QTest::newRow("13 top bit, unsigned") << 13 << u64(0x80000000u) << "2147483648";
        QTest::newRow("13 as sent: low 32 bits") << 13 << u64(0xFFFFFFFF00000007ull) << "7";
        QTest::newRow("17 bit set") << 17 << u64(5) << "5";
        QTest::newRow("20 bit set, 64 bits") << 20 << u64(0x100000000ull) << "4294967296";
        QTest::newRow("14 the number its digits carry") << 14 << u64(5) << "5";
        QTest::newRow("14 zero as int") << 14 << QVariant(0) << "0";
        QTest::newRow("2 real") << 2 << QVariant(1.5) << "1.5";
        QTest::newRow("2 shortest") << 2 << QVariant(0.1) << "0.1";
        QTest::newRow("3 text") << 3 << QVariant(QStringLiteral("Ок")) << "Ок";
        QTest::newRow("4 every octet, zeros included")
            << 4 << QVariant(QByteArray::fromHex("c8001207")) << "0xC8001207";
        QTest::newRow("4 given as its 8-bit text")
            << 4 << QVariant(LegacyText::decode(QByteArray::fromHex("c80012"))) << "0xC80012";
        QTest::newRow("4 empty") << 4 << QVariant(QByteArray()) << "0x";
        QTest::newRow("11 Opaque") << 11 << QVariant(QByteArray::fromHex("0100")) << "0x0100";
        QTest::newRow("34 number form") << 34 << QVariant(QByteArray::fromHex("00c80700"))
                                        << "0x00C80700";
        QTest::newRow("5 dotted text") << 5 << QVariant("10.1.2.3") << "10.1.2.3";
        QTest::newRow("5 the number") << 5 << QVariant(quint32(0x0A010203)) << "167838211";
        QTest::newRow("49 the number") << 49 << u64(0x0102A8CD) << "16951501";
        QTest::newRow("10 OID") << 10 << QVariant("1.3.6.1") << "1.3.6.1";
        QTest::newRow("12 octets") << 12 << QVariant(QByteArray::fromHex("001bc304e506"))
                                   << "00:1B:C3:04:E5:06";
        QTest::newRow("12 text") << 12 << QVariant("0a:1B:2c:3D:4e:5F") << "0A:1B:2C:3D:4E:5F";
        QTest::newRow("0 NULL") << 0 << QVariant() << "";
        QTest::newRow("65 no value") << 65 << QVariant(1) << "";
    }
    void loggedText()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(VarbindValue::loggedText(type, value), text);
    }

    void helpers()
    {
        QCOMPARE(addressNumber(QStringLiteral("10.1.2.3")), 0x0A010203u);
        QCOMPARE(addressNumber(QStringLiteral("")), 0u);
        QCOMPARE(addressNumber(QStringLiteral("1.2")), 0x01020000u);
        QCOMPARE(addressNumber(QStringLiteral("1.2.3.4.5")), 0x01020304u);
        QCOMPARE(shortAddressNumber(QStringLiteral("1.2.3")), 0x01020003u);
        QCOMPARE(macOctets(QStringLiteral("00:1A:2B:3C:4D:5E")), QByteArray::fromHex("001a2b3c4d5e"));
        QCOMPARE(macOctets(QStringLiteral("1:2")), QByteArray::fromHex("010200000000"));
        QCOMPARE(macOctets(QStringLiteral("zz:100")), QByteArray::fromHex("000000000000"));
        // The boxes of keys 1 and 4 checked, key 7: flag 1 sends them, flag 0 their complement.
        QCOMPARE(bitSetWritten(5, 1, 7), quint64(5));
        QCOMPARE(bitSetWritten(5, 0, 7), quint64(2));
        QCOMPARE(bitSetWritten(0, 0, 0xFF), quint64(0xFF));
    }
};

QTEST_GUILESS_MAIN(TestVarbindValue)
#include "tst_varbindvalue.moc"
