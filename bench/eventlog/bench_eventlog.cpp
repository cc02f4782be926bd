// The event log's writer against the local server, in one run:
//
// - 1000 rows through the writer (each row one call of add_log_work, which writes its key once):
//   the caller's time to hand them over, and the time until all are written; beside the same
//   1000 rows written the plain way, one connection, one insert and one close each (as each
//   Write_Event once did on the caller's thread), and beside one prepared insert over one open
//   connection;
// - a burst of 3600 rows handed over in one turn of the event loop (an hour of a station's state
//   changes at once): the longest single hand-over, the whole burst, and how long until every
//   row of it was on disk while the server was away;
// - the start of a program whose user folder holds an earlier program's file: the time on the
//   window's thread (the writer made, a row handed over, one turn of the event loop) and the
//   time until the writer thread had dealt with the file, for a file of 256 MiB with a spool
//   name and for the largest file a program writes (10 001 rows), after a start without a file
//   (the program's first writer, whose threads start then); the rows written, the row that
//   counts rows an earlier program lost apart;
// - 1000 rows handed over one per turn of the event loop while the server is away, by a writer
//   whose failure box is up and by one whose box is closed: the window thread's processor time.
//
//     eval "$(scripts/localdb env)" && build/test/bench/eventlog/bench_eventlog
#include "eventlog/EventLogger.h"
#include "eventlog/LogQueue.h"
#include "eventlog/LogSpool.h"
#include "db/DbConnection.h"

#include "TestDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int Events = 1000;
const int Burst = 3600;

// Rows of log_work, of them rows that count rows a program lost (event 0x004, value 1).
int rowCount(TestDatabase &db, bool counting = false)
{
    QSqlQuery q(db.root());
    const QString where =
        counting ? QStringLiteral(" where num_event = 4 and value_event = 1") : QString();
    return q.exec(QStringLiteral("select count(*) from log_work") + where) && q.next()
               ? q.value(0).toInt()
               : -1;
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void emptyLog(TestDatabase &db)
{
    QSqlQuery q(db.root());
    q.exec(QStringLiteral("delete from log_work"));
}

void report(const char *what, qint64 ns, int rows)
{
    std::printf("%-52s %9.1f ms %9.3f ms a row\n", what, ns / 1e6, ns / 1e6 / rows);
}

void figure(const char *what, qint64 ns)
{
    std::printf("%-52s %9.1f ms\n", what, ns / 1e6);
}

bool bindRow(QSqlQuery &q, int i)
{
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    q.addBindValue(QStringLiteral("operator1"));
    q.addBindValue(1u);
    q.addBindValue(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
    q.addBindValue(4u);
    q.addBindValue(0x401u);
    q.addBindValue(QVariant::fromValue<qulonglong>(2 + i % 3));
    q.addBindValue(QStringLiteral(""));
    return q.exec();
}

const char *const Insert = "insert into log_work(date_time_event, user,  type_obj, id_obj, "
                           "num_po, num_event, value_event, deskribe) values (?,?,?,?,?,?,?,?)";

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The files of the bench go to a folder of its own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    TestDatabase db(QStringLiteral("benchlog"));
    QString error;
    if (!db.create(&error) || !db.grantLogger(&error)) {
        std::fprintf(stderr, "bench_eventlog: %s\n", qPrintable(error));
        return 1;
    }
    db.writeRegistry();
    std::printf("bench_eventlog: server 127.0.0.1:%d\n", DbConnection::port());
    bool whole = true;

    // --- The start of a program with an earlier program's file in the folder.
    QString folderError;
    LogSpool::makeFolder(&folderError);
    struct Start
    {
        const char *what;
        QString group;
    };
    {
        // 256 MiB under a spool name: refused from its size.
        const QString huge = LogSpool::folder() + QStringLiteral("/events-20000101-000000000-1-1.spool");
        QFile f(huge);
        f.open(QIODevice::WriteOnly);
        f.write(LogSpool::encode(QStringLiteral("Bench-1"), db.name(), {}));
        f.close();
        ::chmod(QFile::encodeName(huge).constData(), 0600);
        ::truncate(QFile::encodeName(huge).constData(), 256 * 1024 * 1024);
        // The largest file a program writes: every row that may wait and the one that counts
        // those that gave way.
        QVector<LogRow> rows;
        for (int i = 0; i < LogSpool::MaxRows - 1; ++i) {
            LogRow r;
            r.key = LogKey{99, quint64(i + 1)};
            r.time = QStringLiteral("2001-02-03 04:05:06");
            r.user = QStringLiteral("earlier");
            r.type = 1;
            r.id = QStringLiteral("10.9.%1.%2").arg(i / 256).arg(i % 256);
            r.program = 4;
            r.event = 0x401;
            r.value = 3;
            rows << r;
        }
        LogRow counting = LogQueue::countingRow(rows.first(), 3);
        counting.key.serial = LogSpool::MaxRows;
        rows.prepend(counting);
        QString path;
        LogSpool::save(QStringLiteral("Bench-2"), db.name(), rows, &path, &error);
    }
    for (const Start &start :
         {Start{"no file (the program's first writer: its threads start)",
                QStringLiteral("Bench-0")},
          Start{"a 256 MiB file with a spool name", QStringLiteral("Bench-1")},
          Start{"the largest file a program writes (10 001 rows)", QStringLiteral("Bench-2")}}) {
        emptyLog(db);
        QElapsedTimer timer;
        timer.start();
        qint64 windowThread = 0;
        {
            EventLogger logger(nullptr, EventLogger::Monitor, TestDatabase::host(), db.name(),
                               start.group);
            logger.Write_Event(0, QStringLiteral(" "), 0x001, 0, QString());
            QCoreApplication::processEvents();
            windowThread = timer.nsecsElapsed();
            whole = EventLogger::Wait_Written(600000) && whole;
        }
        const qint64 writer = timer.nsecsElapsed();
        std::printf("start with %s:\n", start.what);
        figure("  on the window's thread", windowThread);
        figure("  until the writer thread had dealt with it", writer);
        const int counted = rowCount(db, true);
        std::printf("  rows written: %d, and %d row(s) counting lost rows\n",
                    rowCount(db) - counted, counted);
    }

    // --- 1000 rows.
    emptyLog(db);
    EventLogger logger(nullptr, EventLogger::Monitor, TestDatabase::host(), db.name());
    logger.Set_User(QStringLiteral("operator1"));
    QStringList objects;
    for (int i = 0; i < Events; ++i)
        objects << QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Events; ++i)
        logger.Write_Event(1, objects.at(i), 0x401, quint64(2 + i % 3), QString());
    const qint64 handedOver = timer.nsecsElapsed();
    whole = EventLogger::Wait_Written(600000) && whole;
    const qint64 written = timer.nsecsElapsed();
    const int rows = rowCount(db);
    whole = rows == Events && whole;

    // As the first design wrote each row: its own connection, insert, close.
    emptyLog(db);
    const QString plainName = QStringLiteral("LogConn");
    timer.restart();
    int plainRows = 0;
    for (int i = 0; i < Events; ++i) {
        QSqlDatabase conn = DbConnection::open(plainName, TestDatabase::host(), db.name(),
                                               QStringLiteral("logger"),
                                               DbConnection::loggerPassword());
        {
            QSqlQuery q(conn);
            if (conn.isOpen() && q.prepare(QString::fromLatin1(Insert)) && bindRow(q, i))
                ++plainRows;
        }
        conn.close();
    }
    const qint64 plain = timer.nsecsElapsed();
    QSqlDatabase::removeDatabase(plainName);

    // One connection and one prepared insert for all of them.
    emptyLog(db);
    qint64 reference = -1;
    {
        QSqlDatabase conn =
            DbConnection::open(QStringLiteral("BenchOneConnection"), TestDatabase::host(),
                               db.name(), QStringLiteral("logger"), DbConnection::loggerPassword());
        if (conn.isOpen()) {
            QSqlQuery q(conn);
            q.prepare(QString::fromLatin1(Insert));
            timer.restart();
            for (int i = 0; i < Events; ++i) {
                if (!bindRow(q, i))
                    break;
            }
            reference = timer.nsecsElapsed();
        }
        conn.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("BenchOneConnection"));

    std::printf("%d rows:\n", Events);
    report("  the writer: the caller's time to hand them over", handedOver, Events);
    report("  the writer: until all are written", written, Events);
    report("  plain: a connection, an insert and a close each", plain, Events);
    if (reference >= 0)
        report("  one connection, one prepared insert", reference, Events);
    std::printf("  rows written: %d by the writer, %d the plain way\n", rows, plainRows);

    // --- One row a turn with the server away: the failure box up, and closed. The writer whose
    // rows are first in the queue is the one told; the other's box never opens.
    {
        EventLogger up(nullptr, EventLogger::Monitor, QStringLiteral("127.0.0.2"), db.name(),
                       QStringLiteral("Bench-4"));
        EventLogger closed(nullptr, EventLogger::Monitor, QStringLiteral("127.0.0.2"), db.name(),
                           QStringLiteral("Bench-4"));
        up.Write_Event(1, QStringLiteral("first"), 0x401, 2, QString());
        QElapsedTimer boxWait;
        boxWait.start();
        while (!up.Get_Box() && boxWait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto perTurn = [](EventLogger &logger) {
            const qint64 from = threadCpuNs();
            for (int i = 0; i < Events; ++i) {
                logger.Post_Event(1, QStringLiteral("10.3.%1.%2").arg(i / 256).arg(i % 256), 0x401,
                                  2, QString());
                QCoreApplication::processEvents();
            }
            return threadCpuNs() - from;
        };
        const qint64 closedNs = perTurn(closed);
        const qint64 upNs = perTurn(up);
        std::printf("%d rows one per turn, the server away (the window thread's processor "
                    "time):\n", Events);
        report(up.Get_Box() ? "  the failure box up" : "  the failure box up (it never opened)",
               upNs, Events);
        report(closed.Get_Box() ? "  the failure box closed (it opened)" : "  the failure box closed",
               closedNs, Events);
    }

    // --- A burst in one turn of the event loop, the server away: rows wait and go to disk.
    EventLogger away(nullptr, EventLogger::Monitor, QStringLiteral("127.0.0.2"), db.name(),
                     QStringLiteral("Bench-3"));
    QStringList addresses;
    for (int i = 0; i < Burst; ++i)
        addresses << QStringLiteral("10.2.%1.%2").arg(i / 256).arg(i % 256);
    qint64 longest = 0;
    timer.restart();
    QElapsedTimer one;
    for (int i = 0; i < Burst; ++i) {
        one.start();
        away.Post_Event(1, addresses.at(i), 0x401, quint64(2 + i % 3), QString());
        longest = qMax(longest, one.nsecsElapsed());
    }
    const qint64 burst = timer.nsecsElapsed();
    // Every row is on disk by itself within the group time and a sync: the wait does not hurry
    // it.
    whole = LogQueue::instance().waitKept(60000, false) && whole;
    const qint64 onDisk = timer.nsecsElapsed();
    std::printf("a burst of %d rows in one turn of the event loop, the server away:\n", Burst);
    figure("  the longest hand-over", longest);
    report("  the whole burst", burst, Burst);
    figure("  until every row was on disk", onDisk);
    return whole ? 0 : 1;
}
