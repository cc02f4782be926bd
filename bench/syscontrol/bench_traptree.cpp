// The global settings dialog's trap tree with 2000 traps (100 station types of 20) in "zelkondb"
// of a server of the bench's own: loading it (one "SELECT Locked" per trap) and Apply (one
// "call Set_Trap_Lock_State" per trap, then the registry, the service restart without a
// controller, and reg.ini), beside the same 2000 statements sent through the mariadb client as
// one batch.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/syscontrol/bench_traptree
#include "ZelkonGlobalConfig.h"

#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <cstdio>

namespace {
const int Types = 100;
const int TrapsPerType = 20;
const int Traps = Types * TrapsPerType;

int fail(const QString &why)
{
    std::fprintf(stderr, "bench_traptree: %s\n", qPrintable(why));
    return 1;
}

// The mariadb client's time for `sql` as one batch; -1 when it failed.
qint64 clientBatch(const QByteArray &sql, QString *error)
{
    QTemporaryFile file;
    if (!file.open() || file.write(sql) != sql.size() || !file.flush()) {
        *error = QStringLiteral("cannot write the batch");
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!TestDatabase::runClient({QStringLiteral("--database=zelkondb")}, file.fileName(), error))
        return -1;
    return timer.nsecsElapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchtraptree"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error))
        return fail(error);

    QVector<StationPrototype> types;
    QByteArray selects;
    QByteArray calls;
    {
        QSqlDatabase root = f.root();
        QSqlQuery q(root);
        root.transaction();
        int id = 0;
        for (int t = 0; t < Types; ++t) {
            StationPrototype type;
            type.Set_Name(QStringLiteral("Тип %1").arg(t));
            for (int i = 0; i < TrapsPerType; ++i) {
                ++id;
                PrototipeTrap trap;
                trap.Set_Description(QStringLiteral("Событие %1").arg(i));
                trap.Set_Id_Traplist(id);
                type.Add_Trap(trap);
                q.prepare(QStringLiteral("insert into traplist (idtraplist, id_rvspro, "
                                         "Description, Locked) values (?, ?, ?, ?)"));
                q.addBindValue(id);
                q.addBindValue(t + 1);
                q.addBindValue(trap.Get_Description());
                q.addBindValue(id % 3 == 0 ? 1 : 0);
                if (!q.exec())
                    return fail(q.lastError().text());
                selects += "SELECT Locked FROM zelkondb.traplist where idtraplist=" +
                           QByteArray::number(id) + ";\n";
                calls += "call Set_Trap_Lock_State(" + QByteArray::number(id) + "," +
                         (id % 3 == 0 ? "1" : "0") + ");\n";
            }
            types.append(type);
        }
        root.commit();
    }

    QSqlDatabase conn = DbConnection::open(QStringLiteral("MyConn"), TestDatabase::host(),
                                           QStringLiteral("zelkondb"), QStringLiteral("root"),
                                           TestDatabase::rootPassword());
    if (!conn.isOpen())
        return fail(conn.lastError().text());
    QWidget parent;
    EventLogger logger(&parent, EventLogger::Administration, TestDatabase::host(),
                       QStringLiteral("zelkondb"));
    qint64 load = 0;
    qint64 apply = 0;
    {
        QSqlQuery query(conn);
        ZelkonGlobalConfig dialog(&parent);
        QElapsedTimer timer;
        timer.start();
        dialog.Load_Settings(types, &query, &logger);
        load = timer.nsecsElapsed();

        ModalAnswerer answerer; // the success box
        answerer.answerMessageBox(QMessageBox::Ok);
        timer.restart();
        dialog.findChild<QPushButton *>(QStringLiteral("btnApply"))->click();
        apply = timer.nsecsElapsed();
        if (answerer.seen().size() != 1 ||
            answerer.seen().at(0).text != QStringLiteral("Настройки успешно сохранены"))
            return fail(QStringLiteral("Apply did not succeed"));
    }
    const qint64 clientSelects = clientBatch(selects, &error);
    if (clientSelects < 0)
        return fail(error);
    const qint64 clientCalls = clientBatch(calls, &error);
    if (clientCalls < 0)
        return fail(error);

    std::printf("trap tree: %d station types x %d traps = %d traps\n", Types, TrapsPerType, Traps);
    std::printf("  load, one SELECT per trap                     %9.1f ms  %7.1f us per trap\n",
                load / 1e6, load / 1e3 / Traps);
    std::printf("  Apply, one call per trap, restart, reg.ini    %9.1f ms  %7.1f us per trap\n",
                apply / 1e6, apply / 1e3 / Traps);
    std::printf("  mariadb client, %d SELECTs in one batch     %9.1f ms\n", Traps,
                clientSelects / 1e6);
    std::printf("  mariadb client, %d calls in one batch       %9.1f ms\n", Traps, clientCalls / 1e6);
    conn.close();
    return 0;
}
