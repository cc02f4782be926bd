#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "StaffeditorTests.h"

#include "DemoLoader.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "startup/StartupSequence.h"

#include "BuildPaths.h"
#include "InstanceProcesses.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "StartupFixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QLinkedList>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QWidget>

#include <memory>
#include <set>

#include <csignal>
#include <thread>

namespace {
const QString password = QStringLiteral("Учёт-pass 7");
constexpr uint Admin = 0xFFFF;

// The privileges each right brings, as the user editor is to grant them; "*.*", "zelkondb.*",
// "zelkondb.<table>", "zelkondb.<table>.<column>" or "PROCEDURE zelkondb.<name>", a blank and
// the privilege.
const QStringList mapTables{"autorelements", "boundsmap", "elementsmap", "idkmap",  "nodemap",
                            "relationsmap",  "rolemap",   "tablemap",    "tagsmap", "type_st",
                            "typeelementmap", "waymap",   "rvsmap",      "krugrvs", "soedst",
                            "station"};

std::set<QString> expectedPrivileges(uint mask)
{
    auto has = [mask](int r) { return mask == Admin || (mask & (1u << r)); };
    std::set<QString> p;
    auto table = [&p](const QString &t, const QStringList &privs) {
        for (const QString &priv : privs)
            p.insert("zelkondb." + t + " " + priv);
    };
    table("programms", {"SELECT"});
    if (has(3)) {
        table("rvsusers", {"SELECT", "INSERT", "UPDATE", "DELETE"});
        for (const char *g : {"RELOAD", "CREATE USER", "SHOW DATABASES", "GRANT OPTION"})
            p.insert(QStringLiteral("*.* ") + g);
    } else {
        for (const char *c : {"idrvsusers", "login_user", "FIO", "post", "date_change_password",
                              "user_right"})
            p.insert(QStringLiteral("zelkondb.rvsusers.") + c + " SELECT");
        p.insert("zelkondb.rvsusers.date_change_password UPDATE");
        p.insert("zelkondb.rvsusers.lastP UPDATE");
    }
    for (const char *t : {"rvsprconfpages", "rvsprototipe", "rvsprstatuses", "oidlist", "oidmask",
                          "ext_po"})
        table(t, {"SELECT"});
    if (has(1)) {
        for (const QString &t : mapTables + QStringList{"rvs_st_coord"})
            table(t, {"SELECT", "INSERT", "UPDATE", "DELETE"});
        table("rvs_way_sectors", {"SELECT"});
        table("rvs_coord_points", {"SELECT"});
        p.insert("zelkondb.* EXECUTE");
    } else {
        for (const QString &t : mapTables)
            table(t, {"SELECT"});
        p.insert("zelkondb.station.comments UPDATE");
    }
    if (has(4))
        table("rvsprototipeshablon", {"SELECT", "INSERT", "UPDATE", "DELETE"});
    if (has(2))
        table("log_work", {"SELECT", "DELETE"});
    if (has(6)) {
        for (const char *g : {"EVENT", "LOCK TABLES", "SELECT", "SHOW DATABASES", "RELOAD",
                              "SHOW VIEW"})
            p.insert(QStringLiteral("*.* ") + g);
        p.insert("PROCEDURE zelkondb.Set_Trap_Lock_State EXECUTE");
    }
    return p;
}

QString describe(const std::set<QString> &s)
{
    return QStringList(s.begin(), s.end()).join(QStringLiteral(", "));
}

// The box of an edit whose user another administrator deleted meanwhile: "title|text".
QString deletedMeanwhile(const QString &shownLogin)
{
    return QStringLiteral("Редактирование пользователя|Пользователь «%1» не найден: его удалили. "
                          "Список пользователей прочитан заново.")
        .arg(shownLogin);
}
} // namespace

// Adding, changing and deleting users with their server accounts, on a server of the test's
// own: the privileges each right brings, and what the accounts can then do.
class TestStaffeditorAccounts : public StartupTestCase
{
    Q_OBJECT
public:
    TestStaffeditorAccounts()
        : StartupTestCase(QStringLiteral("staffeditoraccounts"), StartupFixture::Zelkondb)
    {
    }

private:
    int m_next = 100;

    // A login no case of this program used yet.
    QString nextLogin() { return QStringLiteral("acct%1z").arg(m_next++); }

    static UserAccount record(const QString &login, const QString &pass, uint mask)
    {
        UserAccount u;
        u.Set_Login(login);
        u.Set_FIO(QStringLiteral("Тестов Т. Т."));
        u.Set_Post(QStringLiteral("Диспетчер"));
        u.Add_Password(pass);
        u.Set_Rights_Mask(mask);
        return u;
    }

    static QTableWidget *table(MainWindow &w)
    {
        return w.findChild<QTableWidget *>(QStringLiteral("tableUsr"));
    }

    bool accountExists(const QString &login)
    {
        return StaffeditorTests::accountExists(f->root(), login);
    }

    // Every account of the server, "user@host", in order.
    QStringList accounts()
    {
        QStringList out;
        QSqlQuery q(f->root());
        q.exec(QStringLiteral("select concat(User, '@', Host) from mysql.user order by 1"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The full names the table shows, top to bottom.
    static QStringList shownNames(MainWindow &w)
    {
        QStringList names;
        for (int r = 0; r < table(w)->rowCount(); ++r)
            names << table(w)->item(r, 1)->text();
        return names;
    }

    // The account's privileges as the server's catalogue lists them.
    std::set<QString> privileges(const QString &login)
    {
        const QString grantee = QStringLiteral("'%1'@'%'").arg(login);
        std::set<QString> p;
        QSqlQuery q(f->root());
        const struct
        {
            const char *sql;
            int columns; // object parts before the privilege
        } sources[] = {
            {"select '*.*', PRIVILEGE_TYPE, IS_GRANTABLE from information_schema.USER_PRIVILEGES "
             "where GRANTEE = ?",
             1},
            {"select concat(TABLE_SCHEMA, '.*'), PRIVILEGE_TYPE, IS_GRANTABLE from "
             "information_schema.SCHEMA_PRIVILEGES where GRANTEE = ?",
             1},
            {"select concat(TABLE_SCHEMA, '.', TABLE_NAME), PRIVILEGE_TYPE, IS_GRANTABLE from "
             "information_schema.TABLE_PRIVILEGES where GRANTEE = ?",
             1},
            {"select concat(TABLE_SCHEMA, '.', TABLE_NAME, '.', COLUMN_NAME), PRIVILEGE_TYPE, "
             "IS_GRANTABLE from information_schema.COLUMN_PRIVILEGES where GRANTEE = ?",
             1},
        };
        for (const auto &s : sources) {
            q.prepare(QString::fromLatin1(s.sql));
            q.addBindValue(grantee);
            if (!q.exec()) {
                p.insert("<" + q.lastError().text() + ">");
                continue;
            }
            while (q.next()) {
                if (q.value(1).toString() != QLatin1String("USAGE"))
                    p.insert(q.value(0).toString() + " " + q.value(1).toString());
                if (q.value(2).toString() == QLatin1String("YES"))
                    p.insert(q.value(0).toString() + " GRANT OPTION");
            }
        }
        q.prepare(QStringLiteral("select Db, Routine_name, Routine_type, Proc_priv from "
                                 "mysql.procs_priv where User = ? and Host = '%'"));
        q.addBindValue(login);
        if (q.exec()) {
            while (q.next()) {
                for (const QString &priv : q.value(3).toString().split(','))
                    p.insert(q.value(2).toString() + " " + q.value(0).toString() + "." +
                             q.value(1).toString() + " " + priv.toUpper());
            }
        }
        return p;
    }

    // What SHOW GRANTS says of the user's account, line by line in order of the text (the
    // server lists table grants in no fixed order).
    QStringList shownGrants(const QString &login)
    {
        QStringList lines;
        QSqlQuery q(f->root());
        if (!q.exec(QStringLiteral("SHOW GRANTS FOR `%1`@'%'").arg(login)))
            return {"<" + q.lastError().text() + ">"};
        while (q.next())
            lines << q.value(0).toString();
        lines.sort();
        return lines;
    }

    // Every column of the user's `rvsusers` row.
    QVariantList storedRow(const QString &login)
    {
        QVariantList row;
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral("select idrvsusers, login_user, FIO, post, date_change_password, "
                                 "user_right, lastP from rvsusers where login_user=?"));
        q.addBindValue(login);
        if (q.exec() && q.next()) {
            for (int i = 0; i < 7; ++i)
                row << q.value(i);
        }
        return row;
    }

    // A connection of the user's own, under a name of the case's own.
    static QSqlDatabase connectAs(const QString &login, const QString &pass)
    {
        const QString name = QStringLiteral("as_") + login;
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        return DbConnection::open(name, TestDatabase::host(), QStringLiteral("zelkondb"), login,
                                  pass);
    }

    static bool runs(QSqlDatabase &db, const QString &sql, QString *error = nullptr)
    {
        QSqlQuery q(db);
        const bool ok = q.exec(sql);
        if (!ok && error)
            *error = q.lastError().text();
        return ok;
    }

    QString requireRow(const char *sql)
    {
        QSqlQuery q(f->root());
        if (!q.exec(QString::fromUtf8(sql)))
            return q.lastError().text();
        return QString();
    }

private slots:
    void cleanup()
    {
        for (const QString &name : QSqlDatabase::connectionNames()) {
            if (name.startsWith(QLatin1String("as_"))) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
        }
    }

    // Root creates a user of each set of rights; the account then holds exactly the decided
    // privileges, logs in through the shared start-up with the typed password, and can neither
    // read the password histories without right 3 nor change a server global.
    void grantMatrix_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::newRow("monitoring only") << 1u;
        QTest::newRow("nothing at all") << 0u;
        for (int r = 1; r <= 6; ++r)
            QTest::newRow(qPrintable(QStringLiteral("right %1").arg(r))) << ((1u << r) | 1u);
        QTest::newRow("maps, logs and backup") << ((1u << 1) | (1u << 2) | (1u << 6));
        QTest::newRow("users and stations") << ((1u << 3) | (1u << 4));
        QTest::newRow("administrator") << Admin;
    }

    void grantMatrix()
    {
        QFETCH(uint, mask);
        const QString login = nextLogin();
        {
            MainWindow w;
            ModalAnswerer answerer;
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
            UserAccount u = record(login, password, mask);
            QCOMPARE(w.Save_User_Account(u, true), 0);
            QCOMPARE(answerer.seen().size(), 0);
            QVERIFY(u.Get_Id() > 0);
            QCOMPARE(table(w)->rowCount(), 1);
            QCOMPARE(table(w)->item(0, 0)->text(), QString::number(u.Get_Id()));
        }
        const std::set<QString> got = privileges(login);
        const std::set<QString> want = expectedPrivileges(mask);
        QVERIFY2(got == want, qPrintable("got: " + describe(got) + "\nwant: " + describe(want)));

        // The shared start-up logs in with the typed password and reads the user's row.
        {
            QWidget window;
            StartupOptions options;
            options.requiredRight = -1;
            options.packetSize = 0;
            options.cacheStationTypes = false;
            options.loadStationTypes = false;
            options.checkUpdates = false;
            StartupSequence startup(&window, options);
            startup.setServer(TestDatabase::host());
            startup.setCredentials(login, password);
            ModalAnswerer answerer;
            QCOMPARE(startup.run(), StartupSequence::Ready);
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(startup.user().Get_Rights_Mask(), mask);
        }

        QSqlDatabase db = connectAs(login, password);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        // The user managers read the histories, and so does the backup right, which reads every
        // table to export the database.
        const bool historyReadable = runs(db, QStringLiteral("select lastP from rvsusers"));
        QCOMPARE(historyReadable, mask == Admin || (mask & ((1u << 3) | (1u << 6))) != 0);
        QString error;
        QVERIFY(!runs(db, QStringLiteral("set global max_allowed_packet = 67108864"), &error));
        QVERIFY(!runs(db, QStringLiteral("set global event_scheduler = ON")));
    }

    // The granted set serves the work: opening a map (right 1), writing a station comment
    // (without right 1), forwarding a trap (right 6).
    void grantsServeTheWork()
    {
        QVERIFY(requireRow("insert into rvsmap (idrvsmap, namemap, version, widthmap, heightmap, "
                           "scale) values (5, 'Участок', '3', 800, 600, 100)").isEmpty());
        QVERIFY(requireRow("insert into krugrvs (namekrug, idrvsmap) values ('Круг', 5)").isEmpty());
        QVERIFY(requireRow("insert into station (uid, namest, idrvsmap, comments) values "
                           "(41, 'РС-1', 5, ''), (42, 'РС-2', 5, '')").isEmpty());
        QVERIFY(requireRow("insert into soedst (idrvsmap, idstation1, idstation2) values "
                           "(5, 41, 42)").isEmpty());
        QVERIFY(requireRow("insert into rvs_st_coord (id_stantion, id_map, GPS_coord) values "
                           "(41, 5, 'N55')").isEmpty());
        QVERIFY(requireRow("insert into rvs_way_sectors (id_sector, id_rvsmap, id_stantion1, "
                           "id_stantion2) values (9, 5, 41, 42)").isEmpty());
        QVERIFY(requireRow("insert into rvs_coord_points (id_sector, Picket_KM) values "
                           "(9, 12)").isEmpty());
        QVERIFY(requireRow("insert into traplist (idtraplist, Description, Locked) values "
                           "(3, 'Авария', 0)").isEmpty());

        const QString editor = nextLogin();
        const QString monitor = nextLogin();
        const QString backup = nextLogin();
        {
            MainWindow w;
            ModalAnswerer answerer;
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
            UserAccount e = record(editor, password, (1u << 0) | (1u << 1));
            UserAccount m = record(monitor, password, 1u << 0);
            UserAccount b = record(backup, password, 1u << 6);
            QCOMPARE(w.Save_User_Account(e, true), 0);
            QCOMPARE(w.Save_User_Account(m, true), 0);
            QCOMPARE(w.Save_User_Account(b, true), 0);
        }

        QSqlDatabase db = connectAs(editor, password);
        QVERIFY(db.isOpen());
        const QStringList opening{
            "select idrvsmap,namemap from rvsmap",
            "select * from rvsmap where idrvsmap=5",
            "select * from krugrvs where idrvsmap=5",
            "select * from station where idrvsmap=5",
            "select * from soedst where idrvsmap=5",
            "select id_stantion,GPS_coord,Piket_km from rvs_st_coord where id_map=5",
            "select id_sector,id_stantion1,id_stantion2 from rvs_way_sectors where id_rvsmap=5",
            "select * from rvs_coord_points where id_sector='9';",
        };
        for (const QString &sql : opening) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
            QVERIFY2(q.next(), qPrintable(sql));
        }
        QString error;

        QSqlDatabase mdb = connectAs(monitor, password);
        QVERIFY(mdb.isOpen());
        {
            QSqlQuery q(mdb);
            QVERIFY(q.prepare(QStringLiteral("update station set comments=? where uid=?")));
            q.addBindValue(QStringLiteral("Проверено"));
            q.addBindValue(41);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(!runs(mdb, QStringLiteral("update station set namest='x' where uid=41")));
            QVERIFY(!runs(mdb, QStringLiteral("delete from station where uid=41")));
        }

        QSqlDatabase bdb = connectAs(backup, password);
        QVERIFY(bdb.isOpen());
        QVERIFY2(runs(bdb, QStringLiteral("call Set_Trap_Lock_State(3, 1)"), &error),
                 qPrintable(error));
        QSqlQuery check(f->root());
        QVERIFY(check.exec(QStringLiteral("select Locked from traplist where idtraplist=3")));
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toInt(), 1);
    }

    // A user manager who is no administrator creates a monitoring user, but not an
    // administrator: that fails with the map group's code, is reported, and leaves no account.
    void userManagerCreates()
    {
        const QString manager = nextLogin();
        {
            MainWindow w;
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
            UserAccount m = record(manager, password, (1u << 0) | (1u << 3));
            QCOMPARE(w.Save_User_Account(m, true), 0);
        }
        const QString monitor = nextLogin();
        const QString admin = nextLogin();
        QString denied;
        {
            MainWindow w;
            ModalAnswerer answerer;
            StaffeditorTests::startAs(w, manager, password);
            UserAccount m = record(monitor, password, 1u << 0);
            QCOMPARE(w.Save_User_Account(m, true), 0);
            QCOMPARE(answerer.seen().size(), 0);

            answerer.answerMessageBox(QMessageBox::Ok);
            UserAccount a = record(admin, password, Admin);
            QCOMPARE(w.Save_User_Account(a, true), 6);
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Создание пользователя"));
            // The refused right in the system's words, never as a failed connection; the
            // server's own in the details and the row.
            const QString shown = answerer.seen().at(0).text;
            QCOMPARE(shown, QStringLiteral("Недостаточно прав: учётная запись %1 не может "
                                           "передать право «Редактирование карт». Пользователь "
                                           "%2 не создан.")
                                .arg(manager, admin));
            denied = answerer.seen().at(0).details;
            QVERIFY2(denied.contains(QLatin1String("denied")), qPrintable(denied));
            QCOMPARE(MainWindowTestAccess(w).users().size(), 2); // the manager and the monitor
            QCOMPARE(table(w)->rowCount(), 2);
        }
        QVERIFY(accountExists(monitor));
        QVERIFY(!accountExists(admin));
        QVERIFY(connectAs(monitor, password).isOpen());
        const QStringList rows = f->logRows();
        QVERIFY2(rows.contains(manager + "|1|" + monitor + "|0x601|0|"), qPrintable(rows.join('\n')));
        QVERIFY2(rows.contains(manager + "|0||0x4|1|" + denied), qPrintable(rows.join('\n')));
    }

    // An edit whose grants the logged-in account may not give all of (a user manager passes
    // on only what it holds, with the grant option) is refused before anything changes: a box
    // names the right, and the account's grants, its password and its row stay exactly as they
    // were. One that may give them all is saved. No scratch account of the check remains.
    void refusedGrantsLeaveTheUser_data()
    {
        QTest::addColumn<uint>("manager");
        QTest::addColumn<bool>("grantOption"); // the manager keeps its grant option
        QTest::addColumn<uint>("target");
        QTest::addColumn<uint>("newRights"); // the rights the edit gives
        QTest::addColumn<bool>("newPassword");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("right"); // as the box names it; empty: saved
        const uint manager = (1u << 0) | (1u << 3);
        const uint maps = (1u << 0) | (1u << 1);
        QTest::newRow("a map editor's name") << manager << true << maps << maps << false << 6
                                             << "право «Редактирование карт»";
        QTest::newRow("a log keeper's name") << manager << true << (1u << 2) << (1u << 2) << false
                                             << 9 << "право «Управление логами»";
        QTest::newRow("a station configurer's name")
            << manager << true << ((1u << 0) | (1u << 4)) << ((1u << 0) | (1u << 4)) << false << 8
            << "право «Конфигурирование станций»";
        QTest::newRow("an archivist's name") << manager << true << (1u << 6) << (1u << 6) << false
                                             << 10 << "право «Экспорт и восстановление БД»";
        QTest::newRow("a new password and a right not held")
            << manager << true << (1u << 0) << ((1u << 0) | (1u << 2)) << true << 9
            << "право «Управление логами»";
        QTest::newRow("a monitor's name, no grant option")
            << manager << false << (1u << 0) << (1u << 0) << false << 3
            << "права, которые получает каждый пользователь";
        QTest::newRow("a map editor's name by a map editing manager")
            << (manager | (1u << 1)) << true << maps << maps << false << 0 << QString();
    }
    void refusedGrantsLeaveTheUser()
    {
        QFETCH(uint, manager);
        QFETCH(bool, grantOption);
        QFETCH(uint, target);
        QFETCH(uint, newRights);
        QFETCH(bool, newPassword);
        QFETCH(int, code);
        QFETCH(QString, right);
        const QString managerLogin = nextLogin();
        const QString login = nextLogin();
        {
            MainWindow w;
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
            UserAccount m = record(managerLogin, password, manager);
            QCOMPARE(w.Save_User_Account(m, true), 0);
            UserAccount t = record(login, password, target);
            QCOMPARE(w.Save_User_Account(t, true), 0);
        }
        QSqlQuery q(f->root());
        if (!grantOption)
            QVERIFY(q.exec(QStringLiteral("REVOKE GRANT OPTION ON *.* FROM `%1`@'%'")
                               .arg(managerLogin)));
        const QStringList grantsBefore = shownGrants(login);
        const QVariantList rowBefore = storedRow(login);
        QVERIFY(!grantsBefore.isEmpty() && !rowBefore.isEmpty());

        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, managerLogin, password);
        int entry = -1;
        for (int i = 0; i < MainWindowTestAccess(w).users().size(); ++i) {
            if (MainWindowTestAccess(w).users().at(i).Get_Login() == login)
                entry = i;
        }
        QVERIFY(entry >= 0);
        UserAccount edited = MainWindowTestAccess(w).users().at(entry);
        edited.Set_FIO(QStringLiteral("Переименован П. П."));
        edited.Set_Rights_Mask(newRights);
        const QString secondPassword = QStringLiteral("Другой-пароль 8");
        if (newPassword)
            QCOMPARE(edited.Check_New_Password(secondPassword), 0);
        if (code != 0)
            answerer.answerMessageBox(QMessageBox::Ok);
        QCOMPARE(w.Save_User_Account(edited, false), code);
        QVERIFY(q.exec(QStringLiteral("select count(*) from mysql.user where User like "
                                      "'zelkon-trial-%'")) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        const QStringList rows = f->logRows();
        if (code == 0) {
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(shownGrants(login), grantsBefore);
            QCOMPARE(storedRow(login).value(2).toString(), QStringLiteral("Переименован П. П."));
            QCOMPARE(table(w)->item(entry, 1)->text(), QStringLiteral("Переименован П. П."));
            QVERIFY2(rows.last().endsWith(QStringLiteral("|1|%1|0x603|0|").arg(login)),
                     qPrintable(rows.join('\n')));
            return;
        }
        QCOMPARE(shownGrants(login), grantsBefore);
        QCOMPARE(storedRow(login), rowBefore);
        QVERIFY(connectAs(login, password).isOpen());
        QVERIFY(!connectAs(login, secondPassword).isOpen());
        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Seen box = answerer.seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Редактирование пользователя"));
        QCOMPARE(box.text, QStringLiteral("Недостаточно прав: учётная запись %1 не может передать "
                                          "%2. Пользователь %3 и его права остались без "
                                          "изменений.")
                               .arg(managerLogin, right, login));
        QVERIFY2(box.details.contains(QLatin1String("denied")), qPrintable(box.details));
        QVERIFY2(rows.last() == managerLogin + "|0||0x4|1|" + box.details,
                 qPrintable(rows.join('\n')));
        QCOMPARE(table(w)->item(entry, 1)->text(), QStringLiteral("Тестов Т. Т."));
        QCOMPARE(MainWindowTestAccess(w).users().at(entry).Get_Rights_Mask(), target);
    }

    // A user editor killed in the middle of a check of rights leaves its scratch account, some
    // of the grants given. Nobody logs in with it, not even unlocked with an empty password, and
    // the next start of a user editor drops it: a manager's (who may not list the server's
    // accounts) by the name its programs noted on this machine, root's from the server's list.
    void killedTrialGoesAtTheNextStart_data()
    {
        QTest::addColumn<bool>("byRoot");
        QTest::newRow("the manager's next start") << false;
        QTest::newRow("root's next start, the note gone") << true;
    }
    void killedTrialGoesAtTheNextStart()
    {
        QFETCH(bool, byRoot);
        const uint rights = (1u << 0) | (1u << 3);
        const QString manager = nextLogin();
        {
            MainWindow w;
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
            UserAccount m = record(manager, password, rights);
            QCOMPARE(w.Save_User_Account(m, true), 0);
        }
        QSqlQuery q(f->root());
        const auto scratch = [&q] {
            QStringList names;
            q.exec(QStringLiteral("select User from mysql.user where User like 'zelkon-trial-%'"));
            while (q.next())
                names << q.value(0).toString();
            return names;
        };
        const auto granted = [&q] {
            return q.exec(QStringLiteral("select count(*) from mysql.tables_priv where User "
                                         "like 'zelkon-trial-%'")) &&
                   q.next() && q.value(0).toInt() > 0;
        };
        const auto connected = [&q, &manager] {
            q.prepare(QStringLiteral("select count(*) from information_schema.processlist where "
                                     "User = ?"));
            q.addBindValue(manager);
            return q.exec() && q.next() && q.value(0).toInt() > 0;
        };
        // Killed once it has given a grant; a kill that came between two trials is done again.
        QStringList left;
        for (int attempt = 0; attempt < 20 && left.isEmpty(); ++attempt) {
            QProcess driver;
            driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver.start(BuildPaths::built(QStringLiteral(TRIALDRIVER_BIN)),
                         {TestDatabase::host(), manager, password, QString::number(rights)});
            QVERIFY(driver.waitForStarted());
            // A grant stands only between two statements of the trial: asked without a pause,
            // not every 50 ms, so a loaded machine does not let every one of them pass unseen.
            QElapsedTimer waited;
            waited.start();
            while (!granted() && driver.state() == QProcess::Running && waited.elapsed() < 120000)
                QCoreApplication::processEvents();
            QCOMPARE(driver.state(), QProcess::Running);
            InstanceProcesses::kill(driver);
            // The server ends the dead program's connection, and with it the trial's lock.
            QTRY_VERIFY_WITH_TIMEOUT(!connected(), 60000);
            left = scratch();
        }
        QVERIFY(!left.isEmpty());
        for (const QString &name : left) {
            QVERIFY(q.exec(QStringLiteral("ALTER USER `%1`@'%' ACCOUNT UNLOCK").arg(name)));
            QVERIFY2(!connectAs(name, QString()).isOpen(), qPrintable(name));
        }
        QDir notes(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/zelkon/trials"));
        if (byRoot)
            QVERIFY(notes.removeRecursively());

        ModalAnswerer answerer;
        MainWindow w;
        if (byRoot)
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        else
            StaffeditorTests::startAs(w, manager, password);
        QCOMPARE(scratch(), QStringList());
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(QDirIterator(notes.path(), QDir::Files, QDirIterator::Subdirectories).hasNext(),
                 false);
    }

    // The demo's user manager edits every other demo user: it holds every right it passes on.
    void demoUserManagerEditsEveryDemoUser()
    {
        demo::Installation in;
        in.host = TestDatabase::host();
        in.password = demo::newPassword();
        for (const demo::DemoUser &u : demo::demoUsers(in.login))
            in.passwords.insert(u.login, demo::newPassword());
        QString error;
        QSqlDatabase root = f->root();
        QVERIFY2(demo::loadDatabase(root, in, &error), qPrintable(error));
        const QString manager = QStringLiteral("staffadmin");

        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, manager, in.passwords.value(manager));
        QCOMPARE(MainWindowTestAccess(w).users().size(), demo::demoUsers(in.login).size());
        int edited = 0;
        for (const demo::DemoUser &u : demo::demoUsers(in.login)) {
            if (u.login == manager)
                continue;
            const QStringList before = shownGrants(u.login);
            UserAccount user;
            for (const UserAccount &entry : MainWindowTestAccess(w).users()) {
                if (entry.Get_Login() == u.login)
                    user = entry;
            }
            QCOMPARE(user.Get_Login(), u.login);
            user.Set_FIO(u.fio + QStringLiteral(" (исправлено)"));
            QVERIFY2(w.Save_User_Account(user, false) == 0, qPrintable(u.login));
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(shownGrants(u.login), before);
            QCOMPARE(storedRow(u.login).value(2).toString(), user.Get_FIO());
            QVERIFY(connectAs(u.login, u.login == in.login ? in.password
                                                           : in.passwords.value(u.login))
                        .isOpen());
            ++edited;
        }
        QCOMPARE(edited, demo::demoUsers(in.login).size() - 1);
    }

    // Passwords with a quote, a backslash, a semicolon and Cyrillic letters, through an
    // addition, an edit and a deletion driven by the dialog and the buttons, with their rows.
    void addEditDelete()
    {
        const QString login = nextLogin();
        const QString first = QStringLiteral("Пар'ол\\ь;1a");
        const QString second = QStringLiteral("Нов'ый;\\2b Q");
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());

        auto fill = [](const QString &l, const QString &p, const char *box) {
            return [l, p, box](QWidget *d) {
                if (!l.isEmpty())
                    d->findChild<QLineEdit *>(QStringLiteral("lineLogin"))->setText(l);
                d->findChild<QLineEdit *>(QStringLiteral("linePass"))->setText(p);
                d->findChild<QLineEdit *>(QStringLiteral("linePassConfirm"))->setText(p);
                d->findChild<QLineEdit *>(QStringLiteral("lineFIO"))->setText(QStringLiteral("Новиков Н. Н."));
                d->findChild<QLineEdit *>(QStringLiteral("linePost"))->setText(QStringLiteral("Механик"));
                d->findChild<QCheckBox *>(QString::fromLatin1(box))->click();
                d->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            };
        };
        answerer.answerWith(fill(login, first, "checkMonitoring"));
        w.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Создание пользователя"));
        QVERIFY(connectAs(login, first).isOpen());
        QCOMPARE(table(w)->rowCount(), 1);
        const QString date = table(w)->item(0, 3)->text();

        // An edit that leaves the password keeps its date.
        table(w)->selectRow(0);
        answerer.answerWith([](QWidget *d) {
            d->findChild<QLineEdit *>(QStringLiteral("linePost"))->setText(QStringLiteral("Старший механик"));
            d->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        w.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Редактирование пользователя"));
        QCOMPARE(table(w)->item(0, 2)->text(), QStringLiteral("Старший механик"));
        QCOMPARE(table(w)->item(0, 3)->text(), date);
        QVERIFY(connectAs(login, first).isOpen());

        // A new password, and a right: the old password is gone, the new one logs in.
        table(w)->selectRow(0);
        answerer.answerWith(fill(QString(), second, "checkLogger"));
        w.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QCOMPARE(answerer.seen().size(), 3);
        QVERIFY(!connectAs(login, first).isOpen());
        QSqlDatabase db = connectAs(login, second);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QVERIFY(runs(db, QStringLiteral("select count(*) from log_work")));
        QCOMPARE(table(w)->item(0, 4)->text(), QStringLiteral("Мониторинг, Управление логами"));
        {
            QSqlQuery q(f->root());
            QVERIFY(q.exec(QStringLiteral("select post, user_right, lastP from rvsusers")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Механик"));
            QCOMPARE(q.value(1).toUInt(), 5u);
            UserAccount stored;
            QVERIFY(stored.Set_History_Bytes(q.value(2).toByteArray()));
            QCOMPARE(stored.Get_History(), (QStringList{first, second}));
        }

        table(w)->selectRow(0);
        w.findChild<QPushButton *>(QStringLiteral("pushButton_3"))->click();
        QCOMPARE(answerer.seen().size(), 3); // no question before a deletion
        QCOMPARE(table(w)->rowCount(), 0);
        QVERIFY(MainWindowTestAccess(w).users().isEmpty());
        QVERIFY(!accountExists(login));

        const QStringList rows = f->logRows().mid(2);
        QCOMPARE(rows, (QStringList{"root|1|" + login + "|0x601|0|", "root|1|" + login + "|0x601|0|",
                                    "root|1|" + login + "|0x603|0|", "root|1|" + login + "|0x603|0|",
                                    "root|1|" + login + "|0x603|0|", "root|1|" + login + "|0x603|0|",
                                    "root|1|логин=" + login + " ФИО=Новиков Н. Н.|0x602|0|"}));
    }

    // An account dropped behind the editor's back: an edit creates it again, a deletion still
    // removes the user.
    void accountGoneBehindOurBack()
    {
        const QString login = nextLogin();
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        UserAccount u = record(login, password, 1u << 0);
        QCOMPARE(w.Save_User_Account(u, true), 0);
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("DROP USER `%1`@'%'").arg(login)));

        u.Set_Post(QStringLiteral("Другая"));
        QCOMPARE(w.Save_User_Account(u, false), 0);
        QVERIFY(connectAs(login, password).isOpen());
        QCOMPARE(privileges(login), expectedPrivileges(1u << 0));

        QVERIFY(q.exec(QStringLiteral("DROP USER `%1`@'%'").arg(login)));
        table(w)->selectRow(0);
        w.Delete_User();
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(table(w)->rowCount(), 0);
        QVERIFY(q.exec(QStringLiteral("select count(*) from rvsusers")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // A user another administrator deleted while the edit dialog was open: the edit says so,
    // stores nothing, gives a dropped account no comeback, and the list is read again.
    void userDeletedWhileEdited_data()
    {
        QTest::addColumn<bool>("accountDropped");
        QTest::newRow("row and account") << true;
        QTest::newRow("row only") << false;
    }
    void userDeletedWhileEdited()
    {
        QFETCH(bool, accountDropped);
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from rvsusers")));
        const QString gone = nextLogin();
        const QString stays = nextLogin();
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        UserAccount g = record(gone, password, 1u << 0);
        QCOMPARE(w.Save_User_Account(g, true), 0);
        UserAccount s = record(stays, password, 1u << 0);
        s.Set_FIO(QStringLiteral("Остаётся О. О."));
        QCOMPARE(w.Save_User_Account(s, true), 0);
        QCOMPARE(MainWindowTestAccess(w).users().at(0).Get_Login(), gone);

        table(w)->selectRow(0);
        answerer.answerWith([&](QWidget *d) {
            // The other administrator, on a connection of his own.
            QSqlQuery other(f->root());
            other.prepare(QStringLiteral("delete from rvsusers where login_user=?"));
            other.addBindValue(gone);
            QVERIFY(other.exec());
            if (accountDropped)
                QVERIFY(other.exec(QStringLiteral("DROP USER `%1`@'%'").arg(gone)));
            d->findChild<QLineEdit *>(QStringLiteral("linePost"))
                ->setText(QStringLiteral("Старший механик"));
            d->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QVERIFY(answerer.waitHandled(2, 10000));
        QCOMPARE(answerer.boxes(1).value(0), deletedMeanwhile(gone));
        QCOMPARE(shownNames(w), QStringList{QStringLiteral("Остаётся О. О.")});
        QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
        QCOMPARE(MainWindowTestAccess(w).users().at(0).Get_Login(), stays);
        QCOMPARE(accountExists(gone), !accountDropped);
        QVERIFY(q.exec(QStringLiteral("select login_user, post from rvsusers")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stays);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Диспетчер"));
        QVERIFY(!q.next());
        // Logged as a change that failed, never as one that was made.
        QCOMPARE(f->logRows().last(), "root|1|" + gone + "|0x603|18|");
    }

    // A row whose stored login breaks the rule (o'brien1) is deleted by another administrator
    // while the operator corrects its login to another: the box names the user that was deleted,
    // as the list held it, never the login typed in the form, which gets no account.
    void correctedUserDeletedMeanwhile()
    {
        const QString stored = QStringLiteral("o'brien1");
        const QString typed = QStringLiteral("obrien12");
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from rvsusers")));
        const UserAccount old = record(QString(), password, 1u << 0);
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, "
                                 "date_change_password, user_right, lastP) "
                                 "values (?, ?, 'Архив', now(), 1, ?)"));
        q.addBindValue(stored);
        q.addBindValue(QStringLiteral("О'Брайен"));
        q.addBindValue(old.Get_History_Bytes());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        table(w)->selectRow(0);
        answerer.answerWith([&](QWidget *dialog) {
            // The other administrator, on a connection of his own.
            QVERIFY(QSqlQuery(f->root()).exec(QStringLiteral("delete from rvsusers")));
            dialog->findChild<QLineEdit *>(QStringLiteral("lineLogin"))->setText(typed);
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w.Edit_User();
        QVERIFY(answerer.waitHandled(2, 10000));
        QCOMPARE(answerer.boxes(1).value(0), deletedMeanwhile(stored));
        QCOMPARE(table(w)->rowCount(), 0);
        QVERIFY(!accountExists(typed));
    }

    // A grant that fails after the account was made (a table it names is away) takes the new
    // account away again, so that the same addition succeeds once the table is back.
    void failedAdditionLeavesNoAccount()
    {
        const QString login = nextLogin();
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("RENAME TABLE ext_po TO ext_po_away")));
        // Back whatever the case's outcome (not an error when it is back already).
        const auto back = qScopeGuard(
            [this] { QSqlQuery(f->root()).exec(QStringLiteral("RENAME TABLE ext_po_away TO ext_po")); });
        answerer.answerMessageBox(QMessageBox::Ok);
        UserAccount u = record(login, password, 1u << 0);
        const int code = w.Save_User_Account(u, true);
        QVERIFY(q.exec(QStringLiteral("RENAME TABLE ext_po_away TO ext_po")));
        QCOMPARE(code, 5);
        QCOMPARE(answerer.seen().size(), 1);
        // The server's words, naming the table, behind the details button.
        QVERIFY(answerer.seen().at(0).details.contains(QLatin1String("ext_po")));
        QVERIFY(!accountExists(login));
        QCOMPARE(table(w)->rowCount(), 0);
        QVERIFY(f->logRows().last().startsWith(QStringLiteral("root|0||0x4|1|")));

        UserAccount again = record(login, password, 1u << 0);
        QCOMPARE(w.Save_User_Account(again, true), 0);
        QVERIFY(accountExists(login));
    }

    // The edit and delete refusals before any statement, with their boxes.
    void refusals()
    {
        QVERIFY(requireRow("insert into rvsusers (login_user, FIO, post, date_change_password, "
                           "user_right) values ('old login', 'Старый', 'Архив', now(), 1)")
                    .isEmpty());
        const QString manager = nextLogin();
        {
            MainWindow w;
            StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
            UserAccount m = record(manager, password, 1u << 3);
            QCOMPARE(w.Save_User_Account(m, true), 0);
        }
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, manager, password);
        QCOMPARE(table(w)->rowCount(), 2);
        const QList<ModalAnswerer::Seen> &seen = answerer.seen();

        // Nothing selected.
        w.Edit_User();
        w.Delete_User();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).title + "|" + seen.at(0).text,
                 QStringLiteral("Редактирование пользователя|Не выбран ни один пользователь"));
        QCOMPARE(seen.at(1).title + "|" + seen.at(1).text,
                 QStringLiteral("Удаление пользователя|Не выбран ни один пользователь"));

        // One's own user.
        table(w)->selectRow(1);
        w.Edit_User();
        w.Delete_User();
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen.at(2).title + "|" + seen.at(2).text,
                 QStringLiteral("Редактирование пользователя|Изменить права самого себя нельзя"));
        QCOMPARE(seen.at(3).title + "|" + seen.at(3).text,
                 QStringLiteral("Удаление пользователя|Удалить самого себя нельзя"));

        // The old row's login breaks the rule: the row goes with the account of that login (it
        // has none), without a box.
        table(w)->selectRow(0);
        w.Delete_User();
        QCOMPARE(seen.size(), 4);
        QCOMPARE(table(w)->rowCount(), 1);
        QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
        QVERIFY(
            f->logRows().last().endsWith(QStringLiteral("|1|логин=old login ФИО=Старый|0x602|0|")));
        UserAccount bad = record(QString(), password, 1u << 0);
        QCOMPARE(w.Save_User_Account(bad, true), 2);
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen.at(4).title, QStringLiteral("Настройка соединения"));

        // The context menu: adding always, editing and deleting with a selection.
        table(w)->clearSelection();
        answerer.dismissMenu();
        emit table(w)->customContextMenuRequested(QPoint(5, 5));
        table(w)->selectRow(0);
        answerer.dismissMenu();
        emit table(w)->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(seen.size(), 7);
        QCOMPARE(seen.at(5).text, QStringLiteral("Добавить пользователя"));
        QCOMPARE(seen.at(6).text, QStringLiteral("Добавить пользователя|Редактировать "
                                                 "пользователя|Удалить пользователя"));
    }

    // A row an older version left with a login that breaks the rule is deleted with the account
    // of that very login, whatever it looks like (the name quoted, nothing else touched); the
    // row leaves the table and the database, and the event names the login it held.
    void rowWithBadLoginDeleted_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("blank") << "bad user!";
        QTest::newRow("too short") << "ab";
        QTest::newRow("underscore") << "old_user1";
        QTest::newRow("empty") << "";
        QTest::newRow("quote") << "o'brien1";
        QTest::newRow("backquote and statement") << "x`@'%'; drop database zelkondb; --";
    }

    void rowWithBadLoginDeleted()
    {
        QFETCH(QString, stored);
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from rvsusers")));
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, "
                                 "date_change_password, user_right) values (?, ?, ?, now(), 1)"));
        for (const QString &fio : {QStringLiteral("Старый"), QStringLiteral("Живой")}) {
            q.bindValue(0, fio == QStringLiteral("Старый") ? stored : QStringLiteral("alive77"));
            q.bindValue(1, fio);
            q.bindValue(2, QStringLiteral("Архив"));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // An empty login never had an account: it would be the server's anonymous one.
        if (!stored.isEmpty())
            QVERIFY2(q.exec(QStringLiteral("CREATE USER IF NOT EXISTS %1@'%'")
                                .arg(DbAccounts::quotedName(stored))),
                     qPrintable(q.lastError().text()));
        const auto dropAccount = qScopeGuard([this, stored] {
            QSqlQuery(f->root()).exec(
                QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(DbAccounts::quotedName(stored)));
        });
        const QStringList accountsBefore = accounts();

        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        QCOMPARE(shownNames(w), (QStringList{"Старый", "Живой"}));
        table(w)->selectRow(0);
        w.Delete_User();

        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(shownNames(w), QStringList{"Живой"});
        QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
        QVERIFY(q.exec(QStringLiteral("select FIO from rvsusers")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Живой"));
        QVERIFY(!q.next());
        QVERIFY(!accountExists(stored));
        QStringList expected = accountsBefore;
        expected.removeAll(stored + QStringLiteral("@%"));
        QCOMPARE(accounts(), expected);
        QVERIFY(q.exec(QStringLiteral("show databases like 'zelkondb'")) && q.next());
        QCOMPARE(f->logRows().last(),
                 QStringLiteral("root|1|логин=") + stored + QStringLiteral(" ФИО=Старый|0x602|0|"));
    }

    // A row whose stored login breaks the rule is edited with its login shown and open for
    // correction: the stored one is refused by the rule, a corrected one becomes the row's
    // login with a new account (the password history's newest entry, the grants of the rights),
    // and the old account goes. Afterwards the login is locked like any other.
    void rowWithBadLoginCorrected()
    {
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from rvsusers")));
        UserAccount old = record(QString(), password, 1u << 2);
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, "
                                 "date_change_password, user_right, lastP) "
                                 "values ('ab', 'Краткий', 'Архив', now(), 4, ?)"));
        q.addBindValue(old.Get_History_Bytes());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("CREATE OR REPLACE USER ab@'%' IDENTIFIED BY 'x'")));
        const QString corrected = nextLogin();

        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        table(w)->selectRow(0);
        QString shownLogin;
        bool open = false;
        // First the stored login as it is: the rule's box, the dialog stays; then corrected.
        answerer.answerWith([&](QWidget *dialog) {
            auto *login = dialog->findChild<QLineEdit *>(QStringLiteral("lineLogin"));
            shownLogin = login->text();
            open = login->isEnabled() && !login->isReadOnly();
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            QVERIFY(dialog->isVisible());
            login->setText(corrected);
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        w.Edit_User();
        QCOMPARE(shownLogin, QStringLiteral("ab"));
        QVERIFY(open);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Длина логина менее 6 символов"));

        QVERIFY(q.exec(QStringLiteral("select login_user, FIO from rvsusers")) && q.next());
        QCOMPARE(q.value(0).toString(), corrected);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Краткий"));
        QVERIFY(!accountExists(QStringLiteral("ab")));
        QCOMPARE(privileges(corrected), expectedPrivileges(1u << 2));
        QSqlDatabase db = connectAs(corrected, password);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QCOMPARE(MainWindowTestAccess(w).users().at(0).Get_Login(), corrected);

        // Now a login like any other: shown and locked.
        answerer.answerWith([&](QWidget *dialog) {
            auto *login = dialog->findChild<QLineEdit *>(QStringLiteral("lineLogin"));
            shownLogin = login->text();
            open = login->isEnabled();
            dialog->close();
        });
        w.Edit_User();
        QCOMPARE(shownLogin, corrected);
        QVERIFY(!open);
    }

    // The connection is cut under the new user's row (another administrator kills it while the
    // insert waits on the server): the insert is not sent again on the reopened connection, the
    // row is looked for and, being absent, the account made for it goes again, so the same
    // addition then simply goes through.
    void connectionCutUnderInsert()
    {
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("create trigger slow_insert before insert on rvsusers "
                                      "for each row set @waited = sleep(60)")));
        const auto dropTrigger = qScopeGuard(
            [this] { QSqlQuery(f->root()).exec(QStringLiteral("drop trigger if exists slow_insert")); });
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());

        // The killer, on a thread and a connection of its own while the window's thread waits.
        QAtomicInt killed(0);
        const QString rootPassword = TestDatabase::rootPassword();
        std::thread killer([&killed, rootPassword] {
            {
                QSqlDatabase c = DbConnection::open(QStringLiteral("killer"), TestDatabase::host(),
                                                    QStringLiteral("zelkondb"),
                                                    QStringLiteral("root"), rootPassword);
                QSqlQuery k(c);
                QElapsedTimer waited;
                waited.start();
                while (!killed.loadAcquire() && waited.elapsed() < 120000) {
                    // While the trigger runs, the list shows its statement, not the insert.
                    if (k.exec(QStringLiteral("select id from information_schema.processlist "
                                              "where id <> connection_id() and "
                                              "(info like 'insert into rvsusers%' or "
                                              "info like '%@waited = sleep(60)%')")) &&
                        k.next())
                        killed = QSqlQuery(c).exec(
                                     QStringLiteral("kill connection %1").arg(k.value(0).toLongLong()))
                                     ? 1
                                     : 0;
                    else
                        QThread::msleep(10);
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("killer"));
        });
        const QString login = nextLogin();
        UserAccount u = record(login, password, 1u << 0);
        answerer.answerMessageBox(QMessageBox::Ok);
        const int code = w.Save_User_Account(u, true);
        killer.join();
        QVERIFY(killed.loadAcquire());
        QCOMPARE(code, 11);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Ошибка соединения с сервером. Соединение с сервером базы данных "
                                "потеряно."));
        QVERIFY(!accountExists(login));
        QVERIFY(MainWindowTestAccess(w).users().isEmpty());
        QVERIFY(q.exec(QStringLiteral("select count(*) from rvsusers")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);

        QVERIFY(q.exec(QStringLiteral("drop trigger slow_insert")));
        UserAccount again = record(login, password, 1u << 0);
        QCOMPARE(w.Save_User_Account(again, true), 0);
        QVERIFY(accountExists(login));
        QCOMPARE(answerer.seen().size(), 1);
    }

    // The server restarts while the editor waits for the operator (stopped and started, or
    // killed outright and started): the next statement opens the connection again, so the
    // edits, an addition and a deletion that follow all go through, without a box.
    void workGoesOnAfterRestart_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("stopped and started") << false;
        QTest::newRow("killed (kill -9) and started") << true;
    }

    void workGoesOnAfterRestart()
    {
        QFETCH(bool, killed);
        // Whatever fails below, the next case finds the server running.
        const auto running = qScopeGuard([this] {
            QString error;
            f->server()->start(&error);
        });
        auto restart = [&] {
            f->root().close();
            QString error;
            if (killed) {
                const qint64 pid = f->server()->pid();
                QVERIFY(pid > 0);
                QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
                QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
            } else {
                QVERIFY2(f->server()->stop(&error), qPrintable(error));
            }
            QVERIFY2(f->server()->start(&error), qPrintable(error));
        };
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        UserAccount u = record(nextLogin(), password, 1u << 0);
        QCOMPARE(w.Save_User_Account(u, true), 0);

        restart();
        for (int i = 1; i <= 3; ++i) {
            u.Set_Post(QStringLiteral("Смена %1").arg(i));
            QCOMPARE(w.Save_User_Account(u, false), 0);
        }
        QCOMPARE(table(w)->item(0, 2)->text(), QStringLiteral("Смена 3"));

        restart();
        UserAccount added = record(nextLogin(), password, 1u << 0);
        QCOMPARE(w.Save_User_Account(added, true), 0);
        QVERIFY(connectAs(added.Get_Login(), password).isOpen());

        restart();
        table(w)->selectRow(0);
        w.Delete_User();
        QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
        QVERIFY(!accountExists(u.Get_Login()));

        QCOMPARE(answerer.seen().size(), 0);
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select login_user from rvsusers")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), added.Get_Login());
        QVERIFY(!q.next());
    }

    // The server stops during a save and a deletion: the statement's words in the box (the
    // deletion's naming the account that remains), the list and the table as they were. Runs
    // last: the server comes back for nothing after it.
    void serverStopsDuringSave()
    {
        QVERIFY(QSqlQuery(f->root()).exec(QStringLiteral("delete from rvsusers")));
        MainWindow w;
        ModalAnswerer answerer;
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
        const QString kept = nextLogin();
        UserAccount k = record(kept, password, 1u << 0);
        QCOMPARE(w.Save_User_Account(k, true), 0);
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        QString error;
        QVERIFY2(f->server()->stop(&error), qPrintable(error));
        UserAccount u = record(nextLogin(), password, 1u << 0);
        const int code = w.Save_User_Account(u, true);
        table(w)->selectRow(0);
        w.Delete_User();
        QVERIFY2(f->server()->start(&error), qPrintable(error));
        QCOMPARE(code, 2);
        QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
        QCOMPARE(table(w)->rowCount(), 1);
        {
            // The fixture's connection went with the server.
            QSqlDatabase again =
                DbConnection::open(QStringLiteral("again"), TestDatabase::host(), QString(),
                                   QStringLiteral("root"), TestDatabase::rootPassword());
            QVERIFY(StaffeditorTests::accountExists(again, kept));
            again.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("again"));
        bool named = false;
        for (const ModalAnswerer::Seen &box : answerer.seen())
            named = named ||
                    box.text.endsWith(
                        QStringLiteral(". Учётная запись `%1`@'%' осталась на сервере").arg(kept));
        QVERIFY(named);
        // The statements' boxes (the log writer reaches no server either and says so in its
        // own): what happened in the system's words, the driver's behind the details button.
        QList<ModalAnswerer::Seen> boxes;
        for (const ModalAnswerer::Seen &box : answerer.seen()) {
            if (box.title == QStringLiteral("Настройка соединения"))
                boxes << box;
        }
        QCOMPARE(boxes.size(), 2);
        const QString prefix = QStringLiteral("Ошибка соединения с сервером. ");
        const QString lead = boxes.at(0).text;
        QVERIFY2(lead.startsWith(prefix) && lead.size() > prefix.size() + 10, qPrintable(lead));
        QVERIFY2(!lead.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(lead));
        QVERIFY2(boxes.at(1).text.startsWith(lead.chopped(1)), qPrintable(boxes.at(1).text));
        for (const ModalAnswerer::Seen &box : boxes)
            QVERIFY2(box.details.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4}"))),
                     qPrintable(box.details));
    }
};

QTEST_MAIN(TestStaffeditorAccounts)
#include "tst_staffeditoraccounts.moc"
