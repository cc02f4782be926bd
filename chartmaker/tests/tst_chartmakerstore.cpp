#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"
#include "ui_MainWindow.h"

#include "db/DbConnection.h"
#include "map/MapReader.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include "ModalAnswerer.h"
#include "PerfRun.h"
#include "PrivateServer.h"
#include "StartupFixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <signal.h>
#include <thread>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("Store-map 9");

void press(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    qWarning() << "no button" << text;
}

} // namespace

// Creating, saving and deleting maps of "zelkondb" in a map editor started as an operator, on a
// server of the test's own.
class TestChartmakerStore : public StartupTestCase
{
    Q_OBJECT
public:
    TestChartmakerStore()
        : StartupTestCase(QStringLiteral("chartmakerstore"), StartupFixture::Zelkondb)
    {
    }

private:
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<ModalAnswerer> m_answerer;
    QString m_login;

    MainWindowTestAccess access() { return MainWindowTestAccess(*m_w); }
    Ui::MainWindow *ui() { return access().ui(); }
    QRVSMap &map() { return access().map(); }

    bool sql(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery q(f->root());
        q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << statement << q.lastError().text();
            return false;
        }
        return true;
    }

    // Every row of a table as text, columns joined by '|', in the order of `order`.
    QStringList rows(const QString &select)
    {
        QStringList out;
        QSqlQuery q(f->root());
        if (!q.exec(select))
            return {QStringLiteral("<failed: %1>").arg(q.lastError().text())};
        const int count = q.record().count(); // once: record() converts the whole row
        while (q.next()) {
            QStringList columns;
            for (int c = 0; c < count; ++c) {
                const QVariant v = q.value(c);
                // Names are binary columns; blobs are selected as lower(hex(...)).
                columns << (v.isNull() ? QStringLiteral("<NULL>")
                            : v.type() == QVariant::ByteArray
                                ? QString::fromUtf8(v.toByteArray())
                                : v.toString());
            }
            out << columns.join(QLatin1Char('|'));
        }
        return out;
    }

    // The five tables of stored maps, whole.
    QStringList stored()
    {
        QStringList all;
        all << rows(QStringLiteral("select idrvsmap,namemap,version,md5(image),imagevisible,"
                                   "widthmap,heightmap,scale from rvsmap order by idrvsmap"))
            << rows(QStringLiteral("select * from krugrvs order by idkrug"))
            << rows(QStringLiteral("select * from station order by uid"))
            << rows(QStringLiteral("select * from soedst order by uid"))
            << rows(QStringLiteral("select * from rvs_st_coord order by id_stantion"));
        return all;
    }

    // The log rows without user and description: "type|id|0xevent|value".
    QStringList events()
    {
        QStringList out;
        for (const QString &row : f->logRows())
            out << row.section(QLatin1Char('|'), 1, 4);
        return out;
    }

    void start()
    {
        m_login = f->addUser(kPassword, 1u << 1, 3);
        QVERIFY(!m_login.isEmpty());
        // What the user editor grants to a map editor: the procedures of the save.
        QVERIFY(sql(QStringLiteral("GRANT EXECUTE ON zelkondb.* TO '%1'@'%'").arg(m_login)));
        const QVector<StationPrototype> types = MemoryMap::stationTypes();
        for (int i = 0; i < types.size(); ++i)
            QVERIFY(f->addProgram(QStringLiteral("B_P_%1").arg(i), QStringLiteral("1"),
                                  StartupFixture::protoFile({types.at(i)})));
        m_answerer = std::make_unique<ModalAnswerer>();
        m_w = std::make_unique<MainWindow>();
        m_w->Set_Login(m_login);
        m_w->Set_Password(kPassword);
        m_w->show();
        QTRY_VERIFY_WITH_TIMEOUT(access().scene() != nullptr, 60000);
        QVERIFY(f->clearLog());
        m_answerer->clear();
    }

    void answerPassword(const QString &typed)
    {
        m_answerer->answerWith([typed](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(typed);
            press(w, QStringLiteral("Подтвердить"));
        });
    }

    // Saves the open map: the password, then (for a stored name) the overwrite answer; returns
    // the titles and texts of the boxes after the password dialog.
    QStringList save(QMessageBox::StandardButton overwrite = QMessageBox::NoButton,
                     const QString &typed = kPassword)
    {
        m_answerer->clear();
        answerPassword(typed);
        if (overwrite != QMessageBox::NoButton)
            m_answerer->answerMessageBox(overwrite);
        ui()->MAP_Save->trigger();
        return m_answerer->boxes(1);
    }

    // Deletes the map at `position` of the choice.
    QStringList remove(int position, const QString &typed = kPassword)
    {
        m_answerer->clear();
        m_answerer->answerWith([position](QWidget *w) {
            w->findChild<QComboBox *>()->setCurrentIndex(position);
            press(w, QStringLiteral("Удалить"));
        });
        answerPassword(typed);
        ui()->MAP_Delete->trigger();
        return m_answerer->boxes(2);
    }

    // The small map of the editing tests, under a name, with pickets and GPS on element 0.
    void showSmallMap(const QString &name)
    {
        auto m = MemoryMap::smallMap();
        m->Set_Name(name);
        m->Get_Stantion(0)->Add_Piket(120);
        m->Get_Stantion(0)->Add_Piket(-5);
        m->Get_Stantion(0)->Set_GPS(QStringLiteral("N 55° 45.1234’"));
        access().showMap(std::move(m));
        ui()->edtNameMAP->setText(name);
        m_answerer->clear();
    }

    // The uids of the shown map's elements, as its last save or load gave them.
    QVector<qint64> uids()
    {
        QVector<qint64> out;
        for (int i = 0; i < map().Stantion_Count(); ++i)
            out << map().Get_Stantion(i)->Get_Uid();
        return out;
    }

    QString saved() { return QStringLiteral("Сохранение карты|Карта успешно сохранена"); }

    // Runs a file command on `path`; returns the titles and texts of its boxes.
    QStringList fileCommand(QAction *command, const QString &path)
    {
        m_answerer->clear();
        m_answerer->chooseFile(path);
        command->trigger();
        return m_answerer->boxes(1);
    }

    // A station's comment as the monitor writes it: by uid, on a connection of its own.
    void writeComment(qint64 uid, const QString &comment)
    {
        const QString name = QStringLiteral("monitor");
        {
            QSqlDatabase c = DbConnection::open(name, TestDatabase::host(),
                                                QStringLiteral("zelkondb"),
                                                QStringLiteral("root"),
                                                TestDatabase::rootPassword());
            QVERIFY2(c.isOpen(), qPrintable(c.lastError().text()));
            QSqlQuery q(c);
            q.prepare(QStringLiteral("update station set comments=? where uid=?"));
            q.addBindValue(comment);
            q.addBindValue(uid);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(name);
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        for (const char *trigger : {"fail_krug", "fail_station", "fail_soed", "fail_coord",
                                    "fail_delete"})
            QVERIFY(sql(QStringLiteral("drop trigger if exists ") + QLatin1String(trigger)));
        for (const char *table : {"rvsmap", "krugrvs", "station", "soedst", "rvs_st_coord"})
            QVERIFY(sql(QStringLiteral("delete from ") + QLatin1String(table)));
        start();
    }

    void cleanup()
    {
        m_w.reset();
        m_answerer.reset();
    }

    void newMap()
    {
        QVERIFY(sql(QStringLiteral("insert into rvsmap (namemap,version) values (?,?)"),
                    {QStringLiteral("Занято"), QStringLiteral("1")}));
        auto create = [this](const QString &name) {
            m_answerer->clear();
            m_answerer->answerWith([name](QWidget *w) {
                w->findChild<QLineEdit *>(QStringLiteral("edtNewMapName"))->setText(name);
                press(w, QStringLiteral("Создать"));
            });
            ui()->MAP_New->trigger();
        };
        create(QStringLiteral("Занято"));
        QCOMPARE(m_answerer->seen().size(), 2);
        QCOMPARE(m_answerer->seen().at(1).title, QStringLiteral("Создание карты"));
        QCOMPARE(m_answerer->seen().at(1).text,
                 QStringLiteral("Карта с таким названием уже существует. Карта не создана."));
        QCOMPARE(events(), QStringList({"1|Занято|0x106|2"}));
        QVERIFY(!access().mapOpen());

        // A free name (letter case counts): open, empty, nothing written.
        const QStringList before = stored();
        create(QStringLiteral("занято"));
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Name(), QStringLiteral("занято"));
        QCOMPARE(ui()->edtNameMAP->text(), QStringLiteral("занято"));
        QCOMPARE(map().Get_Scale(), 100);
        QCOMPARE(map().Get_Version(), QStringLiteral("vers: 1.0"));
        QCOMPARE(ui()->lstRVS->count(), 0);
        QVERIFY(ui()->gvMAPViewer->isVisible());
        QCOMPARE(stored(), before);
        QCOMPARE(events().size(), 1);
    }

    void firstSaveStoresEverything()
    {
        showSmallMap(QStringLiteral("Участок"));
        // An icon and a label dragged on the scene are stored where they are.
        map().Get_Stantion(3)->Get_Pixmap_Item()->setPos(610.6, 320.2);
        QGraphicsItem *label = map().Get_Stantion(3)->Get_Name_Item();
        label->setPos(label->pos() + QPointF(12, -7));
        ui()->chkBackground->setChecked(true);

        QCOMPARE(save(), QStringList{saved()});
        QCOMPARE(events(), QStringList({"1|Участок|0x103|2"}));

        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select idrvsmap,version,imagevisible,widthmap,heightmap,"
                                      "scale,image from rvsmap")));
        QVERIFY(q.next());
        const quint32 id = q.value(0).toUInt();
        QCOMPARE(map().Get_Id(), qint32(id));
        QCOMPARE(q.value(1).toString(), QStringLiteral("1"));
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 1000);
        QCOMPARE(q.value(4).toInt(), 800);
        QCOMPARE(q.value(5).toInt(), 100);
        QCOMPARE(MapReader::background(q.value(6).toByteArray()).size(), QSize(50, 40));
        QVERIFY(!q.next());

        const QList<quint32> circles{map().Get_Krug(0)->Get_Id(), map().Get_Krug(1)->Get_Id()};
        QCOMPARE(rows(QStringLiteral("select idkrug,namekrug,idrvsmap from krugrvs order by "
                                     "idkrug")),
                 QStringList({QStringLiteral("%1|Север|%2").arg(circles[0]).arg(id),
                              QStringLiteral("%1|Юг|%2").arg(circles[1]).arg(id)}));

        // Element rows, with the exact kruglist bytes; uids are the database's now.
        const QString idsOf = QString::fromLatin1(
            MemoryMap::int32Blob({qint32(circles[0]), qint32(circles[1])}).toHex());
        QStringList expected;
        for (int i = 0; i < 4; ++i) {
            const QStantion *s = map().Get_Stantion(i);
            QVector<qint32> ids;
            for (const QKrug *k : s->Get_Krug_List())
                ids << qint32(k->Get_Id());
            expected << QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(s->Get_Uid())
                            .arg(s->Get_Name())
                            .arg(ids.isEmpty() ? QString()
                                               : QString::fromLatin1(
                                                     MemoryMap::int32Blob(ids).toHex()))
                            .arg(s->Get_Type())
                            .arg(s->Get_Dis_Monitor())
                            .arg(qint8(s->Get_Count_Diap()));
        }
        QCOMPARE(rows(QStringLiteral("select uid,namest,lower(hex(kruglist)),idtypest,dismonitor,countdiap "
                                     "from station order by uid")),
                 expected);
        QVERIFY(expected.at(1).contains(idsOf));
        // The dragged icon, rounded; the label's offset from where it stands.
        const MyPixmapItem *icon = map().Get_Stantion(3)->Get_Pixmap_Item();
        const QPointF offset =
            label->pos() - QPointF(icon->x() + icon->boundingRect().width() / 2 -
                                       label->boundingRect().width() / 2,
                                   icon->y() + icon->boundingRect().height());
        QCOMPARE(rows(QStringLiteral("select xcoordst,ycoordst,xcoordnamest,ycoordnamest from "
                                     "station where namest='Пост 4'")),
                 QStringList({QStringLiteral("611|320|%1|%2")
                                  .arg(std::round(offset.x()))
                                  .arg(std::round(offset.y()))}));
        // The element without an icon keeps its stored place.
        QCOMPARE(rows(QStringLiteral("select xcoordst,ycoordst from station where "
                                     "namest='Чужой'")),
                 QStringList({"50|400"}));

        // Links: the three drawn ones, and the one to the element without an icon by its uids.
        auto uid = [this](int i) { return map().Get_Stantion(i)->Get_Uid(); };
        QCOMPARE(rows(QStringLiteral("select idstation1,idstation2 from soedst order by uid")),
                 QStringList({QStringLiteral("%1|%2").arg(uid(0)).arg(uid(1)),
                              QStringLiteral("%1|%2").arg(uid(1)).arg(uid(3)),
                              QStringLiteral("%1|%2").arg(uid(2)).arg(uid(3)),
                              QStringLiteral("%1|%2").arg(uid(0)).arg(uid(3))}));
        QCOMPARE(rows(QStringLiteral("select id_stantion,GPS_coord,lower(hex(Piket_km)) from rvs_st_coord "
                                     "order by id_stantion"))
                     .first(),
                 QStringLiteral("%1|N 55° 45.1234’|%2")
                     .arg(uid(0))
                     .arg(QString::fromLatin1(MemoryMap::int32Blob({120, -5}).toHex())));
        QCOMPARE(rows(QStringLiteral("select lower(hex(Piket_km)) from rvs_st_coord where id_stantion=%1")
                          .arg(uid(3))),
                 QStringList({"00000000"}));
    }

    void overwrite()
    {
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        const QStringList first = stored();

        // No, or closing the question: nothing changes, nothing logged.
        QVERIFY(f->clearLog());
        for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Escape}) {
            const QStringList boxes = save(answer);
            QCOMPARE(boxes, QStringList({"Сохранение карты|Карта с таким названием существует. "
                                         "Перезаписать?"}));
            QCOMPARE(stored(), first);
            QVERIFY(events().isEmpty());
        }

        // Removed circles and elements and unmarked links go; Yes stores the counter + 1.
        QVERIFY(map().Remove_Krug(1));
        QVERIFY(map().Remove_Stantion(1));
        map().Get_Soed(3)->Set_Visible(0);
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        QCOMPARE(events(), QStringList({"1|Участок|0x103|3", "1|Участок|0x103|2"}));
        QCOMPARE(rows(QStringLiteral("select namemap,version from rvsmap")),
                 QStringList({"Участок|2"}));
        QCOMPARE(rows(QStringLiteral("select namekrug from krugrvs")), QStringList({"Север"}));
        QCOMPARE(rows(QStringLiteral("select namest from station order by uid")),
                 QStringList({"Пост 1", "Чужой", "Пост 4"}));
        // Пост 1-Пост 2 and Пост 2-Пост 4 went with Пост 2, Пост 1-Пост 4 was unmarked.
        QCOMPARE(rows(QStringLiteral("select count(*) from soedst")), QStringList({"1"}));
        QCOMPARE(rows(QStringLiteral("select count(*) from rvs_st_coord")), QStringList({"3"}));
    }

    void namesRoundTrip()
    {
        const QStringList names{QStringLiteral("O'Brien \\ карта"), QStringLiteral("Карта"),
                                QStringLiteral("карта")};
        for (const QString &name : names) {
            showSmallMap(name);
            QCOMPARE(save(), QStringList{saved()});
        }
        QCOMPARE(rows(QStringLiteral("select namemap,version from rvsmap order by idrvsmap")),
                 QStringList({names[0] + "|1", names[1] + "|1", names[2] + "|1"}));
        // Saved again, the quoted name is found and overwritten; the map keeps its id.
        showSmallMap(names[0]);
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        QCOMPARE(rows(QStringLiteral("select namemap,version from rvsmap order by idrvsmap")),
                 QStringList({names[0] + "|2", names[1] + "|1", names[2] + "|1"}));
    }

    void wrongPasswords()
    {
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(QMessageBox::NoButton, kPassword + QLatin1Char(' ')),
                 QStringList({"Сохранение карты|Введенный пароль не верен. Карта не сохранена"}));
        QCOMPARE(events(), QStringList({"1|Участок|0x103|1"}));
        QVERIFY(rows(QStringLiteral("select * from rvsmap")).isEmpty());

        QCOMPARE(save(), QStringList{saved()});
        const QStringList before = stored();
        QVERIFY(f->clearLog());
        QCOMPARE(remove(0, QStringLiteral("store-map 9")),
                 QStringList({"Удаление карты|Введенный пароль не верен. Карта не удалена"}));
        QCOMPARE(events(), QStringList({"1|Участок|0x104|1"}));
        QCOMPARE(stored(), before);

        // The right one deletes the five tables' rows; the open map stays open.
        QVERIFY(f->clearLog());
        QCOMPARE(remove(0), QStringList({"Удаление карты|Карта успешно удалена"}));
        QCOMPARE(events(), QStringList({"1|Участок|0x104|2"}));
        QCOMPARE(stored().size(), 0);
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Stantion_Count(), 4);
    }

    void failedStepsLeaveTheStoredMap_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("overwrite's last delete") << "fail_delete before delete on rvs_st_coord"
                                                 << "Ошибка соединения с сервером 5а. Карта не сохранена";
        QTest::newRow("circle") << "fail_krug before insert on krugrvs"
                                << "Ошибка соединения с сервером 8. Карта не сохранена";
        QTest::newRow("element") << "fail_station before insert on station"
                                 << "Ошибка соединения с сервером 10. Карта не сохранена";
        QTest::newRow("link") << "fail_soed before insert on soedst"
                              << "Ошибка соединения с сервером 12. Карта не сохранена";
        QTest::newRow("coordinates") << "fail_coord before insert on rvs_st_coord"
                                     << "Ошибка соединения с сервером 13. Карта не сохранена";
    }

    void failedStepsLeaveTheStoredMap()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        const QStringList before = stored();
        const qint32 mapId = map().Get_Id();
        const qint64 uid = map().Get_Stantion(0)->Get_Uid();
        QVERIFY(f->clearLog());
        QVERIFY(sql(QStringLiteral("create trigger ") + trigger +
                    QStringLiteral(" for each row signal sqlstate '45000' set message_text = "
                                   "'injected failure'")));

        const QStringList boxes = save(QMessageBox::Yes);
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("Сохранение карты|") + message),
                 qPrintable(boxes.last()));
        QCOMPARE(events().size(), 2);
        QCOMPARE(events().first(), QStringLiteral("1|Участок|0x103|3"));
        QVERIFY(events().last().contains(QStringLiteral("|0x4|1")));
        QVERIFY(f->logRows().last().contains(QStringLiteral("injected failure")));
        // The stored map as it was, and the open map's ids as before the save.
        QCOMPARE(stored(), before);
        QCOMPARE(map().Get_Id(), mapId);
        QCOMPARE(map().Get_Stantion(0)->Get_Uid(), uid);
    }

    void failedDeleteLeavesEverything()
    {
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        const QStringList before = stored();
        QVERIFY(f->clearLog());
        QVERIFY(sql(QStringLiteral("create trigger fail_delete before delete on soedst for each "
                                   "row signal sqlstate '45000' set message_text = 'no delete'")));
        QCOMPARE(remove(0),
                 QStringList({"Удаление карты|Ошибка соединения с сервером 5. Карта не удалена"}));
        QCOMPARE(stored(), before);
        QCOMPARE(events().size(), 1);
        QVERIFY(f->logRows().first().contains(QStringLiteral("no delete")));
    }

    void savedMapOpensAgain()
    {
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        QStringList names;
        QVector<qint64> uids;
        for (int i = 0; i < map().Stantion_Count(); ++i) {
            names << map().Get_Stantion(i)->Get_Name();
            uids << map().Get_Stantion(i)->Get_Uid();
        }
        m_answerer->clear();
        m_answerer->answerWith([](QWidget *w) { press(w, QStringLiteral("Открыть")); });
        ui()->MAP_Open->trigger();
        QCOMPARE(map().Stantion_Count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(map().Get_Stantion(i)->Get_Name(), names.at(i));
            QCOMPARE(map().Get_Stantion(i)->Get_Uid(), uids.at(i));
        }
        QCOMPARE(map().Get_Stantion(0)->Piket_Count(), 2);
        QCOMPARE(map().Get_Stantion(1)->Get_Krug_List().size(), 2);
        QCOMPARE(map().Soed_Count(), 4);
        int drawn = 0;
        for (int l = 0; l < 4; ++l)
            drawn += map().Get_Soed(l)->Is_Visible();
        QCOMPARE(drawn, 3);
    }

    // The server drops the editor's connection in the middle of a save or a delete (the
    // trigger kills the connection that fires it): the numbered box and row, the stored map as
    // it was, the open map untouched; the next save, on a new connection, stores it.
    void connectionLost_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("save, overwrite's last delete")
            << true << "fail_delete before delete on rvs_st_coord"
            << "Сохранение карты|Ошибка соединения с сервером 5а. Карта не сохранена";
        QTest::newRow("save, element") << true << "fail_station before insert on station"
                                       << "Сохранение карты|Ошибка соединения с сервером 10. "
                                          "Карта не сохранена";
        QTest::newRow("save, link") << true << "fail_soed before insert on soedst"
                                    << "Сохранение карты|Ошибка соединения с сервером 12. Карта "
                                       "не сохранена";
        QTest::newRow("save, coordinates") << true << "fail_coord before insert on rvs_st_coord"
                                           << "Сохранение карты|Ошибка соединения с сервером "
                                              "13. Карта не сохранена";
        QTest::newRow("delete, links") << false << "fail_delete before delete on soedst"
                                       << "Удаление карты|Ошибка соединения с сервером 5. Карта "
                                          "не удалена";
    }
    void connectionLost()
    {
        QFETCH(bool, save);
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(this->save(), QStringList{saved()});
        const QStringList before = stored();
        auto openMap = [this] {
            QStringList out{QString::number(map().Get_Id())};
            for (int i = 0; i < map().Stantion_Count(); ++i)
                out << QStringLiteral("%1|%2").arg(map().Get_Stantion(i)->Get_Uid())
                           .arg(map().Get_Stantion(i)->Get_Name());
            for (int i = 0; i < map().Krug_Count(); ++i)
                out << QString::number(map().Get_Krug(i)->Get_Id());
            for (int i = 0; i < map().Soed_Count(); ++i)
                out << QStringLiteral("%1-%2").arg(map().Get_Soed(i)->Get_Stantion1())
                           .arg(map().Get_Soed(i)->Get_Stantion2());
            return out;
        };
        const QStringList open = openMap();
        QVERIFY(f->clearLog());
        QVERIFY(sql(QStringLiteral("create trigger ") + trigger +
                    QStringLiteral(" for each row kill connection_id()")));

        const QStringList boxes = save ? this->save(QMessageBox::Yes) : remove(0);
        QVERIFY(!boxes.isEmpty());
        QVERIFY2(boxes.last().startsWith(message), qPrintable(boxes.last()));
        QVERIFY2(events().last().contains(QStringLiteral("|0x4|1")), qPrintable(events().join(' ')));
        QCOMPARE(stored(), before);
        QVERIFY(access().mapOpen());
        QCOMPARE(openMap(), open);

        // The editor's next save opens the lost connection again by itself and gets through.
        QVERIFY(sql(QStringLiteral("drop trigger ") + trigger.section(QLatin1Char(' '), 0, 0)));
        QCOMPARE(this->save(QMessageBox::Yes).last(), saved());
        QCOMPARE(rows(QStringLiteral("select namemap,version from rvsmap")),
                 QStringList({"Участок|2"}));
    }

    // What other programs keep on the stored rows survives a save over them: the monitor's
    // comments stay on their stations (a renamed one included), the map and its elements keep
    // their ids, so track sectors still find their ends; a comment the monitor writes while the
    // save runs waits for it and lands afterwards, on its station.
    void overwriteKeepsWhatOthersStored()
    {
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        const qint32 mapId = map().Get_Id();
        const QVector<qint64> uid = uids();
        const QString repair = QStringLiteral("Ремонт 'БС' д'Артаньян");
        QVERIFY(sql(QStringLiteral("update station set comments=? where uid=?"), {repair, uid[0]}));
        QVERIFY(sql(QStringLiteral("update station set comments=? where uid=?"),
                    {QStringLiteral("Проверено"), uid[2]}));
        QVERIFY(sql(QStringLiteral("insert into rvs_way_sectors (id_rvsmap,id_stantion1,"
                                   "id_stantion2) values (?,?,?)"),
                    {mapId, uid[0], uid[3]}));

        map().Get_Stantion(0)->Set_Name(QStringLiteral("Пост 1, новое имя"));
        QVERIFY(map().Remove_Stantion(1));

        // The monitor's comment edit, from a connection of its own, while the save runs.
        std::thread racer;
        QAtomicInt found(-1);
        QString racerError;
        const QString password = TestDatabase::rootPassword();
        access().setDuringSave([&] {
            racer = std::thread([&found, &racerError, password, id = uid[2]] {
                {
                    QSqlDatabase c = DbConnection::open(QStringLiteral("racer"),
                                                        TestDatabase::host(),
                                                        QStringLiteral("zelkondb"),
                                                        QStringLiteral("root"), password);
                    QSqlQuery q(c);
                    q.prepare(QStringLiteral("update station set comments=? where uid=?"));
                    q.addBindValue(QStringLiteral("Во время сохранения"));
                    q.addBindValue(id);
                    const bool ok = q.exec();
                    if (!ok)
                        racerError = q.lastError().text();
                    found = ok ? q.numRowsAffected() : -2;
                    c.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("racer"));
            });
            // Until the edit is under way on the server (the save holds its row, so it waits
            // there), or has got through without waiting. The server does not always show such
            // a wait as a waiting transaction, so the statement itself is looked for.
            QSqlQuery q(f->root());
            QElapsedTimer waited;
            waited.start();
            while (found.loadAcquire() == -1 && waited.elapsed() < 60000) {
                if (q.exec(QStringLiteral("select count(*) from information_schema.processlist "
                                          "where info='update station set comments=? where "
                                          "uid=?'")) &&
                    q.next() && q.value(0).toInt() > 0)
                    break;
                QThread::msleep(10);
            }
        });
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        access().setDuringSave({});
        racer.join();
        QVERIFY2(found == 1, qPrintable(QStringLiteral("the racing edit found %1 rows: %2")
                                             .arg(int(found))
                                             .arg(racerError)));

        QCOMPARE(rows(QStringLiteral("select idrvsmap,version from rvsmap")),
                 QStringList({QStringLiteral("%1|2").arg(mapId)}));
        QCOMPARE(map().Get_Id(), mapId);
        QCOMPARE(rows(QStringLiteral("select uid,namest,idrvsmap,comments from station order by uid")),
                 QStringList({QStringLiteral("%1|Пост 1, новое имя|%2|%3").arg(uid[0]).arg(mapId).arg(repair),
                              QStringLiteral("%1|Чужой|%2|Во время сохранения").arg(uid[2]).arg(mapId),
                              QStringLiteral("%1|Пост 4|%2|<NULL>").arg(uid[3]).arg(mapId)}));
        for (int i : {0, 2, 3})
            QCOMPARE(map().Get_Stantion(i)->Get_Uid(), uid[i]);
        QCOMPARE(rows(QStringLiteral("select count(*) from station s join rvs_way_sectors w on "
                                     "w.id_rvsmap=s.idrvsmap and s.uid in (w.id_stantion1,"
                                     "w.id_stantion2)")),
                 QStringList({"2"}));
        // The links of the removed element went with it.
        QCOMPARE(rows(QStringLiteral("select count(*) from soedst where idrvsmap=%1").arg(mapId)),
                 QStringList({"2"}));
    }

    // A map loaded from a file and saved over its stored rows is in the database from then on:
    // its elements keep their rows by uid, so a renamed or moved one keeps its row and the
    // comment the monitor wrote on it, and only the one deleted in the editor loses its row. A
    // file with two elements of one name is refused before anything changes.
    void fileMapKeepsItsRows()
    {
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        const qint32 mapId = map().Get_Id();
        const QVector<qint64> uid = uids();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Участок.netplan"));
        QVERIFY(fileCommand(ui()->MAP_SaveFile, path).isEmpty());

        // Loaded and saved over the stored map: the rows are found by name, so the uids stay.
        QCOMPARE(fileCommand(ui()->MAP_LoadFile, path),
                 QStringList({"Загрузка карты|Не удалось отпределить тип станции Чужой. "
                              "Установлен случайный тип."}));
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(map().Get_Stantion(i)->Get_Uid(), uid[i]);
        const QString repaired = QStringLiteral("Ремонт завершён");
        writeComment(uid[0], repaired);
        writeComment(uid[2], QStringLiteral("Проверено"));
        writeComment(uid[1], QStringLiteral("Удаляется"));
        auto stations = [this] {
            return rows(QStringLiteral("select uid,namest,idrvsmap,xcoordst,comments from station "
                                       "order by uid"));
        };
        auto row = [&](int i, const QString &name, int x, const QString &comment) {
            return QStringLiteral("%1|%2|%3|%4|%5").arg(uid[i]).arg(name).arg(mapId).arg(x).arg(
                comment);
        };

        // A deleted element loses its row, and only it.
        QVERIFY(map().Remove_Stantion(1));
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        QCOMPARE(stations(), QStringList({row(0, "Пост 1", 100, repaired),
                                          row(2, "Чужой", 50, "Проверено"),
                                          row(3, "Пост 4", 500, "<NULL>")}));

        // A renamed and a moved element keep their rows and comments.
        map().Get_Stantion(0)->Set_Name(QStringLiteral("Пост 1-Новый"));
        map().Get_Stantion(2)->Get_Pixmap_Item()->setX(70);
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        QCOMPARE(stations(), QStringList({row(0, "Пост 1-Новый", 100, repaired),
                                          row(2, "Чужой", 70, "Проверено"),
                                          row(3, "Пост 4", 500, "<NULL>")}));
        for (int i : {0, 2, 3})
            QCOMPARE(map().Get_Stantion(i)->Get_Uid(), uid[i]);
        QCOMPARE(rows(QStringLiteral("select count(*) from rvs_st_coord")), QStringList({"3"}));

        // A file in which two elements share a name: a box naming it, and nothing changed.
        map().Get_Stantion(3)->Set_Name(QStringLiteral("Чужой"));
        const QString twice = dir.filePath(QStringLiteral("twice.netplan"));
        QVERIFY(fileCommand(ui()->MAP_SaveFile, twice).isEmpty());
        map().Get_Stantion(3)->Set_Name(QStringLiteral("Пост 4"));
        const QStringList before = stored();
        QCOMPARE(fileCommand(ui()->MAP_LoadFile, twice),
                 QStringList({"Загрузка карты|Ошибка открытия карты: в файле несколько станций "
                              "с названием «Чужой»"}));
        QCOMPARE(stored(), before);
        QCOMPARE(map().Get_Stantion(3)->Get_Name(), QStringLiteral("Пост 4"));
        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        QCOMPARE(stations(), QStringList({row(0, "Пост 1-Новый", 100, repaired),
                                          row(2, "Чужой", 70, "Проверено"),
                                          row(3, "Пост 4", 500, "<NULL>")}));
    }

    // The server freezes, dies or restarts in the middle of a save: the save ends within the
    // read time-out with the numbered box, the stored map is the old one, whole, and the next
    // save (once the server answers again) needs no restart of the editor.
    void faultDuringSave_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("frozen (SIGSTOP)") << "freeze";
        QTest::newRow("killed (kill -9)") << "kill";
        QTest::newRow("restarted") << "restart";
    }

    void faultDuringSave()
    {
        QFETCH(QString, fault);
        showSmallMap(QStringLiteral("Участок"));
        QCOMPARE(save(), QStringList{saved()});
        QVERIFY(sql(QStringLiteral("update station set comments='осталось'")));
        const QStringList before = stored();
        MyPixmapItem *icon = map().Get_Stantion(0)->Get_Pixmap_Item();
        icon->setPos(icon->pos() + QPointF(30, 30));
        QVERIFY(f->clearLog());
        f->root().close();

        const qint64 pid = f->server()->pid();
        QVERIFY(pid > 0);
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        QElapsedTimer sinceFault;
        access().setDuringSave([&] {
            QString error;
            if (fault == QLatin1String("freeze")) {
                QVERIFY2(f->server()->freeze(&error), qPrintable(error));
            } else if (fault == QLatin1String("kill")) {
                QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
                QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
            } else {
                QVERIFY2(f->server()->stop(&error) && f->server()->start(&error),
                         qPrintable(error));
            }
            sinceFault.start();
        });
        const QStringList boxes = save(QMessageBox::Yes);
        const qint64 took = sinceFault.elapsed();
        access().setDuringSave({});
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.last(),
                 QStringLiteral("Сохранение карты|Ошибка соединения с сервером 2. Карта не "
                                "сохранена"));
        // The save ends (save() waits for its box while the machine allows); within the read
        // time-out where nothing else runs.
        qInfo("%s: the box %lld ms after the fault", qPrintable(fault), took);
        if (perfRun())
            QVERIFY2(took < (DbConnection::readTimeoutSeconds() + 5) * 1000,
                     qPrintable(QString::number(took)));
        QVERIFY(access().mapOpen());

        QString error;
        if (fault == QLatin1String("freeze"))
            QVERIFY2(f->server()->thaw(&error), qPrintable(error));
        else if (fault == QLatin1String("kill"))
            QVERIFY2(f->server()->start(&error), qPrintable(error));
        QCOMPARE(stored(), before);
        // The failure's row waited for the server.
        QCOMPARE(events(), QStringList({"1|Участок|0x103|3", "0||0x4|1"}));

        QCOMPARE(save(QMessageBox::Yes).last(), saved());
        QCOMPARE(rows(QStringLiteral("select namemap,version from rvsmap")),
                 QStringList({"Участок|2"}));
        QCOMPARE(rows(QStringLiteral("select count(*) from station where comments='осталось'")),
                 QStringList({"4"}));
    }

    // What the editor stored, read as the monitor reads a map: its reader on a connection of
    // its own gives the same circles, elements, positions and links.
    void monitorReadsSavedMap()
    {
        showSmallMap(QStringLiteral("Участок"));
        map().Get_Stantion(0)->Get_Pixmap_Item()->setPos(140.4, 77.6);
        QGraphicsItem *label = map().Get_Stantion(0)->Get_Name_Item();
        label->setPos(label->pos() + QPointF(-9, 4));
        QCOMPARE(save(), QStringList{saved()});

        QRVSMap read;
        read.Set_Id(map().Get_Id());
        std::unique_ptr<QSqlQuery> query;
        MapReader reader([&] {
            query = std::make_unique<QSqlQuery>(f->root());
            return query.get();
        });
        QVERIFY2(reader.read(read), qPrintable(reader.errorText()));
        QVERIFY(reader.hadMapRow());
        QCOMPARE(read.Get_Width(), 1000);
        QCOMPARE(read.Get_Height(), 800);
        QCOMPARE(read.Get_Scale(), 100);

        QCOMPARE(read.Krug_Count(), map().Krug_Count());
        for (int i = 0; i < read.Krug_Count(); ++i) {
            QCOMPARE(read.Get_Krug(i)->Get_Id(), map().Get_Krug(i)->Get_Id());
            QCOMPARE(read.Get_Krug(i)->Get_Name(), map().Get_Krug(i)->Get_Name());
        }
        QCOMPARE(read.Stantion_Count(), map().Stantion_Count());
        for (int i = 0; i < read.Stantion_Count(); ++i) {
            const QStantion *r = read.Get_Stantion(i);
            const QStantion *s = map().Get_Stantion(i);
            QCOMPARE(r->Get_Uid(), s->Get_Uid());
            QCOMPARE(r->Get_Name(), s->Get_Name());
            QCOMPARE(r->Get_Type(), s->Get_Type());
            QCOMPARE(r->Get_Dis_Monitor(), s->Get_Dis_Monitor());
            QStringList circles, expected;
            for (const QKrug *k : r->Get_Krug_List())
                circles << k->Get_Name();
            for (const QKrug *k : s->Get_Krug_List())
                expected << k->Get_Name();
            QCOMPARE(circles, expected);
            // Where the icon stands on the editor's scene, rounded; the stored place without one.
            const MyPixmapItem *icon = s->Get_Pixmap_Item();
            QCOMPARE(r->Get_Pos(), icon ? icon->pos().toPoint() : s->Get_Pos());
        }
        QCOMPARE(read.Get_Stantion(0)->Get_Pos(), QPoint(140, 78));
        const MyPixmapItem *icon = map().Get_Stantion(0)->Get_Pixmap_Item();
        const QPointF offset = label->pos() - QPointF(icon->x() + icon->boundingRect().width() / 2 -
                                                          label->boundingRect().width() / 2,
                                                      icon->y() + icon->boundingRect().height());
        QCOMPARE(read.Get_Stantion(0)->Get_Name_Pos(), offset.toPoint());

        QStringList links, expected;
        for (int i = 0; i < read.Soed_Count(); ++i)
            links << QStringLiteral("%1-%2").arg(read.Get_Soed(i)->Get_Stantion1())
                         .arg(read.Get_Soed(i)->Get_Stantion2());
        for (int i = 0; i < map().Soed_Count(); ++i)
            expected << QStringLiteral("%1-%2").arg(map().Get_Soed(i)->Get_Stantion1())
                            .arg(map().Get_Soed(i)->Get_Stantion2());
        QCOMPARE(links, expected);
        QCOMPARE(links.size(), 4);
    }

    // A name with characters beyond the Basic Multilingual Plane: the server refuses it on the
    // connection's character set, so the save ends at its first step with the numbered box and
    // the server's words in the row; nothing is stored and the open map keeps its name. A new
    // map of that name is refused the same way.
    void nameBeyondBmp()
    {
        const QString name = QStringLiteral("Участок \U0001F682 \U0001D504");
        showSmallMap(name);
        QCOMPARE(save(), QStringList({"Сохранение карты|Ошибка соединения с сервером 1. Карта не "
                                      "сохранена"}));
        QCOMPARE(events(), QStringList({"0||0x4|1"}));
        QVERIFY(f->logRows().first().endsWith(QStringLiteral("Unable to execute statement")));
        QCOMPARE(stored(), QStringList());
        QVERIFY(access().mapOpen());
        QCOMPARE(map().Get_Name(), name);
        QCOMPARE(ui()->edtNameMAP->text(), name);

        QVERIFY(f->clearLog());
        m_answerer->clear();
        // The open map was never stored: the operator agrees to drop it.
        m_answerer->answerMessageBox(QMessageBox::Yes);
        m_answerer->answerWith([name](QWidget *w) {
            w->findChild<QLineEdit *>(QStringLiteral("edtNewMapName"))->setText(name);
            press(w, QStringLiteral("Создать"));
        });
        ui()->MAP_New->trigger();
        QCOMPARE(m_answerer->seen().size(), 3);
        QCOMPARE(m_answerer->seen().at(0).title, QStringLiteral("Создание карты"));
        QCOMPARE(m_answerer->seen().at(2).text,
                 QStringLiteral("Ошибка соединения с сервером. Карта не создана."));
        QCOMPARE(events(), QStringList({"0||0x4|1"}));
        QVERIFY(!access().mapOpen());
        QCOMPARE(stored(), QStringList());
    }

    void saveWithoutMap()
    {
        m_answerer->clear();
        m_w->on_MAP_Save_triggered();
        QVERIFY(m_answerer->seen().isEmpty());
        QVERIFY(events().isEmpty());
    }
};

QTEST_MAIN(TestChartmakerStore)
#include "tst_chartmakerstore.moc"
