// Damaged datagrams: valid replies and traps, mutated and truncated in many ways from a fixed
// seed, must give a result code, never a read outside the datagram (the test build runs under
// AddressSanitizer and UndefinedBehaviorSanitizer).
#include "SnmpTestUtil.h"
#include "snmp/ProSNMP.h"

#include <QTest>

namespace {

class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }

private:
    quint64 m_state;
};

// Octets that matter to a BER reader: identifiers, length forms, sign bits.
const quint8 Interesting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09, 0x30,
                              0x40, 0x41, 0x43, 0x44, 0x46, 0x47, 0x7F, 0x80, 0x81,
                              0x82, 0x83, 0x84, 0x85, 0x9F, 0xA2, 0xA4, 0xC0, 0xFF};

QByteArray mutate(const QByteArray &seed, Random &rnd)
{
    QByteArray d = seed;
    const int ops = 1 + rnd.below(4);
    for (int op = 0; op < ops; ++op) {
        const int pos = rnd.below(d.size());
        switch (rnd.below(7)) {
        case 0: // flip a bit
            if (!d.isEmpty())
                d[pos] = char(quint8(d[pos]) ^ (1u << rnd.below(8)));
            break;
        case 1: // an interesting octet
            if (!d.isEmpty())
                d[pos] = char(Interesting[rnd.below(int(sizeof Interesting))]);
            break;
        case 2: // truncate
            d.truncate(rnd.below(d.size() + 1));
            break;
        case 3: // remove a run
            d.remove(pos, 1 + rnd.below(8));
            break;
        case 4: { // insert random octets
            QByteArray extra;
            for (int i = rnd.below(6); i >= 0; --i)
                extra.append(char(rnd.next()));
            d.insert(pos, extra);
            break;
        }
        case 5: // repeat a run
            d.insert(pos, d.mid(rnd.below(d.size()), 1 + rnd.below(12)));
            break;
        default: // a random octet
            if (!d.isEmpty())
                d[pos] = char(rnd.next());
        }
    }
    return d;
}

QList<QByteArray> seeds()
{
    return {
        // GetResponse with one binding of most syntaxes.
        hex("30 81 A3 02 01 01 04 07 6B 65 73 74 72 65 6C A2 81 94 02 01 05 02 01 00 02 01 00 30 "
            "81 88 30 07 06 02 2B 01 02 01 FB 30 08 06 02 2B 02 04 02 D1 F2 30 08 06 02 2B 03 43 "
            "02 01 2C 30 0A 06 02 2B 04 40 04 0A 01 02 03 30 0D 06 02 2B 05 44 07 9F 78 04 3F C0 "
            "00 00 30 07 06 02 2B 06 44 01 AA 30 0C 06 02 2B 07 06 06 2B 06 01 04 01 01 30 0B 06 "
            "02 2B 08 46 05 01 00 00 00 00 30 07 06 02 2B 09 02 01 FF 30 0B 06 02 2B 0A 47 05 00 "
            "FF FF FF FF 30 09 06 02 2B 0B 09 03 80 FF 03 30 09 06 02 2B 0C 04 03 C0 00 41"),
        // Error-status 2 with a NULL, long-form lengths, counters of every family.
        hex("30 82 00 66 02 01 01 04 01 6B A2 82 00 5C 02 04 7F FF FF FF 02 01 02 02 01 01 30 82 "
            "00 4C 30 05 06 02 2B 01 05 00 30 07 06 02 2B 14 41 01 07 30 07 06 02 2B 17 42 01 08 "
            "30 0B 06 02 2B 1A 43 05 00 FF FF FF FF 30 0F 06 02 2B 1C 46 09 00 FF FF FF FF FF FF "
            "FF FF 30 07 06 02 2B 1F 47 01 22 30 0A 06 02 2B 0B 09 04 03 31 2E 35"),
        // REAL forms.
        hex("30 42 02 01 01 04 00 A2 3B 02 01 01 02 01 00 02 01 00 30 30 30 09 06 02 2B 05 09 03 "
            "83 00 07 30 0A 06 02 2B 05 09 04 A0 FF 08 00 30 0E 06 02 2B 0B 09 08 81 FF CC 10 00 "
            "00 "
            "00 00 30 07 06 02 2B 05 09 01 42"),
        // SNMPv1 trap with bindings.
        hex("30 4E 02 01 00 04 01 6B A4 46 06 06 2B 06 01 04 01 01 40 04 0A 01 02 03 02 01 06 02 "
            "02 00 C8 43 02 01 2C 30 2B 30 05 06 01 2B 02 00 30 07 06 01 2B 04 02 C0 FF 30 08 06 "
            "01 2B 06 03 2B 06 01 30 08 06 01 2B 09 03 80 FF 03 30 05 06 01 2B 05 00"),
    };
}

} // namespace

class TestSnmpMutation : public QObject
{
    Q_OBJECT
private slots:
    void seedsAreWellFormed();
    void everyPrefix();
    void mutatedDatagrams();
};

// The mutations start from datagrams that parse cleanly, so they reach deep into the parsers.
void TestSnmpMutation::seedsAreWellFormed()
{
    const StationPrototype type = allTypesStation();
    const QList<QByteArray> s = seeds();
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(s[0], type, 1), 0);
    QCOMPARE(m.Parse_Get_Response(s[1], type, 1), 2);
    QCOMPARE(m.Parse_Get_Response(s[2], type, 1), 0);
    QCOMPARE(m.Parse_Trap_V1(s[3]), 0);
}

void TestSnmpMutation::everyPrefix()
{
    const StationPrototype type = allTypesStation();
    for (const QByteArray &seed : seeds()) {
        for (int n = 0; n < seed.size(); ++n) {
            ProSNMP m;
            const QByteArray cut = seed.left(n);
            QVERIFY(m.Parse_Get_Response(cut, type, 1) != 0);
            QVERIFY(m.Parse_Trap_V1(cut) != 0);
        }
    }
}

void TestSnmpMutation::mutatedDatagrams()
{
    const StationPrototype type = allTypesStation();
    const QList<QByteArray> s = seeds();
    const QSet<int> codes{0, 1, 2, 3, 4, 5, 6, 10, 15, 16, 20, 21, 23};
    Random rnd(0x5EEDC0DEull);
    const int rounds = 100000;
    int clean = 0;
    for (int i = 0; i < rounds; ++i) {
        const QByteArray d = mutate(s[rnd.below(s.size())], rnd);
        ProSNMP m;
        const int r = m.Parse_Get_Response(d, type, 1);
        QVERIFY2(codes.contains(r) || r == m.Get_Error_Status(),
                 qPrintable(QString("code %1 for %2").arg(r).arg(dump(d))));
        if (r == 0) {
            // A finished parse counts exactly the bindings it listed. (A positive error-status
            // can equal a fault code, so only a clean 0 proves the parse went to the end.)
            QCOMPARE(m.Get_Oid(m.Get_Count()), QStringLiteral("empty"));
            ++clean;
        }
        ProSNMP t;
        const int rt = t.Parse_Trap_V1(d);
        QVERIFY2(codes.contains(rt),
                 qPrintable(QString("trap code %1 for %2").arg(rt).arg(dump(d))));
    }
    qInfo("%d mutated datagrams through each parser, %d replies read to the end", rounds, clean);
}

QTEST_GUILESS_MAIN(TestSnmpMutation)
#include "tst_snmp_mutation.moc"
