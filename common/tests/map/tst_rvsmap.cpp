#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include <QGraphicsLineItem>
#include <QListWidgetItem>
#include <QTest>

#include <memory>
#include <vector>

namespace {
QStantion station(const QString &name, qint64 uid = 0, MyPixmapItem *icon = nullptr)
{
    QStantion st;
    st.Set_Name(name);
    st.Set_Uid(uid);
    st.Set_Pixmap_Item(icon);
    return st;
}

QKrug circle(const QString &name, quint32 id = 0)
{
    QKrug k;
    k.Set_Name(name);
    k.Set_Id(id);
    return k;
}

template <typename Link> Link link(MyPixmapItem *a, MyPixmapItem *b, qint32 id = 0)
{
    Link l;
    l.Set_Item1(a);
    l.Set_Item2(b);
    l.Set_Id(id);
    return l;
}

// Four stations A..D with icons and E without one, linked A-B, C-B, A-C, and an
// unattached link whose ends are unset.
struct LinkedMap
{
    MyPixmapItem icons[4];
    QRVSMap map;

    LinkedMap()
    {
        const char *names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            map.Add_Stantion(station(names[i], i + 1, &icons[i]));
        map.Add_Stantion(station("E", 5));
        addBoth(0, 1, 10);
        addBoth(2, 1, 11);
        addBoth(0, 2, 12);
        map.Add_Soed(link<QSoedStantion>(nullptr, nullptr, 13));
        map.Add_Way_Sector(link<QWaySector>(nullptr, nullptr, 13));
    }

    void addBoth(int a, int b, qint32 id)
    {
        map.Add_Soed(link<QSoedStantion>(&icons[a], &icons[b], id));
        map.Add_Way_Sector(link<QWaySector>(&icons[a], &icons[b], id));
    }

    const QStantion &at(const QString &name)
    {
        return *map.Get_Stantion(map.Stantion_Index_By_Name(name));
    }
};

template <typename Link> QList<qint32> ids(const QList<Link *> &links)
{
    QList<qint32> out;
    for (const Link *l : links)
        out << l->Get_Id();
    return out;
}
} // namespace

class TestRVSMap : public QObject
{
    Q_OBJECT
private slots:
    void newMap()
    {
        QRVSMap map;
        QCOMPARE(map.Get_Scale(), 100);
        QCOMPARE(map.Get_Zoom(), 1.0);
        QCOMPARE(map.Get_Version(), QString("vers: 1.0"));
        QVERIFY(map.Get_Name().isNull());
        QCOMPARE(map.Has_Background(), quint8(0));
        QVERIFY(map.Get_Background().isNull());
        QCOMPARE(
            map.Krug_Count() + map.Stantion_Count() + map.Soed_Count() + map.Way_Sector_Count(), 0);
        QVERIFY(!map.Get_Stantion(0));

        map.Set_Background(QImage());
        QCOMPARE(map.Has_Background(), quint8(1));
    }

    void newStationUid_data()
    {
        QTest::addColumn<QList<qint64>>("uids");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty map") << QList<qint64>{} << QList<int>{} << qint64(1);
        QTest::newRow("1 free") << QList<qint64>{2, 3} << QList<int>{} << qint64(1);
        QTest::newRow("after the last") << QList<qint64>{1, 2, 3} << QList<int>{} << qint64(4);
        QTest::newRow("gap filled first") << QList<qint64>{1, 2, 4} << QList<int>{} << qint64(3);
        QTest::newRow("unordered") << QList<qint64>{3, 1, 2, 5} << QList<int>{} << qint64(4);
        QTest::newRow("removed uid not reused")
            << QList<qint64>{1, 2} << QList<int>{1} << qint64(3);
        QTest::newRow("removed first not reused")
            << QList<qint64>{1, 3} << QList<int>{0} << qint64(2);
        QTest::newRow("zero and negative ignored")
            << QList<qint64>{0, -1, 1} << QList<int>{} << qint64(2);
        QTest::newRow("wide uid ignored")
            << QList<qint64>{1, qint64(1) << 32 | 2, 2} << QList<int>{} << qint64(3);
        QTest::newRow("duplicates") << QList<qint64>{1, 1, 2} << QList<int>{} << qint64(3);
    }

    void newStationUid()
    {
        QFETCH(QList<qint64>, uids);
        QFETCH(QList<int>, removed);
        QFETCH(qint64, expected);
        QRVSMap map;
        for (int i = 0; i < uids.size(); ++i)
            QVERIFY(map.Add_Stantion(station(QString("st%1").arg(i), uids.at(i))));
        for (int index : removed)
            QVERIFY(map.Remove_Stantion(index));
        QVERIFY(map.Add_New_Stantion(station("new", 77)));
        QCOMPARE(map.Stantion_Count(), uids.size() + 1);
        QCOMPARE(map.Get_Stantion(uids.size())->Get_Uid(), expected);
    }

    void stationNamesStayTakenWhenRemoved()
    {
        QRVSMap map;
        QVERIFY(map.Add_Stantion(station("Пост", 1)));
        QVERIFY(!map.Add_Stantion(station("Пост", 2)));
        QVERIFY(!map.Add_New_Stantion(station("Пост")));
        QCOMPARE(map.Stantion_Count(), 1);
        // Only the name is checked.
        QVERIFY(map.Add_Stantion(station("пост", 1)));
        QCOMPARE(map.Get_Stantion(1)->Get_Uid(), qint64(1));

        QVERIFY(map.Remove_Stantion(0));
        QCOMPARE(map.Stantion_Count(), 2);
        QCOMPARE(map.Get_Stantion(0)->Is_Removed(), quint8(1));
        QCOMPARE(map.Stantion_Index_By_Name("Пост"), -1);
        QVERIFY(!map.Add_Stantion(station("Пост", 3)));
        QVERIFY(!map.Add_New_Stantion(station("Пост")));
        QCOMPARE(map.Stantion_Count(), 2);
        QVERIFY(!map.Remove_Stantion(2));
        QVERIFY(!map.Remove_Stantion(-1));
    }

    void circleNamesFreedWhenRemoved()
    {
        QRVSMap map;
        QVERIFY(map.Add_Krug(circle("Круг 1", 4)));
        QVERIFY(!map.Add_Krug(circle("Круг 1", 5)));
        QCOMPARE(map.Krug_Count(), 1);
        QVERIFY(map.Add_Krug(circle("Круг 2", 6)));
        QCOMPARE(map.Krug_Index_By_Name("Круг 2"), 1);
        QCOMPARE(map.Krug_Index_By_Name("круг 2"), -1);

        QVERIFY(map.Remove_Krug(0));
        QCOMPARE(map.Krug_Count(), 2);
        QCOMPARE(map.Get_Krug(0)->Is_Removed(), quint8(1));
        QVERIFY(map.Get_Krug(0)->Get_Name().isEmpty());
        QCOMPARE(map.Get_Krug(0)->Get_Id(), quint32(0));
        QCOMPARE(map.Krug_Index_By_Name("Круг 1"), -1);
        QVERIFY(map.Add_Krug(circle("Круг 1", 7)));
        QCOMPARE(map.Krug_Index_By_Name("Круг 1"), 2);
        // A removed circle's empty name is not found either.
        QCOMPARE(map.Krug_Index_By_Name(""), -1);
        QVERIFY(!map.Remove_Krug(3));
    }

    // The lookups follow names and ids changed through a record's pointer, by assignment or
    // by Reset, and give the first match in list order where the setters made two alike.
    void lookupsFollowChangesThroughPointers()
    {
        QRVSMap map;
        for (int k = 0; k < 3; ++k)
            QVERIFY(map.Add_Krug(circle(QString("K%1").arg(k), quint32(10 + k))));
        QCOMPARE(map.Krug_Index_By_Id(11), 1);
        QCOMPARE(map.Krug_Index_By_Id(99), -1);

        map.Get_Krug(2)->Set_Name("K0");
        map.Get_Krug(2)->Set_Id(10);
        QCOMPARE(map.Krug_Index_By_Name("K2"), -1);
        QCOMPARE(map.Krug_Index_By_Name("K0"), 0);
        QCOMPARE(map.Krug_Index_By_Id(10), 0);
        QCOMPARE(map.Krug_Index_By_Id(12), -1);
        map.Get_Krug(0)->Set_Removed();
        QCOMPARE(map.Krug_Index_By_Name("K0"), 2);
        QCOMPARE(map.Krug_Index_By_Id(10), 2);
        QVERIFY(!map.Add_Krug(circle("K0", 20)));
        map.Get_Krug(0)->Clear(); // clears the mark too: an empty circle of id 0
        QCOMPARE(map.Krug_Index_By_Id(0), 0);
        QCOMPARE(map.Krug_Index_By_Name(""), 0);

        *map.Get_Krug(1) = circle("K7", 70);
        QCOMPARE(map.Krug_Index_By_Name("K7"), 1);
        QCOMPARE(map.Krug_Index_By_Id(70), 1);
        QCOMPARE(map.Krug_Index_By_Name("K1"), -1);
        QVERIFY(map.Add_Krug(circle("K1", 11)));
        QCOMPARE(map.Krug_Index_By_Id(11), 3);

        // A copy belongs to no map: changing it changes no lookup.
        QKrug copy = *map.Get_Krug(3);
        copy.Set_Name("K9");
        QCOMPARE(map.Krug_Index_By_Name("K1"), 3);
        QCOMPARE(map.Krug_Index_By_Name("K9"), -1);

        QVERIFY(map.Add_Stantion(station("S1", 1)));
        QVERIFY(map.Add_Stantion(station("S2", 2)));
        map.Get_Stantion(0)->Set_Name("S3");
        QVERIFY(map.Add_Stantion(station("S1", 3)));
        QVERIFY(!map.Add_Stantion(station("S3", 4)));
        QCOMPARE(map.Stantion_Index_By_Name("S1"), 2);
        map.Get_Stantion(1)->Reset();
        QCOMPARE(map.Stantion_Index_By_Name("S2"), -1);
        QCOMPARE(map.Stantion_Index_By_Name(""), 1);
        QVERIFY(map.Add_New_Stantion(station("S2")));
        QCOMPARE(map.Stantion_Index_By_Name("S2"), 3);
        *map.Get_Stantion(2) = station("S3", 9);
        QCOMPARE(map.Stantion_Index_By_Name("S3"), 0);
        map.Remove_Stantion(0);
        QCOMPARE(map.Stantion_Index_By_Name("S3"), 2);
        // No station is called S1 any more: the name is free again.
        QVERIFY(map.Add_Stantion(station("S1", 5)));
        QCOMPARE(map.Stantion_Index_By_Name("S1"), 4);
    }

    void removingCircleDropsItFromEveryStation()
    {
        QRVSMap map;
        map.Add_Krug(circle("K1", 1));
        map.Add_Krug(circle("K2", 2));
        const QKrug *k1 = map.Get_Krug(0);
        const QKrug *k2 = map.Get_Krug(1);
        for (int i = 0; i < 3; ++i) {
            map.Add_Stantion(station(QString("S%1").arg(i), i + 1));
            map.Get_Stantion(i)->Add_Krug(k1);
            map.Get_Stantion(i)->Add_Krug(k2);
        }
        map.Remove_Stantion(1);

        QVERIFY(map.Remove_Krug(0));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!map.Get_Stantion(i)->In_Krug(k1));
            QCOMPARE(map.Get_Stantion(i)->Get_Krug_List(), QList<const QKrug *>{k2});
        }
    }

    void lookupsByItemSkipRemovedAndNull()
    {
        MyPixmapItem icons[2];
        QListWidgetItem entries[2];
        QRVSMap map;
        map.Add_Stantion(station("no icon", 1));
        for (int i = 0; i < 2; ++i) {
            map.Add_Stantion(station(QString("S%1").arg(i), i + 2, &icons[i]));
            map.Get_Stantion(i + 1)->Set_List_Item(&entries[i]);
        }
        QKrug k = circle("K");
        k.Set_List_Item(&entries[1]);
        map.Add_Krug(circle("no entry"));
        map.Add_Krug(k);

        QCOMPARE(map.Stantion_Index_By_Item(&icons[1]), 2);
        QCOMPARE(map.Stantion_Index_By_Item(static_cast<QGraphicsItem *>(&icons[0])), 1);
        QCOMPARE(map.Stantion_Index_By_List_Item(&entries[1]), 2);
        QCOMPARE(map.Krug_Index_By_List_Item(&entries[1]), 1);
        QCOMPARE(map.Stantion_Index_By_Item(nullptr), -1);
        QCOMPARE(map.Stantion_Index_By_List_Item(nullptr), -1);
        QCOMPARE(map.Krug_Index_By_List_Item(nullptr), -1);

        map.Remove_Stantion(2);
        map.Remove_Krug(1);
        QCOMPARE(map.Stantion_Index_By_Item(&icons[1]), -1);
        QCOMPARE(map.Stantion_Index_By_List_Item(&entries[1]), -1);
        QCOMPARE(map.Krug_Index_By_List_Item(&entries[1]), -1);
        QCOMPARE(map.Stantion_Index_By_Name("S1"), -1);
        QCOMPARE(map.Stantion_Index_By_Name("S0"), 1);
        QVERIFY(map.Get_Stantion(2));
        QVERIFY(!map.Get_Stantion(3));
        QVERIFY(!map.Get_Stantion(-1));
        QVERIFY(!map.Get_Krug(2));
        QVERIFY(!map.Get_Soed(0));
        QVERIFY(!map.Get_Way_Sector(0));
    }

    void linkByEitherEnd_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("found");
        QTest::newRow("as stored") << "A"
                                   << "B" << 10;
        QTest::newRow("reversed") << "B"
                                  << "A" << 10;
        QTest::newRow("second end first") << "B"
                                          << "C" << 11;
        QTest::newRow("first link of several") << "C"
                                               << "A" << 12;
        QTest::newRow("not linked") << "A"
                                    << "D" << -1;
        QTest::newRow("same station") << "A"
                                      << "A" << -1;
        QTest::newRow("station without icon") << "E"
                                              << "E" << -1;
        QTest::newRow("one end without icon") << "A"
                                              << "E" << -1;
    }

    void linkByEitherEnd()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, found);
        LinkedMap m;
        const QSoedStantion *soed = m.map.Find_Soed(m.at(a), m.at(b));
        const QWaySector *sector = m.map.Find_Way_Sector(m.at(a), m.at(b));
        QCOMPARE(m.map.Is_Linked(m.at(a), m.at(b)), found >= 0);
        QCOMPARE(m.map.Is_Way_Linked(m.at(a), m.at(b)), found >= 0);
        QCOMPARE(soed ? soed->Get_Id() : -1, found);
        QCOMPARE(sector ? sector->Get_Id() : -1, found);
    }

    void linksOfStation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint32>>("links");
        QTest::newRow("both ends, in list order") << "A" << QList<qint32>{10, 12};
        QTest::newRow("second end") << "B" << QList<qint32>{10, 11};
        QTest::newRow("none") << "D" << QList<qint32>{};
        QTest::newRow("no icon matches no unset end") << "E" << QList<qint32>{};
    }

    void linksOfStation()
    {
        QFETCH(QString, name);
        QFETCH(QList<qint32>, links);
        LinkedMap m;
        QCOMPARE(ids(m.map.Soed_Of_Stantion(m.at(name))), links);
        QCOMPARE(ids(m.map.Way_Sectors_Of_Stantion(m.at(name))), links);
    }

    void removingStationHidesItsLinks()
    {
        LinkedMap m;
        std::vector<std::unique_ptr<QGraphicsLineItem>> lines;
        for (int i = 0; i < m.map.Soed_Count(); ++i) {
            lines.push_back(std::make_unique<QGraphicsLineItem>());
            m.map.Get_Soed(i)->Set_Line_Item(lines.back().get());
        }
        const int c = m.map.Stantion_Index_By_Name("C");
        QVERIFY(m.map.Remove_Stantion(c));

        const QList<qint32> visible{1, 0, 0, 1};
        const QList<bool> shown{true, false, false, true};
        for (int i = 0; i < m.map.Soed_Count(); ++i) {
            QCOMPARE(m.map.Get_Soed(i)->Is_Visible(), quint8(visible.at(i)));
            QCOMPARE(lines[size_t(i)]->isVisible(), shown.at(i));
        }
        QCOMPARE(m.map.Soed_Count(), 4);
        const QStantion &removed = *m.map.Get_Stantion(c);
        QCOMPARE(ids(m.map.Soed_Of_Stantion(removed)), (QList<qint32>{11, 12}));
        QCOMPARE(removed.Get_Name(), QString("C"));
        QCOMPARE(removed.Get_Pixmap_Item(), &m.icons[2]);

        // A station without an icon hides nothing, also not the link whose ends are unset.
        QVERIFY(m.map.Remove_Stantion(m.map.Stantion_Index_By_Name("E")));
        QCOMPARE(m.map.Get_Soed(3)->Is_Visible(), quint8(1));
    }

    void removingLinkDeletesItsLine()
    {
        LinkedMap m;
        for (int i = 0; i < 3; ++i) {
            m.map.Get_Soed(i)->Set_Line_Item(new QGraphicsLineItem);
            m.map.Get_Way_Sector(i)->Set_Line_Item(new QGraphicsLineItem);
        }
        QSoedStantion *later = m.map.Get_Soed(2);
        QWaySector *laterSector = m.map.Get_Way_Sector(2);
        QVERIFY(m.map.Remove_Soed(1));
        QVERIFY(m.map.Remove_Way_Sector(1));
        QCOMPARE(m.map.Soed_Count(), 3);
        QCOMPARE(m.map.Way_Sector_Count(), 3);
        QCOMPARE(m.map.Get_Soed(1), later);
        QCOMPARE(later->Get_Id(), 12);
        QCOMPARE(m.map.Get_Way_Sector(1), laterSector);
        // The link without a line is erased as well.
        QVERIFY(m.map.Remove_Soed(2));
        QVERIFY(!m.map.Remove_Soed(2));
        QVERIFY(!m.map.Remove_Way_Sector(-1));
        // The lines left are deleted here; the map never deletes scene items it still lists.
        for (int i = 0; i < m.map.Soed_Count(); ++i)
            delete m.map.Get_Soed(i)->Get_Line_Item();
        for (int i = 0; i < m.map.Way_Sector_Count(); ++i)
            delete m.map.Get_Way_Sector(i)->Get_Line_Item();
    }

    void hidingSectorsOfStationHidesTheLastOnly()
    {
        LinkedMap m;
        QGraphicsLineItem lines[4];
        for (int i = 0; i < 4; ++i)
            m.map.Get_Way_Sector(i)->Set_Line_Item(&lines[i]);
        m.map.Hide_Way_Sector_Of_Stantion(m.at("A"));
        QVERIFY(lines[0].isVisible());
        QVERIFY(!lines[2].isVisible());
        QCOMPARE(m.map.Get_Way_Sector(2)->Is_Visible(), quint8(1));
        m.map.Hide_Way_Sector_Of_Stantion(m.at("E"));
        QVERIFY(lines[3].isVisible());
    }

    void clearEmptiesTheMap()
    {
        LinkedMap m;
        m.map.Add_Krug(circle("K"));
        m.map.Set_Background(QImage(4, 4, QImage::Format_RGB32));
        m.map.Set_Zoom(2.5);
        m.map.Set_Name("Участок");
        m.map.Set_Scale(150);
        m.map.Clear();
        QCOMPARE(m.map.Krug_Count() + m.map.Stantion_Count() + m.map.Soed_Count() +
                     m.map.Way_Sector_Count(),
                 0);
        QCOMPARE(m.map.Has_Background(), quint8(0));
        QCOMPARE(m.map.Get_Zoom(), 1.0);
        QCOMPARE(m.map.Get_Name(), QString("Участок"));
        QCOMPARE(m.map.Get_Scale(), 150);
        QVERIFY(m.map.Add_Stantion(station("A", 1)));
    }

    void referencesSurviveGrowth()
    {
        const int stations = 10000;
        MyPixmapItem icons[2];
        QRVSMap map;
        map.Add_Krug(circle("K", 1));
        QKrug *krug = map.Get_Krug(0);
        map.Add_New_Stantion(station("first", 0, &icons[0]));
        QStantion *first = map.Get_Stantion(0);
        first->Add_Krug(krug);
        map.Add_Soed(link<QSoedStantion>(&icons[0], &icons[1], 1));
        QSoedStantion *soed = map.Get_Soed(0);
        map.Add_Way_Sector(link<QWaySector>(&icons[0], &icons[1], 1));
        QWaySector *sector = map.Get_Way_Sector(0);

        for (int i = 1; i < stations; ++i) {
            QStantion st = station(QString("st%1").arg(i));
            st.Add_Krug(krug);
            QVERIFY(map.Add_New_Stantion(st));
            QVERIFY(map.Add_Krug(circle(QString("k%1").arg(i), quint32(i + 1))));
            map.Add_Soed(link<QSoedStantion>(nullptr, nullptr, i + 1));
            map.Add_Way_Sector(link<QWaySector>(nullptr, nullptr, i + 1));
        }
        QCOMPARE(map.Stantion_Count(), stations);
        QCOMPARE(map.Krug_Count(), stations);

        // Held pointers still reach their records; writing through them lands in the map.
        QCOMPARE(map.Get_Stantion(0), first);
        QCOMPARE(first->Get_Name(), QString("first"));
        QCOMPARE(first->Get_Uid(), qint64(1));
        QCOMPARE(krug->Get_Name(), QString("K"));
        QCOMPARE(soed->Get_Id(), 1);
        QCOMPARE(sector->Get_Id(), 1);
        first->Set_State(3);
        QCOMPARE(map.Get_Stantion(0)->Get_State(), quint8(3));
        QCOMPARE(map.Find_Soed(*first, station("x", 0, &icons[1])), soed);

        // Circle references held by the stations still name the first circle.
        QCOMPARE(map.Get_Stantion(stations - 1)->Get_Krug_List(),
                 QList<const QKrug *>{map.Get_Krug(0)});
        QCOMPARE(map.Get_Stantion(stations - 1)->Get_Krug_List().first()->Get_Id(), quint32(1));
        QCOMPARE(map.Get_Stantion(stations - 1)->Get_Uid(), qint64(stations));
        QVERIFY(map.Remove_Krug(0));
        QVERIFY(!map.Get_Stantion(stations / 2)->Has_Krugs());
    }
};

QTEST_GUILESS_MAIN(TestRVSMap)
#include "tst_rvsmap.moc"
