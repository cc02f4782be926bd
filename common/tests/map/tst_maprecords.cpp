#include "map/QKrug.h"
#include "map/QSoedStantion.h"
#include "map/QStantion.h"
#include "map/QWaySector.h"
#include "map/StationAddress.h"
#include "map/StationHistoryRecord.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(QVector<QWayPoint>)

namespace {
QWayPoint point(qint32 picket, qint64 latitude, qint64 longitude)
{
    QWayPoint p;
    p.picket = picket;
    p.latitude = latitude;
    p.longitude = longitude;
    return p;
}

StationHistoryRecord record(const QString &text)
{
    StationHistoryRecord r;
    r.Set_Text1(text);
    return r;
}
} // namespace

class TestMapRecords : public QObject
{
    Q_OBJECT
private slots:
    void addressText_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("first octet lowest")
            << quint32(10u << 24 | 1u << 16 | 168u << 8 | 192u) << "192.168.1.10";
        QTest::newRow("zero") << quint32(0) << "0.0.0.0";
        QTest::newRow("all ones") << quint32(0xFFFFFFFFu) << "255.255.255.255";
        QTest::newRow("no leading zeros")
            << quint32(3u << 24 | 2u << 16 | 1u << 8 | 10u) << "10.1.2.3";
        QTest::newRow("high byte set") << quint32(0x80000001u) << "1.0.0.128";
    }

    void addressText()
    {
        QFETCH(quint32, word);
        QFETCH(QString, text);
        QStantion st;
        st.Set_IP1(word);
        st.Set_IP2(~word);
        QCOMPARE(st.Get_IP1_Text(), text);
        QCOMPARE(st.Get_IP2_Text(), StationAddress::toText(~word));
        QCOMPARE(StationAddress::fromText(text), word);
    }

    void addressFromOperatorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("word");
        QTest::newRow("octets cut to a byte")
            << "256.257.1.300" << quint32(44u << 24 | 1u << 16 | 1u << 8);
        QTest::newRow("empty parts read 0") << "10..3." << quint32(3u << 16 | 10u);
        QTest::newRow("missing parts read 0") << "7" << quint32(7);
        QTest::newRow("fifth part ignored")
            << "1.2.3.4.5" << quint32(4u << 24 | 3u << 16 | 2u << 8 | 1u);
        QTest::newRow("not a number reads 0") << "a.2.-3.4" << quint32(4u << 24 | 2u << 8);
        QTest::newRow("empty text") << "" << quint32(0);
    }

    void addressFromOperatorText()
    {
        QFETCH(QString, text);
        QFETCH(quint32, word);
        QCOMPARE(StationAddress::fromText(text), word);
    }

    // The strict reading: four decimal groups of 0..255 or nothing.
    void strictAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isAddress");
        QTest::addColumn<quint32>("word");
        QTest::newRow("plain") << "10.1.2.3" << true << quint32(3u << 24 | 2u << 16 | 1u << 8 | 10u);
        QTest::newRow("zero-padded, decimal") << "010.001.002.003" << true
                                              << quint32(3u << 24 | 2u << 16 | 1u << 8 | 10u);
        QTest::newRow("blanks around") << " 10.1.2.3 " << true
                                       << quint32(3u << 24 | 2u << 16 | 1u << 8 | 10u);
        QTest::newRow("extremes") << "0.0.0.0" << true << quint32(0);
        QTest::newRow("all 255") << "255.255.255.255" << true << quint32(0xFFFFFFFFu);
        QTest::newRow("group above 255") << "10.1.2.256" << false << quint32(0);
        QTest::newRow("long zero run above 255") << "0000000256.1.2.3" << false << quint32(0);
        QTest::newRow("three groups") << "10.1.2" << false << quint32(0);
        QTest::newRow("five groups") << "10.1.2.3.4" << false << quint32(0);
        QTest::newRow("only dots") << "..." << false << quint32(0);
        QTest::newRow("empty group") << "10..2.3" << false << quint32(0);
        QTest::newRow("sign") << "+10.1.2.3" << false << quint32(0);
        QTest::newRow("blank inside") << "10.1 .2.3" << false << quint32(0);
        QTest::newRow("hex") << "0x0a.1.2.3" << false << quint32(0);
        QTest::newRow("name") << "main" << false << quint32(0);
        QTest::newRow("empty") << "" << false << quint32(0);
    }

    void strictAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, isAddress);
        QFETCH(quint32, word);
        const std::optional<quint32> got = StationAddress::strict(text);
        QCOMPARE(got.has_value(), isAddress);
        if (isAddress)
            QCOMPARE(*got, word);
    }

    void lenientAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "10.1.2.3"
                               << "10.1.2.3";
        QTest::newRow("capped") << "10.1.2.300"
                                << "10.1.2.255";
        QTest::newRow("saturates, never wraps") << "256.1.99999.1"
                                                << "255.1.255.1";
        QTest::newRow("leading zeros") << "192.168.001.010"
                                       << "192.168.1.10";
        QTest::newRow("only dots") << "...."
                                   << "0.0.0.0";
        QTest::newRow("mask blanks") << "10 .1  .2  .3  "
                                     << "10.1.2.3";
        QTest::newRow("letters and blanks") << "10. 1 .x2.300"
                                            << "10.1.2.255";
        QTest::newRow("missing part") << "1.2.3"
                                      << "1.2.3.0";
        QTest::newRow("fifth part dropped") << "1.2.3.4.5"
                                            << "1.2.3.4";
        QTest::newRow("empty") << ""
                               << "0.0.0.0";
        QTest::newRow("non-ASCII digits ignored") << QString::fromUtf8("1٢.0.0.1") << "1.0.0.1";
    }
    void lenientAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QCOMPARE(StationAddress::lenient(text).toString(), address);
    }

    void stationResetKeepsSceneItemsAndHistory()
    {
        QStantion st;
        QCOMPARE(st.Get_Count_Diap(), quint8(255));
        QVERIFY(st.Get_Comments().isNull());

        auto *icon = reinterpret_cast<MyPixmapItem *>(quintptr(0x1000));
        auto *label = reinterpret_cast<QGraphicsItem *>(quintptr(0x2000));
        auto *entry = reinterpret_cast<QListWidgetItem *>(quintptr(0x3000));
        const QKrug krug;
        st.Set_Uid(7);
        st.Set_Name("Пост 1");
        st.Set_Type(200);
        st.Set_IP1(1);
        st.Set_Count_Diap(3);
        st.Set_State(4);
        st.Set_Pos(5, 6);
        st.Set_Comments("замечание");
        st.Set_GPS("N 55° 45.0000’ E  37° 37.0000’");
        st.Add_Piket(12);
        st.Add_Krug(&krug);
        st.Set_Removed();
        st.Set_Pixmap_Item(icon);
        st.Set_Name_Item(label);
        st.Set_Info_Item(label);
        st.Set_List_Item(entry);
        st.Set_Aux2(22);
        st.Set_Aux3(33);
        st.Put_History(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), record("a"));

        st.Reset();
        QCOMPARE(st.Get_Uid(), qint64(0));
        QVERIFY(st.Get_Name().isEmpty());
        QVERIFY(!st.Get_Name().isNull());
        QVERIFY(st.Get_Comments().isNull());
        QCOMPARE(st.Get_Type(), quint8(0));
        QCOMPARE(st.Get_IP1(), quint32(0));
        QCOMPARE(st.Get_Count_Diap(), quint8(255));
        QCOMPARE(st.Get_State(), quint8(0));
        QCOMPARE(st.Get_Pos(), QPoint(0, 0));
        QCOMPARE(st.Get_GPS(), QString::fromUtf8("N 0\u00b0 0.0000\u2019 E  0\u00b0 0.0000\u2019"));
        QCOMPARE(st.Piket_Count(), 0);
        QVERIFY(!st.Has_Krugs());
        QCOMPARE(st.Is_Removed(), quint8(0));
        QCOMPARE(st.Get_Pixmap_Item(), icon);
        QCOMPARE(st.Get_Name_Item(), label);
        QCOMPARE(st.Get_Info_Item(), label);
        QCOMPARE(st.Get_List_Item(), entry);
        QCOMPARE(st.Get_Aux2(), 22);
        QCOMPARE(st.Get_Aux3(), 33);
        StationHistoryRecord last;
        QVERIFY(st.History_Last(last));
        QCOMPARE(last.Get_Text1(), QString("a"));
    }

    void stationCircleReferences()
    {
        QKrug a, b;
        QStantion st;
        QVERIFY(st.Add_Krug(&a));
        QVERIFY(!st.Add_Krug(&a));
        QVERIFY(st.Add_Krug(&b));
        QCOMPARE(st.Get_Krug_List(), (QList<const QKrug *>{&a, &b}));
        QVERIFY(st.In_Krug(&b));
        QVERIFY(st.Remove_Krug(&a));
        QVERIFY(!st.Remove_Krug(&a));
        QVERIFY(!st.In_Krug(&a));
        QVERIFY(st.Has_Krugs());
        st.Clear_Krugs();
        QVERIFY(!st.Has_Krugs());
    }

    void stationPickets()
    {
        QStantion st;
        st.Add_Piket(10);
        st.Add_Piket(-4);
        st.Add_Piket(30);
        st.Remove_Piket(1);
        QCOMPARE(st.Piket_Count(), 2);
        QCOMPARE(st.Get_Piket(0), 10);
        QCOMPARE(st.Get_Piket(1), 30);
        st.Clear_Pikets();
        QCOMPARE(st.Piket_Count(), 0);
    }

    void krugClearTakesRemovedMarkButNotListEntry()
    {
        QKrug k;
        auto *entry = reinterpret_cast<QListWidgetItem *>(quintptr(0x3000));
        k.Set_Id(5);
        k.Set_Name("Круг");
        k.Set_Aux(1);
        k.Set_Angle_Name(90);
        k.Set_Name_Pos(3, 4);
        k.Set_List_Item(entry);
        k.Set_Removed();
        QCOMPARE(k.Is_Removed(), quint8(1));
        k.Clear();
        QCOMPARE(k.Get_Id(), quint32(0));
        QVERIFY(k.Get_Name().isEmpty());
        QCOMPARE(k.Get_Aux(), 0);
        QCOMPARE(k.Get_Angle_Name(), 0);
        QCOMPARE(k.Get_Name_Pos(), QPoint());
        QCOMPARE(k.Is_Removed(), quint8(0));
        QCOMPARE(k.Get_List_Item(), entry);
    }

    void linkEndOf_data()
    {
        QTest::addColumn<qint32>("first");
        QTest::addColumn<qint32>("second");
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<int>("end");
        QTest::newRow("first") << 3 << 9 << qint64(3) << 1;
        QTest::newRow("second") << 3 << 9 << qint64(9) << 2;
        QTest::newRow("neither") << 3 << 9 << qint64(4) << 0;
        QTest::newRow("both ends equal") << 5 << 5 << qint64(5) << 1;
        QTest::newRow("uid wider than the field") << 1 << 2 << (qint64(1) << 32 | 1) << 0;
    }

    void linkEndOf()
    {
        QFETCH(qint32, first);
        QFETCH(qint32, second);
        QFETCH(qint64, uid);
        QFETCH(int, end);
        QSoedStantion link;
        link.Set_Stantion1(first);
        link.Set_Stantion2(second);
        QCOMPARE(link.End_Of(uid), end);
        QWaySector sector;
        sector.Set_Stantion1(first);
        sector.Set_Stantion2(second);
        QCOMPARE(sector.End_Of(uid), end);
    }

    void newLinkDefaults()
    {
        QSoedStantion link;
        QCOMPARE(link.Is_Visible(), quint8(1));
        QCOMPARE(link.Get_Line(), QLineF());
        QVERIFY(!link.Get_Line_Item());
        link.Set_Id(4);
        link.Set_Stantion1(5);
        link.Set_Stantion2(6);
        link.Set_Line(1.5, 2, 3, 4.25);
        QCOMPARE(link.Get_Line(), QLineF(1.5, 2, 3, 4.25));
        link.Clear_Ids();
        QCOMPARE(link.Get_Id(), 0);
        QCOMPARE(link.Get_Stantion1(), 0);
        QCOMPARE(link.Get_Stantion2(), 0);
    }

    void picketAt_data()
    {
        QTest::addColumn<QVector<QWayPoint>>("points");
        QTest::addColumn<qint64>("latitude");
        QTest::addColumn<qint64>("longitude");
        QTest::addColumn<int>("picket");

        QTest::newRow("no points") << QVector<QWayPoint>{} << qint64(1) << qint64(1) << 0;
        // Distances 5, 10 and 3: the runner-up is the first point, the best the third.
        // 100 - (100 - 200) * (-3) / 10 = 70.
        QTest::newRow("interpolates best and runner-up")
            << QVector<QWayPoint>{point(200, 3, 4), point(999, 6, 8), point(100, 0, 3)} << qint64(0)
            << qint64(0) << 70;
        QTest::newRow("nearest first gives the sentinel")
            << QVector<QWayPoint>{point(100, 0, 3), point(200, 3, 4), point(999, 6, 8)} << qint64(0)
            << qint64(0) << QWaySector::NoPicket;
        QTest::newRow("single point gives the sentinel")
            << QVector<QWayPoint>{point(5, 10, 10)} << qint64(0) << qint64(0) << int(0xEE6B2800u);
        QTest::newRow("exact position wins when reached")
            << QVector<QWayPoint>{point(1, 5, 5), point(2, 9, 9), point(3, 9, 9)} << qint64(9)
            << qint64(9) << 2;
        // 0 - (0 - 5) * (-3) / 10 = -1.5, halves round upward.
        QTest::newRow("negative half rounds up")
            << QVector<QWayPoint>{point(5, 3, 4), point(0, 0, 3)} << qint64(0) << qint64(0) << -1;
        QTest::newRow("positive half rounds up")
            << QVector<QWayPoint>{point(-5, 3, 4), point(0, 0, 3)} << qint64(0) << qint64(0) << 2;
        // Differences are signed: a position beyond every point still finds the nearest two.
        QTest::newRow("position beyond every point")
            << QVector<QWayPoint>{point(10, 100, 0), point(20, 200, 0)} << qint64(300) << qint64(0)
            << 30;
        QTest::newRow("survey coordinates")
            << QVector<QWayPoint>{point(1000, 97000000, 65000000), point(1001, 97001000, 65000000)}
            << qint64(97001250) << qint64(65000000) << 1001;
        QTest::newRow("far extrapolation saturates")
            << QVector<QWayPoint>{point(0, 0, 0), point(2000000000, 1, 0)} << qint64(4000000)
            << qint64(0) << std::numeric_limits<int>::max();
    }

    void picketAt()
    {
        QFETCH(QVector<QWayPoint>, points);
        QFETCH(qint64, latitude);
        QFETCH(qint64, longitude);
        QFETCH(int, picket);
        QWaySector sector;
        for (const QWayPoint &p : points)
            sector.Add_Point(p);
        QCOMPARE(sector.Picket_At(latitude, longitude), picket);
    }

    void pointsByPicket()
    {
        QWaySector sector;
        QWayPoint a = point(7, 1, 2);
        a.text = "первая";
        a.flag1 = 1;
        sector.Add_Point(a);
        sector.Add_Point(point(7, 3, 4));
        sector.Add_Point(point(8, 5, 6));

        QWayPoint found = sector.Get_Point(7);
        QCOMPARE(found.latitude, qint64(1));
        QCOMPARE(found.text, QString("первая"));
        QCOMPARE(found.flag1, quint8(1));

        sector.Remove_Point(7);
        QCOMPARE(sector.Get_Point(7).latitude, qint64(3));
        sector.Remove_Point(42);
        sector.Remove_Point(7);
        const QWayPoint missing = sector.Get_Point(7);
        QCOMPARE(missing.picket, 0);
        QCOMPARE(missing.latitude, qint64(0));
        QCOMPARE(missing.longitude, qint64(0));
        QCOMPARE(missing.flag1 + missing.flag2, 0);
        QVERIFY(missing.text.isEmpty());
        QCOMPARE(sector.Get_Point(8).longitude, qint64(6));
        sector.Clear_Points();
        QCOMPARE(sector.Picket_At(5, 6), 0);
    }

    void stationHistory()
    {
        const QDateTime t1(QDate(2021, 3, 1), QTime(8, 0));
        const QDateTime t2(QDate(2021, 3, 2), QTime(8, 0));
        const QDateTime t3(QDate(2021, 3, 3), QTime(8, 0));
        QStantion st;
        StationHistoryRecord out = record("untouched");
        QVERIFY(!st.History_At(t1, out));
        QVERIFY(!st.History_Last(out));
        QCOMPARE(out.Get_Text1(), QString("untouched"));

        st.Put_History(t2, record("two"));
        st.Put_History(t1, record("one"));
        st.Put_History(t3, record("three"));
        st.Put_History(t2, record("two again"));
        QVERIFY(st.History_At(t2, out));
        QCOMPARE(out.Get_Text1(), QString("two again"));
        QVERIFY(st.History_Last(out));
        QCOMPARE(out.Get_Text1(), QString("three"));
        QVERIFY(!st.History_At(t1.addSecs(1), out));

        // Only records earlier than both bounds: t2 lies before t3 but not before t2.
        QMap<QDateTime, StationHistoryRecord> before;
        before.insert(t3, record("stale"));
        QVERIFY(st.History_Before(t3, t2, before));
        QCOMPARE(before.keys(), QList<QDateTime>{t1});
        QVERIFY(!st.History_Before(t1, t3, before));
        QVERIFY(before.isEmpty());

        st.Remove_History(t3);
        QVERIFY(st.History_Last(out));
        QCOMPARE(out.Get_Text1(), QString("two again"));
        st.Clear_History();
        QVERIFY(!st.History_Last(out));
    }

    void historyRecordEntries()
    {
        StationHistoryRecord r;
        r.Set_Text2("b");
        r.Set_Text3("c");
        r.Set_Text4("d");
        r.Set_Time(QDateTime(QDate(2022, 1, 1), QTime(1, 2)));
        QCOMPARE(r.Get_Text2() + r.Get_Text3() + r.Get_Text4(), QString("bcd"));
        QCOMPARE(r.Get_Time(), QDateTime(QDate(2022, 1, 1), QTime(1, 2)));

        QVERIFY(!r.Has_Entry(200));
        QCOMPARE(r.Entry_Text(200, 1), QByteArray());
        const StationHistoryEntry missing = r.Get_Entry(200);
        QCOMPARE(missing.flag, quint8(0));
        QVERIFY(missing.text1.isEmpty() && missing.text2.isEmpty() && missing.values.isEmpty());

        r.Put_Entry(200, 1, "one");
        QVERIFY(r.Has_Entry(200));
        QCOMPARE(r.Get_Entry(200).flag, quint8(0));
        QVERIFY(r.Get_Entry(200).text1.isEmpty());
        r.Put_Entry(200, 2, "two");
        r.Put_Entry(200, 1, "uno");
        QCOMPARE(r.Entry_Text(200, 1), QByteArray("uno"));
        QCOMPARE(r.Entry_Text(200, 2), QByteArray("two"));
        QCOMPARE(r.Entry_Text(200, 3), QByteArray());

        StationHistoryEntry e;
        e.flag = 1;
        e.text1 = "x";
        r.Set_Entry(255, e);
        QCOMPARE(r.Get_Entry(255).text1, QString("x"));
        // Put_Entry keeps what the entry already holds.
        r.Put_Entry(255, 9, "nine");
        QCOMPARE(r.Get_Entry(255).flag, quint8(1));
        QCOMPARE(r.Get_Entry(255).text1, QString("x"));

        r.Remove_Entry(200);
        QVERIFY(!r.Has_Entry(200));
        QVERIFY(r.Has_Entry(255));
        r.Clear_Entries();
        QVERIFY(!r.Has_Entry(255));
    }
};

QTEST_GUILESS_MAIN(TestMapRecords)
#include "tst_maprecords.moc"
