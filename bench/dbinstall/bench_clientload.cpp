// db/base.sql loaded into a fresh database through the client runner, beside the `mariadb`
// client started by hand on the same file, on the local test server.
//
//     eval "$(scripts/localdb env)"
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     build/test/bench/dbinstall/bench_clientload
#include "db/DbClient.h"

#include "TestDatabase.h"
#include "db/DbConnection.h"

#include <QSqlQuery>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {
const int Rounds = 5;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString prefix = TestDatabase::clientPrefix();
    const QString client = DbClient::program(prefix, QStringLiteral("mariadb"));
    if (prefix.isEmpty()) {
        std::fprintf(stderr, "bench_clientload: the MariaDB client is not installed\n");
        return 1;
    }
    qint64 runner = 0;
    qint64 byHand = 0;
    for (int round = 0; round < Rounds; ++round) {
        TestDatabase viaRunner(QStringLiteral("benchload"));
        TestDatabase viaClient(QStringLiteral("benchload"));
        QString error;
        // create() loads the schema; both are emptied again so that each load starts fresh.
        if (!viaRunner.create(&error) || !viaClient.create(&error)) {
            std::fprintf(stderr, "bench_clientload: %s\n", qPrintable(error));
            return 1;
        }
        for (TestDatabase *db : {&viaRunner, &viaClient}) {
            const QString name = db->name();
            QSqlQuery q(db->root());
            q.exec(QStringLiteral("drop database `%1`").arg(name));
            q.exec(QStringLiteral("create database `%1` character set utf8mb4").arg(name));
        }

        QElapsedTimer timer;
        timer.start();
        const DbClient::Result r = DbClient::run(
            prefix, QStringLiteral("mysql"), TestDatabase::host(), QStringLiteral("root"),
            TestDatabase::rootPassword(), {QStringLiteral("--database=") + viaRunner.name()},
            TestDatabase::schemaPath());
        runner += timer.elapsed();
        if (!r.ok) {
            std::fprintf(stderr, "bench_clientload: %s\n", qPrintable(r.errorLine));
            return 1;
        }

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), TestDatabase::rootPassword());
        process.setProcessEnvironment(env);
        process.setStandardInputFile(TestDatabase::schemaPath());
        timer.restart();
        process.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"),
                               QStringLiteral("--host=") + TestDatabase::host(),
                               QStringLiteral("--port=%1").arg(DbConnection::port()),
                               QStringLiteral("--user=root"),
                               QStringLiteral("--database=") + viaClient.name()});
        process.waitForFinished(-1);
        byHand += timer.elapsed();
        if (process.exitCode() != 0) {
            std::fprintf(stderr, "bench_clientload: mariadb: %s\n",
                         process.readAllStandardError().constData());
            return 1;
        }
    }
    std::printf("base.sql into a fresh database, mean of %d rounds:\n", Rounds);
    std::printf("  client runner (DbClient)  %7.1f ms\n", double(runner) / Rounds);
    std::printf("  mariadb started by hand   %7.1f ms\n", double(byHand) / Rounds);
    return 0;
}
