#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"
#include "ui_MainWindow.h"

#include "map/MapReader.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "StartupFixture.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

using MemoryMap::texts;

QByteArray ids(const QVector<qint32> &values)
{
    return MemoryMap::int32Blob(values);
}

const QString kPassword = QStringLiteral("Open-map 7");

// A count of a thousand million with four bytes behind it.
QByteArray damagedIds()
{
    QByteArray out = ids({1});
    out[0] = char(0x3B);
    return out;
}

QByteArray streamedImage(const QImage &image)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_15);
    s << image;
    return out;
}

QVector<StationPrototype> stationTypes()
{
    QVector<StationPrototype> types;
    for (int number : {3, 200}) {
        StationPrototype type;
        type.Set_Type_Number(number);
        type.Set_Name(number == 3 ? QStringLiteral("Станция") : QStringLiteral("Ретранслятор"));
        for (int state : {0, 1}) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(state ? Qt::green : Qt::gray);
            PrototipePicture picture;
            picture.Set_Image(image);
            picture.Set_Width(20 + number / 10 + state);
            picture.Set_Height(16 + state);
            type.Set_Picture(state, picture);
        }
        types << type;
    }
    return types;
}

} // namespace

// Opening maps of "zelkondb" in a map editor started as an operator with the right
// "Редактирование карт", on a server of the test's own.
class TestChartmakerOpen : public StartupTestCase
{
    Q_OBJECT
public:
    TestChartmakerOpen()
        : StartupTestCase(QStringLiteral("chartmakeropen"), StartupFixture::Zelkondb)
    {
    }

private:
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<ModalAnswerer> m_answerer;

    MainWindowTestAccess access() { return MainWindowTestAccess(*m_w); }
    Ui::MainWindow *ui() { return access().ui(); }
    QRVSMap &map() { return access().map(); }

    QVariant exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(f->root());
        if (!q.prepare(sql)) {
            qWarning() << sql << q.lastError().text();
            return QVariant();
        }
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << sql << q.lastError().text();
            return QVariant();
        }
        return q.lastInsertId().isValid() ? q.lastInsertId() : QVariant(true);
    }

    quint32 addMap(const QString &name, const QByteArray &image = QByteArray(), int visible = 0,
                   int width = 900, int height = 700, int scale = 120)
    {
        return exec(QStringLiteral("insert into rvsmap (namemap,version,image,imagevisible,"
                                   "widthmap,heightmap,scale) values (?,?,?,?,?,?,?)"),
                    {name, QStringLiteral("3"), image, visible, width, height, scale})
            .toUInt();
    }
    quint32 addKrug(quint32 map, const QString &name)
    {
        return exec(QStringLiteral("insert into krugrvs (namekrug,idrvsmap,anglename,xcoordname,"
                                   "ycoordname) values (?,?,?,?,?)"),
                    {name, map, 4, 11, -12})
            .toUInt();
    }
    qint64 addStation(quint32 map, const QString &name, int type, const QByteArray &kruglist,
                      int disMonitor = 0, int countDiap = 3)
    {
        static int n = 0;
        ++n;
        return exec(QStringLiteral("insert into station (namest,idrvsmap,comments,kruglist,"
                                   "idtypest,ip1,ip2,maskavst,dismonitor,countdiap,xcoordst,"
                                   "ycoordst,anglenamest,xcoordnamest,ycoordnamest,codest,"
                                   "refgeoel) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {name, map, QStringLiteral("заметка %1").arg(n), kruglist, type,
                     0x0A000000u + quint32(n), 0xC0A80001u, 7 * n, disMonitor, countDiap, 100 * n,
                     50 * n, 15, n, -n, -5 * n, qint64(1) << 40})
            .toLongLong();
    }
    bool addLink(quint32 map, qint64 a, qint64 b, qint64 uid = -1)
    {
        if (uid >= 0)
            return exec(QStringLiteral("insert into soedst (uid,idrvsmap,idstation1,idstation2) "
                                       "values (?,?,?,?)"),
                        {uid, map, a, b})
                .isValid();
        return exec(QStringLiteral("insert into soedst (idrvsmap,idstation1,idstation2) values "
                                   "(?,?,?)"),
                    {map, a, b})
            .isValid();
    }

    // Starts the window and waits for its start-up; the start-up's rows are cleared.
    void start()
    {
        const QString login = f->addUser(kPassword, 1u << 1, 3);
        QVERIFY(!login.isEmpty());
        // One station type per cached file.
        const QVector<StationPrototype> types = stationTypes();
        for (int i = 0; i < types.size(); ++i)
            QVERIFY(f->addProgram(QStringLiteral("B_P_%1").arg(i), QStringLiteral("1"),
                                  StartupFixture::protoFile({types.at(i)})));
        m_answerer = std::make_unique<ModalAnswerer>();
        m_w = std::make_unique<MainWindow>();
        m_w->Set_Login(login);
        m_w->Set_Password(kPassword);
        m_w->show();
        QTRY_VERIFY_WITH_TIMEOUT(access().scene() != nullptr, 60000);
        QCOMPARE(access().prototypes().size(), 2);
        QVERIFY(f->clearLog());
        m_answerer->clear();
    }

    // Opens the map at `position` of the choice dialog.
    void choose(int position, QStringList *choices = nullptr,
                const std::function<void()> &beforeAccept = {})
    {
        m_answerer->answerWith([=](QWidget *w) {
            auto *combo = w->findChild<QComboBox *>();
            QVERIFY(combo);
            if (choices) {
                for (int i = 0; i < combo->count(); ++i)
                    *choices << combo->itemText(i);
            }
            combo->setCurrentIndex(position);
            if (beforeAccept)
                beforeAccept();
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Открыть"))
                    b->click();
            }
        });
        ui()->MAP_Open->trigger();
    }

    // Opens the map of that name (the server lists the maps in an order of its own); with
    // `thenBox` the message box that follows is answered with Ok.
    void chooseNamed(const QString &name, const std::function<void()> &beforeAccept = {},
                     bool thenBox = false)
    {
        m_answerer->answerWith([=](QWidget *w) {
            auto *combo = w->findChild<QComboBox *>();
            QVERIFY(combo);
            combo->setCurrentIndex(combo->findText(name));
            if (beforeAccept)
                beforeAccept();
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Открыть"))
                    b->click();
            }
        });
        if (thenBox)
            m_answerer->answerMessageBox(QMessageBox::Ok);
        ui()->MAP_Open->trigger();
    }

    int itemsOnScene() { return access().scene()->items().size(); }

    // The stored maps' tables, whole, a row a line (blobs in hex).
    QStringList stored()
    {
        QStringList out;
        for (const char *select :
             {"select * from rvsmap order by idrvsmap", "select * from krugrvs order by idkrug",
              "select * from station order by uid", "select * from soedst order by uid",
              "select * from rvs_st_coord order by id_stantion"}) {
            QSqlQuery q(f->root());
            if (!q.exec(QLatin1String(select)))
                return {q.lastError().text()};
            const int columns = q.record().count(); // once: record() converts the whole row
            while (q.next()) {
                QStringList row;
                for (int c = 0; c < columns; ++c) {
                    const QVariant v = q.value(c);
                    row << (v.type() == QVariant::ByteArray
                                ? QString::fromLatin1(v.toByteArray().toHex())
                                : v.toString());
                }
                out << row.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // Runs a file command of the window on `path`; returns the titles and texts of its boxes.
    QStringList fileCommand(QAction *command, const QString &path)
    {
        m_answerer->clear();
        m_answerer->chooseFile(path);
        command->trigger();
        return m_answerer->boxes(1);
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The open map's picket blocks in a file of it, found from the end of the file (the
    // coordinate section closes it): {start of the leading bytes, their count} per block.
    QVector<QPair<int, int>> leadingBytes(const QByteArray &file)
    {
        QVector<const QStantion *> elements;
        for (int i = 0; i < map().Stantion_Count(); ++i) {
            if (!map().Get_Stantion(i)->Is_Removed())
                elements << map().Get_Stantion(i);
        }
        int section = 4, leading = 0;
        for (const QStantion *e : elements) {
            section += 8 + 4 + 2 * e->Get_GPS().size() + 4 + leading + 4 + 4 * e->Piket_Count();
            leading += 4 + 4 * e->Piket_Count();
        }
        QVector<QPair<int, int>> blocks;
        int pos = file.size() - section + 4;
        leading = 0;
        for (const QStantion *e : elements) {
            pos += 8 + 4 + 2 * e->Get_GPS().size() + 4;
            blocks << qMakePair(pos, leading);
            pos += leading + 4 + 4 * e->Piket_Count();
            leading += 4 + 4 * e->Piket_Count();
        }
        if (pos != file.size())
            qWarning() << "the coordinate section does not end the file";
        return blocks;
    }

    static QString firstDifference(const QByteArray &a, const QByteArray &b)
    {
        int i = 0;
        while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
            ++i;
        return QStringLiteral("sizes %1 and %2, first difference at byte %3")
            .arg(a.size())
            .arg(b.size())
            .arg(i);
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        for (const char *table : {"rvsmap", "krugrvs", "station", "soedst", "rvs_st_coord",
                                  "rvs_way_sectors", "rvs_coord_points"})
            QVERIFY(exec(QStringLiteral("delete from ") + QLatin1String(table)).isValid());
    }

    // Whatever a case or row did before it failed, the next one finds the server running and
    // every map table under its own name.
    void cleanup()
    {
        m_w.reset();
        m_answerer.reset();
        QString error;
        if (f->server()->pid() == 0)
            QVERIFY2(f->server()->start(&error), qPrintable(error));
        QSqlQuery q(f->root());
        QVERIFY2(q.exec(QStringLiteral("select table_name from information_schema.tables where "
                                       "table_schema=database() and table_name like '%\\_away'")),
                 qPrintable(q.lastError().text()));
        QStringList away;
        while (q.next())
            away << q.value(0).toString();
        for (const QString &table : away)
            QVERIFY(exec(QStringLiteral("rename table %1 to %2").arg(table, table.chopped(5)))
                        .isValid());
    }

    void opensEverything()
    {
        // Two maps share a name; the one chosen by position opens.
        addMap(QStringLiteral("Участок А"), QByteArray(), 0, 500, 400, 100);
        addMap(QStringLiteral("Участок Б"));
        QImage background(30, 20, QImage::Format_RGB32);
        background.fill(Qt::yellow);
        const quint32 id = addMap(QStringLiteral("Участок А"), streamedImage(background), 1);
        QVERIFY(id);
        const qint32 north = qint32(addKrug(id, QStringLiteral("Север")));
        const qint32 south = qint32(addKrug(id, QStringLiteral("Юг")));
        const qint32 twin = qint32(addKrug(id, QStringLiteral("Север")));
        const qint64 s1 =
            addStation(id, QStringLiteral("Пост 1"), 3, ids({north, north, 9999}), 0, -1);
        const qint64 s2 = addStation(id, QStringLiteral("Пост 2"), 200, ids({south, north}), 1);
        const qint64 s3 = addStation(id, QStringLiteral("Чужой"), 77, ids({twin}));
        addStation(id, QStringLiteral("Пост 1"), 3, QByteArray());
        const qint64 s5 = addStation(id, QStringLiteral("Пост 5"), 3, damagedIds());
        QVERIFY(s1 && s2 && s3 && s5);
        QVERIFY(addLink(id, s1, s2));
        QVERIFY(addLink(id, s2, s5));
        QVERIFY(addLink(id, s1, 99999));
        QVERIFY(addLink(id, s3, s5));
        QVERIFY(exec(QStringLiteral("set session sql_mode='NO_AUTO_VALUE_ON_ZERO'")).isValid());
        QVERIFY(addLink(id, s1, s5, 0));
        const QString gps = QStringLiteral("N 55° 45.1234’ E 37° 37.5678’");
        const QString st = QStringLiteral("insert into rvs_st_coord (id_stantion,id_map,"
                                          "GPS_coord,Piket_km) values (?,?,?,?)");
        QVERIFY(exec(st, {s1, id, gps, ids({120, -5, 300})}).isValid());
        QVERIFY(exec(st, {s5, id, QStringLiteral("G5"), damagedIds()}).isValid());
        QVERIFY(exec(st, {99999, id, QStringLiteral("сирота"), ids({1})}).isValid());
        const QString sector = QStringLiteral("insert into rvs_way_sectors (id_rvsmap,"
                                              "id_stantion1,id_stantion2) values (?,?,?)");
        const qint32 w1 = exec(sector, {id, s1, s2}).toInt();
        const qint32 w2 = exec(sector, {id, s2, s5}).toInt();
        const QString point = QStringLiteral("insert into rvs_coord_points (id_sector,Picket_KM,"
                                             "Latitude,Longitude,Polus) values (?,?,?,?,?)");
        struct P
        {
            qint32 sector;
            int picket;
            quint32 latitude, longitude, polus;
        };
        const P points[] = {{w1, 10, 4000000000u, 1, 0},
                            {w2, 7, 5, 6, 3},
                            {w1, -3, 2, 3000000000u, 1},
                            {w1, 12, 8, 9, 2},
                            {w2 + 100, 1, 1, 1, 1}};
        for (const P &p : points)
            QVERIFY(exec(point, {p.sector, p.picket, p.latitude, p.longitude, p.polus}).isValid());

        start();
        // The combo lists the maps in the order the server returns them; the fixture map is
        // chosen by its position there.
        QStringList listed;
        int position = -1;
        {
            QSqlQuery q(f->root());
            QVERIFY(q.exec(QStringLiteral("select idrvsmap,namemap from rvsmap")));
            while (q.next()) {
                if (q.value(0).toUInt() == id)
                    position = listed.size();
                listed << q.value(1).toString();
            }
        }
        QCOMPARE(listed.count(QStringLiteral("Участок А")), 2);
        QStringList choices;
        choose(position, &choices);
        QCOMPARE(choices, listed);

        // The warning once, for the element of unknown type; nothing logged.
        QCOMPARE(m_answerer->seen().size(), 2);
        QCOMPARE(m_answerer->seen().at(1).title, QStringLiteral("Открытие карты"));
        QCOMPARE(m_answerer->seen().at(1).text,
                 QStringLiteral("Неизвестный тип данных у станции 'Чужой'. Станция не "
                                "отображена"));
        QVERIFY(f->logRows().isEmpty());

        QVERIFY(access().mapOpen());
        QRVSMap &m = map();
        QCOMPARE(m.Get_Id(), qint32(id));
        QCOMPARE(m.Get_Name(), QStringLiteral("Участок А"));
        QCOMPARE(ui()->edtNameMAP->text(), QStringLiteral("Участок А"));
        QCOMPARE(m.Get_Version(), QStringLiteral("3"));
        QCOMPARE(m.Get_Background().size(), QSize(30, 20));
        QCOMPARE(m.Get_Width(), 900);
        QCOMPARE(m.Get_Height(), 700);
        QCOMPARE(m.Get_Scale(), 120);
        QCOMPARE(m.Get_Zoom(), 1.2);
        QCOMPARE(ui()->spnScaleMAP->value(), 120);
        QCOMPARE(ui()->spnWidth->value(), 900);
        QCOMPARE(ui()->spnHeight->value(), 700);
        QVERIFY(access().backgroundShown());
        QVERIFY(ui()->chkBackground->isChecked());
        QCOMPARE(access().scene()->backgroundBrush().textureImage().size(), QSize(900, 700));
        QVERIFY(ui()->actAddRVS->isEnabled());

        QCOMPARE(texts(ui()->lstKrugs), QStringList({"Север", "Юг"}));
        QCOMPARE(m.Krug_Count(), 2);
        QCOMPARE(m.Get_Krug(0)->Get_Angle_Name(), 4);
        QCOMPARE(m.Get_Krug(0)->Get_Name_Pos(), QPoint(11, -12));
        QCOMPARE(texts(ui()->lstRVS), QStringList({"Пост 1", "Пост 2", "Чужой", "Пост 5"}));
        QCOMPARE(m.Stantion_Count(), 4);

        const QStantion *e1 = m.Get_Stantion(0);
        QCOMPARE(e1->Get_Uid(), s1);
        QCOMPARE(e1->Get_Krug_List(), QList<const QKrug *>({m.Get_Krug(0)}));
        QCOMPARE(e1->Get_Count_Diap(), quint8(255));
        QCOMPARE(e1->Get_GPS(), gps);
        QCOMPARE(e1->Piket_Count(), 3);
        QCOMPARE(e1->Get_Piket(1), -5);
        QCOMPARE(e1->Get_IP1_Text(), QStringLiteral("1.0.0.10"));
        QCOMPARE(e1->Get_State(), quint8(1));
        const QStantion *e2 = m.Get_Stantion(1);
        QCOMPARE(e2->Get_Krug_List(), QList<const QKrug *>({m.Get_Krug(1), m.Get_Krug(0)}));
        QCOMPARE(e2->Get_Type(), quint8(200));
        QCOMPARE(e2->Get_Dis_Monitor(), quint8(1));
        QCOMPARE(e2->Get_State(), quint8(0));
        QCOMPARE(e2->Get_Comments(), QStringLiteral("заметка 2"));
        QCOMPARE(e2->Get_Mask_Av(), 14);
        QCOMPARE(e2->Get_Code(), -10);
        QCOMPARE(e2->Get_Ref_Geo_El(), qint64(1) << 40);
        QCOMPARE(e2->Get_Angle_Name(), 15);
        QCOMPARE(e2->Get_Name_Pos(), QPoint(2, -2));
        QCOMPARE(e2->Get_IP2_Text(), QStringLiteral("1.0.168.192"));
        QCOMPARE(e2->Get_GPS(), QStantion::defaultGps());
        QCOMPARE(e2->Piket_Count(), 0);
        // The duplicate circle's id names no circle of the map; a damaged list gives none.
        QVERIFY(!m.Get_Stantion(2)->Has_Krugs());
        const QStantion *e5 = m.Get_Stantion(3);
        QVERIFY(!e5->Has_Krugs());
        QCOMPARE(e5->Get_GPS(), QStringLiteral("G5"));
        QCOMPARE(e5->Piket_Count(), 0);

        // Icons: drawn for the known types (200 included), with the picture of the state.
        QVERIFY(e1->Get_Pixmap_Item() && e2->Get_Pixmap_Item() && e5->Get_Pixmap_Item());
        QVERIFY(!m.Get_Stantion(2)->Get_Pixmap_Item());
        QCOMPARE(e2->Get_Pixmap_Item()->pixmap().size(), QSize(40, 16));
        QCOMPARE(e1->Get_Pixmap_Item()->pixmap().size(), QSize(21, 17));
        QCOMPARE(e1->Get_Pixmap_Item()->pos(), QPointF(100, 50));
        QCOMPARE(e2->Get_Pixmap_Item()->toolTip(), QStringLiteral("Ретранслятор"));

        // Links: the uid-0 row is gone; two drawn, two invisible without a line.
        QCOMPARE(m.Soed_Count(), 4);
        const bool drawn[] = {true, true, false, false};
        for (int l = 0; l < 4; ++l) {
            const QSoedStantion *soed = m.Get_Soed(l);
            QCOMPARE(soed->Get_Map_Id(), qint32(id));
            QVERIFY(soed->Get_Id() != 0);
            QCOMPARE(bool(soed->Is_Visible()), drawn[l]);
            QCOMPARE(soed->Get_Line_Item() != nullptr, drawn[l]);
        }
        QCOMPARE(m.Get_Soed(0)->Get_Item1(), e1->Get_Pixmap_Item());
        QCOMPARE(m.Get_Soed(0)->Get_Item2(), e2->Get_Pixmap_Item());
        // 3 icons, 3 labels, 2 lines.
        QCOMPARE(itemsOnScene(), 8);

        // Sectors in order, their points in order with both Polus bits.
        QCOMPARE(m.Way_Sector_Count(), 2);
        QCOMPARE(m.Get_Way_Sector(0)->Get_Id(), w1);
        QCOMPARE(m.Get_Way_Sector(0)->Get_Stantion1(), qint32(s1));
        QCOMPARE(m.Get_Way_Sector(0)->Get_Stantion2(), qint32(s2));
        QCOMPARE(m.Get_Way_Sector(1)->Get_Map_Id(), qint32(id));
        const QWayPoint a = m.Get_Way_Sector(0)->Get_Point(10);
        QCOMPARE(a.latitude, qint64(4000000000u));
        QCOMPARE(a.longitude, qint64(1));
        QCOMPARE(int(a.flag1) * 10 + a.flag2, 0);
        const QWayPoint b = m.Get_Way_Sector(0)->Get_Point(-3);
        QCOMPARE(b.longitude, qint64(3000000000u));
        QCOMPARE(int(b.flag1) * 10 + b.flag2, 1);
        QCOMPARE(int(m.Get_Way_Sector(0)->Get_Point(12).flag1) * 10 +
                     m.Get_Way_Sector(0)->Get_Point(12).flag2,
                 10);
        const QWayPoint c = m.Get_Way_Sector(1)->Get_Point(7);
        QCOMPARE(int(c.flag1) * 10 + c.flag2, 11);
        QCOMPARE(c.latitude, qint64(5));
        // The other sector's point did not join.
        QCOMPARE(m.Get_Way_Sector(1)->Get_Point(1).picket, 0);
        QCOMPARE(m.Get_Way_Sector(0)->Get_Point(7).picket, 0);
    }

    // A stored map written to a file, loaded from it and written again gives the same bytes;
    // a file whose picket blocks lead with bytes of another writer loads to the same map.
    void fileOfStoredMap()
    {
        QImage background(30, 20, QImage::Format_RGB32);
        for (int y = 0; y < background.height(); ++y) {
            for (int x = 0; x < background.width(); ++x)
                background.setPixel(x, y, qRgb(8 * x, 12 * y, 200));
        }
        const quint32 id = addMap(QStringLiteral("Участок «Восток»"), streamedImage(background),
                                  1, 1200, 900, 80);
        QVERIFY(id);
        const qint32 north = qint32(addKrug(id, QStringLiteral("Север")));
        const qint32 south = qint32(addKrug(id, QStringLiteral("Юг")));
        const qint64 s1 =
            addStation(id, QStringLiteral("Пост 1"), 3, ids({south, north}), 0, -1);
        const qint64 s2 = addStation(id, QStringLiteral("Ретранслятор"), 200, ids({north}), 1);
        const qint64 s3 = addStation(id, QStringLiteral("Пост 3"), 3, QByteArray());
        const qint64 s4 = addStation(id, QStringLiteral("Пост 4"), 200, ids({south}));
        QVERIFY(s1 && s2 && s3 && s4);
        QVERIFY(addLink(id, s1, s2));
        QVERIFY(addLink(id, s2, s3));
        // An end that no element of the map has: written with both ends 0.
        QVERIFY(addLink(id, s4, 99999));
        const QString st = QStringLiteral("insert into rvs_st_coord (id_stantion,id_map,"
                                          "GPS_coord,Piket_km) values (?,?,?,?)");
        QVERIFY(exec(st, {s1, id, QStringLiteral("N 55° 45.1234’"), ids({120, -5, 300})})
                    .isValid());
        QVERIFY(exec(st, {s3, id, QStringLiteral("E 37°"), ids({7})}).isValid());
        QVERIFY(exec(st, {s4, id, QString(), ids({})}).isValid());
        start();
        choose(0);
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Stantion_Count(), 4);
        QCOMPARE(map().Soed_Count(), 3);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("first.netplan"));
        QVERIFY(fileCommand(ui()->MAP_SaveFile, first).isEmpty());
        const QByteArray written = contents(first);
        QVERIFY(written.size() > 200);
        const QVector<QPair<int, int>> blocks = leadingBytes(written);
        QCOMPARE(blocks.size(), 4);
        QCOMPARE(blocks.last().second, 3 * 4 + 4 * (3 + 0 + 1));

        // The same bytes again, and a copy whose leading bytes another writer filled.
        QByteArray foreign = written;
        for (const auto &block : blocks) {
            QCOMPARE(foreign.mid(block.first, block.second), QByteArray(block.second, '\0'));
            for (int i = 0; i < block.second; ++i)
                foreign[block.first + i] = char(0xA5 ^ i);
        }
        const QString other = dir.filePath(QStringLiteral("other.netplan"));
        {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(foreign), qint64(foreign.size()));
        }
        for (const QString &loaded : {first, other}) {
            QVERIFY(fileCommand(ui()->MAP_LoadFile, loaded).isEmpty());
            QVERIFY(access().mapOpen());
            QCOMPARE(map().Get_Name(), QStringLiteral("Участок «Восток»"));
            QCOMPARE(map().Stantion_Count(), 4);
            QCOMPARE(map().Get_Background().size(), QSize(30, 20));
            QVERIFY(ui()->chkBackground->isChecked());
            QCOMPARE(map().Get_Stantion(0)->Get_Piket(2), 300);
            const QString again = dir.filePath(QStringLiteral("again.netplan"));
            QVERIFY(fileCommand(ui()->MAP_SaveFile, again).isEmpty());
            const QByteArray rewritten = contents(again);
            QVERIFY2(rewritten == written, qPrintable(firstDifference(written, rewritten)));
            QVERIFY(QFile::remove(again));
        }
    }

    // A crafted map row of 2147483647 x 2147483647 with a small picture, read as the monitor
    // and the editor read a map: the largest map has the largest allowance for its picture,
    // never a sum past 64 bits (the sanitizers watch).
    void largestMapRow()
    {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const quint32 id = addMap(QStringLiteral("Огромная"), streamedImage(picture), 1,
                                  2147483647, 2147483647, 100);
        QVERIFY(id);
        QRVSMap read;
        read.Set_Id(qint32(id));
        std::unique_ptr<QSqlQuery> query;
        MapReader reader([&] {
            query = std::make_unique<QSqlQuery>(f->root());
            return query.get();
        });
        QVERIFY2(reader.read(read), qPrintable(reader.errorText()));
        QCOMPARE(read.Get_Width(), 2147483647);
        QCOMPARE(read.Get_Height(), 2147483647);
        QCOMPARE(read.Get_Background(), picture);
    }

    void sectorPointOrder()
    {
        const quint32 id = addMap(QStringLiteral("Пути"));
        const qint64 s1 = addStation(id, QStringLiteral("А"), 3, QByteArray());
        const qint64 s2 = addStation(id, QStringLiteral("Б"), 3, QByteArray());
        const qint32 w = exec(QStringLiteral("insert into rvs_way_sectors (id_rvsmap,"
                                             "id_stantion1,id_stantion2) values (?,?,?)"),
                              {id, s1, s2})
                             .toInt();
        // Points of one picket: the first stored is the one found.
        for (quint32 lat : {11u, 22u})
            QVERIFY(exec(QStringLiteral("insert into rvs_coord_points (id_sector,Picket_KM,"
                                        "Latitude,Longitude,Polus) values (?,5,?,0,0)"),
                         {w, lat})
                        .isValid());
        start();
        choose(0);
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Way_Sector(0)->Get_Point(5).latitude, qint64(11));
        map().Get_Way_Sector(0)->Remove_Point(5);
        QCOMPARE(map().Get_Way_Sector(0)->Get_Point(5).latitude, qint64(22));
    }

    // An update check reopens the working connection with a new query object; a map opened
    // afterwards is read through the new one (a kept pointer would read freed memory).
    void opensAfterUpdateCheck()
    {
        addMap(QStringLiteral("Карта"));
        start();
        QApplication::setActiveWindow(m_w.get());
        QTRY_VERIFY(m_w->isActiveWindow());
        m_w->NeedUpdatePO();
        choose(0);
        QVERIFY(access().mapOpen());
    }

    void emptyChoice()
    {
        start();
        bool openEnabled = true;
        int entries = -1;
        m_answerer->answerWith([&](QWidget *w) {
            entries = w->findChild<QComboBox *>()->count();
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Открыть"))
                    openEnabled = b->isEnabled();
            }
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (b->text() == QStringLiteral("Отмена"))
                    b->click();
            }
        });
        ui()->MAP_Open->trigger();
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().first().title, QStringLiteral("Открытие карты"));
        QCOMPARE(entries, 0);
        QVERIFY(!openEnabled);
        QVERIFY(!access().mapOpen());
        QVERIFY(!ui()->actAddRVS->isEnabled());
    }

    void rowGoneAfterChoice()
    {
        const quint32 id = addMap(QStringLiteral("Исчезающая"));
        start();
        choose(0, nullptr,
               [&] { exec(QStringLiteral("delete from rvsmap where idrvsmap=?"), {id}); });
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Width(), 2000);
        QCOMPARE(map().Get_Height(), 2000);
        QCOMPARE(map().Get_Image_Visible(), quint8(0));
        QVERIFY(!access().backgroundShown());
        QCOMPARE(access().scene()->sceneRect(), QRectF(0, 0, 2000, 2000));
    }

    void failedRead_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("circles") << "krugrvs";
        QTest::newRow("links") << "soedst";
        QTest::newRow("sectors") << "rvs_way_sectors";
        QTest::newRow("points") << "rvs_coord_points";
    }

    void failedRead()
    {
        QFETCH(QString, table);
        const quint32 id = addMap(QStringLiteral("Карта"));
        const qint64 s1 = addStation(id, QStringLiteral("А"), 3, QByteArray());
        QVERIFY(exec(QStringLiteral("insert into rvs_way_sectors (id_rvsmap,id_stantion1,"
                                    "id_stantion2) values (?,?,?)"),
                     {id, s1, s1})
                    .isValid());
        start();
        QVERIFY(exec(QStringLiteral("rename table %1 to %1_away").arg(table)).isValid());
        choose(0);
        QVERIFY(exec(QStringLiteral("rename table %1_away to %1").arg(table)).isValid());

        QCOMPARE(m_answerer->seen().size(), 2);
        QCOMPARE(m_answerer->seen().at(1).className, QStringLiteral("QMessageBox"));
        QCOMPARE(m_answerer->seen().at(1).title, QStringLiteral("Открытие карты"));
        QCOMPARE(m_answerer->seen().at(1).text,
                 QStringLiteral("Ошибка соединения с сервером. Карта не открыта."));
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first().contains(QStringLiteral("|0||0x4|1|")), qPrintable(rows.first()));
        QVERIFY2(rows.first().contains(table), qPrintable(rows.first()));
        QVERIFY(!access().mapOpen());
        QCOMPARE(itemsOnScene(), 0);
        QVERIFY(ui()->lstRVS->count() == 0);
        QVERIFY(!ui()->actAddRVS->isEnabled());

        // The editor goes on: the same map opens now.
        m_answerer->clear();
        choose(0);
        QVERIFY(access().mapOpen());
        QCOMPARE(itemsOnScene(), 2);
    }

    // The working connection is lost under the editor (cut by the server, or the server
    // restarted): the next open mends it and opens the map, without a program restart.
    void connectionLost_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cut before the list") << "cut";
        QTest::newRow("cut during the choice") << "cut during the choice";
        QTest::newRow("server restarted") << "restart";
    }

    void connectionLost()
    {
        QFETCH(QString, how);
        addMap(QStringLiteral("Карта"));
        start();
        QSqlQuery *q = access().query();
        QVERIFY(q->exec(QStringLiteral("select connection_id()")) && q->next());
        const qint64 connection = q->value(0).toLongLong();
        q->finish();
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        const auto cut = [&] {
            if (how == QLatin1String("restart")) {
                f->root().close();
                QString error;
                QVERIFY2(f->server()->stop(&error) && f->server()->start(&error),
                         qPrintable(error));
            } else {
                exec(QStringLiteral("kill connection %1").arg(connection));
            }
        };
        if (how == QLatin1String("cut during the choice")) {
            choose(0, nullptr, cut);
        } else {
            cut();
            choose(0);
        }
        QCOMPARE(m_answerer->seen().size(), 1); // the choice, no box
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("Карта"));
        QVERIFY(f->logRows().isEmpty());
    }

    // The server is away: the open says so, and the map on screen stays as it was until a map
    // has been read whole.
    void serverAwayKeepsTheOpenMap_data()
    {
        QTest::addColumn<bool>("duringChoice");
        QTest::newRow("for the list") << false;
        QTest::newRow("for the map") << true;
    }

    void serverAwayKeepsTheOpenMap()
    {
        QFETCH(bool, duringChoice);
        const quint32 id = addMap(QStringLiteral("Первая"));
        const QByteArray none = ids({});
        addStation(id, QStringLiteral("Пост"), 3, none);
        addMap(QStringLiteral("Вторая"));
        start();
        chooseNamed(QStringLiteral("Первая"));
        QVERIFY(access().mapOpen());
        const int items = itemsOnScene();
        QVERIFY(items > 0);

        f->root().close();
        QString error;
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        const auto stop = [&] { QVERIFY2(f->server()->stop(&error), qPrintable(error)); };
        m_answerer->clear();
        if (duringChoice) {
            chooseNamed(QStringLiteral("Вторая"), stop, true);
        } else {
            stop();
            m_answerer->answerMessageBox(QMessageBox::Ok);
            ui()->MAP_Open->trigger();
        }
        QVERIFY(!m_answerer->seen().isEmpty());
        const ModalAnswerer::Seen &box = m_answerer->seen().last();
        QCOMPARE(box.title, QStringLiteral("Открытие карты"));
        QCOMPARE(box.text, duringChoice
                               ? QStringLiteral("Ошибка соединения с сервером. Карта не открыта.")
                               : QStringLiteral("Ошибка соединенеия с сервером. Карта не открыта"));
        // Still the first map, whole, and editable.
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("Первая"));
        QCOMPARE(ui()->edtNameMAP->text(), QStringLiteral("Первая"));
        QCOMPARE(itemsOnScene(), items);
        QCOMPARE(ui()->lstRVS->count(), 1);
        QVERIFY(ui()->actAddRVS->isEnabled());
        QVERIFY(m_w->isVisible());

        // Back: the second map opens, and the failure's row has waited for the server.
        QVERIFY2(f->server()->start(&error), qPrintable(error));
        m_answerer->clear();
        chooseNamed(QStringLiteral("Вторая"));
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("Вторая"));
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), duringChoice ? 1 : 0);
        if (duringChoice)
            QVERIFY2(rows.first().contains(QStringLiteral("|0||0x4|1|")), qPrintable(rows.first()));
    }

    // Edits not yet saved go only when the operator agrees.
    void unsavedEditsAskFirst()
    {
        const quint32 id = addMap(QStringLiteral("Первая"));
        addStation(id, QStringLiteral("Пост"), 3, ids({}));
        addMap(QStringLiteral("Вторая"));
        start();
        chooseNamed(QStringLiteral("Первая"));
        QVERIFY(access().mapOpen());

        // Nothing changed: no question.
        m_answerer->clear();
        chooseNamed(QStringLiteral("Вторая"));
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(map().Get_Name(), QStringLiteral("Вторая"));
        m_answerer->clear();
        chooseNamed(QStringLiteral("Первая"));
        QCOMPARE(map().Get_Name(), QStringLiteral("Первая"));

        // An icon dragged: "Нет" keeps the map and the edit, and asks nothing further.
        MyPixmapItem *icon = map().Get_Stantion(0)->Get_Pixmap_Item();
        icon->setPos(icon->pos() + QPointF(40, 25));
        const QPointF moved = icon->pos();
        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::No);
        ui()->MAP_Open->trigger();
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().at(0).title, QStringLiteral("Открытие карты"));
        QCOMPARE(m_answerer->seen().at(0).text,
                 QStringLiteral("Изменения карты «Первая» не сохранены. Продолжить без "
                                "сохранения?"));
        QCOMPARE(map().Get_Name(), QStringLiteral("Первая"));
        QCOMPARE(map().Get_Stantion(0)->Get_Pixmap_Item()->pos(), moved);

        // "Да": the other map replaces it.
        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::Yes);
        chooseNamed(QStringLiteral("Вторая"));
        QCOMPARE(m_answerer->seen().size(), 2);
        QCOMPARE(map().Get_Name(), QStringLiteral("Вторая"));

        // A renamed map counts as changed too.
        ui()->edtNameMAP->setText(QStringLiteral("Вторая, новое имя"));
        m_w->on_edtNameMAP_editingFinished();
        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::No);
        ui()->MAP_New->trigger();
        QCOMPARE(m_answerer->seen().size(), 1);
        QCOMPARE(m_answerer->seen().at(0).title, QStringLiteral("Создание карты"));
        QCOMPARE(map().Get_Name(), QStringLiteral("Вторая, новое имя"));
    }

    // Every way out of an edited map asks first, with one question: closing the map, "Выход" and
    // the window's own close (as the window system sends it). "Нет" keeps the window, the map
    // and its edits; going on without saving leaves the stored map as it was. An unchanged map
    // goes without a question.
    void leavingAsksFirst_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("title");
        QTest::newRow("Закрыть карту") << 0 << "Закрытие карты";
        QTest::newRow("Выход") << 1 << "Выход";
        QTest::newRow("the window's close") << 2 << "Выход";
    }

    void leavingAsksFirst()
    {
        QFETCH(int, way);
        QFETCH(QString, title);
        const quint32 id = addMap(QStringLiteral("Участок"));
        const qint64 first = addStation(id, QStringLiteral("Пост 1"), 3, ids({}));
        const qint64 second = addStation(id, QStringLiteral("Пост 2"), 200, ids({}));
        const qint64 third = addStation(id, QStringLiteral("Пост 3"), 3, ids({}));
        QVERIFY(addLink(id, first, second) && addLink(id, second, third));
        start();
        const QStringList before = stored();

        auto leave = [&] {
            if (way == 0) {
                ui()->MAP_Close->trigger();
            } else if (way == 1) {
                ui()->Prog_Exit->trigger();
            } else {
                QCloseEvent close;
                QApplication::sendEvent(m_w->windowHandle(), &close);
            }
        };
        auto left = [&] { return way == 0 ? !access().mapOpen() : !m_w->isVisible(); };

        chooseNamed(QStringLiteral("Участок"));
        QVERIFY(access().mapOpen());

        // Nothing changed: nothing asked.
        m_answerer->clear();
        leave();
        QVERIFY(m_answerer->seen().isEmpty());
        QVERIFY(left());
        if (way == 0) {
            chooseNamed(QStringLiteral("Участок"));
        } else {
            m_w->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        }
        QVERIFY(access().mapOpen());

        // An element removed (its question answered) and two dragged.
        ui()->lstRVS->item(1)->setSelected(true);
        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::Yes);
        m_w->RemoveRVS();
        QCOMPARE(m_answerer->boxes(), QStringList{"Удаление элемента радиосети|Удалить элемент "
                                                  "радиосети «Пост 2»?"});
        QVERIFY(map().Get_Stantion(1)->Is_Removed());
        QVector<QPointF> moved;
        for (int i : {0, 2}) {
            MyPixmapItem *icon = map().Get_Stantion(i)->Get_Pixmap_Item();
            icon->setPos(icon->pos() + QPointF(30 + i, 20));
            moved << icon->pos();
        }

        const QString asked =
            title + QStringLiteral("|Изменения карты «Участок» не сохранены. Продолжить без "
                                   "сохранения?");
        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::No);
        leave();
        QCOMPARE(m_answerer->boxes(), QStringList{asked});
        QVERIFY(!left());
        QVERIFY(m_w->isVisible());
        QVERIFY(access().mapOpen());
        QVERIFY(map().Get_Stantion(1)->Is_Removed());
        QCOMPARE(map().Get_Stantion(0)->Get_Pixmap_Item()->pos(), moved.at(0));
        QCOMPARE(map().Get_Stantion(2)->Get_Pixmap_Item()->pos(), moved.at(1));

        m_answerer->clear();
        m_answerer->answerMessageBox(QMessageBox::Yes);
        leave();
        QCOMPARE(m_answerer->boxes(), QStringList{asked});
        QVERIFY(left());
        QCOMPARE(stored(), before);
    }
};

QTEST_MAIN(TestChartmakerOpen)
#include "tst_chartmakeropen.moc"
