// Names in a message: however many there are and however long each is, the text stays short,
// and an empty name is shown as such.
#include "text/NameList.h"

#include <QTest>

class TestNameList : public QObject
{
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString sixty(NameList::Longest, QChar(0x0416));
        QTest::newRow("empty") << QString() << "(без имени)";
        QTest::newRow("short") << "Ст. Южная" << "Ст. Южная";
        QTest::newRow("at the bound") << sixty << sixty;
        QTest::newRow("a million characters")
            << QString(1000000, QChar(0x0416)) << sixty + QChar(0x2026);
        // A character beyond the first plane astride the bound stays whole, outside the cut.
        const QString train = QStringLiteral("\U0001F682");
        QTest::newRow("surrogate pair at the bound")
            << sixty.left(NameList::Longest - 1) + train + "x"
            << sixty.left(NameList::Longest - 1) + QChar(0x2026);
        QTest::newRow("surrogate pair within")
            << sixty.left(NameList::Longest - 2) + train + "x"
            << sixty.left(NameList::Longest - 2) + train + QChar(0x2026);
    }

    void shown()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(NameList::shown(name), text);
    }

    void brief_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("text");
        QTest::newRow("40 000 unnamed")
            << QStringList(QVector<QString>(40000, QStringLiteral("")).toList()) << QString()
            << QStringList(QVector<QString>(10, QStringLiteral("(без имени)")).toList())
                       .join(", ") +
                   " и ещё 39990";
        QTest::newRow("long names, quoted")
            << QStringList{QString(5000, 'a'), QString(), "б"} << "'"
            << "'" + QString(NameList::Longest, 'a') + QChar(0x2026) + "', '(без имени)', 'б'";
        QTest::newRow("none") << QStringList() << "'" << QString();
    }

    void brief()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, quote);
        QFETCH(QString, text);
        QCOMPARE(NameList::brief(names, quote), text);
    }
};

QTEST_MAIN(TestNameList)
#include "tst_namelist.moc"
