// Every row handed to the event log reaches log_work exactly once, whatever answer is lost and
// however a program ends: a statement that outlives the read time-out behind a lock or a frozen
// server, a program that ends or is killed while its rows are under way, signals, and a display
// that goes away. Each case counts every row of log_work afterwards: none missing, none twice.
// The server is a private one of this test (it locks tables, freezes the server); the read
// time-out is 2 s (ZELKON_DB_READ_TIMEOUT); the programs that end are this test's own
// executable, started again in a mode of its own.
#include "eventlog/EventLogger.h"
#include "eventlog/LogQueue.h"
#include "eventlog/LogSpool.h"
#include "db/DbConnection.h"
#include "startup/ProgramStart.h"

#include "AskingWindow.h"
#include "SignalEnd.h"
#include "LogBoxes.h"
#include "LogServer.h"
#include "RealScreen.h"
#include "TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTest>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// The waits on the server and the writer in the cases under locks: none is a bound. In a fresh
// run, beside the suite's longest tests started at once, one case took 81 s for 13 s of work
// alone and ran past a minute's wait.
constexpr int LoadedWaitMs = 240000;

enum class Case {
    LockedPastTimeOut,
    FrozenMidBurst,
    EndWhileLocked,
    KilledWritingSpool,
    KilledClaimingFullFile,
    Term,
    Hup,
    Kill,
    LostDisplay,
    TermThenHupFrozen,
};

// Rows of a case: ids "<tag>-<n>".
QStringList ids(const QString &tag, int count, int from = 1)
{
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << QStringLiteral("%1-%2").arg(tag).arg(i);
    return out;
}

// An earlier program's run: the server writes a key once, also across the cases.
quint64 newRun()
{
    return QRandomGenerator::global()->generate64() | 1;
}

// Rows of an earlier program of run `run`: ids "<tag>-<n>".
QVector<LogRow> earlierRows(const QString &tag, int count, quint64 run)
{
    QVector<LogRow> rows;
    for (int i = 1; i <= count; ++i) {
        LogRow r;
        r.key = LogKey{run, quint64(i)};
        r.time = QStringLiteral("2001-02-03 04:05:06");
        r.user = QStringLiteral("earlier");
        r.type = 1;
        r.id = QStringLiteral("%1-%2").arg(tag).arg(i);
        r.program = 4;
        r.event = 0x401;
        r.value = 2;
        rows << r;
    }
    return rows;
}

// The row a program writes in place of rows that gave way, the first of which is `first`.
LogRow overflowRow(const LogRow &first, quint64 serial, int count)
{
    LogRow r = LogQueue::countingRow(first, count);
    r.key.serial = serial;
    return r;
}

// The processor time of the calling thread.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace
Q_DECLARE_METATYPE(Case)

class TestEventLogOnce : public QObject
{
    Q_OBJECT
private:
    LogServer m_log;
    PrivateServer &m_server = m_log.server;
    std::unique_ptr<TestDatabase> &m_db = m_log.db;
    int m_installations = 1;
    const QString m_locker = QStringLiteral("TestEventLogOnceLocker");

    // Every case is a new installation of this process: its first writer claims what earlier
    // programs of it left.
    QString newGroup() { return QStringLiteral("Zelkon-%1").arg(++m_installations); }

    // A session of its own whose transaction locks every row of log_work and the room after
    // them, so that no row can be added until it ends: the wait is the storage engine's, which
    // goes on when the waiting statement's client has given up (a LOCK TABLES wait is ended by
    // the server once it notices, about a second later).
    QSqlDatabase locker()
    {
        QSqlDatabase db = QSqlDatabase::database(m_locker, false);
        if (db.isOpen())
            return db;
        return DbConnection::open(m_locker, TestDatabase::host(), m_db->name(),
                                  QStringLiteral("root"), TestDatabase::rootPassword());
    }
    bool lock(bool on)
    {
        QSqlQuery q(locker());
        const bool ok =
            on ? q.exec(QStringLiteral("start transaction")) &&
                     q.exec(QStringLiteral("select idlog_work from log_work for update"))
               : q.exec(QStringLiteral("commit"));
        if (!ok)
            qWarning("%s", qPrintable(q.lastError().text()));
        return ok;
    }

    int rowCount()
    {
        QSqlQuery q(m_db->root());
        return q.exec(QStringLiteral("select count(*) from log_work")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

    // The calls of add_log_work the server runs for `logger` just now: copies whose client may
    // have given up on them included.
    int callsRunning()
    {
        QSqlQuery q(m_db->root());
        // Inside the procedure the server names its definer, not `logger`.
        q.prepare(QStringLiteral("select count(*) from information_schema.processlist where "
                                 "db = ? and id <> connection_id() and command <> 'Sleep' and "
                                 "(info like 'call add_log_work%' or info like 'INSERT INTO log_%')"));
        q.addBindValue(m_db->name());
        if (q.exec() && q.next())
            return q.value(0).toInt();
        // A wait on this that fails says why.
        qWarning("the server's process list was not read: %s", qPrintable(q.lastError().text()));
        return -1;
    }

    // How often each id_obj is in log_work.
    QMap<QString, int> counted()
    {
        QMap<QString, int> counts;
        QSqlQuery q(m_db->root());
        q.exec(QStringLiteral("select id_obj from log_work"));
        while (q.next())
            ++counts[q.value(0).toString()];
        return counts;
    }

    // What is wrong with log_work against the ids of `expected`, each to be there once and
    // nothing else: empty when nothing is.
    QString notOnce(const QStringList &expected)
    {
        const QMap<QString, int> counts = counted();
        QStringList twice, missing;
        for (const QString &id : expected) {
            if (counts.value(id) == 0)
                missing << id;
            else if (counts.value(id) > 1)
                twice << QStringLiteral("%1 (%2)").arg(id).arg(counts.value(id));
        }
        QStringList wrong;
        if (!missing.isEmpty())
            wrong << QStringLiteral("missing %1: %2").arg(missing.size()).arg(missing.mid(0, 20).join(' '));
        if (!twice.isEmpty())
            wrong << QStringLiteral("twice: ") + twice.mid(0, 20).join(' ');
        if (counts.size() != expected.size())
            wrong << QStringLiteral("%1 ids written, %2 expected").arg(counts.size()).arg(expected.size());
        return wrong.join(QStringLiteral("; "));
    }

    QStringList spoolFiles()
    {
        return QDir(LogSpool::folder()).entryList({QStringLiteral("events-*.spool")}, QDir::Files);
    }

    // This executable as a program of the suite (main() below), with `env` on top of the test's.
    bool startChild(QProcess &child, const QStringList &args,
                    const QMap<QString, QString> &env = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), it.value());
        child.setProcessEnvironment(e);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
        return child.waitForStarted();
    }
    // Waits for a line the child prints.
    bool awaitLine(QProcess &child, const QByteArray &line)
    {
        bool seen = false;
        (void)QTest::qWaitFor(
            [&] {
                while (child.canReadLine())
                    seen = seen || child.readLine().trimmed() == line;
                return seen || child.state() == QProcess::NotRunning;
            },
            120000);
        if (!seen)
            qWarning("the child did not say \"%s\": %s", line.constData(),
                     child.readAllStandardError().constData());
        return seen;
    }
    bool ended(QProcess &child)
    {
        return QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000);
    }

    // The next program of the installation: it writes what earlier ones left.
    bool nextProgramWrites(const QString &group)
    {
        EventLogger next(nullptr, 4, TestDatabase::host(), m_db->name(), group);
        return LogBoxes::writtenWhileProgress(m_db->root()) &&
               QTest::qWaitFor([&] { return callsRunning() == 0; }, 120000);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Case>();
        QVERIFY2(DbConnection::readTimeoutSeconds() == 2,
                 "the test expects ZELKON_DB_READ_TIMEOUT=2 (CMakeLists.txt)");
        QString error;
        QVERIFY2(m_log.start(QStringLiteral("logonce"), &error), qPrintable(error));
    }

    void init()
    {
        QString error;
        QVERIFY2(m_log.reset(&error), qPrintable(error));
    }

    void cleanup()
    {
        QString error;
        m_server.thaw(&error);
        lock(false);
        QSqlDatabase::database(m_locker, false).close();
        LogBoxes::closeAll();
    }

    void cleanupTestCase()
    {
        QSqlDatabase::removeDatabase(m_locker);
    }

    void everyRowOnce_data()
    {
        QTest::addColumn<Case>("fault");
        QTest::newRow("a row on an open connection with log_work locked past the read time-out")
            << Case::LockedPastTimeOut;
        QTest::newRow("100-row statements with the server frozen past the read time-out")
            << Case::FrozenMidBurst;
        QTest::newRow("a program ending while its statement waits on the lock")
            << Case::EndWhileLocked;
        QTest::newRow("a program killed while writing an earlier program's file")
            << Case::KilledWritingSpool;
        QTest::newRow("SIGTERM with rows waiting for an absent server") << Case::Term;
        QTest::newRow("SIGHUP with rows waiting for an absent server") << Case::Hup;
        QTest::newRow("SIGKILL with rows waiting for an absent server") << Case::Kill;
        QTest::newRow("the display gone with rows waiting for an absent server") << Case::LostDisplay;
        QTest::newRow("a program killed while writing an earlier program's fullest file")
            << Case::KilledClaimingFullFile;
        QTest::newRow("SIGTERM and SIGHUP 50 ms later with rows waiting for a frozen server")
            << Case::TermThenHupFrozen;
    }

    void everyRowOnce()
    {
        QFETCH(Case, fault);
        const QString group = newGroup();
        QStringList expected;
        QString error;
        switch (fault) {
        case Case::LockedPastTimeOut: {
            EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name(), group);
            logger.Write_Event(1, QStringLiteral("open-1"), 0x401, 2, QString());
            QVERIFY(EventLogger::Wait_Written(LoadedWaitMs));
            QVERIFY(lock(true));
            logger.Write_Event(1, QStringLiteral("open-2"), 0x401, 3, QString());
            // The first copy outlived the read time-out and was sent again: two wait in the
            // server, and the operator is told that the server did not answer in time.
            QTRY_VERIFY_WITH_TIMEOUT(callsRunning() >= 2, LoadedWaitMs);
            QCOMPARE(logger.Get_Failure_Reason(),
                     QStringLiteral("сервер базы данных не ответил вовремя"));
            QVERIFY(lock(false));
            QVERIFY(EventLogger::Wait_Written(LoadedWaitMs));
            QTRY_COMPARE_WITH_TIMEOUT(callsRunning(), 0, LoadedWaitMs);
            expected = ids("open", 2);
            break;
        }
        case Case::FrozenMidBurst: {
            EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name(), group);
            const int rows = 2000;
            for (const QString &id : ids("burst", rows))
                logger.Post_Event(1, id, 0x401, 2, QString());
            // Frozen while the statements go, one of them in the server (held there for sure
            // by a lock until the freeze), unanswered: it goes on once the server does.
            int before = 0;
            QTRY_VERIFY_WITH_TIMEOUT((before = rowCount()) >= 1, LoadedWaitMs);
            QVERIFY(lock(true));
            QVERIFY2(before < rows, "every row was written before the freeze");
            QTRY_VERIFY_WITH_TIMEOUT(callsRunning() >= 1, LoadedWaitMs);
            PrivateServer::ThawAtEnd thaw{&m_server}; // whatever the outcome
            QVERIFY2(m_server.freeze(&error), qPrintable(error));
            QTRY_VERIFY_WITH_TIMEOUT(!logger.Get_Failure_Reason().isEmpty(), LoadedWaitMs);
            QVERIFY2(m_server.thaw(&error), qPrintable(error));
            QVERIFY(lock(false));
            QVERIFY(EventLogger::Wait_Written(120000));
            QTRY_COMPARE_WITH_TIMEOUT(callsRunning(), 0, LoadedWaitMs);
            expected = ids("burst", rows);
            break;
        }
        case Case::EndWhileLocked: {
            QVERIFY(lock(true));
            QProcess child;
            QVERIFY(startChild(child, {"end", TestDatabase::host(), m_db->name(), group}));
            QVERIFY(awaitLine(child, "handed"));
            // Its first row waits on the lock in the server when the program ends.
            QVERIFY2(QTest::qWaitFor([&] { return callsRunning() >= 1; }, LoadedWaitMs),
                     child.readAllStandardError().constData());
            child.write("end\n");
            QVERIFY(ended(child));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(spoolFiles().size(), 1);
            // The row the server still held goes in now.
            QVERIFY(lock(false));
            QTRY_COMPARE_WITH_TIMEOUT(callsRunning(), 0, LoadedWaitMs);
            QVERIFY(nextProgramWrites(group));
            expected = ids("end", 4);
            break;
        }
        case Case::KilledWritingSpool:
        case Case::KilledClaimingFullFile: {
            // An earlier program's file; the next one is killed while it writes the rows. The
            // fullest file a program leaves holds every row that may wait and the one that
            // counts those that gave way: more than the waiting limit, and none of it gives way.
            const bool full = fault == Case::KilledClaimingFullFile;
            const int rows = full ? EventLogger::WaitingLimit : 6000;
            const quint64 run = newRun();
            QVector<LogRow> kept = earlierRows(QStringLiteral("kept"), rows, run);
            if (full) {
                kept.prepend(overflowRow(kept.first(), rows + 1, 7));
                expected << QString(); // the counting row's object
            }
            QString path;
            QVERIFY2(LogSpool::save(group, m_db->name(), kept, &path, &error), qPrintable(error));
            QProcess child;
            QVERIFY(startChild(child, {"claim", TestDatabase::host(), m_db->name(), group}));
            int before = 0;
            QTRY_VERIFY_WITH_TIMEOUT((before = rowCount()) >= 1, LoadedWaitMs);
            QVERIFY(lock(true));
            QVERIFY2(before < rows, "every row was written before the kill");
            child.kill();
            QVERIFY(ended(child));
            QVERIFY(lock(false));
            QTRY_COMPARE_WITH_TIMEOUT(callsRunning(), 0, LoadedWaitMs);
            QVERIFY(nextProgramWrites(group));
            expected << ids("kept", rows);
            break;
        }
        case Case::TermThenHupFrozen: {
            // A session's end: SIGTERM, then SIGHUP while the program still waits for the
            // server. What it handed over, the row of its end included, is on disk by then.
            PrivateServer::ThawAtEnd thaw{&m_server}; // whatever the outcome
            QVERIFY2(m_server.freeze(&error), qPrintable(error));
            QProcess child;
            QVERIFY(startChild(child, {"window", TestDatabase::host(), m_db->name(), group}));
            QVERIFY(awaitLine(child, "ready"));
            QElapsedTimer sinceTerm;
            sinceTerm.start();
            ::kill(pid_t(child.processId()), SIGTERM);
            QVERIFY(awaitLine(child, "ended"));
            QTest::qWait(int(qMax(qint64(0), 50 - sinceTerm.elapsed())));
            const qint64 gap = sinceTerm.elapsed();
            ::kill(pid_t(child.processId()), SIGHUP);
            QVERIFY(ended(child));
            // Ended by SIGHUP, unless a busy machine let it end on its own first.
            qInfo("SIGHUP %lld ms after SIGTERM; the program %s", gap,
                  child.exitStatus() == QProcess::CrashExit ? "ended by it" : "had ended");
            QVERIFY2(m_server.thaw(&error), qPrintable(error));
            QVERIFY(!spoolFiles().isEmpty());
            QVERIFY(nextProgramWrites(group));
            expected = ids("wait", 5);
            break;
        }
        case Case::Term:
        case Case::Hup:
        case Case::Kill:
        case Case::LostDisplay: {
            // 127.0.0.2 refuses at once: the rows wait.
            QMap<QString, QString> env;
            std::unique_ptr<RealScreen> screen;
            if (fault == Case::LostDisplay) {
                screen = std::make_unique<RealScreen>();
                QVERIFY2(screen->start(&error), qPrintable(error));
                env.insert(QStringLiteral("DISPLAY"), screen->display());
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
                // The X keyboard library reads a buffer without a final zero.
                env.insert(QStringLiteral("ASAN_OPTIONS"),
                           QStringLiteral("detect_leaks=0:strict_string_checks=0"));
            }
            // A kill leaves nothing but what is on disk: the program says when its rows are.
            if (fault == Case::Kill)
                env.insert(QStringLiteral("TEST_KEEP_FIRST"), QStringLiteral("1"));
            QProcess child;
            QVERIFY(startChild(child, {"window", QStringLiteral("127.0.0.2"), m_db->name(), group},
                               env));
            QVERIFY(awaitLine(child, "ready"));
            QElapsedTimer sinceSignal;
            sinceSignal.start();
            switch (fault) {
            case Case::Term:
                ::kill(pid_t(child.processId()), SIGTERM);
                break;
            case Case::Hup:
                ::kill(pid_t(child.processId()), SIGHUP);
                break;
            case Case::Kill:
                ::kill(pid_t(child.processId()), SIGKILL);
                break;
            default:
                QVERIFY(screen->kill());
                break;
            }
            QVERIFY(ended(child));
            const qint64 endMs = sinceSignal.elapsed();
            const QByteArray said = child.readAllStandardOutput();
            if (fault == Case::Term || fault == Case::Hup) {
                // As its window's close, without the question, then killed by the signal. Only a
                // machine too busy for the program's own end within its share of the budget ends
                // it without the close; its rows are kept all the same (below).
                QVERIFY2(SignalEnd::endedBy(child, fault == Case::Term ? SIGTERM : SIGHUP),
                         SignalEnd::howEnded(child).constData());
                if (endMs < EndSignals::OwnEndMs || said.contains("closed"))
                    QVERIFY2(said.contains("closed"), said.constData());
                else
                    qInfo("ended by the budget, %lld ms after the signal", endMs);
            } else if (fault == Case::Kill) {
                QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            }
            // An end that runs code (a signal, a lost display) lets its spool files go: the next
            // program takes them up at once.
            if (fault != Case::Kill)
                QCOMPARE(QDir(LogSpool::folder()).entryList({QStringLiteral("*.lock")}, QDir::Files),
                         QStringList());
            QVERIFY(!spoolFiles().isEmpty());
            QVERIFY(nextProgramWrites(group));
            // A signal ends the program as its window's close does: the row of its end is kept.
            expected = ids("wait", fault == Case::Term || fault == Case::Hup ? 5 : 4);
            break;
        }
        }

        // None missing, none twice, nothing else.
        const QString wrong = notOnce(expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // And no file is left to write them again.
        QVERIFY(EventLogger::Wait_Kept(60000));
        QCOMPARE(spoolFiles(), QStringList());
    }

    // Rows of earlier programs are safe on disk: with the server there, they are all written
    // beside the program's own, none gives way to the waiting limit and no row counts any as
    // lost. Files that do not fit beside what waits stay on disk until there is room. The files
    // are read and checked on the writer's thread, never on the window's.
    void earlierRowsNeverGiveWay_data()
    {
        QTest::addColumn<QVector<int>>("files"); // rows of each earlier file
        QTest::newRow("one file of 10 000 rows") << QVector<int>{10000};
        QTest::newRow("two files of 6 000 rows") << QVector<int>{6000, 6000};
    }
    void earlierRowsNeverGiveWay()
    {
        QFETCH(QVector<int>, files);
        QString error;
        QStringList expected;
        // The window thread's cost of a start without files, then with them.
        qint64 windowNs[2] = {};
        for (int withFiles = 0; withFiles < 2; ++withFiles) {
            const QString group = newGroup();
            if (withFiles) {
                for (int f = 0; f < files.size(); ++f) {
                    const QString tag = QStringLiteral("file%1").arg(f + 1);
                    QString path;
                    QVERIFY2(LogSpool::save(group, m_db->name(),
                                            earlierRows(tag, files[f], newRun()), &path, &error),
                             qPrintable(error));
                    expected << ids(tag, files[f]);
                }
            }
            {
                // The start: the writer made, rows handed over, a turn of the event loop.
                const qint64 from = threadCpuNs();
                EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name(), group);
                const QString tag = QStringLiteral("own%1").arg(withFiles);
                for (const QString &id : ids(tag, 5))
                    logger.Write_Event(1, id, 0x401, 2, QString());
                QCoreApplication::processEvents();
                windowNs[withFiles] = threadCpuNs() - from;
                expected << ids(tag, 5);
                QVERIFY(EventLogger::Wait_Written(300000));
                QCOMPARE(logger.Get_Dropped(), 0);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(callsRunning(), 0, 60000);
        // None missing, none twice, and no row says that rows were lost.
        const QString wrong = notOnce(expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(EventLogger::Wait_Kept(60000));
        QCOMPARE(spoolFiles(), QStringList());
        // Reading and checking the files is the writer thread's work: the window's thread spends
        // on a start with them what it spends on one without, within a margin far below what
        // the files cost to read.
        qInfo("the window thread's processor time: %.1f ms without files, %.1f ms with them",
              windowNs[0] / 1e6, windowNs[1] / 1e6);
        QVERIFY2(windowNs[1] <= 2 * windowNs[0] + 20 * 1000 * 1000,
                 qPrintable(QStringLiteral("%1 ms against %2 ms")
                                .arg(windowNs[1] / 1e6)
                                .arg(windowNs[0] / 1e6)));
    }
};

// The programs of the cases, by the first argument after "--child": `end` writes four rows and
// ends when told; `claim` writes what earlier programs left and runs until killed; `window` has
// a window whose close would ask, writes four rows and runs until it ends.
static int child(int argc, char **argv)
{
    const QString mode = QString::fromLatin1(argv[2]);
    const QString host = QString::fromUtf8(argv[3]);
    const QString database = QString::fromUtf8(argv[4]);
    const QString group = QString::fromUtf8(argv[5]);
    const auto say = [](const char *line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    if (mode == QLatin1String("window")) {
        ProgramStart start(argc, argv);
        AskingWindow window;
        EventLogger logger(&window, 4, host, database, group);
        logger.Set_User(QStringLiteral("ender"));
        for (const QString &id : ids("wait", 4))
            logger.Write_Event(1, id, 0x401, 2, QString());
        if (qEnvironmentVariableIsSet("TEST_KEEP_FIRST") && !EventLogger::Wait_Kept(60000))
            return 3;
        say("ready");
        const int code = start.exec(window);
        // As a program's end row: handed over while the program closes.
        logger.Write_Event(1, QStringLiteral("wait-5"), 0x401, 2, QString());
        say("ended");
        return code;
    }
    QApplication app(argc, argv);
    EventLogger logger(nullptr, 4, host, database, group);
    logger.Set_User(QStringLiteral("ender"));
    if (mode == QLatin1String("claim"))
        return app.exec();
    for (const QString &id : ids("end", 4))
        logger.Write_Event(1, id, 0x401, 2, QString());
    say("handed");
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QApplication app(argc, argv);
    TestEventLogOnce test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_eventlogonce.moc"
