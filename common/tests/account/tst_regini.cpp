#include "account/RegIni.h"
#include "platform/Registry.h"

#include "FreshRegistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes built by hand, independent of QDataStream, so a fault shared by writer and reader shows.
QByteArray be32(quint32 v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
    return b;
}

QByteArray str(const char *ascii)
{
    QByteArray b = be32(quint32(qstrlen(ascii) * 2));
    for (const char *p = ascii; *p; ++p) {
        b.append('\0');
        b.append(*p);
    }
    return b;
}

QByteArray absent()
{
    return be32(0xFFFFFFFFu);
}

} // namespace

class TestRegIni : public QObject
{
    Q_OBJECT
private:
    FreshRegistry m_registry;
    QTemporaryDir m_dir;
    QString m_location;

    QByteArray fileBytes()
    {
        QFile f(RegIni::path(m_location));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    void writeFile(const QByteArray &bytes)
    {
        QFile f(RegIni::path(m_location));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

    // The settings of the worked example, as the dialog's first apply leaves them.
    void writeWorkedExample()
    {
        Registry::setValue("Zelkon", "Location", m_location);
        const QList<QPair<const char *, const char *>> values = {
            {"MainP", "19421696"}, {"MonP", "41971715"}, {"ConfP", "4124"}, {"MEP", "31"},
            {"UEP", "0"},          {"PHM", "0"},         {"PAM", "5"},      {"SoundWay", ""},
            {"IPESMA1", ""},       {"IPESMA2", ""}};
        for (const auto &v : values)
            Registry::setValue("Zelkon", v.first, v.second);
        Registry::setValue("Zelkon", "MonAC", "00:00:00");
        Registry::setValue("Zelkon", "aupd", "60");
        // LastMap is absent: no map was opened with "open the last map" on.
    }

    static QByteArray workedExampleBytes()
    {
        return str("4124") + str("") + str("") + str("19421696") + str("31") + str("41971715") +
               str("") + str("0") + absent() + str("60") + str("0") + str("5");
    }

private slots:
    void init()
    {
        static int n = 0;
        m_registry.next();
        m_location = m_dir.filePath(QStringLiteral("install%1").arg(++n));
        QVERIFY(QDir().mkpath(m_location));
    }

    void valuesInFileOrder()
    {
        QCOMPARE(RegIni::valueNames(),
                 (QStringList{"ConfP", "IPESMA1", "IPESMA2", "MainP", "MEP", "MonP", "SoundWay",
                              "UEP", "LastMap", "aupd", "PHM", "PAM"}));
        QCOMPARE(RegIni::path("/opt/zelkon"), QStringLiteral("/opt/zelkon/reg.ini"));
    }

    void workedExampleIsWrittenByteExact()
    {
        writeWorkedExample();
        QString error;
        QVERIFY2(RegIni::save("Zelkon", &error), qPrintable(error));
        QCOMPARE(fileBytes(), workedExampleBytes());
    }

    void readBackKeepsAbsentAndEmptyApart()
    {
        writeFile(workedExampleBytes());
        bool complete = false;
        const QStringList texts = RegIni::decode(fileBytes(), &complete);
        QVERIFY(complete);
        QCOMPARE(texts.size(), 12);
        QCOMPARE(texts[0], QStringLiteral("4124"));
        QVERIFY(!texts[1].isNull()); // IPESMA1: empty
        QVERIFY(texts[1].isEmpty());
        QVERIFY(texts[8].isNull()); // LastMap: absent
        QCOMPARE(texts[11], QStringLiteral("5"));
        // A Cyrillic text goes through as UTF-16.
        QStringList more = texts;
        more[8] = QStringLiteral("Карта «Север»");
        QCOMPARE(RegIni::decode(RegIni::encode(more)), more);
    }

    void restoreWritesTheRegistry()
    {
        writeFile(workedExampleBytes());
        Registry::setValue("Zelkon", "LastMap", "Участок 2");
        Registry::setValue("Zelkon", "MainP", "1");
        QCOMPARE(RegIni::restore("Zelkon", m_location), RegIni::RestoreResult::Restored);
        QCOMPARE(Registry::value("Zelkon", "MainP"), QStringLiteral("19421696"));
        QCOMPARE(Registry::value("Zelkon", "PAM"), QStringLiteral("5"));
        const QString empty = Registry::value("Zelkon", "SoundWay");
        QVERIFY(!empty.isNull() && empty.isEmpty());
        // Absent in the file: the registry keeps what it has.
        QCOMPARE(Registry::value("Zelkon", "LastMap"), QStringLiteral("Участок 2"));
    }

    void damagedFileRestoresOnlyWholeValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("whole");
        const QByteArray good = workedExampleBytes();
        const QByteArray fourValues = str("4124") + str("") + str("") + str("19421696");
        QTest::newRow("cut after four values") << fourValues << 4;
        QTest::newRow("cut inside a count") << fourValues + QByteArray("\0\0", 2) << 4;
        QTest::newRow("cut inside a text") << fourValues + be32(4) +
                                                  QByteArray("\0"
                                                             "3",
                                                             2)
                                           << 4;
        QTest::newRow("count beyond the end") << fourValues + be32(0x7FFFFFF0u) << 4;
        QTest::newRow("odd count") << fourValues + be32(3) +
                                          QByteArray("\0"
                                                     "3\0",
                                                     3)
                                   << 4;
        QTest::newRow("empty file") << QByteArray() << 0;
    }

    void damagedFileRestoresOnlyWholeValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, whole);
        writeFile(bytes);
        Registry::setValue("Zelkon", "MonP", "45629443");
        Registry::setValue("Zelkon", "MainP", "1");
        bool complete = true;
        QCOMPARE(RegIni::decode(bytes, &complete).size(), whole);
        QVERIFY(!complete);
        QCOMPARE(RegIni::restore("Zelkon", m_location), RegIni::RestoreResult::Damaged);
        // Nothing after the damage is blanked.
        QCOMPARE(Registry::value("Zelkon", "MonP"), QStringLiteral("45629443"));
        QCOMPARE(Registry::value("Zelkon", "MainP"),
                 whole >= 4 ? QStringLiteral("19421696") : QStringLiteral("1"));
    }

    void missingFileChangesNothing()
    {
        Registry::setValue("Zelkon", "MainP", "1");
        QCOMPARE(RegIni::restore("Zelkon", m_location), RegIni::RestoreResult::Missing);
        QCOMPARE(Registry::value("Zelkon", "MainP"), QStringLiteral("1"));
    }

    void unwritableFileIsReportedAndOldCopyKept()
    {
        writeWorkedExample();
        writeFile(QByteArray("old copy"));
        // The installation directory is gone: nothing can be written there.
        Registry::setValue("Zelkon", "Location", m_location + "/missing");
        QString error;
        QVERIFY(!RegIni::save("Zelkon", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(), QByteArray("old copy"));
        // Without a Location no file is written at all.
        Registry::setValue("Zelkon", "Location", "");
        QVERIFY(!RegIni::save("Zelkon", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRegIni)
#include "tst_regini.moc"
