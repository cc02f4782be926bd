#include "KlubFixtures.h"
#include "KlubMapFile.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>
#include <vector>

using KlubFixtures::Entry;
Q_DECLARE_METATYPE(QVector<Entry>)

namespace {

constexpr quint32 Largest = std::numeric_limits<quint32>::max();

// Parses a copy of exactly `length` bytes, so a read past the end reaches the sanitizer.
int parse(KlubMapFile &f, const QByteArray &bytes, int length)
{
    std::vector<uchar> exact(bytes.constData(), bytes.constData() + length);
    return f.Parse(exact.data(), length);
}

} // namespace

class TstKlubMapFile : public QObject
{
    Q_OBJECT

private slots:
    void shortFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("count");
        const QByteArray none = KlubFixtures::file({});
        const QByteArray one = KlubFixtures::file({{1, 2, 3}});
        QTest::newRow("empty") << none << 0 << 1 << 0;
        QTest::newRow("40 bytes") << none + QByteArray(10, 0) << 40 << 1 << 0;
        QTest::newRow("header alone, no entries") << none << 41 << 0 << 0;
        QTest::newRow("one entry counted, 87 bytes") << one << 87 << 2 << 0;
        QTest::newRow("one entry, 88 bytes") << one << 88 << 0 << 1;
        QTest::newRow("65535 counted, two present")
            << KlubFixtures::file({{1, 2, 3}, {4, 5, 6}}, 65535) << 135 << 2 << 0;
    }
    void shortFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QFETCH(int, result);
        QFETCH(int, count);
        KlubMapFile f;
        QCOMPARE(parse(f, bytes, length), result);
        QCOMPARE(f.Point_Count(), count);
    }

    void entriesInFileOrder()
    {
        const QVector<Entry> entries = {
            {-5, 100000000, 0}, {7, 0, 0}, {2147483647, 97302105, 65653468}, {0, 0, 4000000000u}};
        // Record area behind the entries is left alone.
        const QByteArray bytes = KlubFixtures::file(entries, -1, 614);
        KlubMapFile f;
        QCOMPARE(parse(f, bytes, bytes.size()), 0);
        QCOMPARE(f.Point_Count(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const QWayPoint p = f.Get_Point(i);
            QCOMPARE(p.picket, entries.at(i).id);
            QCOMPARE(p.latitude, qint64(entries.at(i).latitude));
            QCOMPARE(p.longitude, qint64(entries.at(i).longitude));
            QVERIFY(p.text.isEmpty());
        }
        // Zeros take no part in the bounds; the margin is 10000 on each side.
        QCOMPARE(f.Get_Min_Latitude(), 97302105u - 10000);
        QCOMPARE(f.Get_Max_Latitude(), 100000000u + 10000);
        QCOMPARE(f.Get_Min_Longitude(), 65653468u - 10000);
        QCOMPARE(f.Get_Max_Longitude(), 4000000000u + 10000);
    }

    void boundsWrap_data()
    {
        QTest::addColumn<QVector<Entry>>("entries");
        QTest::addColumn<QVector<quint32>>("bounds"); // min/max latitude, min/max longitude
        QTest::newRow("no entries")
            << QVector<Entry>{} << QVector<quint32>{Largest - 10000, 10000, Largest - 10000, 10000};
        QTest::newRow("no latitude")
            << QVector<Entry>{{1, 0, 500000}}
            << QVector<quint32>{Largest - 10000, 10000, 490000, 510000};
        QTest::newRow("margins wrap")
            << QVector<Entry>{{1, 5000, Largest - 5000}}
            << QVector<quint32>{Largest - 4999, 15000, Largest - 15000, 4999};
    }
    void boundsWrap()
    {
        QFETCH(QVector<Entry>, entries);
        QFETCH(QVector<quint32>, bounds);
        const QByteArray bytes = KlubFixtures::file(entries);
        KlubMapFile f;
        QCOMPARE(parse(f, bytes, bytes.size()), 0);
        QCOMPARE((QVector<quint32>{f.Get_Min_Latitude(), f.Get_Max_Latitude(),
                                   f.Get_Min_Longitude(), f.Get_Max_Longitude()}),
                 bounds);
    }

    void pointBeyondCount()
    {
        const QByteArray bytes = KlubFixtures::file({{9, 10, 11}});
        KlubMapFile f;
        QCOMPARE(parse(f, bytes, bytes.size()), 0);
        for (int index : {1, 2, 65535, -1, std::numeric_limits<int>::min()}) {
            const QWayPoint p = f.Get_Point(index);
            QCOMPARE(p.picket, 0);
            QCOMPARE(p.latitude, qint64(0));
            QCOMPARE(p.longitude, qint64(0));
        }
        // An unparsed file has nothing.
        QCOMPARE(KlubMapFile().Get_Point(0).picket, 0);
    }

    // Damaged and foreign files: whatever the bytes, nothing is read outside them and an
    // accepted file holds exactly the entries its header counts.
    void damagedFiles()
    {
        const QByteArray good = KlubFixtures::file({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, -1, 20);
        for (int length = 0; length <= good.size(); ++length) {
            KlubMapFile f;
            const int result = parse(f, good, length);
            QCOMPARE(result, length <= 40 ? 1 : length < 41 + 3 * 47 ? 2 : 0);
        }
        QRandomGenerator random(4242);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes(int(random.bounded(600)), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            if (bytes.size() > 16 && round % 2 == 0)
                qToLittleEndian<quint16>(quint16(random.bounded(12)), bytes.data() + 15);
            KlubMapFile f;
            const int result = parse(f, bytes, bytes.size());
            if (result == 0) {
                const int count = qFromLittleEndian<quint16>(bytes.constData() + 15);
                QVERIFY(bytes.size() >= 41 + 47 * count);
                QCOMPARE(f.Point_Count(), count);
            } else {
                QCOMPARE(f.Point_Count(), 0);
            }
        }
    }

    void gpsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("latitude");
        QTest::addColumn<quint64>("longitude");
        QTest::addColumn<int>("north");
        QTest::addColumn<int>("west");
        const quint64 lat = 97302105, lon = 65653468; // 55°45' and 37°37'
        QTest::newRow("worked example")
            << QString::fromUtf8("N 55° 45.0000’ E  37° 37.0000’") << lat << lon << 1 << 0;
        QTest::newRow("south and west, same values")
            << QString::fromUtf8("S 55° 45.0000’ W  37° 37.0000’") << lat << lon << 0 << 1;
        QTest::newRow("north and west")
            << QString::fromUtf8("N 55° 45.0000’ W  37° 37.0000’") << lat << lon << 1 << 1;
        QTest::newRow("default text")
            << QString::fromUtf8("N 0° 0.0000’ E  0° 0.0000’") << quint64(0) << quint64(0) << 1
            << 0;
        QTest::newRow("blanks anywhere")
            << QString::fromUtf8(" N5 5 °4 5. 0 0’E 3 7°  37 .0’ ") << lat << lon << 1 << 0;
        QTest::newRow("no degree sign: whole degrees")
            << QString::fromUtf8("N 55’ E 37’") << quint64(95993108) << quint64(64577182) << 1
            << 0;
        QTest::newRow("no minute sign: no longitude")
            << QString::fromUtf8("N 55° 45") << lat << quint64(0) << 1 << 0;
        QTest::newRow("minutes without degrees")
            << QString::fromUtf8("S ° 30’ W °’") << quint64(872664) << quint64(0) << 0 << 1;
        QTest::newRow("empty") << QString() << quint64(0) << quint64(0) << 0 << 0;
        QTest::newRow("not a number")
            << QString::fromUtf8("Nx° y’ E z°’") << quint64(0) << quint64(0) << 1 << 0;
        QTest::newRow("negative degrees give none")
            << QString::fromUtf8("N -55° 45’ E 37° 37’") << quint64(0) << lon << 1 << 0;
    }
    void gpsText()
    {
        QFETCH(QString, text);
        QFETCH(quint64, latitude);
        QFETCH(quint64, longitude);
        QFETCH(int, north);
        QFETCH(int, west);
        const GpsTextCoordinates c = Convert_GPS_Text(text);
        QCOMPARE(c.latitude, latitude);
        QCOMPARE(c.longitude, longitude);
        QCOMPARE(int(c.north), north);
        QCOMPARE(int(c.west), west);
    }
};

QTEST_APPLESS_MAIN(TstKlubMapFile)
#include "tst_klubmapfile.moc"
