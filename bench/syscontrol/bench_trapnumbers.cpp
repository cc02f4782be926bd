// The start-up's trap-number step over 100 station types of 20 traps each (2000 statements, one
// per trap), in a fresh database on the local test server; half of the traps have a row.
//
//     eval "$(scripts/localdb env)"
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     build/test/bench/syscontrol/bench_trapnumbers
#include "TrapNumbers.h"

#include "db/DbConnection.h"

#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace {
const int Types = 100;
const int TrapsPerType = 20;
const int Rounds = 5;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase db(QStringLiteral("benchtraps"));
    QString error;
    if (!db.create(&error)) {
        std::fprintf(stderr, "bench_trapnumbers: %s\n", qPrintable(error));
        return 1;
    }
    QVector<StationPrototype> types;
    {
        QSqlDatabase root = db.root();
        QSqlQuery q(root);
        root.transaction();
        for (int t = 0; t < Types; ++t) {
            StationPrototype type;
            type.Set_Type_Number(t);
            type.Set_Name(QStringLiteral("Тип '%1'").arg(t));
            q.prepare(QStringLiteral("insert into rvsprototipe (RVSPrName) values (?)"));
            q.addBindValue(type.Get_Name());
            q.exec();
            const QVariant typeRow = q.lastInsertId();
            for (int i = 0; i < TrapsPerType; ++i) {
                PrototipeTrap trap;
                trap.Set_Description(QStringLiteral("Событие \\%1 '%2'").arg(t).arg(i));
                type.Add_Trap(trap);
                if (i % 2)
                    continue;
                q.prepare(QStringLiteral(
                    "insert into traplist (id_rvspro, Description, Locked) values (?, ?, 0)"));
                q.addBindValue(typeRow);
                q.addBindValue(trap.Get_Description());
                if (!q.exec()) {
                    std::fprintf(stderr, "bench_trapnumbers: %s\n",
                                 qPrintable(q.lastError().text()));
                    return 1;
                }
            }
            types.append(type);
        }
        root.commit();
    }

    QSqlDatabase conn = DbConnection::open(QStringLiteral("MyConn"), TestDatabase::host(),
                                           db.name(), QStringLiteral("root"),
                                           TestDatabase::rootPassword());
    if (!conn.isOpen()) {
        std::fprintf(stderr, "bench_trapnumbers: %s\n", qPrintable(conn.lastError().text()));
        return 1;
    }
    const int statements = Types * TrapsPerType;
    qint64 best = -1;
    for (int round = 0; round < Rounds; ++round) {
        QVector<StationPrototype> copy = types;
        QSqlQuery q(conn);
        QElapsedTimer timer;
        timer.start();
        const int failed = TrapNumbers::fill(q, copy);
        const qint64 ns = timer.nsecsElapsed();
        if (failed) {
            std::fprintf(stderr, "bench_trapnumbers: %d statements failed\n", failed);
            return 1;
        }
        if (best < 0 || ns < best)
            best = ns;
    }
    std::printf("trap numbers: %d station types x %d traps = %d statements, best of %d rounds\n",
                Types, TrapsPerType, statements, Rounds);
    std::printf("  whole step     %9.1f ms\n", best / 1e6);
    std::printf("  per statement  %9.1f us\n", best / 1e3 / statements);
    conn.close();
    return 0;
}
