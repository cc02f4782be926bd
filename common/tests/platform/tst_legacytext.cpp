#include "platform/LegacyText.h"

#include <QtTest>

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
