// The event-log writer while its server is stopped, killed, frozen or restarted: a private server
// of this test goes through each, so the server the other tests use is never touched. Every event
// of the outage must reach log_work afterwards, in order and with the time it happened, while the
// callers never wait for the server and the operator sees one box that is not modal.
#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"

#include "db/ServerWords.h"

#include "LogBoxes.h"
#include "NetworkNamespace.h"
#include "PerfRun.h"
#include "PrivateServer.h"
#include "SanitizedBuild.h"
#include "SharedWorld.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QTest>
#include <QRegularExpression>
#include <ctime>
#include <memory>
#include <optional>
#include <signal.h>

namespace {
enum class Fault { Stop, Kill, Freeze, Restart };
// What holds the writer's call up, with no answer and no error until the driver's time-outs.
enum class Hang { Frozen, Cut, TableLocked, LoggerLockedThenFrozen };

// The address the hang cases reach the server over: on loopback while the network is up; once
// it is taken away, the namespace routes it into a device that drops every packet (both ways:
// the server's answers go to the same address).
const char *const CuttableHost = "10.77.0.1";
const char *const CuttableNet = "10.77.0.0/24";

bool ip(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("ip"), args) == 0;
}
bool cutNetwork(bool cut)
{
    return ip({QStringLiteral("addr"), cut ? QStringLiteral("del") : QStringLiteral("add"),
               QStringLiteral("%1/32").arg(QLatin1String(CuttableHost)), QStringLiteral("dev"),
               QStringLiteral("lo")});
}
} // namespace
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Hang)

class TestEventLogOutage : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;
    std::unique_ptr<TestDatabase> m_db;

    bool serverGone(qint64 pid) { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

    // The server thawed when frozen, started when stopped or killed.
    bool serverRunning(QString *error)
    {
        const qint64 pid = m_server.pid();
        if (pid > 0 && !serverGone(pid))
            return m_server.thaw(error);
        m_db->root().close();
        return m_server.start(error);
    }

    // Row texts "id_obj|0x<event>|value" from `from` on.
    QStringList texts(const QList<QVariantList> &rows, int from = 0)
    {
        QStringList out;
        for (int i = from; i < rows.size(); ++i)
            out << QStringLiteral("%1|0x%2|%3")
                       .arg(rows[i][3].toString())
                       .arg(rows[i][5].toUInt(), 3, 16, QLatin1Char('0'))
                       .arg(rows[i][6].toULongLong());
        return out;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Fault>();
        qRegisterMetaType<Hang>();
        QVERIFY2(NetworkNamespace::inside(), "the test runs in a network namespace of its own");
        QVERIFY(cutNetwork(false));
        // The server listens on every address of the namespace: on the one that can be cut too.
        qputenv("ZELKON_DB_BIND", "0.0.0.0");
        QString error;
        // From here on this process talks to the private server only.
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("outage"));
        QVERIFY2(m_db->create(&error), qPrintable(error));
        QVERIFY2(m_db->grantLogger(&error), qPrintable(error));
        m_db->writeRegistry();
    }

    // Whatever the row before did to the server (stopped, killed, frozen, and failed before it
    // could bring it back), this one starts with it running and its log empty.
    void init()
    {
        QString error;
        QVERIFY2(serverRunning(&error), qPrintable(error));
        QVERIFY(EventLogger::Wait_Written(120000));
        QSqlQuery q(m_db->root());
        QVERIFY2(q.exec(QStringLiteral("delete from log_work")), qPrintable(q.lastError().text()));
    }

    void cleanup() { LogBoxes::closeAll(); }

    void cleanupTestCase()
    {
        QString error;
        if (m_server.start(&error))
            m_db.reset();
    }

    void outage_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("stopped") << Fault::Stop;
        QTest::newRow("killed (kill -9)") << Fault::Kill;
        QTest::newRow("frozen (SIGSTOP)") << Fault::Freeze;
        QTest::newRow("restarted between events") << Fault::Restart;
    }

    void outage()
    {
        QFETCH(Fault, fault);
        QWidget window;
        EventLogger logger(&window, 4, TestDatabase::host(), m_db->name());
        logger.Set_User("operator1");
        logger.Write_Event(1, "map", 0x107, 1, "");
        QVERIFY(EventLogger::Wait_Written(30000));
        QCOMPARE(LogBoxes::rows(m_db->root()).size(), 1);
        m_db->root().close();

        QString error;
        const qint64 pid = m_server.pid();
        QVERIFY(pid > 0);
        // Stopped, killed or frozen: running again at the end, whatever the outcome.
        PrivateServer::RunningAtEnd back{&m_server};
        switch (fault) {
        case Fault::Stop:
            QVERIFY2(m_server.stop(&error), qPrintable(error));
            break;
        case Fault::Kill:
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            QTRY_VERIFY(serverGone(pid));
            break;
        case Fault::Freeze:
            QVERIFY2(m_server.freeze(&error), qPrintable(error));
            break;
        case Fault::Restart:
            // Down while the rows are handed over, back before anyone looks: only the queue
            // keeps them meanwhile.
            QVERIFY2(m_server.stop(&error), qPrintable(error));
            break;
        }

        // What polling hands over returns at once, whatever the server does.
        const QDateTime postedFrom = QDateTime::currentDateTime().addMSecs(-999);
        QElapsedTimer posting;
        posting.start();
        for (int i = 1; i <= 8; ++i)
            logger.Post_Event(1, QStringLiteral("10.0.0.%1").arg(i), 0x401, quint64(2 + i % 3),
                              "");
        QVERIFY2(posting.elapsed() < DbConnection::ConnectTimeoutSeconds * 1000,
                 "posting waited for the server");
        const QDateTime postedTo = QDateTime::currentDateTime();

        if (fault != Fault::Restart) {
            // One box, not modal, that counts what waits.
            QTRY_VERIFY_WITH_TIMEOUT(logger.Get_Box() != nullptr,
                                     (DbConnection::ConnectTimeoutSeconds + 30) * 1000);
            QMessageBox *box = logger.Get_Box();
            QCOMPARE(box->windowModality(), Qt::NonModal);
            QCOMPARE(box->windowTitle(), QStringLiteral("лог"));
            QVERIFY2(box->text().startsWith(QStringLiteral("Ошибка соединения: ")) ||
                         box->text().startsWith(QStringLiteral("Ошибка записи данных: ")),
                     qPrintable(box->text()));
            // What happened, in the system's words; the client library's English in the
            // details ("Can't connect to server on '127.0.0.1' (111)", "Lost connection ...").
            QVERIFY2(!box->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                     qPrintable(box->text()));
            // A frozen server is told as not answering before the driver gives up.
            QVERIFY2(box->detailedText().contains(QRegularExpression(
                         QStringLiteral("Can't connect|Lost connection|gone away|не ответил"))),
                     qPrintable(box->detailedText()));
            QTRY_COMPARE(box->informativeText(), QStringLiteral("Ожидают записи событий: 8"));
            QCOMPARE(LogBoxes::visibleBoxes().size(), 1);
            // The operator's own work goes on: a row written meanwhile joins the others.
            logger.Write_Event(1, "map", 0x105, 150, "");
            QTRY_COMPARE(box->informativeText(), QStringLiteral("Ожидают записи событий: 9"));
            QCOMPARE(LogBoxes::visibleBoxes().size(), 1);
            // The rows keep their own second, not the one they are written in.
            QTRY_VERIFY(QDateTime::currentDateTime() > postedTo.addSecs(1));

            switch (fault) {
            case Fault::Stop:
            case Fault::Kill:
                QVERIFY2(m_server.start(&error), qPrintable(error));
                break;
            case Fault::Freeze:
                QVERIFY2(m_server.thaw(&error), qPrintable(error));
                break;
            case Fault::Restart:
                break;
            }
            QVERIFY(EventLogger::Wait_Written(120000));
            QTRY_COMPARE(box->text(), QStringLiteral("Запись журнала возобновлена"));
            QCOMPARE(box->informativeText(), QStringLiteral("Записано ожидавших событий: 9"));
            QCOMPARE(LogBoxes::visibleBoxes().size(), 1);
        } else {
            // The writer met the stopped server: from here until the server is back the rows
            // are nowhere but in its queue.
            QTRY_VERIFY_WITH_TIMEOUT(!logger.Get_Failure_Reason().isEmpty(),
                                     (DbConnection::ConnectTimeoutSeconds + 30) * 1000);
            QCOMPARE(logger.Get_Waiting(), 8);
            QVERIFY2(m_server.start(&error), qPrintable(error));
            logger.Write_Event(1, "map", 0x105, 150, "");
            QVERIFY(EventLogger::Wait_Written(120000));
        }

        const QList<QVariantList> rows = LogBoxes::rows(m_db->root());
        QStringList expected{QStringLiteral("map|0x107|1")};
        for (int i = 1; i <= 8; ++i)
            expected << QStringLiteral("10.0.0.%1|0x401|%2").arg(i).arg(2 + i % 3);
        expected << QStringLiteral("map|0x105|150");
        QCOMPARE(texts(rows), expected);
        for (int i = 1; i <= 8; ++i) {
            const QDateTime at = rows[i][0].toDateTime();
            QVERIFY2(at >= postedFrom && at <= postedTo, qPrintable(at.toString(Qt::ISODate)));
            QCOMPARE(rows[i][1].toString(), QStringLiteral("operator1"));
        }
        QCOMPARE(logger.Get_Waiting(), 0);
    }

    // The box an earlier outage left open, saying that logging resumed, tells the next outage
    // as it begins: its words, its icon and what waits replace the old state. Once every row is
    // in, it says so, and no count of rows that are written stays in it.
    void openBoxTellsTheNextOutage_data()
    {
        QTest::addColumn<bool>("locked"); // `logger` locked, else the server stopped
        QTest::addColumn<QString>("words");
        QTest::newRow("server stopped") << false << "Ошибка соединения: ";
        QTest::newRow("logger locked") << true << "Ошибка соединения: ";
    }
    void openBoxTellsTheNextOutage()
    {
        QFETCH(bool, locked);
        QFETCH(QString, words);
        QWidget window;
        EventLogger logger(&window, 4, TestDatabase::host(), m_db->name());
        QString error;
        m_db->root().close();
        // Whatever the outcome, the server runs and `logger` may write at the end.
        PrivateServer::RunningAtEnd back{&m_server};
        std::optional<SharedWorld::LoggerHeld> held;
        QVERIFY2(m_server.stop(&error), qPrintable(error));
        logger.Write_Event(1, QStringLiteral("first"), 0x401, 2, QString());
        QTRY_VERIFY_WITH_TIMEOUT(logger.Get_Box() != nullptr,
                                 (DbConnection::ConnectTimeoutSeconds + 30) * 1000);
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(EventLogger::Wait_Written(120000));
        QMessageBox *box = logger.Get_Box();
        QTRY_COMPARE(box->text(), QStringLiteral("Запись журнала возобновлена"));
        // Rows that come and go while it says so leave its words as they are.
        logger.Write_Event(1, QStringLiteral("between"), 0x401, 3, QString());
        QVERIFY(EventLogger::Wait_Written(30000));
        QTest::qWait(2 * EventLogger::BoxRefreshMs);
        QCOMPARE(box->informativeText(), QStringLiteral("Записано ожидавших событий: 1"));

        if (locked) {
            held.emplace(m_db->root(), m_db->name());
            QVERIFY2(held->isHeld(), qPrintable(held->error()));
        } else {
            m_db->root().close();
            QVERIFY2(m_server.stop(&error), qPrintable(error));
        }
        QElapsedTimer fromRow, fromFailure;
        fromRow.start();
        for (int i = 1; i <= 3; ++i)
            logger.Write_Event(1, QStringLiteral("next-%1").arg(i), 0x401, 2, QString());
        // The writer meets the outage with the first of them (its connection time is the
        // machine's); from then on the box says so within a second.
        QVERIFY(QTest::qWaitFor([&] { return !logger.Get_Failure_Reason().isEmpty(); }, 30000));
        fromFailure.start();
        QVERIFY(QTest::qWaitFor([&] { return box->text().startsWith(words); }, 30000));
        const qint64 told = fromFailure.elapsed();
        qInfo("the outage's words were in the box %lld ms after its first row, %lld ms after the "
              "writer met the outage",
              fromRow.elapsed(), told);
        // Within a second (twice that in the sanitizer build) on a machine that runs nothing
        // else; beside a busy loop per CPU the window's thread waited 2.3 to 5.1 s for its turn.
        if (perfRun())
            QVERIFY2(told <= (SanitizedBuild ? 2000 : 1000),
                     qPrintable(QStringLiteral("%1 ms: %2").arg(told).arg(box->text())));
        QCOMPARE(logger.Get_Box(), box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // The reason of the latest failure: a stopped server's first one may be a hang (met
        // while it shut down), the next a refusal; the box follows within its refresh.
        QTRY_COMPARE(box->text(), words + logger.Get_Failure_Reason());
        QTRY_COMPARE(box->informativeText(), QStringLiteral("Ожидают записи событий: 3"));
        QCOMPARE(LogBoxes::visibleBoxes(), QList<QMessageBox *>{box});

        if (locked) {
            QVERIFY2(held->release(&error), qPrintable(error));
        } else {
            QVERIFY2(m_server.start(&error), qPrintable(error));
        }
        QVERIFY(EventLogger::Wait_Written(120000));
        QTRY_COMPARE(box->text(), QStringLiteral("Запись журнала возобновлена"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->informativeText(), QStringLiteral("Записано ожидавших событий: 3"));
        QCOMPARE(logger.Get_Waiting(), 0);
        QCOMPARE(LogBoxes::rows(m_db->root()).size(), 5);
    }

    // A server that does not answer (frozen, cut off, its log table locked, or frozen while
    // `logger` was locked) is told as it happens, not when the driver's time-outs run out (10 s to
    // connect, 30 s to read; a lock shorter than that never): within two seconds the box says
    // that the server does not answer and counts the rows that wait, whatever it said before,
    // and every row is written once after.
    void hangToldAsItHappens_data()
    {
        QTest::addColumn<Hang>("hang");
        QTest::addColumn<bool>("resumedBox"); // the box is open on «возобновлена», else none
        const struct
        {
            const char *name;
            Hang hang;
        } hangs[] = {{"server frozen", Hang::Frozen},
                     {"network cut", Hang::Cut},
                     {"log table locked 15 s", Hang::TableLocked},
                     {"logger locked, then the server frozen", Hang::LoggerLockedThenFrozen}};
        for (const auto &h : hangs) {
            QTest::newRow(qPrintable(QStringLiteral("%1, box on «возобновлена»").arg(h.name)))
                << h.hang << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, no box").arg(h.name))) << h.hang << false;
        }
    }
    void hangToldAsItHappens()
    {
        QFETCH(Hang, hang);
        QFETCH(bool, resumedBox);
        QWidget window;
        EventLogger logger(&window, 4, QLatin1String(CuttableHost), m_db->name());
        QStringList handed;
        const auto hand = [&](const QString &id) {
            handed << id;
            logger.Write_Event(1, id, 0x401, 2, QString());
        };
        hand(QStringLiteral("before"));
        QVERIFY(EventLogger::Wait_Written(30000));
        QString error;
        // Whatever happens below, the server, `logger`, the log's table and the network are as
        // they were at the end: each guard undoes its change (the server thaws first).
        std::optional<SharedWorld::LoggerHeld> held;
        std::optional<SharedWorld::HeldOnConnection> tables;
        PrivateServer::ThawAtEnd thaw{&m_server};
        bool cut = false;
        auto rejoin = qScopeGuard([&] {
            if (cut)
                cutNetwork(false);
        });
        if (resumedBox) {
            held.emplace(m_db->root(), m_db->name());
            QVERIFY2(held->isHeld(), qPrintable(held->error()));
            hand(QStringLiteral("locked"));
            QTRY_VERIFY_WITH_TIMEOUT(logger.Get_Box() != nullptr, 30000);
            QVERIFY2(held->release(&error), qPrintable(error));
            held.reset();
            QVERIFY(EventLogger::Wait_Written(60000));
            QTRY_COMPARE(logger.Get_Box()->text(), QStringLiteral("Запись журнала возобновлена"));
        }
        QMessageBox *const before = logger.Get_Box();
        const int written = handed.size();

        // The writer meets the hang with its next call: at once, or at its next try when it
        // waits between tries. On a machine that runs nothing else the box says so within two
        // seconds (three in the sanitizer build); elsewhere before the driver's shortest
        // time-out (the connect's) could have told it.
        int bound = perfRun() ? (SanitizedBuild ? 3000 : 2000)
                              : DbConnection::ConnectTimeoutSeconds * 1000;
        QElapsedTimer sinceHang;
        switch (hang) {
        case Hang::Frozen:
            QVERIFY2(m_server.freeze(&error), qPrintable(error));
            break;
        case Hang::Cut:
            cut = cutNetwork(true);
            QVERIFY(cut);
            break;
        case Hang::TableLocked:
            tables.emplace(m_db->root(), QStringList{QStringLiteral("LOCK TABLES log_work WRITE")},
                           QStringList{QStringLiteral("UNLOCK TABLES")});
            QVERIFY2(tables->isHeld(), qPrintable(tables->error()));
            break;
        case Hang::LoggerLockedThenFrozen:
            held.emplace(m_db->root(), m_db->name());
            QVERIFY2(held->isHeld(), qPrintable(held->error()));
            hand(QStringLiteral("refused"));
            QVERIFY(QTest::qWaitFor(
                [&] { return logger.Get_Failure_Reason().contains(QLatin1String("logger")); },
                30000));
            QTRY_VERIFY(logger.Get_Box() &&
                        logger.Get_Box()->text().contains(QLatin1String("logger")));
            QVERIFY2(m_server.freeze(&error), qPrintable(error));
            bound += EventLogger::RetryIntervalMs;
            break;
        }
        sinceHang.start();
        QElapsedTimer holding;
        holding.start();
        for (int i = 1; i <= 5; ++i)
            hand(QStringLiteral("hang-%1").arg(i));
        const auto toldHang = [&] {
            QMessageBox *box = logger.Get_Box();
            return box && box->icon() == QMessageBox::Critical &&
                   box->text().endsWith(ServerWords::notAnswering());
        };
        QVERIFY(QTest::qWaitFor(toldHang, 60000));
        const qint64 told = sinceHang.elapsed();
        qInfo("the box said that the server does not answer %lld ms after the hang", told);
        QVERIFY2(told <= bound, qPrintable(QStringLiteral("%1 ms").arg(told)));
        QMessageBox *box = logger.Get_Box();
        if (before)
            QCOMPARE(box, before);
        QVERIFY2(box->text() ==
                         QStringLiteral("Ошибка соединения: ") + ServerWords::notAnswering() ||
                     box->text() ==
                         QStringLiteral("Ошибка записи данных: ") + ServerWords::notAnswering(),
                 qPrintable(box->text()));
        if (hang == Hang::TableLocked)
            QVERIFY(box->text().startsWith(QStringLiteral("Ошибка записи данных: ")));
        QVERIFY2(box->detailedText().contains(QLatin1String(CuttableHost)),
                 qPrintable(box->detailedText()));
        // Its count is the rows that wait, also as more come.
        QTRY_COMPARE(box->informativeText(),
                     QStringLiteral("Ожидают записи событий: %1").arg(handed.size() - written));
        QCOMPARE(logger.Get_Waiting(), handed.size() - written);
        hand(QStringLiteral("hang-6"));
        hand(QStringLiteral("hang-7"));
        QTRY_COMPARE(box->informativeText(),
                     QStringLiteral("Ожидают записи событий: %1").arg(handed.size() - written));
        QCOMPARE(LogBoxes::visibleBoxes(), QList<QMessageBox *>{box});

        switch (hang) {
        case Hang::Frozen:
            QVERIFY2(m_server.thaw(&error), qPrintable(error));
            break;
        case Hang::Cut:
            QVERIFY(cutNetwork(false));
            cut = false;
            break;
        case Hang::TableLocked:
            // A lock shorter than the read time-out: the driver never says a word of it.
            QVERIFY(QTest::qWaitFor([&] { return holding.elapsed() >= 15000; }, 20000));
            QVERIFY2(toldHang(), qPrintable(box->text()));
            QVERIFY2(tables->release(&error), qPrintable(error));
            break;
        case Hang::LoggerLockedThenFrozen:
            QVERIFY2(m_server.thaw(&error), qPrintable(error));
            QVERIFY2(held->release(&error), qPrintable(error));
            break;
        }
        QVERIFY(EventLogger::Wait_Written(120000));
        QTRY_COMPARE(box->text(), QStringLiteral("Запись журнала возобновлена"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Записано ожидавших событий: %1").arg(handed.size() - written));
        QStringList ids;
        for (const QVariantList &row : LogBoxes::rows(m_db->root()))
            ids << row[3].toString();
        QCOMPARE(ids, handed);
    }

    // A box that tells a row the server refused for good counts what waits down to none.
    void refusedRowCountReachesNone()
    {
        EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name());
        logger.Set_User(QString(200, QLatin1Char('u'))); // longer than the column holds
        logger.Write_Event(1, QStringLiteral("refused"), 0x401, 2, QString());
        QTRY_VERIFY(logger.Get_Box() != nullptr);
        logger.Set_User(QStringLiteral("operator1"));
        for (int i = 0; i < 20; ++i)
            logger.Write_Event(1, QStringLiteral("after-%1").arg(i), 0x401, 2, QString());
        QVERIFY(EventLogger::Wait_Written(30000));
        QTRY_COMPARE(logger.Get_Box()->informativeText(),
                     QStringLiteral("Ожидают записи событий: 0"));
        QVERIFY2(logger.Get_Box()->text().startsWith(QStringLiteral("Ошибка записи данных: ")),
                 qPrintable(logger.Get_Box()->text()));
    }

    // Beyond the bound the oldest rows give way, and one row in their place says how many.
    void overflowDropsTheOldest()
    {
        EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name());
        m_db->root().close();
        QString error;
        PrivateServer::RunningAtEnd back{&m_server};
        QVERIFY2(m_server.stop(&error), qPrintable(error));
        const int extra = 7;
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
        for (int i = 0; i < EventLogger::WaitingLimit + extra; ++i)
            logger.Post_Event(1, QStringLiteral("r%1").arg(i), 0x401, 2, "");
        QCOMPARE(logger.Get_Waiting(), EventLogger::WaitingLimit);
        QCOMPARE(logger.Get_Dropped(), extra);
        QTRY_VERIFY(logger.Get_Box() != nullptr);
        QTRY_COMPARE(logger.Get_Box()->informativeText(),
                     QStringLiteral("Ожидают записи событий: %1\nПотеряно событий (очередь "
                                    "переполнена): %2")
                         .arg(EventLogger::WaitingLimit)
                         .arg(extra));

        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(LogBoxes::writtenWhileProgress(m_db->root()));
        const QList<QVariantList> rows = LogBoxes::rows(m_db->root());
        QCOMPARE(rows.size(), EventLogger::WaitingLimit + 1);
        // The row of the dropped ones first, with the first dropped one's time.
        QCOMPARE(rows[0][5].toUInt(), 0x004u);
        QCOMPARE(rows[0][6].toULongLong(), quint64(1));
        QCOMPARE(rows[0][7].toString(),
                 QStringLiteral("Не записано событий журнала (переполнение очереди): %1").arg(extra));
        QVERIFY(rows[0][0].toDateTime() >= before);
        // The rest in order; what went is a run of the oldest.
        int last = -1;
        for (int i = 1; i < rows.size(); ++i) {
            const int n = rows[i][3].toString().mid(1).toInt();
            QVERIFY2(n > last, qPrintable(rows[i][3].toString()));
            last = n;
        }
        QCOMPARE(last, EventLogger::WaitingLimit + extra - 1);
        QTRY_COMPARE(logger.Get_Box()->text(), QStringLiteral("Запись журнала возобновлена"));
        QCOMPARE(logger.Get_Box()->informativeText(),
                 QStringLiteral("Записано ожидавших событий: %1\nПотеряно событий (очередь "
                                "переполнена): %2")
                     .arg(EventLogger::WaitingLimit + 1)
                     .arg(extra));
    }

    // The open failure box counts the rows that wait, and stays true, but a row handed over
    // while it is up costs the window's thread what a row costs with no box: the box is
    // refreshed a few times a second, not once a row. One writer's box is up (its rows are first
    // in the queue, so it is the one told); the other's never opens.
    void openBoxCostsTheWindowNothing()
    {
        // No route to it in the test's namespace: refused at once (the server listens on every
        // local address).
        const QString away = QStringLiteral("10.78.0.1");
        EventLogger up(nullptr, 4, away, m_db->name());
        EventLogger closed(nullptr, 4, away, m_db->name());
        up.Write_Event(1, QStringLiteral("first"), 0x401, 2, QString());
        QTRY_VERIFY(up.Get_Box() != nullptr);
        const auto threadCpuNs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        const int rows = 1000;
        // One row a turn of the event loop, as polling hands them over.
        const auto handOver = [&](EventLogger &logger, const QString &tag) {
            const qint64 from = threadCpuNs();
            for (int i = 0; i < rows; ++i) {
                logger.Post_Event(1, QStringLiteral("%1-%2").arg(tag).arg(i), 0x401, 2, QString());
                QCoreApplication::processEvents();
            }
            return threadCpuNs() - from;
        };
        const qint64 closedNs = handOver(closed, QStringLiteral("closed"));
        QVERIFY(closed.Get_Box() == nullptr);
        const qint64 upNs = handOver(up, QStringLiteral("up"));
        QVERIFY(up.Get_Box() != nullptr);
        // What one refresh of the box's texts costs this thread, on this build and machine.
        QMessageBox *box = up.Get_Box();
        const QString informative = box->informativeText();
        const QString details = box->detailedText();
        const int samples = 20;
        const qint64 refreshFrom = threadCpuNs();
        for (int i = 0; i < samples; ++i) {
            box->setInformativeText(QStringLiteral("Ожидают записи событий: %1").arg(i));
            box->setDetailedText(details + QString(i % 2, QLatin1Char(' ')));
        }
        const qint64 refreshNs = (threadCpuNs() - refreshFrom) / samples;
        box->setInformativeText(informative);
        box->setDetailedText(details);
        qInfo("1000 rows on the window's thread: %.1f ms with the box closed, %.1f ms with it up "
              "(one refresh of the box: %.2f ms)",
              closedNs / 1e6, upNs / 1e6, refreshNs / 1e6);
        // A refresh a row would cost a thousand refreshes more: at most a tenth of that.
        QVERIFY2(upNs <= 2 * closedNs + rows / 10 * refreshNs,
                 qPrintable(QStringLiteral("%1 ms with the box up, %2 ms closed")
                                .arg(upNs / 1e6)
                                .arg(closedNs / 1e6)));
        // Its count is the true one once the rows stop.
        QTRY_COMPARE(up.Get_Box()->informativeText(),
                     QStringLiteral("Ожидают записи событий: %1").arg(up.Get_Waiting()));
        QCOMPARE(up.Get_Waiting(), rows + 1);
    }
};

ZELKON_NETNS_TEST_MAIN(QApplication, TestEventLogOutage, "--silent", CuttableNet)
#include "tst_eventlogoutage.moc"
