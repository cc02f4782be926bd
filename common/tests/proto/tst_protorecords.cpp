#include "proto/StationPrototype.h"

#include <QTest>

namespace {
OIDPrototipe parameter(const QString &oid, qint32 group)
{
    OIDPrototipe p;
    p.Set_OID(oid);
    p.Set_Group(group);
    return p;
}

QStringList oids(const QVector<OIDPrototipe> &list)
{
    QStringList out;
    for (const OIDPrototipe &p : list)
        out << p.Get_OID();
    return out;
}

QStringList oids(const StationPrototype &type)
{
    return oids(type.Get_Parameters());
}
} // namespace

class TestProtoRecords : public QObject
{
    Q_OBJECT
private slots:
    void newParameterHasEmptyAndNullTexts()
    {
        OIDPrototipe p;
        QVERIFY(!p.Get_OID().isNull() && p.Get_OID().isEmpty());
        QVERIFY(!p.Get_Community().isNull() && p.Get_Community().isEmpty());
        QVERIFY(p.Get_Note().isNull());
        QCOMPARE(p.Get_Key(), 0);
        QCOMPARE(p.Get_Group(), 0);
        QCOMPARE(p.Get_Type(), quint8(0));
        QCOMPARE(p.Get_Flag(), quint8(0));
    }

    void setTypeKeepsOnlyKnownCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        for (int c : {16, 22, 32, 39, 47, 52, 63, 67, 255})
            QTest::addRow("%d", c) << c << false;
        for (int c : {0, 1, 15, 17, 21, 33, 38, 48, 51, 64, 66})
            QTest::addRow("%d", c) << c << true;
    }

    void setTypeKeepsOnlyKnownCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, accepted);
        OIDPrototipe p;
        QVERIFY(p.Set_Type(6));
        QCOMPARE(p.Set_Type(quint8(code)), accepted);
        QCOMPARE(p.Get_Type(), accepted ? quint8(code) : quint8(6));
    }

    void textTables()
    {
        OIDPrototipe p;
        QCOMPARE(p.Get_Text(5), QString(""));
        QVERIFY(!p.Get_Text(5).isNull());
        QVERIFY(!p.Has_Text(5)); // a lookup inserts nothing

        p.Add_Text(5, "first");
        p.Add_Text(5, "second");
        p.Add_Text(-3, "negative");
        p.Add_Text(100, "hundred");
        QCOMPARE(p.Get_Text(5), QString("second"));
        QList<qint64> keys{42};
        QVERIFY(p.Get_Text_Keys(keys));
        QCOMPARE(keys, (QList<qint64>{-3, 5, 100}));

        QVERIFY(!p.Get_Sub_Text_Keys(keys, 7));
        QVERIFY(keys.isEmpty());
        QVERIFY(!p.Has_Sub_Text(1, 7));
        QCOMPARE(p.Get_Sub_Text(1, 7), QString(""));
        p.Add_Sub_Text(1, "child", 7);
        QVERIFY(p.Has_Sub_Text(1, 7));
        QVERIFY(!p.Has_Text(1));
        QVERIFY(p.Get_Sub_Text_Keys(keys, 7));
        QCOMPARE(keys, QList<qint64>{1});

        p.Remove_Text(5);
        p.Remove_Sub_Text(1, 7);
        p.Remove_Sub_Text(1, 99);
        QVERIFY(!p.Has_Text(5));
        QVERIFY(!p.Get_Sub_Text_Keys(keys, 7));
    }

    void firstKeyWithBits_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<qint64>("mask");
        QTest::addColumn<qint64>("found");
        QTest::newRow("key below mask") << qint64(7) << qint64(8) << qint64(-1);
        QTest::newRow("bit 8") << qint64(15) << qint64(8) << qint64(8);
        QTest::newRow("bits 2|4") << qint64(15) << qint64(6) << qint64(2);
        QTest::newRow("no key shares") << qint64(100) << qint64(64) << qint64(-1);
        QTest::newRow("unsigned key") << qint64(-1) << qint64(4) << qint64(4);
    }

    void firstKeyWithBits()
    {
        QFETCH(qint64, key);
        QFETCH(qint64, mask);
        QFETCH(qint64, found);
        OIDPrototipe p;
        p.Set_Key(key);
        for (qint64 k : {1, 2, 4, 8}) {
            p.Add_Text(k, "t");
            p.Add_Sub_Text(k, "t", 3);
        }
        QCOMPARE(p.First_Key_With_Bits(mask), found);
        QCOMPARE(p.First_Sub_Key_With_Bits(mask, 3), found);
    }

    void clearKeepsTheNote()
    {
        OIDPrototipe p;
        p.Set_OID("1.3.6");
        p.Set_Community("kestrel");
        p.Set_Key(9);
        p.Set_Group(2);
        p.Set_Type(4);
        p.Set_Flag(1);
        p.Add_Text(1, "a");
        p.Add_Sub_Text(1, "b", 1);
        p.Add_Aux_Value(1, 1);
        p.Set_Note("note");
        p.Clear();
        QVERIFY(!p.Get_OID().isNull() && p.Get_OID().isEmpty());
        QVERIFY(!p.Get_Community().isNull() && p.Get_Community().isEmpty());
        QCOMPARE(p.Get_Key(), 0);
        QCOMPARE(p.Get_Group(), 0);
        QCOMPARE(p.Get_Type(), quint8(0));
        QCOMPARE(p.Get_Flag(), quint8(0));
        QVERIFY(!p.Has_Text(1));
        QVERIFY(!p.Has_Sub_Text(1, 1));
        QVERIFY(!p.Has_Aux_Value(1));
        QCOMPARE(p.Get_Note(), QString("note"));
    }

    void auxValues()
    {
        OIDPrototipe p;
        QVERIFY(p.Add_Aux_Value(3, 5));
        QVERIFY(!p.Add_Aux_Value(3, 6));
        QCOMPARE(p.Get_Aux_Value(3), 5);
        QVERIFY(!p.Has_Aux_Value(4));
        QCOMPARE(p.Get_Aux_Value(4), 0);
        QVERIFY(p.Has_Aux_Value(4));
    }

    void copiesAreIndependent()
    {
        OIDPrototipe a;
        a.Add_Text(1, "a");
        OIDPrototipe b = a;
        b.Add_Text(1, "b");
        QCOMPARE(a.Get_Text(1), QString("a"));
    }

    void menuItemTexts()
    {
        PrototipeMenuItem m;
        QVERIFY(!m.Get_File_Name().isNull() && !m.Get_Caption().isNull() && !m.Get_Note().isNull());
        QVERIFY(m.Get_Program().isNull());
        QVERIFY(m.Get_Command().isNull());
        QCOMPARE(m.Shown_Text(), QString("Отключено"));
        m.Set_Kind(2);
        QCOMPARE(m.Kind_Text(), QString("Конфигуратор"));
        m.Set_Kind(9);
        QCOMPARE(m.Kind_Text(), QString("Пункт Меню"));
        m.Set_Kind(5);
        QCOMPARE(m.Kind_Text(), QString("Тип №5"));
        m.Set_Kind(-1);
        QCOMPARE(m.Kind_Text(), QString("Тип №4294967295"));
        m.Set_Shown(2);
        QCOMPARE(m.Is_Shown(), quint8(2));
        QCOMPARE(m.Shown_Text(), QString("Активировано"));
        m.Set_Shown(true);
        QCOMPARE(m.Is_Shown(), quint8(1));
        m.Set_Program("abc");
        QCOMPARE(m.Program_Size(), 3);
    }

    void newStationType()
    {
        StationPrototype t;
        QCOMPARE(t.Get_Picture_Sets(), quint8(1));
        QCOMPARE(t.Get_State_Count(), quint8(5));
        QCOMPARE(t.Get_Flag(), quint8(0));
        QVERIFY(!t.Get_Name().isNull() && t.Get_Name().isEmpty());
        QVERIFY(t.Get_Codec().isNull());
        QVERIFY(t.Get_Note().isNull());
    }

    void clearKeepsNumberAndCodec()
    {
        StationPrototype t;
        t.Set_Type_Number(12);
        t.Set_Codec("Windows-1251");
        t.Set_Name("R-1");
        t.Set_Note("n");
        t.Set_Flag();
        t.Set_Picture_Sets(2);
        t.Set_State_Count(3);
        t.Add_Parameter(parameter("1.1", 1));
        t.Set_Group_Name(1, "g");
        t.Set_Group_Purpose(1, 1);
        t.Get_Picture(0);
        t.Add_Trap(PrototipeTrap());
        t.Add_Menu_Item(PrototipeMenuItem());
        t.Clear();
        QCOMPARE(t.Get_Type_Number(), 12);
        QCOMPARE(t.Get_Codec(), QString("Windows-1251"));
        QVERIFY(!t.Get_Name().isNull() && t.Get_Name().isEmpty());
        QVERIFY(t.Get_Note().isNull());
        QCOMPARE(t.Get_Flag(), quint8(0));
        QCOMPARE(t.Get_Picture_Sets(), quint8(1));
        QCOMPARE(t.Get_State_Count(), quint8(5));
        QCOMPARE(t.Parameter_Count(), 0);
        QVERIFY(t.Get_Group_Keys().isEmpty());
        QVERIFY(t.Group_Keys_Of_Purpose(1).isEmpty());
        QVERIFY(!t.Has_Picture(0));
        QCOMPARE(t.Trap_Count(), 0);
        QCOMPARE(t.Menu_Item_Count(), 0);
    }

    void groupsAndPurposes()
    {
        StationPrototype t;
        t.Set_Group_Purpose(3, 1);
        t.Set_Group_Purpose(1, 1);
        t.Set_Group_Purpose(2, 5);
        t.Set_Group_Name(2, "window");
        t.Add_Parameter(parameter("A", 3));
        t.Add_Parameter(parameter("B", 1));
        t.Add_Parameter(parameter("C", 3));
        t.Add_Parameter(parameter("D", 2));

        QCOMPARE(t.Get_Group_Name(3), QString(""));
        QVERIFY(!t.Get_Group_Name(3).isNull());
        QCOMPARE(t.Get_Group_Keys(), QList<qint32>{2});
        QCOMPARE(t.Group_Keys_Of_Purpose(1), (QList<qint32>{1, 3}));
        QCOMPARE(t.Get_Group_Purpose(9), 0);
        QCOMPARE(t.Get_Group_Refresh(9), 0);
        QCOMPARE(t.Get_Group_Note(9), QString(""));

        QVector<OIDPrototipe> out{parameter("stale", 0)};
        t.Parameters_Of_Purpose(1, out);
        QCOMPARE(oids(out), (QStringList{"B", "A", "C"}));
        t.Parameters_Of_Purpose(4, out);
        QVERIFY(out.isEmpty());
        QVERIFY(t.Parameters_Of_Group(3, out));
        QCOMPARE(oids(out), (QStringList{"A", "C"}));
    }

    void groupArgumentIsAByte()
    {
        StationPrototype t;
        t.Add_Parameter(parameter("X", 257));
        QVector<OIDPrototipe> out;
        QVERIFY(!t.Parameters_Of_Group(1, out));
        QVERIFY(!t.Parameters_Of_Group(quint8(257), out));
        t.Set_Group_Purpose(257, 1);
        t.Parameters_Of_Purpose(1, out);
        QVERIFY(out.isEmpty());
    }

    void copyParameterSubstitutes()
    {
        StationPrototype t;
        OIDPrototipe none = t.Copy_Parameter("1.2");
        QVERIFY(none.Get_OID().isEmpty());
        QCOMPARE(none.Get_Type(), quint8(0));

        OIDPrototipe first = parameter("1.1", 0);
        first.Set_Type(6);
        t.Add_Parameter(first);
        t.Add_Parameter(parameter("1.2", 0));
        QCOMPARE(t.Copy_Parameter("1.2").Get_OID(), QString("1.2"));
        QCOMPARE(t.Copy_Parameter("9.9").Get_OID(), QString("1.1"));
        QCOMPARE(t.Copy_Parameter("9.9").Get_Type(), quint8(6));
        QVERIFY(t.Has_Parameter("1.2"));
        QVERIFY(!t.Has_Parameter("9.9"));
        QVERIFY(!t.Has_Parameter("1.1 "));
    }

    void parameterList()
    {
        StationPrototype t;
        QVector<OIDPrototipe> out{parameter("kept", 0)};
        QVERIFY(!t.Get_Parameters(out));
        QCOMPARE(oids(out), QStringList{"kept"});

        for (const char *oid : {"a", "b", "c", "d"})
            t.Add_Parameter(parameter(oid, oid[0] == 'c' ? 7 : 1));
        QVERIFY(t.Get_Parameters(out));
        QCOMPARE(oids(out), (QStringList{"a", "b", "c", "d"}));

        QVERIFY(!t.Swap_Parameters("a", "zz"));
        QCOMPARE(oids(t), (QStringList{"a", "b", "c", "d"}));
        QVERIFY(t.Swap_Parameters("d", "a"));
        QCOMPARE(oids(t), (QStringList{"d", "b", "c", "a"}));

        t.Find_Parameter("b")->Set_Key(77);
        QCOMPARE(t.Copy_Parameter("b").Get_Key(), 77);
        QVERIFY(!t.Find_Parameter("zz"));

        t.Remove_Parameters_Of_Group(7);
        QCOMPARE(oids(t), (QStringList{"d", "b", "a"}));
        t.Remove_Parameter("b");
        QCOMPARE(oids(t), (QStringList{"d", "a"}));
        t.Remove_Parameter_At(0);
        t.Remove_Parameter_At(9);
        QCOMPARE(oids(t), QStringList{"a"});
    }

    void pictures()
    {
        StationPrototype t;
        QVERIFY(!t.Has_Picture(7));
        PrototipePicture &p = t.Get_Picture(7);
        QVERIFY(p.Get_Image().isNull());
        QCOMPARE(p.Get_Width(), 0);
        QCOMPARE(p.Get_Height(), 0);
        QVERIFY(p.Get_Caption().isNull());
        QVERIFY(t.Has_Picture(7));

        PrototipePicture q;
        q.Set_Width(32);
        QVERIFY(t.Set_Picture(1, q));
        QCOMPARE(t.Get_Picture(1).Get_Width(), 32);
        t.Get_Picture(1).Set_Width(40);
        QCOMPARE(t.Get_Picture(1).Get_Width(), 40);
    }

    void traps()
    {
        StationPrototype t;
        QVERIFY(!t.Get_Trap(0));
        PrototipeTrap a;
        a.Set_All(1, 2, 6, 1, 10, "Питание", "Вкл", true);
        QCOMPARE(a.Get_Prototype_Id(), 1);
        QCOMPARE(a.Get_Trap_Id(), 2);
        QCOMPARE(a.Get_Id_Traplist(), 2);
        QCOMPARE(a.Get_Id_Rvspro(), 1);
        QCOMPARE(a.Get_Flag(), quint8(1));
        PrototipeTrap b;
        b.Set_Generic(6);
        b.Set_Specific(2);
        b.Set_Number(10);
        t.Add_Trap(a);
        t.Add_Trap(b);
        QCOMPARE(t.Trap_Count(), 2);
        QVERIFY(!t.Get_Trap(2));
        QVERIFY(!t.Get_Trap(-1));
        QVERIFY(t.Has_Trap(6, 2));
        QVERIFY(!t.Has_Trap(2, 6));
        QCOMPARE(t.Find_Trap(6, 2)->Get_Number(), 10);

        QVector<PrototipeTrap> out;
        QVERIFY(t.Traps_With_Number(out, 10));
        QCOMPARE(out.size(), 2);
        QVERIFY(t.Traps_With_Text(out, "Пит"));
        QCOMPARE(out.size(), 1);
        QVERIFY(t.Traps_With_Text(out, ""));
        QCOMPARE(out.size(), 1); // b has no text

        t.Remove_Trap(9, 9);
        QCOMPARE(t.Trap_Count(), 2);
        t.Remove_Trap(6, 1);
        QCOMPARE(t.Trap_Count(), 1);
        QCOMPARE(t.Get_Trap(0)->Get_Specific(), quint8(2));

        a.Clear();
        QCOMPARE(a.Get_Trap_Id(), 0);
        QVERIFY(a.Get_Text().isNull());
        QCOMPARE(a.Get_Flag(), quint8(0));
    }

    // A change through a handed-out pointer reaches only the station type it came from, also
    // when a copy was taken after the pointer.
    void pointersReachOnlyTheirOwnCopy()
    {
        StationPrototype t;
        t.Add_Trap(PrototipeTrap());
        t.Add_Menu_Item(PrototipeMenuItem());
        t.Add_Parameter(parameter("1.1", 0));
        PrototipeTrap *trap = t.Get_Trap(0);
        PrototipeMenuItem *item = t.Get_Menu_Items().first();
        OIDPrototipe *param = t.Find_Parameter("1.1");
        PrototipePicture &picture = t.Get_Picture(0);
        StationPrototype copy = t;
        trap->Set_Flag(true);
        item->Set_Caption("changed");
        param->Set_Key(5);
        picture.Set_Width(9);
        QCOMPARE(t.Get_Trap(0)->Get_Flag(), quint8(1));
        QCOMPARE(copy.Get_Trap(0)->Get_Flag(), quint8(0));
        QCOMPARE(copy.Get_Menu_Items().first()->Get_Caption(), QString(""));
        QCOMPARE(copy.Copy_Parameter("1.1").Get_Key(), 0);
        QCOMPARE(copy.Get_Picture(0).Get_Width(), 0);

        QVector<StationPrototype> list{t};
        QVector<StationPrototype> other = list;
        list[0].Get_Trap(0)->Set_Flag(false);
        QCOMPARE(other[0].Get_Trap(0)->Get_Flag(), quint8(1));
    }

    void menuItemsOfKind()
    {
        StationPrototype t;
        for (int kind : {9, 2, 9}) {
            PrototipeMenuItem m;
            m.Set_Kind(kind);
            m.Set_Caption(QString::number(t.Menu_Item_Count()));
            t.Add_Menu_Item(m);
        }
        QVector<PrototipeMenuItem *> nine = t.Menu_Items_Of_Kind(9);
        QCOMPARE(nine.size(), 2);
        QCOMPARE(nine[0]->Get_Caption(), QString("0"));
        QCOMPARE(nine[1]->Get_Caption(), QString("2"));
        QVERIFY(t.Menu_Items_Of_Kind(4).isEmpty());
        t.Remove_Menu_Item_At(0);
        t.Remove_Menu_Item_At(5);
        QCOMPARE(t.Menu_Item_Count(), 2);
        QCOMPARE(t.Get_Menu_Items()[0]->Get_Kind(), 2);
    }

    void eventCatalogue_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1u << "Вкл. пит";
        QTest::newRow("2") << 2u << "Откл. пит";
        QTest::newRow("3") << 3u << "Изм. сост.";
        QTest::newRow("32") << 32u << "Низкий раряд бат.";
        QTest::newRow("4") << 4u << "Событие №4";
        QTest::newRow("big") << 4000000000u << "Событие №4000000000";
    }

    void eventCatalogue()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(PrototipeTrap::Event_Text(code), text);
        if (code < 0x80000000u)
            QCOMPARE(PrototipeTrap::Event_Code(text), qint32(code));
    }

    void eventCodeOfOtherTexts()
    {
        QCOMPARE(PrototipeTrap::Event_Code("вкл. пит"), -1);
        QCOMPARE(PrototipeTrap::Event_Code(""), -1);
        QCOMPARE(PrototipeTrap::Event_Code("Событие №x"), 0);
        QCOMPARE(PrototipeTrap::Event_Texts(),
                 (QStringList{"Вкл. пит", "Откл. пит", "Изм. сост.", "Низкий раряд бат."}));
    }

    void textContains()
    {
        PrototipeTrap t;
        QVERIFY(!t.Text_Contains(""));
        t.Set_Text("Авария");
        QVERIFY(t.Text_Contains(""));
        QVERIFY(t.Text_Contains("вар"));
        QVERIFY(!t.Text_Contains("ВАР"));
    }
};

QTEST_GUILESS_MAIN(TestProtoRecords)
#include "tst_protorecords.moc"
