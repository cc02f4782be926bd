#include "BuildPaths.h"
#include "proto/PrototipeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

namespace {
QString fixture(const QString &name)
{
    return BuildPaths::testData(name);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a container, cut out by their framing.
QList<QByteArray> recordsOf(const QByteArray &file)
{
    QList<QByteArray> records;
    const qint32 count = qFromLittleEndian<qint32>(file.constData());
    int pos = 4;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 length = qFromLittleEndian<qint32>(file.constData() + pos);
        records << file.mid(pos + 4, length);
        pos += 4 + length;
    }
    return records;
}

QByteArray singleContainer(const QByteArray &record)
{
    QByteArray out(8, '\0');
    qToLittleEndian<qint32>(1, out.data());
    qToLittleEndian<qint32>(record.size(), out.data() + 4);
    return out + record;
}

QVector<StationPrototype> readOk(const QString &path)
{
    QVector<StationPrototype> list;
    const int result = PrototipeFile().Read_Proto_File(list, path);
    if (result != 0)
        qWarning("reading %s gave %d", qPrintable(path), result);
    return list;
}

QByteArray written(const StationPrototype &type, const QString &path)
{
    if (PrototipeFile().Write_Proto_Files({type}, path, false) != 0)
        return QByteArray();
    return contentOf(path);
}

QList<qint64> keysOf(const OIDPrototipe &p, quint32 table)
{
    QList<qint64> keys;
    p.Get_Sub_Text_Keys(keys, table);
    return keys;
}
} // namespace

class TestProtoFile : public QObject
{
    Q_OBJECT
private slots:
    void readsEveryField()
    {
        QVector<StationPrototype> list = readOk(fixture("full.proto"));
        QCOMPARE(list.size(), 1);
        StationPrototype &t = list[0];
        QCOMPARE(t.Get_Type_Number(), 7);
        QCOMPARE(t.Get_Name(), QString("Радиостанция РС-46М"));
        QCOMPARE(t.Get_Picture_Sets(), quint8(1));
        QCOMPARE(t.Get_State_Count(), quint8(2));
        QCOMPARE(t.Get_Flag(), quint8(1));
        QCOMPARE(t.Get_Codec(), QString("Windows-1251"));
        QVERIFY(t.Get_Note().isNull());

        QVERIFY(t.Has_Picture(0) && t.Has_Picture(1) && !t.Has_Picture(2));
        const PrototipePicture &normal = t.Get_Picture(0);
        QCOMPARE(normal.Get_Caption(), QString("Норма"));
        QCOMPARE(normal.Get_Height(), 24);
        QCOMPARE(normal.Get_Width(), 32);
        const QImage &image = normal.Get_Image();
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(image.pixel(1, 0), qRgba(0, 255, 0, 255));
        QCOMPARE(image.pixel(0, 1), qRgba(0, 0, 255, 255));
        QCOMPARE(image.pixel(1, 1), qRgba(255, 255, 255, 128));
        const PrototipePicture &none = t.Get_Picture(1);
        QVERIFY(none.Get_Caption().isNull());
        QVERIFY(none.Get_Image().isNull());
        QCOMPARE(none.Get_Width(), 0);

        QCOMPARE(t.Get_Group_Keys(), (QList<qint32>{1, 5}));
        QCOMPARE(t.Get_Group_Name(1), QString("Состояние"));
        QCOMPARE(t.Get_Group_Purpose(1), 1);
        QVERIFY(!t.Get_Group_Note(1).isNull() && t.Get_Group_Note(1).isEmpty());
        QCOMPARE(t.Get_Group_Name(5), QString("Приёмник"));
        QCOMPARE(t.Get_Group_Purpose(5), 5);
        QCOMPARE(t.Get_Group_Value(5), 3);
        QCOMPARE(t.Get_Group_Refresh(5), 2000);
        QCOMPARE(t.Get_Group_Note(5), QString("1.3.6.1.4.1.52640.1.9.0"));

        QCOMPARE(t.Parameter_Count(), 4);
        const QVector<OIDPrototipe> params = t.Get_Parameters();
        const OIDPrototipe &bits = params[0];
        QCOMPARE(bits.Get_OID(), QString("1.3.6.1.4.1.52640.1.1.0"));
        QVERIFY(bits.Get_Note().isNull());
        QCOMPARE(bits.Get_Key(), 3);
        QCOMPARE(bits.Get_Group(), 1);
        QCOMPARE(bits.Get_Type(), quint8(13));
        QCOMPARE(bits.Get_Community(), QString("kestrel"));
        QCOMPARE(bits.Get_Flag(), quint8(1));
        QCOMPARE(keysOf(bits, 0), (QList<qint64>{0, 1, 2, 4}));
        QCOMPARE(bits.Get_Text(2), QString("Перегрев"));
        QCOMPARE(bits.Get_Text(4), QString("Состояние"));

        const OIDPrototipe &box = params[1];
        QCOMPARE(box.Get_Note(), QString("контейнер"));
        QCOMPARE(box.Get_Key(), 500);
        QCOMPARE(box.Get_Group(), 5);
        QCOMPARE(box.Get_Type(), quint8(4));
        QCOMPARE(box.Get_Community(), QString("public"));
        QCOMPARE(box.Get_Flag(), quint8(0));
        QCOMPARE(keysOf(box, 0), (QList<qint64>{1, 2, 17, 501, 1000}));
        QCOMPARE(box.Get_Text(501), QString("Настройки"));
        QCOMPARE(keysOf(box, 1), (QList<qint64>{256, 260}));
        QCOMPARE(box.Get_Sub_Text(256, 1), QString("Канал"));
        QCOMPARE(box.Get_Sub_Text(260, 1), QString("6"));
        QCOMPARE(keysOf(box, 17), (QList<qint64>{8, 12}));
        QCOMPARE(box.Get_Sub_Text(8, 17), QString("Мощность"));
        QVERIFY(keysOf(box, 2).isEmpty());
        QVERIFY(keysOf(box, 1000).isEmpty());

        const OIDPrototipe &unknown = params[2];
        QCOMPARE(unknown.Get_Type(), quint8(0)); // 200 is no type code
        QVERIFY(!unknown.Get_Note().isNull() && unknown.Get_Note().isEmpty());
        QVERIFY(!unknown.Get_Community().isNull() && unknown.Get_Community().isEmpty());
        QVERIFY(keysOf(unknown, 0).isEmpty());

        const OIDPrototipe &all = params[3];
        QCOMPARE(all.Get_Key(), -1);
        QCOMPARE(all.Get_Type(), quint8(35));
        QCOMPARE(keysOf(all, 0), (QList<qint64>{-1, 3}));
        QCOMPARE(all.Get_Sub_Text(5, 0xFFFFFFFFu), QString("x"));
        QCOMPARE(all.Get_Sub_Text(1, 3), QString("y"));

        QCOMPARE(t.Trap_Count(), 1);
        const PrototipeTrap *trap = t.Get_Trap(0);
        QCOMPARE(trap->Get_Generic(), quint8(6));
        QCOMPARE(trap->Get_Specific(), quint8(3));
        QCOMPARE(trap->Get_Number(), 12);
        QCOMPARE(trap->Get_Text(), QString("Авария питания"));
        QCOMPARE(trap->Get_Description(), QString("powerFail"));
        QCOMPARE(trap->Get_Flag(), quint8(1));
        QCOMPARE(trap->Get_Trap_Id(), 0);
        QCOMPARE(trap->Get_Prototype_Id(), 0);

        QCOMPARE(t.Menu_Item_Count(), 2);
        const PrototipeMenuItem *tuner = t.Get_Menu_Items()[0];
        QCOMPARE(tuner->Get_File_Name(), QString("tuner.sh"));
        QCOMPARE(tuner->Get_Kind(), 9);
        QVERIFY(!tuner->Get_Note().isNull() && tuner->Get_Note().isEmpty());
        QCOMPARE(tuner->Is_Shown(), quint8(1));
        QCOMPARE(tuner->Get_Caption(), QString("Настройка"));
        QCOMPARE(tuner->Get_Program(), QByteArray("#!/bin/sh\necho tuned\n"));
        QCOMPARE(tuner->Get_Command(), QString("tuner.sh <ip> <login>"));
        const PrototipeMenuItem *bare = t.Get_Menu_Items()[1];
        QCOMPARE(bare->Get_Kind(), 2);
        QCOMPARE(bare->Is_Shown(), quint8(0));
        QVERIFY(bare->Get_Note().isNull());
        QVERIFY(bare->Get_Program().isNull());
        QVERIFY(bare->Get_Command().isNull());
        QVERIFY(!bare->Get_File_Name().isNull());
    }

    // The writer reproduces a file made by hand from the layout, slot markers, null and empty
    // texts included.
    void writerReproducesTheLayout()
    {
        QTemporaryDir dir;
        const QByteArray original = contentOf(fixture("layout.proto"));
        const QVector<StationPrototype> list = readOk(fixture("layout.proto"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(written(list[0], dir.filePath("out.proto")), original);
    }

    void writeReadWriteIsIdentical()
    {
        QTemporaryDir dir;
        const QVector<StationPrototype> list = readOk(fixture("full.proto"));
        QCOMPARE(list.size(), 1);
        const QByteArray first = written(list[0], dir.filePath("first.proto"));
        QVERIFY(!first.isEmpty());
        const QVector<StationPrototype> again = readOk(dir.filePath("first.proto"));
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0].Get_Parameters().size(), 4);
        QCOMPARE(written(again[0], dir.filePath("second.proto")), first);
    }

    void newRecordsKeepNullAndEmptyTexts()
    {
        QTemporaryDir dir;
        StationPrototype t;
        t.Add_Parameter(OIDPrototipe());
        t.Add_Trap(PrototipeTrap());
        t.Add_Menu_Item(PrototipeMenuItem());
        written(t, dir.filePath("new.proto"));
        QVector<StationPrototype> list = readOk(dir.filePath("new.proto"));
        QCOMPARE(list.size(), 1);
        StationPrototype &back = list[0];
        QVERIFY(!back.Get_Name().isNull() && back.Get_Name().isEmpty());
        QVERIFY(back.Get_Codec().isNull() && back.Get_Note().isNull());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(back.Has_Picture(i));
            QVERIFY(back.Get_Picture(i).Get_Caption().isNull());
        }
        const OIDPrototipe p = back.Copy_Parameter("");
        QVERIFY(!p.Get_OID().isNull() && p.Get_OID().isEmpty());
        QVERIFY(!p.Get_Community().isNull() && p.Get_Community().isEmpty());
        QVERIFY(p.Get_Note().isNull());
        QVERIFY(back.Get_Trap(0)->Get_Text().isNull());
        QVERIFY(back.Get_Trap(0)->Get_Description().isNull());
        PrototipeMenuItem *m = back.Get_Menu_Items()[0];
        QVERIFY(!m->Get_File_Name().isNull());
        QVERIFY(m->Get_Program().isNull() && m->Get_Command().isNull());
    }

    // Slots are written only for keys not above the parameter's key (compared unsigned) whose
    // sub-table holds something, and only for container types.
    void subTableSlots_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<qint64>("entry");
        QTest::addColumn<bool>("kept");
        QTest::newRow("container, entry below key") << 4 << qint64(500) << qint64(1) << true;
        QTest::newRow("container, entry above key") << 4 << qint64(500) << qint64(1000) << false;
        QTest::newRow("container, entry -1 under key 500")
            << 11 << qint64(500) << qint64(-1) << false;
        QTest::newRow("container, entry -1 under key -1") << 33 << qint64(-1) << qint64(-1) << true;
        QTest::newRow("container, key -1") << 38 << qint64(-1) << qint64(1000) << true;
        QTest::newRow("bit field") << 8 << qint64(500) << qint64(1) << false;
    }

    void subTableSlots()
    {
        QFETCH(int, type);
        QFETCH(qint64, key);
        QFETCH(qint64, entry);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        OIDPrototipe p;
        p.Set_OID("1.1");
        QVERIFY(p.Set_Type(quint8(type)));
        p.Set_Key(key);
        p.Add_Text(entry, "child");
        StationPrototype t;
        t.Set_Picture_Sets(0);
        t.Add_Parameter(p);
        const QByteArray bare = written(t, dir.filePath("bare.proto"));

        p.Add_Sub_Text(7, "grandchild", quint32(entry));
        t.Clear();
        t.Set_Picture_Sets(0);
        t.Add_Parameter(p);
        const QByteArray full = written(t, dir.filePath("full.proto"));
        const QVector<StationPrototype> back = readOk(dir.filePath("full.proto"));
        QCOMPARE(back.size(), 1);
        const OIDPrototipe q = back[0].Copy_Parameter("1.1");
        QCOMPARE(q.Has_Sub_Text(7, quint32(entry)), kept);
        QCOMPARE(q.Get_Text(entry), QString("child"));
        if (!kept) {
            QCOMPARE(full, bare);
        } else {
            // int32 slot 1, qint64 table, int32 count 1, qint64 7, the text
            QCOMPARE(full.size() - bare.size(), 8 + 4 + 8 + 4 + 2 * 10);
        }
    }

    void threeRecords()
    {
        QTemporaryDir dir;
        QVector<StationPrototype> list(1);
        list[0].Set_Name("earlier");
        QCOMPARE(PrototipeFile().Read_Proto_File(list, fixture("three.proto")), 0);
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].Get_Name(), QString("earlier"));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(list[i].Get_Type_Number(), i);
            QCOMPARE(list[i].Parameter_Count(), 1);
            QCOMPARE(list[i].Copy_Parameter("").Get_Group(), i);
        }
        QCOMPARE(list[2].Get_Name(), QString("Вторая"));
        QVERIFY(!list[1].Has_Picture(0));

        const QVector<StationPrototype> three = list.mid(1);
        QCOMPARE(PrototipeFile().Write_Proto_Files(three, dir.path(), true), quint8(0));
        const QList<QByteArray> records = recordsOf(contentOf(fixture("three.proto")));
        QCOMPARE(records.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(contentOf(dir.filePath(QString("B_P_%1.proto").arg(i))),
                     singleContainer(records[i]));
        QVERIFY(!QFile::exists(dir.filePath("B_P_3.proto")));

        const QString one = dir.filePath("one.proto");
        QCOMPARE(PrototipeFile().Write_Proto_Files(three, one, false), quint8(0));
        QCOMPARE(contentOf(one), singleContainer(records[2]));
    }

    void results_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("result");
        QTest::newRow("missing") << "no_such.proto" << 2;
        QTest::newRow("0 bytes") << "empty.proto" << 1;
        QTest::newRow("3 bytes") << "three_bytes.proto" << 1;
        QTest::newRow("count 0") << "zero_count.proto" << 0;
        QTest::newRow("count -5") << "negative_count.proto" << 0;
        QTest::newRow("count beyond the records") << "count_beyond_records.proto" << 1;
        QTest::newRow("image larger than its data") << "huge_image.proto" << 1;
    }

    // A failed read leaves the list untouched, as does an empty one.
    void results()
    {
        QFETCH(QString, file);
        QFETCH(int, result);
        QVector<StationPrototype> list(2);
        list[1].Set_Name("kept");
        QCOMPARE(PrototipeFile().Read_Proto_File(list, fixture(file)), result);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].Get_Name(), QString("kept"));
    }

    void emptyListWritesNothing()
    {
        QTemporaryDir dir;
        QCOMPARE(PrototipeFile().Write_Proto_Files({}, dir.path(), true), quint8(0));
        QCOMPARE(PrototipeFile().Write_Proto_Files({}, dir.filePath("x.proto"), false), quint8(0));
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // The writer stops at the first file it cannot write, reports it, and keeps what it wrote.
    void writeFailureStops()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("B_P_1.proto")); // a folder where file 1 should go
        QVector<StationPrototype> three(3);
        QVERIFY(PrototipeFile().Write_Proto_Files(three, dir.path(), true) != 0);
        QVERIFY(QFile::exists(dir.filePath("B_P_0.proto")));
        QVERIFY(!QFile::exists(dir.filePath("B_P_2.proto")));

        QVERIFY(PrototipeFile().Write_Proto_Files(three, dir.filePath("none/x.proto"), false) != 0);
        QVERIFY(PrototipeFile().Write_Proto_Files(three, dir.filePath("none"), true) != 0);
        QVERIFY(!QFile::exists(dir.filePath("none")));
    }
};

QTEST_GUILESS_MAIN(TestProtoFile)
#include "tst_protofile.moc"
