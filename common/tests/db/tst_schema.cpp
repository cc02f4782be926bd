// The schema script db/base.sql against the real server: what it creates, that it can run
// again, that every granted table exists, that the stored procedures do what their callers
// rely on, and that rows survive the installer's export and reload.
#include "TestDatabase.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

const QStringList Tables{"autorelements",
                         "boundsmap",
                         "elementsmap",
                         "ext_po",
                         "idkmap",
                         "krugrvs",
                         "log_keys",
                         "log_work",
                         "nodemap",
                         "oidlist",
                         "oidmask",
                         "programms",
                         "relationsmap",
                         "rolemap",
                         "rvs_coord_points",
                         "rvs_reg_data",
                         "rvs_reg_stream",
                         "rvs_reg_stream_data",
                         "rvs_st_coord",
                         "rvs_way_sectors",
                         "rvsabonents",
                         "rvsmap",
                         "rvsprconfpages",
                         "rvsprototipe",
                         "rvsprototipeshablon",
                         "rvsprstatuses",
                         "rvsusers",
                         "soedst",
                         "station",
                         "tablemap",
                         "tagsmap",
                         "traplist",
                         "type_st",
                         "typeelementmap",
                         "waymap"};

const QStringList Procedures{"Set_Trap_Lock_State", "add_krug_rvs",      "add_log_work",
                             "add_rvs_map",         "add_soed_stantion", "add_st_coords",
                             "add_stantion"};

// A QDataStream list of 32-bit numbers, as the map editor writes kruglist and Piket_km.
QByteArray intList(const QVector<qint32> &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << qint32(values.size());
    for (qint32 v : values)
        out << v;
    return bytes;
}

// The event-log writer's insert, bound as it binds it.
void prepareLogRow(QSqlQuery &q, const QString &user, uint type, const QString &object,
                   quint64 value, const QString &description)
{
    q.prepare("insert into log_work(date_time_event, user,  type_obj, id_obj, num_po, "
              "num_event, value_event, deskribe) values (?,?,?,?,?,?,?,?)");
    q.addBindValue(QStringLiteral("2021-03-02 09:05:03"));
    q.addBindValue(user);
    q.addBindValue(type);
    q.addBindValue(object);
    q.addBindValue(4u);
    q.addBindValue(0x401u);
    q.addBindValue(value);
    q.addBindValue(description);
}

} // namespace

#define EXEC(query, statement)                                                                     \
    QVERIFY2((query).exec(statement),                                                              \
             qPrintable(QString(statement) + ": " + (query).lastError().text()))
#define EXEC_PREPARED(query)                                                                       \
    QVERIFY2((query).exec(), qPrintable((query).lastQuery() + ": " + (query).lastError().text()))

class TestSchema : public QObject
{
    Q_OBJECT
private:
    TestDatabase *m_db = nullptr;
    QSqlDatabase conn() { return m_db->root(); }

    QStringList names(const QString &statement)
    {
        QStringList found;
        QSqlQuery q(conn());
        if (q.exec(statement))
            while (q.next())
                found << q.value(0).toString();
        found.sort();
        return found;
    }

    QMap<QString, QString> showCreate()
    {
        QMap<QString, QString> all;
        QSqlQuery q(conn());
        for (const QString &t : Tables) {
            if (q.exec(QStringLiteral("SHOW CREATE TABLE ") + t) && q.next())
                all.insert("table " + t, q.value(1).toString());
        }
        for (const QString &p : Procedures) {
            if (q.exec(QStringLiteral("SHOW CREATE PROCEDURE ") + p) && q.next())
                all.insert("procedure " + p, q.value(1).toString() + "|" + q.value(2).toString());
        }
        return all;
    }

    quint64 lastInsertId()
    {
        QSqlQuery q(conn());
        return q.exec("SELECT LAST_INSERT_ID()") && q.next() ? q.value(0).toULongLong() : 0;
    }

private slots:
    void init()
    {
        m_db = new TestDatabase(QTest::currentTestFunction());
        QString error;
        QVERIFY2(m_db->create(&error), qPrintable(error));
        QVERIFY2(conn().isOpen(), qPrintable(conn().lastError().text()));
    }

    void cleanup()
    {
        delete m_db;
        m_db = nullptr;
    }

    void createsEveryTableAndProcedure()
    {
        const QString schema = DbAccounts::quoted(conn(), m_db->name());
        QCOMPARE(
            names("SELECT table_name FROM information_schema.tables WHERE table_schema=" + schema),
            Tables);
        QCOMPARE(names("SELECT routine_name FROM information_schema.routines WHERE "
                       "routine_schema=" +
                       schema + " AND routine_type='PROCEDURE'"),
                 Procedures);
        // One InnoDB tablespace per table, utf8mb4 throughout, no views.
        QCOMPARE(names("SELECT DISTINCT CONCAT(table_type, ' ', engine, ' ', table_collation) "
                       "FROM information_schema.tables WHERE table_schema=" +
                       schema),
                 QStringList{"BASE TABLE InnoDB utf8mb4_unicode_ci"});
        QCOMPARE(names("SELECT DISTINCT character_set_name FROM information_schema.columns "
                       "WHERE table_schema=" +
                       schema + " AND character_set_name IS NOT NULL"),
                 QStringList{"utf8mb4"});
        QCOMPARE(names("SELECT default_character_set_name FROM information_schema.schemata "
                       "WHERE schema_name=" +
                       schema),
                 QStringList{"utf8mb4"});
        // Every table keeps its rows apart by a primary key.
        QCOMPARE(names("SELECT DISTINCT table_name FROM information_schema.table_constraints "
                       "WHERE table_schema=" +
                       schema + " AND constraint_type='PRIMARY KEY'"),
                 Tables);
    }

    void secondRunLeavesSchemaAndRows()
    {
        QSqlQuery q(conn());
        EXEC(q, "INSERT INTO rvsusers (login_user, FIO) VALUES ('operator1', 'Иванов И. И.')");
        EXEC(q, "CALL add_rvs_map('Участок', '1', '', 0, 1, 800, 600, 100, 0)");
        const QMap<QString, QString> before = showCreate();
        QCOMPARE(before.size(), Tables.size() + Procedures.size());

        QString error;
        QVERIFY2(TestDatabase::loadSchema(m_db->name(), &error), qPrintable(error));

        const QMap<QString, QString> after = showCreate();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        EXEC(q, "SELECT FIO FROM rvsusers WHERE login_user='operator1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Иванов И. И."));
        EXEC(q, "SELECT COUNT(*) FROM rvsmap");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void makesAnExistingDatabaseUtf8mb4()
    {
        // dbinstall creates the database with the server's default character set, which may be
        // latin1; the carried-over files are read in the database's character set.
        TestDatabase other("latin");
        const QString name = other.name();
        QSqlDatabase server = DbConnection::open("tst_schema_server", TestDatabase::host(),
                                                 QString(), "root", TestDatabase::rootPassword());
        QVERIFY2(server.isOpen(), qPrintable(server.lastError().text()));
        {
            QSqlQuery q(server);
            EXEC(q, "CREATE DATABASE " + name + " CHARACTER SET latin1");
            QString error;
            const bool loaded = TestDatabase::loadSchema(name, &error);
            EXEC(q, "SELECT default_character_set_name FROM information_schema.schemata "
                    "WHERE schema_name='" +
                        name + "'");
            QVERIFY(q.next());
            const QString charset = q.value(0).toString();
            EXEC(q, "DROP DATABASE " + name);
            QVERIFY2(loaded, qPrintable(error));
            QCOMPARE(charset, QStringLiteral("utf8mb4"));
        }
        server.close();
    }

    // The grant statements of the user editor, with this test's database for zelkondb. The
    // server refuses a grant on a table or column that does not exist.
    void everyGrantedTableExists()
    {
        const QString user = QStringLiteral("zt_grant_%1").arg(QCoreApplication::applicationPid());
        const QString db = m_db->name();
        const QStringList mapTables{"autorelements", "boundsmap",    "elementsmap",    "idkmap",
                                    "nodemap",       "relationsmap", "rolemap",        "tablemap",
                                    "tagsmap",       "type_st",      "typeelementmap", "waymap",
                                    "rvsmap",        "krugrvs",      "soedst",         "station",
                                    "rvs_st_coord"};
        QStringList grants{
            "grant SELECT on zelkondb.programms to 'L'",
            "grant SELECT, INSERT, UPDATE, DELETE on zelkondb.rvsusers to 'L'",
            "grant RELOAD, CREATE USER, SHOW DATABASES, GRANT OPTION on *.* to 'L'",
            "grant SELECT, UPDATE(date_change_password,lastP) on zelkondb.rvsusers to 'L'",
            "grant SUPER on *.* to 'L'",
            "grant EXECUTE on zelkondb.* to 'L'",
            "grant EXECUTE,SUPER on *.* to 'L'",
            "grant SELECT, INSERT, UPDATE, DELETE on zelkondb.rvsprototipeshablon to 'L'",
            "grant SELECT, DELETE on zelkondb.log_work to 'L'",
            "grant EVENT, LOCK TABLES, SELECT, SHOW DATABASES, RELOAD, FILE on *.* to 'L'",
        };
        for (const char *t :
             {"rvsprconfpages", "rvsprototipe", "rvsprstatuses", "oidlist", "oidmask", "ext_po"})
            grants << QStringLiteral("grant SELECT on zelkondb.%1 to 'L'").arg(t);
        for (const QString &t : mapTables) {
            grants << QStringLiteral("grant SELECT, INSERT, UPDATE, DELETE on zelkondb.%1 to 'L'")
                          .arg(t);
            if (t != "rvs_st_coord")
                grants << QStringLiteral("grant SELECT on zelkondb.%1 to 'L'").arg(t);
        }

        QSqlQuery q(conn());
        EXEC(q, "CREATE USER '" + user + "' IDENTIFIED BY 'Grant-test-1'");
        QStringList failed;
        for (QString grant : grants) {
            grant.replace("zelkondb.", db + ".").replace("'L'", "'" + user + "'");
            if (!q.exec(grant))
                failed << grant + ": " + q.lastError().databaseText();
        }
        q.exec("DROP USER '" + user + "'");
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join('\n')));
    }

    // The event log's procedure writes a key once, whoever sends it again and however: the row
    // and its key go in together or not at all, and keys of more than 30 days go.
    void logProcedureWritesEachKeyOnce_data()
    {
        QTest::addColumn<QStringList>("statements"); // each a batch of its own
        QTest::addColumn<int>("rows");               // of log_work afterwards
        QTest::addColumn<int>("keys");               // of log_keys afterwards
        const QString call = QStringLiteral("CALL add_log_work(%1, %2, '2021-03-02 09:05:03', "
                                            "'op', 1, '10.0.0.1', 4, 1025, 3, %3)");
        const QString once = call.arg(7).arg(1).arg("''");
        QTest::newRow("once") << QStringList{once} << 1 << 1;
        QTest::newRow("sent twice") << QStringList{once, once} << 1 << 1;
        QTest::newRow("twice in one transaction")
            << QStringList{"START TRANSACTION", once, once, "COMMIT"} << 1 << 1;
        QTest::newRow("its transaction rolled back: neither row nor key")
            << QStringList{"START TRANSACTION", once, "ROLLBACK"} << 0 << 0;
        QTest::newRow("rolled back, then sent again")
            << QStringList{"START TRANSACTION", once, "ROLLBACK", once} << 1 << 1;
        QTest::newRow("another run, same number") << QStringList{once, call.arg(8).arg(1).arg("''")}
                                                   << 2 << 2;
        QTest::newRow("a value refused: neither row nor key")
            << QStringList{call.arg(7).arg(1).arg("REPEAT('x', 20000000)")} << 0 << 0;
        QTest::newRow("keys of more than 30 days go, two a row")
            << QStringList{"INSERT INTO log_keys VALUES (1, 1, NOW() - INTERVAL 40 DAY), "
                           "(1, 2, NOW() - INTERVAL 31 DAY), (1, 3, NOW() - INTERVAL 31 DAY), "
                           "(1, 4, NOW() - INTERVAL 29 DAY)",
                           once}
            << 1 << 3;
    }
    void logProcedureWritesEachKeyOnce()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, rows);
        QFETCH(int, keys);
        QSqlQuery q(conn());
        EXEC(q, "DELETE FROM log_work");
        EXEC(q, "DELETE FROM log_keys");
        for (const QString &statement : statements) {
            const bool refused = statement.contains("REPEAT");
            QCOMPARE(q.exec(statement), !refused);
        }
        EXEC(q, "SELECT COUNT(*) FROM log_work");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), rows);
        EXEC(q, "SELECT COUNT(*) FROM log_keys");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), keys);
        if (QTest::currentDataTag() == QLatin1String("keys of more than 30 days go, two a row")) {
            EXEC(q, "SELECT serial FROM log_keys WHERE run = 1 ORDER BY serial");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 3);
        }
    }

    // What the event log's writer binds comes back whole through the procedure.
    void logProcedureKeepsValuesWhole()
    {
        QSqlQuery q(conn());
        EXEC(q, "DELETE FROM log_work");
        const QString text = QString(QChar(0xFEFF)) + QStringLiteral("Станция «Южная»");
        q.prepare("call add_log_work(?,?,?,?,?,?,?,?,?,?)");
        q.addBindValue(QVariant::fromValue<qulonglong>(~quint64(0)));
        q.addBindValue(QVariant::fromValue<qulonglong>(~quint64(0)));
        q.addBindValue(QStringLiteral("2021-03-02 09:05:03"));
        q.addBindValue(QStringLiteral("operator1"));
        q.addBindValue(4294967295u);
        q.addBindValue(text);
        q.addBindValue(4u);
        q.addBindValue(0x401u);
        q.addBindValue(QVariant::fromValue<qulonglong>(~quint64(0)));
        q.addBindValue(QString(70000, QChar(0x0436)));
        EXEC_PREPARED(q);
        EXEC(q, "SELECT date_time_event, user, type_obj, HEX(id_obj), num_po, num_event, "
                "value_event, CHAR_LENGTH(deskribe) FROM log_work");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2021, 3, 2), QTime(9, 5, 3)));
        QCOMPARE(q.value(1).toString(), QStringLiteral("operator1"));
        QCOMPARE(q.value(2).toUInt(), 4294967295u);
        QCOMPARE(q.value(3).toString(), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
        QCOMPARE(q.value(4).toUInt(), 4u);
        QCOMPARE(q.value(5).toUInt(), 0x401u);
        QCOMPARE(q.value(6).toULongLong(), ~quint64(0));
        QCOMPARE(q.value(7).toInt(), 70000);
    }

    void mapProceduresStoreWhatTheEditorPasses()
    {
        QSqlQuery q(conn());
        const QByteArray image("\x00\x00\x00\x01PNG\x00\x5c\xff", 10);
        q.prepare("call add_rvs_map(?,?,?,?,?,?,?,?,?)");
        q.addBindValue(QStringLiteral("Узел «Север» 'A'"));
        q.addBindValue(QStringLiteral("3"));
        q.addBindValue(image);
        q.addBindValue(0);
        q.addBindValue(1);
        q.addBindValue(4000u);
        q.addBindValue(3000u);
        q.addBindValue(150u);
        q.addBindValue(0);
        EXEC_PREPARED(q);
        const quint64 callId = lastInsertId();

        q.prepare("select idrvsmap,version from rvsmap where namemap=?");
        q.addBindValue(QStringLiteral("Узел «Север» 'A'"));
        EXEC_PREPARED(q);
        QVERIFY(q.next());
        const uint mapId = q.value(0).toUInt();
        QVERIFY(mapId > 0);
        QCOMPARE(quint64(mapId), callId);
        QCOMPARE(q.value(1).toString(), QStringLiteral("3"));
        EXEC(q, "select * from rvsmap where idrvsmap=" + QString::number(mapId));
        QVERIFY(q.next());
        QCOMPARE(q.value("image").toByteArray(), image);
        QCOMPARE(q.value("imagevisible").toUInt() & 0xFF, 1u);
        QCOMPARE(q.value("widthmap").toUInt(), 4000u);
        QCOMPARE(q.value("heightmap").toUInt(), 3000u);
        QCOMPARE(q.value("scale").toUInt(), 150u);

        // Two circles whose names differ only in letter case, or by a trailing blank, are two
        // circles: each lookup by name finds its own.
        QMap<QString, uint> circles;
        for (const QString &name :
             {QStringLiteral("Круг"), QStringLiteral("круг"), QStringLiteral("круг ")}) {
            q.prepare("call add_krug_rvs(:p1,:p2,:p3,:p4,:p5)");
            q.bindValue(":p1", name);
            q.bindValue(":p2", mapId);
            q.bindValue(":p3", 0);
            q.bindValue(":p4", 0);
            q.bindValue(":p5", 0);
            EXEC_PREPARED(q);
            const quint64 created = lastInsertId();
            q.prepare("select idkrug from krugrvs where (idrvsmap=? and namekrug=?)");
            q.addBindValue(mapId);
            q.addBindValue(name);
            EXEC_PREPARED(q);
            QVERIFY(q.next());
            QCOMPARE(quint64(q.value(0).toUInt()), created);
            circles.insert(name, q.value(0).toUInt());
            QVERIFY(!q.next());
        }
        QCOMPARE(QSet<uint>(circles.begin(), circles.end()).size(), 3);

        const QByteArray krugList = intList({qint32(circles.value("Круг")), 7});
        q.prepare("call add_stantion(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,"
                  ":p14,:p15,:p16)");
        q.bindValue(":p1", QStringLiteral("ПС-1"));
        q.bindValue(":p2", mapId);
        q.bindValue(":p3", krugList);
        q.bindValue(":p4", qint32(qint8(quint8(200)))); // a type byte of 200, taken as signed
        q.bindValue(":p5", 0xFFFFFFFFu);                // 255.255.255.255
        q.bindValue(":p6", 0x0100007Fu);                // 127.0.0.1, first octet lowest
        q.bindValue(":p7", -5);
        q.bindValue(":p8", 1);
        q.bindValue(":p9", -1); // count byte 255
        q.bindValue(":p10", 10.6);
        q.bindValue(":p11", -3.4);
        q.bindValue(":p12", 45);
        q.bindValue(":p13", -7.5);
        q.bindValue(":p14", 12.25);
        q.bindValue(":p15", -100);
        q.bindValue(":p16", qint64(-2));
        EXEC_PREPARED(q);
        const quint64 stationCall = lastInsertId();

        q.prepare("select uid from station where (idrvsmap=? and namest=?)");
        q.addBindValue(mapId);
        q.addBindValue(QStringLiteral("ПС-1"));
        EXEC_PREPARED(q);
        QVERIFY(q.next());
        const qint64 uid = q.value(0).toLongLong();
        QCOMPARE(quint64(uid), stationCall);

        // Read back the way the monitor and the editor read it.
        EXEC(q, "select * from station where idrvsmap=" + QString::number(mapId));
        QVERIFY(q.next());
        QCOMPARE(q.value("uid").toLongLong(), uid);
        QCOMPARE(q.value("namest").toString(), QStringLiteral("ПС-1"));
        QCOMPARE(quint32(q.value("idrvsmap").toULongLong()), mapId);
        QCOMPARE(q.value("kruglist").toByteArray(), krugList);
        QCOMPARE(quint8(q.value("idtypest").toUInt()), quint8(200));
        QCOMPARE(quint32(q.value("ip1").toULongLong()), 0xFFFFFFFFu);
        QCOMPARE(quint32(q.value("ip2").toULongLong()), 0x0100007Fu);
        QCOMPARE(q.value("maskavst").toInt(), -5);
        QCOMPARE(quint8(q.value("dismonitor").toInt()), quint8(1));
        QCOMPARE(quint8(q.value("countdiap").toInt()), quint8(255));
        QCOMPARE(q.value("countdiap").toInt(), -1);
        QCOMPARE(q.value("xcoordst").toInt(), 11);
        QCOMPARE(q.value("ycoordst").toInt(), -3);
        QCOMPARE(q.value("anglenamest").toInt(), 45);
        QCOMPARE(q.value("xcoordnamest").toInt(), -8);
        QCOMPARE(q.value("ycoordnamest").toInt(), 12);
        QCOMPARE(q.value("codest").toInt(), -100);
        QCOMPARE(q.value("refgeoel").toULongLong(), quint64(-2));
        QVERIFY(q.value("comments").isNull() || q.value("comments").toString().isEmpty());
        QVERIFY(!q.next());

        // The monitor's comment: any text, apostrophes included, through a bound value.
        q.prepare("update station set comments=? where uid=?");
        q.addBindValue(QStringLiteral("don't \\ touch"));
        q.addBindValue(uid);
        EXEC_PREPARED(q);
        EXEC(q, "select uid,comments from station where idrvsmap=" + QString::number(mapId));
        QVERIFY(q.next());
        QCOMPARE(q.value("comments").toString(), QStringLiteral("don't \\ touch"));

        q.prepare("call add_soed_stantion(:p1,:p2,:p3)");
        q.bindValue(":p1", mapId);
        q.bindValue(":p2", quint32(uid));
        q.bindValue(":p3", 4000000000u);
        EXEC_PREPARED(q);
        EXEC(q, "select * from soedst where idrvsmap=" + QString::number(mapId));
        QVERIFY(q.next());
        QVERIFY(q.value("uid").toUInt() != 0);
        QCOMPARE(quint64(q.value("uid").toUInt()), lastInsertId());
        QCOMPARE(q.value("idstation1").toLongLong(), uid);
        QCOMPARE(quint32(q.value("idstation2").toLongLong()), 4000000000u);

        // add_st_coords keeps one row per element: a second call replaces the first.
        for (const QVector<qint32> &pikets : {QVector<qint32>{1, -2, 3}, QVector<qint32>{}}) {
            q.prepare("call add_st_coords(:p1,:p2,:p3,:p4)");
            q.bindValue(":p1", uid);
            q.bindValue(":p2", mapId);
            q.bindValue(":p3", QStringLiteral("N 55° 45.1234’ E  37° 37.5678’"));
            q.bindValue(":p4", intList(pikets));
            EXEC_PREPARED(q);
        }
        EXEC(q, "select id_stantion,GPS_coord,Piket_km from rvs_st_coord where id_map=" +
                    QString::number(mapId));
        QVERIFY(q.next());
        QCOMPARE(q.value("id_stantion").toLongLong(), uid);
        QCOMPARE(q.value("GPS_coord").toString(), QStringLiteral("N 55° 45.1234’ E  37° 37.5678’"));
        QCOMPARE(q.value("Piket_km").toByteArray(), intList({}));
        QVERIFY(!q.next());

        // The editor's overwrite and deletion statements find their rows.
        for (const char *del :
             {"delete from rvsmap where idrvsmap=", "delete from krugrvs where idrvsmap=",
              "delete from station where idrvsmap=", "delete from soedst where idrvsmap=",
              "delete from rvs_st_coord where id_map="}) {
            EXEC(q, QString::fromUtf8(del) + QString::number(mapId));
            QVERIFY2(q.numRowsAffected() > 0, del);
        }
    }

    void trapLockState()
    {
        QSqlQuery q(conn());
        EXEC(q, "INSERT INTO rvsprototipe (RVSPrName) VALUES ('ТРК-7-40')");
        const quint64 proto = lastInsertId();
        q.prepare("INSERT INTO traplist (id_rvspro, Description) VALUES (?, ?)");
        q.addBindValue(proto);
        q.addBindValue(QStringLiteral("Авария питания"));
        EXEC_PREPARED(q);
        const QString id = QString::number(lastInsertId());

        // The installer's lookup of a trap by its station type's name and its description.
        EXEC(q, "SELECT traplist.idtraplist FROM traplist, rvsprototipe where "
                "(traplist.id_rvspro=rvsprototipe.idRVSPrototipe) and "
                "(rvsprototipe.RVSPrName='ТРК-7-40') and (traplist.Description='Авария питания')");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), id);

        const QList<QPair<int, int>> steps{{1, 1}, {0, 0}, {2, 1}, {-1, 0}};
        for (const auto &step : steps) {
            EXEC(q, QStringLiteral("call Set_Trap_Lock_State(%1,%2);").arg(id).arg(step.first));
            EXEC(q, "SELECT Locked FROM traplist where idtraplist=" + id);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), step.second);
        }
        // An id that names no trap changes nothing and is no error.
        EXEC(q, "call Set_Trap_Lock_State(999999,1);");
    }

    // The rows exactly as the programs bind them.
    void programRowsKeepTheirValues()
    {
        QSqlQuery q(conn());
        prepareLogRow(q, "none", 0, " ", 0xFFFFFFFFFFFFFFFFull, QString()); // null description
        EXEC_PREPARED(q);
        EXEC(q, "select * from log_work where (date_time_event>='2021-03-02 09:05:03') and "
                "(date_time_event<='2021-03-02 09:05:03')");
        QVERIFY(q.next());
        QCOMPARE(q.value("date_time_event").toDateTime(),
                 QDateTime(QDate(2021, 3, 2), QTime(9, 5, 3)));
        QCOMPARE(q.value("value_event").toULongLong(), quint64(0xFFFFFFFFFFFFFFFFull));
        QCOMPARE(q.value("num_event").toUInt(), 0x401u);
        QCOMPARE(q.value("id_obj").toString(), QStringLiteral(" "));

        const QDateTime changed(QDate(2024, 1, 31), QTime(23, 59, 58));
        const QByteArray history("\x00\x00\x00\x01\x00\x00\x00\x02\x04\x1f", 10);
        q.prepare("insert into rvsusers (login_user,FIO,post,date_change_password,user_right,"
                  "lastP) values (?,?,?,?,?,?)");
        q.addBindValue(QStringLiteral("Admin01"));
        q.addBindValue(QString(250, QChar(0x0416))); // 250 Cyrillic letters
        q.addBindValue(QStringLiteral("Диспетчер"));
        q.addBindValue(changed);
        q.addBindValue(0xFFFFu);
        q.addBindValue(history);
        EXEC_PREPARED(q);
        // Logins are told apart by letter case, as the accounts are.
        EXEC(q, "select idrvsusers from rvsusers where login_user='admin01'");
        QVERIFY(!q.next());
        EXEC(q, "select * from rvsusers where login_user='Admin01';");
        QVERIFY(q.next());
        const uint id = q.value("idrvsusers").toUInt();
        QCOMPARE(q.value("FIO").toString(), QString(250, QChar(0x0416)));
        QCOMPARE(q.value("date_change_password").toDateTime(), changed);
        QCOMPARE(q.value("user_right").toUInt(), 0xFFFFu);
        QCOMPARE(q.value("lastP").toByteArray(), history);
        q.prepare("update rvsusers set login_user =?,FIO=?,post=?,date_change_password=?,"
                  "user_right=?,lastP=? where idrvsusers=?");
        q.addBindValue(QStringLiteral("Admin01"));
        q.addBindValue(QStringLiteral("Петров"));
        q.addBindValue(QString());
        q.addBindValue(changed.addDays(1));
        q.addBindValue(0x7Fu);
        q.addBindValue(QByteArray(4, '\0'));
        q.addBindValue(id);
        EXEC_PREPARED(q);
        QCOMPARE(q.numRowsAffected(), 1);

        // Templates of the configurator (a type number) and of the repeater tool (an unsigned
        // prototype id) share the table; the time stays the text that was written.
        const QVariant keys[] = {QVariant(qint32(-56)), QVariant(0xFFFFFFFFu)};
        for (const QVariant &key : keys) {
            q.prepare("insert into rvsprototipeshablon(num_rvsprototipe, date_time, description, "
                      "shablon_data) value (?, ?, ?, ?)");
            q.addBindValue(key);
            q.addBindValue(QStringLiteral("2021-03-02 09:05:03"));
            q.addBindValue(QStringLiteral("Шаблон"));
            q.addBindValue(QByteArray("\x80\x88\x05\x00", 4));
            EXEC_PREPARED(q);
            EXEC(q, "select id_shablon,date_time,description from rvsprototipeshablon where "
                    "num_rvsprototipe=" +
                        key.toString());
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toString(), QStringLiteral("2021-03-02 09:05:03"));
            const QString idShablon = q.value(0).toString();
            EXEC(q, "select shablon_data from rvsprototipeshablon where id_shablon=" + idShablon);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toByteArray(), QByteArray("\x80\x88\x05\x00", 4));
        }

        // programms: the station-type cache asks for a file by its name in double quotes.
        const QByteArray file(40 * 1024 * 1024 + 7, '\x5c');
        q.prepare("insert into programms (name_prog, vers, prog_data) values (?, ?, ?)");
        q.addBindValue(QStringLiteral("B_P_0"));
        q.addBindValue(QStringLiteral("17"));
        q.addBindValue(file);
        EXEC_PREPARED(q);
        EXEC(q, "select prog_data from programms where name_prog=\"B_P_0\"");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toByteArray(), file);
    }

    // dbinstall and freshen move rows over a rebuild with the server's own text export.
    void rowsSurviveExportAndReload()
    {
        QSqlQuery q(conn());
        QByteArray history;
        for (int i = 0; i < 256; ++i)
            history.append(char(i)); // NUL, tab, line feed, backslash, 0xFF ...
        const QString text = QStringLiteral("Иванов\tИ.\nИ. \\ 'к' \"д\" %_ \\N ё");

        q.prepare("insert into rvsusers (login_user,FIO,post,date_change_password,user_right,"
                  "lastP) values (?,?,?,?,?,?)");
        q.addBindValue(QStringLiteral("operator1"));
        q.addBindValue(text);
        q.addBindValue(QString()); // NULL
        q.addBindValue(QDateTime(QDate(2020, 2, 29), QTime(0, 0, 1)));
        q.addBindValue(0x41u);
        q.addBindValue(history);
        EXEC_PREPARED(q);
        prepareLogRow(q, "operator1", 1, "10.1.2.3?pro=ТРК", quint64(1) << 40, text);
        EXEC_PREPARED(q);

        const QString db = m_db->name();
        const auto dump = [&](const QString &table) {
            QList<QSqlRecord> rows;
            QSqlQuery d(conn());
            if (d.exec("select * from " + table))
                while (d.next())
                    rows << d.record();
            return rows;
        };
        QDir folder;
        EXEC(q, "SELECT @@datadir");
        QVERIFY(q.next());
        folder.setPath(QDir(q.value(0).toString()).filePath(db));

        for (const QString &table : {QStringLiteral("rvsusers"), QStringLiteral("log_work")}) {
            const QList<QSqlRecord> before = dump(table);
            QCOMPARE(before.size(), 1);
            EXEC(q, "select *  from " + db + "." + table + " into outfile \"" + table + ".sql\";");
            QVERIFY(folder.exists(table + ".sql"));
            EXEC(q, "delete from " + db + "." + table + ";");
            EXEC(q, "load data infile \"" + table + ".sql\" into table " + db + "." + table + ";");
            QVERIFY(folder.remove(table + ".sql"));
            const QList<QSqlRecord> after = dump(table);
            QCOMPARE(after.size(), 1);
            for (int c = 0; c < before.first().count(); ++c) {
                QCOMPARE(after.first().fieldName(c), before.first().fieldName(c));
                QCOMPARE(after.first().value(c), before.first().value(c));
            }
        }
        EXEC(q, "select FIO, lastP, post from rvsusers");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
        QCOMPARE(q.value(1).toByteArray(), history);
        QVERIFY(q.value(2).isNull());

        // A file loaded a second time over the same rows adds none of them again.
        EXEC(q, "select *  from " + db + ".rvsusers into outfile \"again.sql\";");
        QVERIFY(!q.exec("load data infile \"again.sql\" into table " + db + ".rvsusers;"));
        QVERIFY(folder.remove("again.sql"));
        EXEC(q, "select count(*) from rvsusers");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
