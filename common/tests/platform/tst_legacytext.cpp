#include "platform/LegacyText.h"

#include <QTextCodec>
#include <QTest>

class TestLegacyText : public QObject
{
    Q_OBJECT
private slots:
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QCOMPARE(LegacyText::encode(LegacyText::decode(all)), all);
        QCOMPARE(LegacyText::encode866(LegacyText::decode866(all)), all);
        QCOMPARE(LegacyText::decode(all).size(), 256);
    }

    // Texts with characters outside the page, mixed with ones inside it, come out as the codec
    // itself gives them, in both directions.
    void sameAsTheCodec_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString("");
        QTest::newRow("ascii") << QStringLiteral("1.3.6.1.4.1.99.1.0 kestrel");
        QTest::newRow("cyrillic and signs") << QStringLiteral("Станция №5 — «Южная» €");
        QTest::newRow("outside the page") << QStringLiteral("Ж中ж");
        QTest::newRow("outside the plane") << QStringLiteral("a\U0001F600b");
    }

    void sameAsTheCodec()
    {
        QFETCH(QString, text);
        QCOMPARE(LegacyText::encode(text), LegacyText::codec1251()->fromUnicode(text));
        QCOMPARE(LegacyText::encode866(text), LegacyText::codec866()->fromUnicode(text));
        const QByteArray bytes = LegacyText::encode(text);
        QCOMPARE(LegacyText::decode(bytes), LegacyText::codec1251()->toUnicode(bytes));
        QCOMPARE(LegacyText::decode866(bytes), LegacyText::codec866()->toUnicode(bytes));
    }

    void knownLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("cp1251");
        QTest::addColumn<QByteArray>("cp866");
        QTest::newRow("А я") << QStringLiteral("Ая") << QByteArray("\xC0\xFF") << QByteArray("\x80\xEF");
        QTest::newRow("Ё ё") << QStringLiteral("Ёё") << QByteArray("\xA8\xB8") << QByteArray("\xF0\xF1");
        QTest::newRow("ascii") << QStringLiteral("kestrel 1.2") << QByteArray("kestrel 1.2")
                               << QByteArray("kestrel 1.2");
        QTest::newRow("№") << QStringLiteral("№") << QByteArray("\xB9") << QByteArray("\xFC");
    }

    void knownLetters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, cp1251);
        QFETCH(QByteArray, cp866);
        QCOMPARE(LegacyText::encode(text), cp1251);
        QCOMPARE(LegacyText::decode(cp1251), text);
        QCOMPARE(LegacyText::encode866(text), cp866);
        QCOMPARE(LegacyText::decode866(cp866), text);
    }
};

QTEST_GUILESS_MAIN(TestLegacyText)
#include "tst_legacytext.moc"
