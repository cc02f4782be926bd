// Time of 1000 event-log writes against the local server: the time the caller spends handing the
// rows to the writer (Write_Event returns without waiting for the server), and the time until
// the writer's thread has written them all; beside the same 1000 rows inserted over one open
// connection.
//
//     eval "$(scripts/localdb env)" && build/test/bench/eventlog/bench_eventlog
#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"

#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>

namespace {

const int Events = 1000;

int rowCount(TestDatabase &db)
{
    QSqlQuery q(db.root());
    return q.exec(QStringLiteral("select count(*) from log_work")) && q.next() ? q.value(0).toInt()
                                                                               : -1;
}

void report(const char *what, qint64 ns)
{
    std::printf("%-44s %8.1f ms total %8.3f ms per event\n", what, ns / 1e6, ns / 1e6 / Events);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase db(QStringLiteral("benchlog"));
    QString error;
    if (!db.create(&error) || !db.grantLogger(&error)) {
        std::fprintf(stderr, "bench_eventlog: %s\n", qPrintable(error));
        return 1;
    }
    db.writeRegistry();

    EventLogger logger(nullptr, EventLogger::Monitor, TestDatabase::host(), db.name());
    logger.Set_User(QStringLiteral("operator1"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Events; ++i)
        logger.Write_Event(1, QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256), 0x401,
                           quint64(2 + i % 3), QString());
    const qint64 handedOver = timer.nsecsElapsed();
    const bool settled = EventLogger::Wait_Written(600000);
    const qint64 posted = timer.nsecsElapsed();
    const int written = rowCount(db);

    // Reference: the same rows, one connection and one prepared statement for all of them.
    QSqlDatabase conn =
        DbConnection::open(QStringLiteral("BenchOneConnection"), TestDatabase::host(), db.name(),
                           QStringLiteral("logger"), DbConnection::loggerPassword());
    qint64 reference = -1;
    if (conn.isOpen()) {
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("insert into log_work(date_time_event, user,  type_obj, id_obj, "
                                 "num_po, num_event, value_event, deskribe) "
                                 "values (?,?,?,?,?,?,?,?)"));
        timer.restart();
        for (int i = 0; i < Events; ++i) {
            q.addBindValue(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
            q.addBindValue(QStringLiteral("operator1"));
            q.addBindValue(1u);
            q.addBindValue(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
            q.addBindValue(4u);
            q.addBindValue(0x401u);
            q.addBindValue(QVariant::fromValue<qulonglong>(2 + i % 3));
            q.addBindValue(QString());
            if (!q.exec())
                break;
        }
        reference = timer.nsecsElapsed();
    }
    conn.close();

    std::printf("bench_eventlog: %d events, server 127.0.0.1:%d\n", Events, DbConnection::port());
    report("Write_Event, the caller's time", handedOver);
    report("Write_Event, until all are written", posted);
    if (reference >= 0)
        report("reference: one connection, prepared insert", reference);
    std::printf("rows written: %d of %d\n", written, Events);
    return written == Events && settled ? 0 : 1;
}
