// A fresh install by dbinstall's own procedure on a server of its own (it needs the fixed name
// zelkondb), timed stage by stage from the window's progress bar, beside the mariadb client
// loading base.sql alone into a fresh database.
//
//     export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
//     build/test/bench/dbinstall-install/bench_dbinstall_install
#include "../dbinstall/InstallBench.h"
#include "BuildPaths.h"
#include "db/DbConnection.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>

namespace {
bool fail(const QString &what)
{
    std::fprintf(stderr, "bench_dbinstall_install: %s\n", qPrintable(what));
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PrivateServer server;
    QTemporaryDir location;
    FreshRegistry registries;
    QString error = InstallBench::prepare(server, location, registries,
                                          BuildPaths::source(QStringLiteral("db/make-shipped")));
    if (!error.isEmpty())
        return fail(error), 1;
    QString box;
    const QMap<int, qint64> at = InstallBench::run(&box);
    if (!box.isEmpty())
        return fail(box), 1;
    const auto span = [&](int from, int to) { return at.value(to) - at.value(from); };

    // The client alone on the same script, into a fresh database.
    QSqlDatabase db = DbConnection::open(QStringLiteral("b"), QStringLiteral("localhost"),
                                         QString(), QStringLiteral("root"),
                                         TestDatabase::rootPassword());
    QSqlQuery(db).exec(QStringLiteral("create database clientonly character set utf8mb4"));
    QElapsedTimer alone;
    alone.start();
    if (!TestDatabase::loadSchema(QStringLiteral("clientonly"), &error))
        return fail(error), 1;
    const qint64 aloneMs = alone.elapsed();

    std::printf("fresh install of zelkondb, stage by stage:\n");
    std::printf("  create database, wait for its folder   %6lld ms\n", span(0, 24));
    std::printf("  client run of base.sql                 %6lld ms\n", span(24, 25));
    std::printf("  table list and discards                %6lld ms\n", span(25, 27));
    std::printf("  copies of the table files              %6lld ms\n", span(27, 28));
    std::printf("  imports                                %6lld ms\n", span(28, 29));
    std::printf("  logger                                 %6lld ms\n", span(44, 46));
    std::printf("  verification, shipped folder removed   %6lld ms\n", span(46, 100));
    std::printf("  whole procedure                        %6lld ms\n", at.value(100));
    std::printf("  mariadb loading base.sql alone         %6lld ms\n", aloneMs);
    db.close();
    return 0;
}
