#pragma once

#include "InstallFixture.h"
#include "account/UserAccount.h"
#include "db/DbAccounts.h"
#include "db/DbClient.h"

#include <functional>

// What an upgrade test starts from and what it must end with: `zelkondb` holding rows in every
// carried table (CarryFixture's awkward values, a thousand event-log rows), users of several
// rights with password histories and accounts of the old server, and traps stored with Locked 0,
// 1 and 2; a shipped folder whose trap table has the same traps under other ids.
class UpgradeCase : public InstallTest
{
protected:
    struct User
    {
        QString login;
        uint rights;
        QStringList history; // oldest first
    };

    // The users of the fixture, whose logins keep the login rule.
    const QVector<User> m_users{
        {QStringLiteral("mapeditor1"), 1u << 1,
         {QStringLiteral("Old#Pass11"), QStringLiteral("New#Pass22")}},
        {QStringLiteral("logkeeper1"), 1u << 2,
         {QStringLiteral("Log#Pass01"), QStringLiteral("Log#Pass33")}},
        {QStringLiteral("admin0001"), 0xFFFF, {QStringLiteral("Adm#Pass44")}},
    };

    // The carried tables as the fixture filled them.
    QMap<QString, CarryFixture::Snapshot> m_before;

    // The box of an upgrade that names the logins of CarryFixture's rows, which break the rule.
    static QString skippedBox()
    {
        return QStringLiteral("Настройка соединения|Пользователи с недопустимым логином "
                              "пропущены: ");
    }
    // The boxes of an interrupted run found by the next one: stopped after its drop (the start
    // of the question whether to finish it), and before it (the writers let go).
    static QString resumedBox()
    {
        return QStringLiteral("Продолжение прерванной установки|Установка базы данных не "
                              "завершена: ");
    }
    static QString releasedBox()
    {
        return QStringLiteral("Продолжение прерванной установки|Прерванная установка "
                              "остановилась до удаления БД: ");
    }
    // Whether the run directory's manifest says the old database was dropped.
    bool runDropped() const
    {
        const QByteArray stage =
            CarryFixture::readFile(QDir(m_runDir).filePath(QStringLiteral("manifest")))
                .split('\n')
                .value(1);
        return stage == "stage dropped" || stage == "stage restoring" || stage == "stage restored";
    }
    // `logger` as the set-up installation's programs find it; the fixture's root connection
    // closed after, so that a run may drop the database.
    static bool loggerAsInstalled(QString *error)
    {
        const bool made = DbAccounts::recreateLogger(CarryFixture::root(),
                                                     QStringLiteral("zelkondb"),
                                                     DbConnection::loggerPassword(), error);
        QSqlDatabase c = CarryFixture::root();
        c.close();
        return made;
    }

    // Whether `logger` connects (the event log's writers are not held).
    static bool loggerWorks()
    {
        return asUser(QStringLiteral("logger"), DbConnection::loggerPassword(), {}) ==
               QVector<bool>{true};
    }

    static QByteArray history(const QStringList &passwords)
    {
        UserAccount user;
        for (const QString &p : passwords)
            user.Add_Password(p);
        return user.Get_History_Bytes();
    }

    // Whether `login` connects with `password`, and then whether each of `statements` runs.
    static QVector<bool> asUser(const QString &login, const QString &password,
                                const QStringList &statements)
    {
        QVector<bool> out;
        {
            QSqlDatabase db =
                DbConnection::open(QStringLiteral("asuser"), QStringLiteral("localhost"),
                                   QStringLiteral("zelkondb"), login, password);
            out << db.isOpen();
            for (const QString &sql : statements) {
                QSqlQuery q(db);
                out << (db.isOpen() && q.exec(sql));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("asuser"));
        return out;
    }

    // Rows of `rvsusers` for `users`, each with its password history.
    static bool addUsers(const QVector<User> &users, QString *error)
    {
        QSqlQuery q(CarryFixture::root());
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, user_right, lastP) "
                                 "values (?, 'Иванов И. И.', ?, ?)"));
        for (const User &u : users) {
            q.addBindValue(u.login);
            q.addBindValue(u.rights);
            q.addBindValue(history(u.history));
            if (!q.exec()) {
                *error = u.login + QStringLiteral(": ") + q.lastError().text();
                return false;
            }
        }
        return true;
    }

    // zelkondb as mysqldump writes it (structure with its counters, rows, stored procedures, no
    // date): what "as it was, byte for byte" compares. Empty with *error when the dump fails.
    static QByteArray dump(QString *error)
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("zelkondb.sql"));
        const DbClient::Result dumped = DbClient::run(
            TestDatabase::clientPrefix(), QStringLiteral("mysqldump"), QStringLiteral("localhost"),
            QStringLiteral("root"), TestDatabase::rootPassword(),
            {QStringLiteral("--skip-dump-date"), QStringLiteral("--routines"),
             QStringLiteral("--hex-blob"), QStringLiteral("--order-by-primary"),
             QStringLiteral("--databases"), QStringLiteral("zelkondb")},
            QString(), file);
        if (!dumped.ok) {
            *error = dumped.errorLine;
            return QByteArray();
        }
        return CarryFixture::readFile(file);
    }

    // The lock states of the new database's traps, "description=Locked" in id order.
    static QStringList trapLocks()
    {
        return column(CarryFixture::root(),
                      QStringLiteral("select concat(Description, '=', Locked) from traplist "
                                     "order by idtraplist"));
    }

    // The shipped files of `tables` replaced by tables of the same layout holding `inserts`.
    bool shipTables(const QStringList &tables, const QStringList &inserts, QString *error)
    {
        QSqlQuery q(CarryFixture::root());
        QString dataDir;
        bool ok = q.exec(QStringLiteral("select @@datadir")) && q.next();
        if (ok)
            dataDir = q.value(0).toString();
        ok = ok && q.exec(QStringLiteral("drop database if exists shipsrc"))
             && q.exec(QStringLiteral("create database shipsrc"));
        for (const QString &t : tables)
            ok = ok && q.exec(QStringLiteral("create table shipsrc.%1 like zelkondb.%1").arg(t));
        for (const QString &sql : inserts)
            ok = ok && q.exec(sql);
        ok = ok && q.exec(QStringLiteral("flush tables shipsrc.%1 for export")
                              .arg(tables.join(QStringLiteral(", shipsrc."))));
        for (const QString &t : tables) {
            for (const QString &ext : {QStringLiteral(".cfg"), QStringLiteral(".ibd")}) {
                const QString target = QDir(shipped()).filePath(t + ext);
                ok = ok && (!QFile::exists(target) || QFile::remove(target))
                     && QFile::copy(QDir(dataDir).filePath(QStringLiteral("shipsrc/") + t + ext),
                                    target);
            }
        }
        if (!ok)
            *error = q.lastError().text();
        q.exec(QStringLiteral("unlock tables"));
        q.exec(QStringLiteral("drop database if exists shipsrc"));
        return ok;
    }

    // Builds the fixture in a new installation's server; its carried tables in m_before.
    bool upgradeFixture(QString *error)
    {
        if (!CarryFixture::rebuild(QStringLiteral("utf8mb4"), error)
            || !CarryFixture::fill(TableCarry::tables(), 4, error))
            return false;
        QStringList statements{
            // A thousand event-log rows with Cyrillic, quotes, tabs and newlines.
            QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                           "num_po, num_event, value_event, deskribe) select "
                           "'2026-11-30 08:00:00' + interval seq minute, concat('Оператор ', "
                           "seq % 7), seq % 5, concat('Станция \\'', seq, '\\'\\t№'), 3, "
                           "256 + seq % 40, seq * 1000, concat('Событие\\nстрока ', seq, "
                           "' \\\\ конец') from seq_1_to_1000"),
            QStringLiteral("insert into rvsprototipe values (1, 'ТипА'), (2, 'ТипБ')"),
            QStringLiteral("insert into traplist (id_rvspro, Description, Locked) values "
                           "(1, 'Авария \"питания\"', 2), (1, 'Связь', 1), (2, 'Дверь', 0)"),
        };
        for (const User &u : m_users) {
            // The old server's account, entered with the oldest password, with a grant that not
            // every user's rights give.
            statements << QStringLiteral("drop user if exists %1").arg(u.login)
                       << QStringLiteral("create user %1 identified by '%2'")
                              .arg(u.login, u.history.first())
                       << QStringLiteral("grant select on zelkondb.log_work to %1").arg(u.login);
        }
        for (const QString &sql : statements) {
            if (!CarryFixture::exec(sql, error))
                return false;
        }
        if (!addUsers(m_users, error))
            return false;
        if (!shipTables({QStringLiteral("rvsprototipe"), QStringLiteral("traplist")},
                        {QStringLiteral("insert into shipsrc.rvsprototipe values (7, 'ТипБ'), "
                                        "(9, 'ТипА')"),
                         QStringLiteral("insert into shipsrc.traplist values (5, 9, 'Связь', 0), "
                                        "(6, 9, 'Авария \"питания\"', 0), (7, 7, 'Дверь', 1)")},
                        error))
            return false;
        m_before = CarryFixture::snapshots(TableCarry::tables());
        // The database is set up and in use, its programs' writers of the event log with it: a
        // case finds `logger` as an installation has it, whichever case ran before it on the
        // server (a test's parts run its cases apart).
        if (!Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("4"))) {
            *error = QStringLiteral("Version not written");
            return false;
        }
        // It closes the root connection: the run that follows must be free to drop the
        // database.
        if (!loggerAsInstalled(error))
            return false;
        return m_before.value(QStringLiteral("log_work")).rows.size() == 1004;
    }

    // Nothing of the old database is gone: its carried tables hold what they held, the users
    // still enter the old server's accounts, and Version still says it is set up.
    void verifyUntouched()
    {
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        for (const QString &t : TableCarry::tables())
            QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
        for (const User &u : m_users)
            QVERIFY2(asUser(u.login, u.history.first(), {}) == QVector<bool>{true},
                     qPrintable(u.login));
    }

    // The end state of a finished upgrade: every carried row, the lock states on the new traps,
    // each user entering with the newest password of its history and holding the grants of its
    // rights, Version 4 and no run directory.
    void verifyUpgraded()
    {
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(m_runDir));
        for (const QString &t : TableCarry::tables())
            QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
        QCOMPARE(trapLocks(),
                 QStringList({QStringLiteral("Связь=1"), QStringLiteral("Авария \"питания\"=1"),
                              QStringLiteral("Дверь=0")}));
        const QStringList statements{QStringLiteral("select count(*) from log_work"),
                                     QStringLiteral("delete from rvsmap where 0")};
        for (const User &u : m_users) {
            const bool admin = u.rights == 0xFFFF;
            const QVector<bool> expected{true, admin || (u.rights & (1u << 2)) != 0,
                                         admin || (u.rights & (1u << 1)) != 0};
            QVERIFY2(asUser(u.login, u.history.last(), statements) == expected,
                     qPrintable(u.login));
            if (u.history.size() > 1)
                QVERIFY2(asUser(u.login, u.history.first(), {}) == QVector<bool>{false},
                         qPrintable(u.login));
        }
    }

    // The next run (after an interrupted one when `resumed`, which it says) ends with the
    // upgrade done.
    void rerunFinishes(bool resumed = true)
    {
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        bool closed = false;
        // After its drop the run is finished when the operator says so; before it, the writers
        // a killed run held are let go, and the box says so.
        const bool held = !loggerWorks();
        const bool dropped = resumed && runDropped();
        const bool restoredBefore =
            CarryFixture::readFile(QDir(m_runDir).filePath(QStringLiteral("manifest")))
                .contains("\nstage restored\n");
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed, {}, {}, dropped);
        QCOMPARE(boxes.size(), resumed ? 2 : 1);
        if (resumed)
            QVERIFY2(boxes.first().startsWith(dropped ? resumedBox() : releasedBox()),
                     qPrintable(boxes.first()));
        // Until the rows are back nobody can work; the users are named, and the event log's
        // rows wait while `logger` is held.
        if (dropped)
            QVERIFY2(boxes.first().contains(QStringLiteral("logger заблокирована")) == held &&
                         (restoredBefore ||
                          boxes.first().contains(QLatin1String("mapeditor1"))),
                     qPrintable(boxes.first()));
        QVERIFY2(boxes.last().startsWith(skippedBox()), qPrintable(boxes.last()));
        QVERIFY(closed);
        verifyUpgraded();
        QVERIFY(loggerWorks());
    }

    // The columns of a table of kill points: the progress value the run is killed at (the step
    // before it done), the stage its manifest then records, and whether the old database is
    // still there.
    static void stageRows()
    {
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QByteArray>("stage");
        QTest::addColumn<bool>("oldDatabase");
    }

    // The fixture upgraded by `driver`, killed at the row's point; then a run that finishes.
    void killedAtStage(const QString &driver)
    {
        QFETCH(int, stopAt);
        QFETCH(QByteArray, stage);
        QFETCH(bool, oldDatabase);
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));

        QVERIFY(loggerWorks());
        QVERIFY(killedAt(driver, stopAt));
        // The writers stay held wherever it was killed, until `logger` is made anew (44).
        QCOMPARE(loggerWorks(), stopAt > 44);
        const QList<QByteArray> manifest =
            CarryFixture::readFile(QDir(m_runDir).filePath(QStringLiteral("manifest")))
                .split('\n');
        QCOMPARE(manifest.value(1), QByteArray("stage ") + stage);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));
        if (oldDatabase) {
            for (const QString &t : TableCarry::tables())
                QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
        }
        rerunFinishes();
    }
};
