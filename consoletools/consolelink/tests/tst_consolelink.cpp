#include "ConsoleLogSettings.h"
#include "ConsoleSimulator.h"
#include "Cp866Field.h"
#include "CrcTables.h"
#include "FreshRegistry.h"
#include "platform/Registry.h"

#include <QTest>

namespace {

QByteArray field(const QString &text, int len, int filter, char fill = '\x5A')
{
    QByteArray bytes(len + 4, fill);
    QStrToCP866(text, reinterpret_cast<quint8 *>(bytes.data()), unsigned(len), filter);
    return bytes;
}

QByteArray padded(const QByteArray &bytes, int len)
{
    return bytes + QByteArray(len - bytes.size(), '\0') + QByteArray(4, '\x5A');
}

} // namespace

class TestConsoleLink : public QObject
{
    Q_OBJECT

private slots:
    // Expected bytes come from the simulator's own code-page-866 table.
    void cp866Fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("kept");

        QTest::newRow("12 characters, no terminator") << "Диспетчер-12" << 12 << 0 << "Диспетчер-12";
        QTest::newRow("13 characters cut to 12") << "Диспетчерская" << 12 << 0 << "Диспетчерска";
        QTest::newRow("short name zero-padded") << "Пост 3" << 12 << 0 << "Пост 3";
        QTest::newRow("empty text zeroes the field") << "" << 12 << 0 << "";
        QTest::newRow("filter 1 lowers and drops") << "Sip.User_1 Ёж" << 16 << 1 << "sip.user_1";
        QTest::newRow("filter 1 keeps - . _") << "a-b.c_d+e" << 16 << 1 << "a-b.c_de";
        QTest::newRow("filter 2 keeps a leading plus") << "+7 (495) 123-45" << 12 << 2 << "+7495123";
        QTest::newRow("filter 3 keeps Cyrillic, blank, digit")
            << "Пульт Ёжик 2" << 32 << 3 << "Пульт Ёжик 2";
        QTest::newRow("filter 3 drops other punctuation")
            << "Ст.№1, ряд-2!" << 32 << 3 << "Ст.1 ряд-2";
        QTest::newRow("filter 3 keeps Ukrainian letters") << "Їжак Євген" << 32 << 3 << "Їжак Євген";
        // The text is cut to the field's length in characters before the filter runs.
        QTest::newRow("20-character SIP name cut to 16, then filtered")
            << "user name with blan" << 16 << 1 << "usernamewithb";
        QTest::newRow("characters the code page lacks, filtered") << "a€b✓c" << 16 << 1 << "abc";
    }
    void cp866Fields()
    {
        QFETCH(QString, text);
        QFETCH(int, len);
        QFETCH(int, filter);
        QFETCH(QString, kept);
        const QByteArray expected = padded(ConsoleSimulator::toCp866(kept), len);
        QCOMPARE(field(text, len, filter).toHex(' '), expected.toHex(' '));
        const QByteArray bytes = field(text, len, filter);
        QCOMPARE(CP866ToQStr(reinterpret_cast<const quint8 *>(bytes.constData()), unsigned(len)),
                 kept);
    }

    void cp866Limits()
    {
        // Characters the code page lacks still give a full field and no overrun.
        const QString unknown(40, QChar(0x20AC));
        const QByteArray bytes = field(unknown, 32, 0);
        QCOMPARE(bytes.right(4), QByteArray(4, '\x5A'));
        QCOMPARE(CP866ToQStr(reinterpret_cast<const quint8 *>(bytes.constData()), 32).size(), 32);

        // A field wider than the cap is filled only to 1024 bytes; reading stops after 1023.
        QByteArray big(1100, '\x5A');
        QStrToCP866(QString(1100, QLatin1Char('x')), reinterpret_cast<quint8 *>(big.data()), 1100,
                    0);
        QCOMPARE(big.left(1024), QByteArray(1024, 'x'));
        QCOMPARE(big.mid(1024), QByteArray(76, '\x5A'));
        QCOMPARE(CP866ToQStr(reinterpret_cast<const quint8 *>(big.constData()), 1100).size(), 1023);
    }

    void checksums()
    {
        CrcTables crc;
        crc.fill();
        const QByteArray check("123456789");
        const auto *data = reinterpret_cast<const quint8 *>(check.constData());
        QCOMPARE(crc.crc32(data, check.size()), 0xCBF43926u);
        QCOMPARE(crc.crc16(0, data, check.size()), quint16(0x31C3));
        // The serial frame's CRC starts from that of the signature "PS".
        QCOMPARE(crc.crc16(0, reinterpret_cast<const quint8 *>("PS"), 2), quint16(0x6429));
        QCOMPARE(crc.crc32(data, 0), 0u);
    }

    void prefixes_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("first installation") << "Zelkon" << "";
        QTest::newRow("second installation") << "Zelkon-2" << "zk2_";
        QTest::newRow("several hyphens") << "Zelkon-test-3" << "zktest3_";
        QTest::newRow("word inside a name") << "OldZelkon-B" << "zkOldB_";
    }
    void prefixes()
    {
        QFETCH(QString, group);
        QFETCH(QString, prefix);
        FreshRegistry registry;
        qputenv("ZELKON_REGISTRY", registry.next().toUtf8());
        QCOMPARE(ConsoleLogSettings::forGroup(group).prefix, prefix);
    }

    void logUsers_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::newRow("Zelkon, no name") << "Zelkon" << "-" << "-";
        QTest::newRow("Zelkon, a name") << "Zelkon" << "ivanov" << "ivanov";
        QTest::newRow("Zelkon, root") << "Zelkon" << "root" << "root";
        QTest::newRow("Zelkon-2, no name") << "Zelkon-2" << "-" << "zk2_-";
        QTest::newRow("Zelkon-2, a name") << "Zelkon-2" << "ivanov" << "zk2_ivanov";
        QTest::newRow("Zelkon-2, root") << "Zelkon-2" << "root" << "root";
        QTest::newRow("Zelkon-2, Root is no root") << "Zelkon-2" << "Root" << "zk2_Root";
    }
    void logUsers()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, user);
        FreshRegistry registry;
        qputenv("ZELKON_REGISTRY", registry.next().toUtf8());
        QCOMPARE(ConsoleLogSettings::forGroup(group).logUser(name), user);
    }

    void logSettings_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("database");

        const QStringList both{"Zelkon", "Zelkon-2"};
        QTest::newRow("the directory wins") << both << "/opt/Zelkon-2" << "Zelkon-2" << "10.0.0.2"
                                            << "zk2db";
        QTest::newRow("directory of a group the registry lacks: defaults")
            << both << "/opt/Zelkon-9" << "Zelkon-9" << "localhost" << "zelkondb";
        QTest::newRow("Windows path") << both << "C:\\Program Files\\Zelkon-2" << "Zelkon-2"
                                      << "10.0.0.2" << "zk2db";
        QTest::newRow("other directory: first group listed")
            << both << "/opt/tools" << "Zelkon" << "10.0.0.1" << "zdb";
        QTest::newRow("the word anywhere, alphabetical order")
            << QStringList{"MySQL AB", "OldZelkon", "Zelkon-2"} << "/home/op" << "OldZelkon"
            << "localhost" << "zelkondb";
        QTest::newRow("word must begin the directory")
            << QStringList{"Zelkon-2"} << "/opt/MyZelkon" << "Zelkon-2" << "10.0.0.2" << "zk2db";
        QTest::newRow("case-sensitive: no group")
            << QStringList{"zelkon", "ZELKON-2"} << "/opt/zelkon" << "" << "localhost"
            << "zelkondb";
        QTest::newRow("no registry group") << QStringList{} << "/opt/tools" << "" << "localhost"
                                           << "zelkondb";
    }
    void logSettings()
    {
        QFETCH(QStringList, groups);
        QFETCH(QString, directory);
        QFETCH(QString, group);
        QFETCH(QString, host);
        QFETCH(QString, database);
        FreshRegistry registry;
        qputenv("ZELKON_REGISTRY", registry.next().toUtf8());
        for (const QString &g : groups) {
            Registry::setValue(g, QStringLiteral("Location"), QStringLiteral("/opt/") + g);
            if (g == QLatin1String("Zelkon")) {
                Registry::setValue(g, QStringLiteral("iphost"), QStringLiteral("10.0.0.1"));
                Registry::setValue(g, QStringLiteral("namebd"), QStringLiteral("zdb"));
            } else if (g == QLatin1String("Zelkon-2")) {
                Registry::setValue(g, QStringLiteral("iphost"), QStringLiteral("10.0.0.2"));
                Registry::setValue(g, QStringLiteral("namebd"), QStringLiteral("zk2db"));
            }
        }
        const ConsoleLogSettings s = ConsoleLogSettings::read(directory);
        QCOMPARE(s.group, group);
        QCOMPARE(s.host, host);
        QCOMPARE(s.database, database);
    }
};

QTEST_GUILESS_MAIN(TestConsoleLink)
#include "tst_consolelink.moc"
