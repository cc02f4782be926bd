// The carry-over of a log_work of 200 000 rows (saved through the server into the run
// directory, then loaded back), beside mysqldump and the mariadb client carrying the same table
// in the same run. On a server of its own (it needs the fixed name zelkondb):
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     build/test/bench/dbinstall-carry/bench_dbinstall_carry
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/TableCarry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

namespace {

const int Rows = 200000;

bool fail(const QString &what)
{
    std::fprintf(stderr, "bench_dbinstall_carry: %s\n", qPrintable(what));
    return false;
}

bool exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) || fail(sql + QStringLiteral(": ") + q.lastError().text());
}

// One run of a MariaDB client program on the private server, its output into `out` when given.
bool client(const QString &program, const QStringList &args, const QString &in, const QString &out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), TestDatabase::rootPassword());
    p.setProcessEnvironment(env);
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    p.start(DbClient::program(TestDatabase::clientPrefix(), program),
            QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"),
                        QStringLiteral("--host=") + TestDatabase::host(),
                        QStringLiteral("--port=%1").arg(DbConnection::port()),
                        QStringLiteral("--user=root")}
                + args);
    p.waitForFinished(-1);
    return (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
           || fail(program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrivateServer server;
    QString error;
    if (!server.start(&error) || !server.use(&error))
        return fail(error), 1;
    {
        QSqlDatabase s = DbConnection::open(QStringLiteral("setup"), QStringLiteral("localhost"),
                                            QString(), QStringLiteral("root"),
                                            TestDatabase::rootPassword());
        if (!exec(s, QStringLiteral("create database zelkondb character set utf8mb4")))
            return 1;
        s.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    if (!TestDatabase::loadSchema(QStringLiteral("zelkondb"), &error))
        return fail(error), 1;

    QSqlDatabase db = DbConnection::open(QStringLiteral("Conn"), QStringLiteral("localhost"),
                                         QStringLiteral("zelkondb"), QStringLiteral("root"),
                                         TestDatabase::rootPassword());
    if (!exec(db, QStringLiteral(
                      "insert into log_work (date_time_event, user, type_obj, id_obj, num_po, "
                      "num_event, value_event, deskribe) select now() - interval seq second, "
                      "concat('Оператор ', seq % 50), seq % 7, concat('Станция \\'', seq, "
                      "'\\'\\t№', seq % 300), 3, 256 + seq % 40, seq * 1000, "
                      "concat('Событие\\nстрока ', seq, ' \\\\ конец') from seq_1_to_%1")
                      .arg(Rows)))
        return 1;

    QSqlQuery q(db);
    q.exec(QStringLiteral("select @@datadir"));
    q.next();
    const QString dbPath = QDir::cleanPath(q.value(0).toString() + QStringLiteral("/zelkondb"));
    q.finish();
    QTemporaryDir location;
    TableCarry carry(QStringLiteral("Conn"), dbPath, location.filePath(QStringLiteral("carry")));
    if (!carry.begin())
        return fail(carry.lastError()), 1;

    QElapsedTimer timer;
    timer.start();
    const int saved = carry.save(QStringLiteral("log_work"));
    const qint64 saveMs = timer.elapsed();
    if (saved != Rows)
        return fail(carry.lastError()), 1;
    timer.restart();
    const int restored = carry.restore(QStringLiteral("log_work"));
    const qint64 restoreMs = timer.elapsed();
    if (restored != 0)
        return fail(carry.lastError()), 1;

    const QString dump = location.filePath(QStringLiteral("log_work.dump"));
    timer.restart();
    if (!client(QStringLiteral("mysqldump"),
                {QStringLiteral("--single-transaction"), QStringLiteral("zelkondb"),
                 QStringLiteral("log_work")},
                QString(), dump))
        return 1;
    const qint64 dumpMs = timer.elapsed();
    timer.restart();
    if (!client(QStringLiteral("mariadb"), {QStringLiteral("--database=zelkondb")}, dump,
                QString()))
        return 1;
    const qint64 loadMs = timer.elapsed();

    std::printf("log_work of %d rows carried over a rebuild:\n", Rows);
    std::printf("  TableCarry save (export, move, manifest)        %7lld ms\n", saveMs);
    std::printf("  TableCarry restore (copy, delete, load, count)  %7lld ms\n", restoreMs);
    std::printf("  mysqldump of the table                          %7lld ms\n", dumpMs);
    std::printf("  mariadb loading that dump                       %7lld ms\n", loadMs);
    db.close();
    return 0;
}
