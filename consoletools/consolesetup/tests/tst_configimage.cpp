#include "ConfigImage.h"
#include "ConsoleSimulator.h"

#include <QTest>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace {

QByteArray bytesAt(const ConfigImage &image, int offset, int length)
{
    return QByteArray(reinterpret_cast<const char *>(image.data() + offset), length);
}

} // namespace

class TestConfigImage : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("leading zeros") << "192.168.001.010" << QByteArray::fromHex("c0a8010a");
        QTest::newRow("plain") << "192.168.1.10" << QByteArray::fromHex("c0a8010a");
        QTest::newRow("saturates") << "256.1.1.1" << QByteArray::fromHex("ff010101");
        QTest::newRow("fifth part dropped") << "1.2.3.4.5" << QByteArray::fromHex("01020304");
        QTest::newRow("blanks and letters skipped") << "10. 1 .x2.300"
                                                    << QByteArray::fromHex("0a0102ff");
        QTest::newRow("mask blanks") << "10 .1  .2  .3  " << QByteArray::fromHex("0a010203");
        QTest::newRow("missing part") << "1.2.3" << QByteArray::fromHex("01020300");
        QTest::newRow("empty") << "" << QByteArray::fromHex("00000000");
        QTest::newRow("Cyrillic only") << "адрес" << QByteArray::fromHex("00000000");
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        ConfigImage image = ConfigImage::factory();
        image.QStrToIP4(text, ConfigImage::GatewayAt);
        QCOMPARE(bytesAt(image, ConfigImage::GatewayAt, 4).toHex(), bytes.toHex());
        // Nothing beside the field changes.
        QCOMPARE(bytesAt(image, 0, ConfigImage::GatewayAt),
                 bytesAt(ConfigImage::factory(), 0, ConfigImage::GatewayAt));
        QCOMPARE(bytesAt(image, 28, ConfigImage::kSize - 28),
                 bytesAt(ConfigImage::factory(), 28, ConfigImage::kSize - 28));
        QCOMPARE(QStrToHostAddr(text).toIPv4Address(), qFromBigEndian<quint32>(bytes.constData()));
    }

    void addressTextAtTheEnd()
    {
        ConfigImage image;
        image[2300] = 1;
        image[2301] = 2;
        image[2302] = 3;
        image[2303] = 4;
        QCOMPARE(image.IP4ToQStr(2300), QStringLiteral("1.2.3.4"));
        QCOMPARE(image.IP4ToQStr(2301), QStringLiteral("ОШИБКА! (IP4ToQStr, offset=2301)"));
        QCOMPARE(image.IP4ToQStr(0xFFFFFFFFu),
                 QStringLiteral("ОШИБКА! (IP4ToQStr, offset=4294967295)"));
        // A write past the end stores nothing.
        const ConfigImage before = image;
        image.QStrToIP4(QStringLiteral("9.9.9.9"), 2301);
        image.QStrToDmrId(QStringLiteral("7"), 2302);
        image.setText(QStringLiteral("name"), 2300, 12, 0);
        QVERIFY(image == before);
        QCOMPARE(image.text(2300, 12), QString());
    }

    void dmrIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "2501234" << QByteArray::fromHex("722a2600") << "2501234";
        QTest::newRow("negative") << "-5" << QByteArray::fromHex("00000000") << "0";
        QTest::newRow("too large") << "20000000" << QByteArray::fromHex("ffffff00") << "16777215";
        QTest::newRow("one too large") << "16777216" << QByteArray::fromHex("ffffff00")
                                       << "16777215";
        QTest::newRow("letters") << "12a4" << QByteArray::fromHex("00000000") << "0";
        QTest::newRow("comma inside") << "2501234,Иванов" << QByteArray::fromHex("00000000") << "0";
        QTest::newRow("empty") << "" << QByteArray::fromHex("00000000") << "0";
    }
    void dmrIds()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        ConfigImage image;
        std::memset(image.data() + ConfigImage::DmrBookAt, 0xEE, 16);
        image.QStrToDmrId(text, ConfigImage::DmrBookAt);
        QCOMPARE(bytesAt(image, ConfigImage::DmrBookAt, 4).toHex(), bytes.toHex());
        QCOMPARE(bytesAt(image, ConfigImage::DmrBookAt + 4, 12), QByteArray(12, '\xEE'));
        QCOMPARE(image.DmrIdToQStr(ConfigImage::DmrBookAt), shown);
    }

    void dmrIdIgnoresTopByte()
    {
        ConfigImage image;
        std::memcpy(image.data() + 800, "\xFF\x12\x34\x56", 4);
        QCOMPARE(image.DmrIdToQStr(800), QStringLiteral("3412735"));
    }

    void namesInTheImage()
    {
        ConfigImage image;
        image.setText(QStringLiteral("Диспетчер-12"), ConfigImage::RadioBookAt + 4, 12, 0);
        QCOMPARE(bytesAt(image, ConfigImage::RadioBookAt + 4, 12),
                 ConsoleSimulator::toCp866(QStringLiteral("Диспетчер-12")));
        // The next entry's address follows without a terminator and does not run into the name.
        image.QStrToIP4(QStringLiteral("1.2.3.4"), ConfigImage::RadioBookAt + 16);
        QCOMPARE(image.text(ConfigImage::RadioBookAt + 4, 12), QStringLiteral("Диспетчер-12"));
        image.setText(QStringLiteral("SIP User Name 20chr"), ConfigImage::SipNameAt, 16, 1);
        QCOMPARE(bytesAt(image, ConfigImage::SipNameAt, 16),
                 QByteArray("sipusername20") + QByteArray(3, '\0'));
    }

    void factoryTemplate()
    {
        const ConfigImage &f = ConfigImage::factory();
        QCOMPARE(bytesAt(f, 0, 16).toHex(), QByteArray("PS_KALVIS \0\0\xFF\xFF\xFF\xFF", 16).toHex());
        QCOMPARE(f.word16(ConfigImage::SipPortAt), quint16(5060));
        QCOMPARE(bytesAt(f, 130, 2).toHex(), QByteArray("c413"));
        QCOMPARE(bytesAt(f, ConfigImage::PbxPasswordAt, 32),
                 QByteArray("The password has never been set."));
        const QByteArray nonce = bytesAt(f, ConfigImage::PbxNonceAt, 8);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(QString::fromLatin1(nonce)).hasMatch(),
                 nonce.constData());
        // Every option index 0 except the silence detector and the screen saver.
        for (int offset = 16; offset < ConfigImage::kSize; ++offset) {
            if (offset == ConfigImage::SipPortAt || offset == ConfigImage::SipPortAt + 1 ||
                (offset >= ConfigImage::PbxNonceAt && offset < ConfigImage::PbxPasswordAt + 32))
                continue;
            const int expected = offset == 76 ? 3 : offset == 77 ? 2 : offset == 79 ? 3 : 0;
            QVERIFY2(f[offset] == expected, qPrintable(QString::number(offset)));
        }
    }

    void timeStamp()
    {
        const QString stamp = Time_Stamp_Str();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} ([1-9]?\\d):\\d\\d:\\d\\d$"))
                     .match(stamp)
                     .hasMatch(),
                 qPrintable(stamp));
    }
};

QTEST_GUILESS_MAIN(TestConfigImage)
#include "tst_configimage.moc"
