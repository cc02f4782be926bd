#include "MapFile.h"

#include "map/QRVSMap.h"
#include "text/NameList.h"

#include "CraftedPng.h"

#include <QBuffer>
#include <QSet>
#include <QtEndian>
#include <QTest>

namespace {

// A map file written by hand, value by value, in the file's big-endian kinds.
struct Bytes
{
    QByteArray data;
    Bytes &i8(qint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes &i32(qint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes &i64(qint64 v)
    {
        char b[8];
        qToBigEndian(v, b);
        data.append(b, 8);
        return *this;
    }
    Bytes &text(const QString &s)
    {
        i32(qint32(s.size() * 2));
        for (QChar ch : s) {
            data.append(char(ch.unicode() >> 8));
            data.append(char(ch.unicode() & 0xFF));
        }
        return *this;
    }
    Bytes &list(const QVector<qint32> &v)
    {
        i32(v.size());
        for (qint32 x : v)
            i32(x);
        return *this;
    }
    Bytes &zeros(int n)
    {
        data.append(QByteArray(n, '\0'));
        return *this;
    }
};

QVector<StationPrototype> types()
{
    QVector<StationPrototype> out;
    for (auto t : {qMakePair(3, QStringLiteral("Станция")),
                   qMakePair(200, QStringLiteral("КД3/9-СРС"))}) {
        StationPrototype p;
        p.Set_Type_Number(t.first);
        p.Set_Name(t.second);
        out << p;
    }
    return out;
}

// Header without a picture (background shown 1, 1000 x 800 at 120 %), two circles, two
// elements with circles, type names and negative label offsets, one link, and the coordinate
// records of two elements with two and three pickets.
Bytes handMade()
{
    Bytes b;
    b.text(QStringLiteral("Участок")).text(QStringLiteral("vers: 1.0")).i32(0).i8(1).i32(1000)
        .i32(800).i32(120);
    b.i32(2);
    b.i32(4).text(QStringLiteral("Север")).i32(0).i32(0).i32(0);
    b.i32(9).text(QStringLiteral("Юг")).i32(15).i32(-3).i32(7);
    b.i32(2);
    b.i64(10).text(QStringLiteral("Пост 1")).list({9, 4}).text(QStringLiteral("Станция"))
        .i32(0x0100000A).i32(0x0200000A).i32(5).i8(0).i8(-1).i32(100).i32(120).i32(0).i32(-7)
        .i32(-4).i32(11).i64(qint64(1) << 40);
    b.i64(11).text(QStringLiteral("Пост 2")).list({}).text(QStringLiteral("КД3/9-СРС"))
        .i32(0x0300000A).i32(0).i32(0).i8(1).i8(3).i32(300).i32(200).i32(0).i32(0).i32(0)
        .i32(0).i64(0);
    b.i32(1);
    b.i32(0).i32(0x0100000A).i32(0x0300000A);
    b.i32(2);
    b.i64(10).text(QStringLiteral("N 55°")).i32(12).list({120, -5});
    b.i64(11).text(QStringLiteral("N 56°")).i32(28).zeros(12).list({1, 2, 3});
    return b;
}

} // namespace

// The map file's codec against files written by hand from the file's tables.
class TestChartmakerFile : public QObject
{
    Q_OBJECT

private slots:
    void readsHandMadeFile()
    {
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(handMade().data, t);
        QVERIFY(loaded.map);
        const QRVSMap &m = *loaded.map;
        QVERIFY(loaded.unknownTypes.isEmpty());
        QCOMPARE(m.Get_Name(), QStringLiteral("Участок"));
        QCOMPARE(m.Get_Image_Visible(), quint8(1));
        QVERIFY(m.Get_Background().isNull());
        QCOMPARE(m.Get_Width(), 1000);
        QCOMPARE(m.Get_Scale(), 120);
        QCOMPARE(m.Krug_Count(), 2);
        QCOMPARE(m.Get_Krug(1)->Get_Name_Pos(), QPoint(-3, 7));
        QCOMPARE(m.Stantion_Count(), 2);
        const QStantion *a = m.Get_Stantion(0);
        QCOMPARE(a->Get_Krug_List(), QList<const QKrug *>({m.Get_Krug(1), m.Get_Krug(0)}));
        QCOMPARE(a->Get_Type(), quint8(3));
        QCOMPARE(a->Get_Count_Diap(), quint8(255));
        QCOMPARE(a->Get_Name_Pos(), QPoint(-7, -4));
        QCOMPARE(a->Get_Ref_Geo_El(), qint64(1) << 40);
        QCOMPARE(a->Get_State(), quint8(1));
        QCOMPARE(a->Get_GPS(), QStringLiteral("N 55°"));
        QCOMPARE(a->Piket_Count(), 2);
        QCOMPARE(a->Get_Piket(1), -5);
        const QStantion *b = m.Get_Stantion(1);
        QCOMPARE(b->Get_Type(), quint8(200));
        QCOMPARE(b->Get_State(), quint8(0));
        QCOMPARE(b->Piket_Count(), 3);
        QCOMPARE(b->Get_Piket(2), 3);
        QCOMPARE(m.Soed_Count(), 1);
        QCOMPARE(m.Get_Soed(0)->Get_Stantion2(), qint32(0x0300000A));
        QVERIFY(!m.Get_Soed(0)->Is_Visible());
    }

    void writesHandMadeFile()
    {
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(handMade().data, t);
        QVERIFY(loaded.map);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(MapFile::write(out, *loaded.map, t, true));
        // The link's ends are no drawn elements here: both 0.
        QByteArray expected = handMade().data;
        const int link = expected.indexOf(QByteArray::fromHex("000000000100000a0300000a"));
        QVERIFY(link > 0);
        expected.replace(link + 4, 8, QByteArray(8, '\0'));
        QCOMPARE(out.data().toHex(), expected.toHex());
    }

    // A map with nothing in it: the header and four counts of 0, read and written back.
    void headerOnly()
    {
        Bytes b;
        b.text(QStringLiteral("Пустая")).text(QStringLiteral("2")).i32(0).i8(0).i32(640)
            .i32(480).i32(75).i32(0).i32(0).i32(0).i32(0);
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QVERIFY(loaded.map);
        QCOMPARE(loaded.map->Get_Name(), QStringLiteral("Пустая"));
        QCOMPARE(loaded.map->Get_Height(), 480);
        QCOMPARE(loaded.map->Get_Scale(), 75);
        QCOMPARE(loaded.map->Krug_Count() + loaded.map->Stantion_Count() +
                     loaded.map->Soed_Count(),
                 0);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(MapFile::write(out, *loaded.map, t, false));
        QCOMPARE(out.data().toHex(), b.data.toHex());
    }

    void readsAliasesUnknownTypesAndDrops_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<int>("elements");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("alias") << "КД(СРС)" << qint64(5) << 1 << QStringList();
        QTest::newRow("unknown name") << "Нет" << qint64(5) << 1 << QStringList{"Новый"};
        QTest::newRow("uid 0 dropped silently") << "Нет" << qint64(0) << 0 << QStringList();
    }

    void readsAliasesUnknownTypesAndDrops()
    {
        QFETCH(QString, typeName);
        QFETCH(qint64, uid);
        QFETCH(int, elements);
        QFETCH(QStringList, unknown);
        Bytes b;
        b.text(QStringLiteral("М")).text(QString()).i32(0).i8(0).i32(10).i32(10).i32(100).i32(0);
        b.i32(1).i64(uid).text(QStringLiteral("Новый")).list({}).text(typeName).i32(1).i32(0)
            .i32(0).i8(0).i8(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i64(0);
        b.i32(0).i32(0);
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QVERIFY(loaded.map);
        QCOMPARE(loaded.map->Stantion_Count(), elements);
        QCOMPARE(loaded.unknownTypes, unknown);
        if (elements)
            QCOMPARE(loaded.map->Get_Stantion(0)->Get_Type(),
                     quint8(unknown.isEmpty() ? 200 : 3));
    }

    // A second circle of a name already read is dropped: its id then names no circle. A second
    // element of a name already read refuses the file, naming the name: the map holds one
    // element of a name, and a save would give the dropped one's stored row to the other.
    void duplicateNames_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("names of their own") << "Пост 2" << QString();
        QTest::newRow("one name")
            << "Пост" << "Ошибка открытия карты: в файле несколько станций с названием «Пост»";
    }

    void duplicateNames()
    {
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        Bytes b;
        b.text(QStringLiteral("М")).text(QString()).i32(0).i8(0).i32(10).i32(10).i32(100);
        b.i32(2);
        b.i32(4).text(QStringLiteral("Север")).i32(0).i32(0).i32(0);
        b.i32(5).text(QStringLiteral("Север")).i32(1).i32(2).i32(3);
        b.i32(2);
        for (qint64 uid : {10, 11})
            b.i64(uid).text(uid == 10 ? QStringLiteral("Пост") : second).list({5, 4})
                .text(QStringLiteral("Станция")).i32(qint32(uid)).i32(0).i32(0).i8(0).i8(0)
                .i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i64(0);
        b.i32(0);
        b.i32(2);
        b.i64(10).text(QStringLiteral("A")).i32(8).list({1});
        b.i64(11).text(QStringLiteral("B")).i32(16).zeros(8).list({2});
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QCOMPARE(loaded.refusal, refusal);
        QCOMPARE(!loaded.map, !refusal.isEmpty());
        if (!loaded.map)
            return;
        const QRVSMap &m = *loaded.map;
        QCOMPARE(m.Krug_Count(), 1);
        QCOMPARE(m.Get_Krug(0)->Get_Id(), 4u);
        QCOMPARE(m.Stantion_Count(), 2);
        const QStantion *e = m.Get_Stantion(0);
        QCOMPARE(e->Get_Uid(), qint64(10));
        QCOMPARE(e->Get_Krug_List(), QList<const QKrug *>({m.Get_Krug(0)}));
        QCOMPARE(e->Get_GPS(), QStringLiteral("A"));
        QCOMPARE(e->Piket_Count(), 1);
        QCOMPARE(e->Get_Piket(0), 1);
        QCOMPARE(m.Get_Stantion(1)->Get_GPS(), QStringLiteral("B"));
    }

    // 40 000 circles (every tenth under a name already read, so refused) and one element
    // listing 100 000 circle ids, ids of refused circles, of no circle and repeats among them:
    // the element gets each circle once, in the order of its first id. Read in one pass.
    void manyCircles()
    {
        constexpr int Circles = 40000;
        Bytes b;
        b.text(QStringLiteral("Большая")).text(QString()).i32(0).i8(0).i32(10).i32(10).i32(100);
        b.i32(Circles);
        for (int k = 0; k < Circles; ++k) {
            const int named = k % 10 == 9 ? k - 1 : k;
            b.i32(k + 1).text(QStringLiteral("Круг %1").arg(named)).i32(0).i32(0).i32(0);
        }
        QVector<qint32> ids;
        for (int i = 0; i < 100000; ++i)
            ids << qint32((qint64(i) * 7919) % 45000) + 1;
        b.i32(1);
        b.i64(1).text(QStringLiteral("Пост")).list(ids).text(QStringLiteral("Станция")).i32(1)
            .i32(0).i32(0).i8(0).i8(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i64(0);
        b.i32(0).i32(0);
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QVERIFY(loaded.map);
        const QRVSMap &m = *loaded.map;
        QCOMPARE(m.Krug_Count(), Circles - Circles / 10);
        QCOMPARE(m.Krug_Index_By_Name(QStringLiteral("Круг 8")), 8);
        QCOMPARE(m.Krug_Index_By_Name(QStringLiteral("Круг 9")), -1);
        QCOMPARE(m.Krug_Index_By_Id(40000), -1); // its name was taken
        QCOMPARE(m.Krug_Index_By_Id(39999), m.Krug_Count() - 1);

        QList<const QKrug *> expected;
        QSet<qint32> seen;
        for (qint32 id : ids) {
            const bool refused = id > Circles || id % 10 == 0;
            if (refused || seen.contains(id))
                continue;
            seen.insert(id);
            expected << m.Get_Krug(id - 1 - (id - 1) / 10);
        }
        QCOMPARE(m.Stantion_Count(), 1);
        const QList<const QKrug *> krugs = m.Get_Stantion(0)->Get_Krug_List();
        QCOMPARE(krugs.size(), expected.size());
        QVERIFY(krugs == expected);
        QCOMPARE(krugs.first()->Get_Id(), 1u);
    }

    // 40 000 elements, every tenth under the uid of the one before, and coordinate records
    // for a few uids: every record lands on the first element of its uid, and a record of a
    // uid that no element has changes nothing.
    void manyElements()
    {
        constexpr int Elements = 40000;
        Bytes b;
        b.text(QStringLiteral("Большая")).text(QString()).i32(0).i8(0).i32(10).i32(10).i32(100);
        b.i32(0);
        b.i32(Elements);
        for (int i = 0; i < Elements; ++i) {
            const qint64 uid = i % 10 == 9 ? i : i + 1;
            b.i64(uid).text(QStringLiteral("Пост %1").arg(i)).list({})
                .text(QStringLiteral("Станция")).i32(i).i32(0).i32(0).i8(0).i8(0).i32(i).i32(0)
                .i32(0).i32(0).i32(0).i32(0).i64(0);
        }
        b.i32(0);
        // The picket blocks grow with every record before them, so only a few are written.
        b.i32(4);
        b.i64(Elements).text(QStringLiteral("A")).i32(8).list({1});
        b.i64(10).text(QStringLiteral("B")).i32(16).zeros(8).list({2});
        b.i64(12345).text(QStringLiteral("C")).i32(24).zeros(16).list({3});
        b.i64(12349).text(QStringLiteral("D")).i32(32).zeros(24).list({4});
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QVERIFY(loaded.map);
        const QRVSMap &m = *loaded.map;
        QCOMPARE(m.Stantion_Count(), Elements);
        QCOMPARE(m.Stantion_Index_By_Name(QStringLiteral("Пост 39999")), Elements - 1);
        const QStantion *last = m.Get_Stantion(Elements - 1);
        QCOMPARE(last->Get_Uid(), qint64(Elements - 1));
        // No element has uid 40000.
        QCOMPARE(last->Get_GPS(), QStantion::defaultGps());
        QCOMPARE(m.Get_Stantion(Elements - 2)->Get_GPS(), QStantion::defaultGps());
        QCOMPARE(m.Get_Stantion(9)->Get_Uid(), qint64(9));
        QCOMPARE(m.Get_Stantion(10)->Get_Uid(), qint64(11));
        // Uid 10 is no element's: the record of uid 10 changes nothing.
        for (int i : {8, 9, 10})
            QCOMPARE(m.Get_Stantion(i)->Get_GPS(), QStantion::defaultGps());
        const QStantion *c = m.Get_Stantion(12345 - 1);
        QCOMPARE(c->Get_Uid(), qint64(12345));
        QCOMPARE(c->Get_GPS(), QStringLiteral("C"));
        QCOMPARE(c->Piket_Count(), 1);
        QCOMPARE(c->Get_Piket(0), 3);
        // Of two elements of one uid, the first takes the record.
        QCOMPARE(m.Get_Stantion(12348)->Get_Uid(), qint64(12349));
        QCOMPARE(m.Get_Stantion(12348)->Get_GPS(), QStringLiteral("D"));
        QCOMPARE(m.Get_Stantion(12349)->Get_Uid(), qint64(12349));
        QCOMPARE(m.Get_Stantion(12349)->Get_GPS(), QStantion::defaultGps());
    }

    // Every truncation and many flipped bytes of a valid file, the picture's header included:
    // refused or read, never a crash or a read outside the bytes (the sanitizers watch).
    void damagedFiles()
    {
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        Bytes b;
        b.text(QStringLiteral("П")).text(QStringLiteral("1"));
        {
            QByteArray image;
            QDataStream s(&image, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_15);
            s << picture;
            b.data.append(image);
        }
        b.i8(1).i32(10).i32(10).i32(100);
        // The sections of the hand-made file after its header.
        Bytes header;
        header.text(QStringLiteral("Участок")).text(QStringLiteral("vers: 1.0")).i32(0).i8(1)
            .i32(1000).i32(800).i32(120);
        b.data.append(handMade().data.mid(header.data.size()));
        QVector<StationPrototype> t = types();
        const MapFile::Loaded whole = MapFile::read(b.data, t);
        QVERIFY(whole.map);
        QCOMPARE(whole.map->Get_Background().size(), QSize(6, 4));
        QCOMPARE(whole.map->Stantion_Count(), 2);
        for (int n = 0; n < b.data.size(); ++n)
            MapFile::read(b.data.left(n), t);
        for (int i = 0; i < b.data.size(); ++i) {
            for (char x : {char(0x80), char(0xFF), char(0x01)}) {
                QByteArray flipped = b.data;
                flipped[i] = char(flipped[i] ^ x);
                MapFile::read(flipped, t);
            }
        }
        // A count that cannot fit is refused before anything is made of it.
        Bytes huge;
        huge.text(QString()).text(QString()).i32(0).i8(0).i32(1).i32(1).i32(1).i32(0x7FFFFFFF);
        QVERIFY(!MapFile::read(huge.data, t).map);
        // A file that ends inside a section is refused.
        QVERIFY(!MapFile::read(handMade().data.left(handMade().data.size() - 1), t).map);
    }

    // The two crafted files that made boxes of any length: 40 000 elements named "" (one name:
    // the file is refused, naming it as unnamed) and one element of unknown type named by a
    // million characters (the box names it cut short).
    void craftedNamesGiveBoundedTexts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("40 000 unnamed")
            << QStringList(QVector<QString>(40000, QStringLiteral("")).toList())
            << "Ошибка открытия карты: в файле несколько станций с названием «(без имени)»";
        QTest::newRow("a name of a million characters")
            << QStringList{QString(1000000, QChar(0x0416))}
            << "Не удалось отпределить тип станции " + QString(NameList::Longest, QChar(0x0416)) +
                   QChar(0x2026) + ". Установлен случайный тип.";
    }

    void craftedNamesGiveBoundedTexts()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        Bytes b;
        b.text(QStringLiteral("Чужие")).text(QString()).i32(0).i8(0).i32(800).i32(800).i32(100);
        b.i32(0).i32(names.size());
        for (int i = 0; i < names.size(); ++i)
            b.i64(i + 1).text(names.at(i)).list({}).text(QStringLiteral("Нет")).i32(i + 1).i32(0)
                .i32(0).i8(0).i8(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i64(0);
        b.i32(0).i32(0);
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QCOMPARE(loaded.map ? MapFile::unknownTypesText(loaded.unknownTypes) : loaded.refusal,
                 text);
    }

    // Crafted files of about a hundred bytes: a map of 2147483647 x 2147483647 with a small
    // picture (its allowance is the largest, never a sum past 64 bits), and one whose picture
    // claims that size too (refused). The sanitizers watch the sums.
    void largestMap_data()
    {
        QTest::addColumn<int>("pictureSide");
        QTest::addColumn<bool>("read");
        QTest::newRow("small picture") << 1 << true;
        QTest::newRow("largest picture") << 2147483647 << false;
    }

    void largestMap()
    {
        QFETCH(int, pictureSide);
        QFETCH(bool, read);
        Bytes b;
        b.text(QString()).text(QString()).i32(1);
        b.data.append(CraftedPng::zeroPng(pictureSide, pictureSide, 8, read));
        b.i8(1).i32(2147483647).i32(2147483647).i32(100).i32(0).i32(0).i32(0).i32(0);
        QVERIFY2(b.data.size() < 128, qPrintable(QString::number(b.data.size())));
        QVector<StationPrototype> t = types();
        const MapFile::Loaded loaded = MapFile::read(b.data, t);
        QCOMPARE(bool(loaded.map), read);
        if (!read)
            return;
        QCOMPARE(loaded.map->Get_Width(), 2147483647);
        QCOMPARE(loaded.map->Get_Background().size(), QSize(1, 1));
    }
};

QTEST_MAIN(TestChartmakerFile)
#include "tst_chartmakerfile.moc"
