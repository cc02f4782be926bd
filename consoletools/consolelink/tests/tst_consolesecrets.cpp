#include "ConsoleSecrets.h"
#include "ConsoleSimulator.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

namespace {

// The derivation as Python's hashlib computes it, independently of our code.
QByteArray pythonKey(const QByteArray &codes, const QByteArray &salt)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib,sys\n"
                                 "codes=bytes.fromhex(sys.argv[1]); salt=bytes.fromhex(sys.argv[2])\n"
                                 "b=codes.ljust(32,b'\\0')\n"
                                 "for _ in range(40000): b=hashlib.sha256(b+salt).digest()\n"
                                 "print(b.hex())"),
                  QString::fromLatin1(codes.toHex()), QString::fromLatin1(salt.toHex())});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return python.readAllStandardError();
    return QByteArray::fromHex(python.readAllStandardOutput().trimmed());
}

QByteArray ourKey(const QByteArray &codes, const QByteArray &salt)
{
    quint8 key[32];
    ConsoleSecrets::deriveKey(reinterpret_cast<const quint8 *>(codes.constData()), codes.size(),
                              reinterpret_cast<const quint8 *>(salt.constData()), key);
    return QByteArray(reinterpret_cast<const char *>(key), 32);
}

// An administrator list answer written from its layout: "PS" F9, three bytes, the digest of
// what follows, challenge, second nonce, MASTER's salt, then salt and name of 11 administrators.
QByteArray adminAnswer(quint8 byte3, const QStringList &names)
{
    QByteArray body;
    for (int i = 0; i < 64; ++i)
        body += char(0xA0 + i % 32 + (i >= 32 ? 1 : 0));
    body += QByteArray(16, '\x01');
    for (int k = 0; k < 11; ++k)
        body += QByteArray(16, char(0x10 + k)) +
                ConsoleSimulator::toCp866(names.value(k)).leftJustified(16, '\0');
    return QByteArray("PS\xF9", 3) + char(byte3) + QByteArray(2, '\0') +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;
}

} // namespace

class TestConsoleSecrets : public QObject
{
    Q_OBJECT

private slots:
    void derivationMatchesHashlib_data()
    {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QByteArray>("salt");
        const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QTest::newRow("one code, padded") << QByteArray::fromHex("81") << salt;
        QByteArray full;
        for (int i = 0; i < 32; ++i)
            full += char(0x81 + i % 48);
        QTest::newRow("32 codes, no padding") << full << salt;
        // А Б В in the Cyrillic layout and A B C in the Latin one: the same keys.
        QTest::newRow("Cyrillic keys 1 7 13") << QByteArray::fromHex("81878d") << salt;
        QTest::newRow("Latin keys 1 7 13") << QByteArray::fromHex("01070d") << salt;
    }
    void derivationMatchesHashlib()
    {
        QFETCH(QByteArray, codes);
        QFETCH(QByteArray, salt);
        const QByteArray expected = pythonKey(codes, salt);
        QCOMPARE(expected.size(), 32);
        QCOMPARE(ourKey(codes, salt).toHex(), expected.toHex());
    }

    void layoutsGiveDifferentKeys()
    {
        const QByteArray salt(16, '\x07');
        QVERIFY(ourKey(QByteArray::fromHex("81878d"), salt) !=
                ourKey(QByteArray::fromHex("01070d"), salt));
        QVERIFY(ourKey(QByteArray::fromHex("81"), salt) !=
                ourKey(QByteArray::fromHex("81"), QByteArray(16, '\x08')));
    }

    // One step from a given state: n moves on (mod 16), x[n] := x[n+1] + x[n+2] mod 2^32.
    void generatorStep_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("next");
        QTest::addColumn<quint32>("word");
        // x[i] = 0x10000000 * i + i: sums of neighbours, the last ones wrapping around 2^32.
        QTest::newRow("0 to 1") << 0 << 1 << quint32(0x50000005);
        QTest::newRow("12 to 13 (wraps past 2^32)") << 12 << 13 << quint32(0xD000001D);
        QTest::newRow("13 to 14") << 13 << 14 << quint32(0xF000000F);
        QTest::newRow("14 to 15") << 14 << 15 << quint32(0x10000001);
        QTest::newRow("15 to 0") << 15 << 0 << quint32(0x30000003);
    }
    void generatorStep()
    {
        QFETCH(int, n);
        QFETCH(int, next);
        QFETCH(quint32, word);
        const ConsoleSecrets::GeneratorState kept = ConsoleSecrets::generatorState();
        ConsoleSecrets::GeneratorState state;
        for (int i = 0; i < 16; ++i)
            state.x[i] = 0x10000000u * quint32(i) + quint32(i);
        state.n = quint8(n);
        ConsoleSecrets::setGeneratorState(state);
        QCOMPARE(Gen_Next_Word(), word);
        QCOMPARE(int(ConsoleSecrets::generatorState().n), next);
        QCOMPARE(ConsoleSecrets::generatorState().x[next], word);
        ConsoleSecrets::setGeneratorState(state);
        QCOMPARE(Gen_Next_Byte(), quint8(word >> 24));
        ConsoleSecrets::setGeneratorState(kept);
    }

    void adminList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("zeroByte3");
        QTest::addColumn<int>("check");
        const QStringList names{QStringLiteral("Иванов"), QString(), QStringLiteral("Petrov")};
        const QByteArray good = adminAnswer(0, names);
        QByteArray flipped = good;
        flipped[300] = char(flipped.at(300) ^ 1);
        using C = ConsoleSecrets::AdminListCheck;
        QTest::newRow("good") << good << true << int(C::Good);
        QTest::newRow("longer is read") << good + "xyz" << true << int(C::Good);
        QTest::newRow("469 bytes") << good.left(469) << false << int(C::Short);
        QTest::newRow("a changed name") << flipped << false << int(C::BadDigest);
        QTest::newRow("byte 3 set, consolesetup") << adminAnswer(5, names) << false
                                                  << int(C::Good);
        QTest::newRow("byte 3 set, keykeeper") << adminAnswer(5, names) << true
                                               << int(C::WrongByte3);
    }
    void adminList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, zeroByte3);
        QFETCH(int, check);
        ConsoleSecrets::AdminList list;
        QCOMPARE(int(ConsoleSecrets::parseAdminList(answer, zeroByte3, &list)), check);
        if (check != int(ConsoleSecrets::AdminListCheck::Good))
            return;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(list.challenge), 32),
                 answer.mid(38, 32));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(list.nonce2), 32), answer.mid(70, 32));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(list.salts[0]), 16),
                 QByteArray(16, '\x01'));
        // Button 5 is administrator 4, whose salt lies at 118 + 32 * 3.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(list.salts[4]), 16),
                 answer.mid(118 + 32 * 3, 16));
        QCOMPARE(list.names[0], QStringLiteral("Иванов"));
        QCOMPARE(list.names[1], QString());
        QCOMPARE(list.names[2], QStringLiteral("Petrov"));
        QCOMPARE(list.names[10], QString());
    }
};

QTEST_GUILESS_MAIN(TestConsoleSecrets)
#include "tst_consolesecrets.moc"
