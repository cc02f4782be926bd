// An upgrade by dbinstall's own procedure of a zelkondb holding 200 000 event-log rows and 1000
// users with password histories, on a server of its own (it needs the fixed name zelkondb and
// makes accounts), timed stage by stage from the window's progress bar; beside it mysqldump and
// the mariadb client carrying the same fourteen tables in the same run.
//
//     export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
//     build/test/bench/dbinstall-upgrade/bench_dbinstall_upgrade
#include "../dbinstall/InstallBench.h"
#include "BuildPaths.h"
#include "account/UserAccount.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/TableCarry.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace {

const int LogRows = 200000;
const int Users = 1000;

bool fail(const QString &what)
{
    std::fprintf(stderr, "bench_dbinstall_upgrade: %s\n", qPrintable(what));
    return false;
}

bool exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) || fail(sql + QStringLiteral(": ") + q.lastError().text());
}

qint64 count(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

bool client(const QString &name, const QStringList &args, const QString &in, const QString &out)
{
    const DbClient::Result r =
        DbClient::run(TestDatabase::clientPrefix(), name, QStringLiteral("localhost"),
                      QStringLiteral("root"), TestDatabase::rootPassword(), args, in, out);
    return r.ok || fail(name + QStringLiteral(": ") + r.errorLine);
}

// zelkondb from base.sql with the event log and the users filled.
bool fill()
{
    QString error;
    {
        QSqlDatabase s = DbConnection::open(QStringLiteral("setup"), QStringLiteral("localhost"),
                                            QString(), QStringLiteral("root"),
                                            TestDatabase::rootPassword());
        if (!exec(s, QStringLiteral("create database zelkondb character set utf8mb4")))
            return false;
        s.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    if (!TestDatabase::loadSchema(QStringLiteral("zelkondb"), &error))
        return fail(error);
    bool ok = false;
    {
        QSqlDatabase db = DbConnection::open(QStringLiteral("fill"), QStringLiteral("localhost"),
                                             QStringLiteral("zelkondb"), QStringLiteral("root"),
                                             TestDatabase::rootPassword());
        ok = exec(db, QStringLiteral(
                          "insert into log_work (date_time_event, user, type_obj, id_obj, "
                          "num_po, num_event, value_event, deskribe) select now() - interval "
                          "seq second, concat('Оператор ', seq % 50), seq % 7, concat('Станция "
                          "\\'', seq, '\\'\\t№', seq % 300), 3, 256 + seq % 40, seq * 1000, "
                          "concat('Событие\\nстрока ', seq, ' \\\\ конец') from seq_1_to_%1")
                          .arg(LogRows));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, user_right, lastP) "
                                 "values (?, ?, 'Инженер', ?, ?)"));
        for (int i = 1; ok && i <= Users; ++i) {
            UserAccount user;
            user.Add_Password(QStringLiteral("Old#%1pw").arg(i, 4, 10, QLatin1Char('0')));
            user.Add_Password(QStringLiteral("New#%1pw").arg(i, 4, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Сотрудник %1").arg(i));
            // Map editors, log readers, user managers and an administrator in ten.
            q.addBindValue(i % 10 == 0 ? 0xFFFFu : 1u << (1 + i % 3));
            q.addBindValue(user.Get_History_Bytes());
            ok = q.exec() || fail(q.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PrivateServer server;
    QTemporaryDir location;
    FreshRegistry registries;
    const QString error = InstallBench::prepare(
        server, location, registries, BuildPaths::source(QStringLiteral("db/make-shipped")));
    if (!error.isEmpty())
        return fail(error), 1;
    if (!fill())
        return 1;
    QString box;
    const QMap<int, qint64> at = InstallBench::run(&box);
    if (!box.isEmpty())
        return fail(box), 1;
    if (!at.contains(100))
        return fail(QStringLiteral("the upgrade did not finish")), 1;
    const auto span = [&](int from, int to) { return at.value(to) - at.value(from); };

    QSqlDatabase db = DbConnection::open(QStringLiteral("b"), QStringLiteral("localhost"),
                                         QString(), QStringLiteral("root"),
                                         TestDatabase::rootPassword());
    const qint64 logRows = count(db, QStringLiteral("select count(*) from zelkondb.log_work"));
    const qint64 accounts = count(db, QStringLiteral("select count(*) from mysql.user where "
                                                     "User like 'user____'"));
    if (logRows != LogRows || accounts != Users)
        return fail(QStringLiteral("carried %1 rows and %2 accounts").arg(logRows).arg(accounts)),
               1;

    // The client programs carrying the same tables: a dump, loaded into a database of its own.
    const QString dump = location.filePath(QStringLiteral("carried.sql"));
    QElapsedTimer clientTimer;
    clientTimer.start();
    if (!client(QStringLiteral("mysqldump"),
                QStringList{QStringLiteral("--single-transaction"), QStringLiteral("zelkondb")}
                    + TableCarry::tables(),
                QString(), dump))
        return 1;
    const qint64 dumpMs = clientTimer.elapsed();
    if (!exec(db, QStringLiteral("create database clientcarry character set utf8mb4")))
        return 1;
    clientTimer.restart();
    if (!client(QStringLiteral("mariadb"), {QStringLiteral("--database=clientcarry")}, dump,
                QString()))
        return 1;
    const qint64 loadMs = clientTimer.elapsed();

    std::printf("upgrade of zelkondb with %d log_work rows and %d users, stage by stage:\n",
                LogRows, Users);
    std::printf("  saves of the 14 tables, lock list, accounts dropped  %7lld ms\n", span(8, 22));
    std::printf("  rebuild (drop, create, base.sql, imports)            %7lld ms\n", span(22, 29));
    std::printf("  restores of the 14 tables                            %7lld ms\n", span(29, 43));
    std::printf("  trap locks and %d accounts with their grants       %7lld ms\n", Users,
                span(43, 44));
    std::printf("  logger, verification                                 %7lld ms\n", span(44, 100));
    std::printf("  whole procedure                                      %7lld ms\n", at.value(100));
    std::printf("  mysqldump of the same 14 tables                      %7lld ms\n", dumpMs);
    std::printf("  mariadb loading that dump                            %7lld ms\n", loadMs);
    db.close();
    return 0;
}
