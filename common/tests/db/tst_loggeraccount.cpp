// The event-log account `logger` and the escaping of what account statements cannot bind. The
// account is re-created here, so this test has a server of its own: the tests beside it write
// through the shared server's `logger`.
#include "PrivateServer.h"
#include "SharedWorld.h"
#include "TestDatabase.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"

#include <QElapsedTimer>
#include <QThread>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

class TestLoggerAccount : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server; // outlives the database on it
    TestDatabase m_db{QStringLiteral("logger")};

    QSqlDatabase asLogger(const QString &password)
    {
        return DbConnection::open("LogConn", TestDatabase::host(), m_db.name(), "logger", password);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        QVERIFY2(m_db.create(&error), qPrintable(error));
    }

    void cleanupTestCase() { QSqlDatabase::database("LogConn", false).close(); }

    void quotedTextStaysOneLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Wq7Lmx2RtB";
        QTest::newRow("quote") << "it's";
        QTest::newRow("backslash") << "C:\\zelkon\\";
        QTest::newRow("escaped quote") << "a\\'b";
        QTest::newRow("statement") << "x'; DROP USER root; -- ";
        QTest::newRow("double quote") << "say \"hi\"";
        QTest::newRow("cyrillic") << "Пароль№1";
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
    }

    void quotedTextStaysOneLiteral()
    {
        QFETCH(QString, text);
        QSqlQuery q(m_db.root());
        QVERIFY2(q.exec("SELECT " + DbAccounts::quoted(m_db.root(), text) + ", 1") && q.next(),
                 qPrintable(q.lastError().text()));
        QVERIFY(!q.isNull(0)); // a text, never SQL's NULL
        QCOMPARE(q.value(0).toString(), text);
        QCOMPARE(q.value(1).toInt(), 1);
    }

    void quotedName()
    {
        QCOMPARE(DbAccounts::quotedName("zelkondb"), QStringLiteral("`zelkondb`"));
        QCOMPARE(DbAccounts::quotedName("a`b"), QStringLiteral("`a``b`"));
    }

    // The account may write the event log (each row once) and nothing else, whatever it held
    // before.
    void loggerMayOnlyInsertIntoTheLog_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("default") << DbConnection::loggerPassword();
        QTest::newRow("quote and backslash") << "Wq'7\\Lm\\'x\"2";
    }

    void loggerMayOnlyInsertIntoTheLog()
    {
        QFETCH(QString, password);
        {
            // An account left by an older installation that could do everything.
            QSqlQuery q(m_db.root());
            q.exec("CREATE USER IF NOT EXISTS logger IDENTIFIED BY 'old'");
            QVERIFY2(q.exec("GRANT ALL ON *.* TO logger"), qPrintable(q.lastError().text()));
        }
        QString error;
        QVERIFY2(DbAccounts::recreateLogger(m_db.root(), m_db.name(), password, &error),
                 qPrintable(error));
        QVERIFY(error.isEmpty());

        QVERIFY(!asLogger("old").isOpen());
        QSqlDatabase log = asLogger(password);
        QVERIFY2(log.isOpen(), qPrintable(log.lastError().text()));
        QSqlQuery q(log);
        q.prepare("insert into log_work(date_time_event, user,  type_obj, id_obj, num_po, "
                  "num_event, value_event, deskribe) values (?,?,?,?,?,?,?,?)");
        q.addBindValue(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
        q.addBindValue(QStringLiteral("none"));
        q.addBindValue(0u);
        q.addBindValue(QStringLiteral(" "));
        q.addBindValue(4u);
        q.addBindValue(0x001u);
        q.addBindValue(quint64(0));
        q.addBindValue(QString());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // The event log's writer: a row and its key, once.
        for (int i = 0; i < 2; ++i)
            QVERIFY2(q.exec("CALL add_log_work(5, 1, '2021-03-02 09:05:03', 'none', 0, ' ', 4, "
                            "1, 0, 'once')"),
                     qPrintable(q.lastError().text()));

        const QStringList refused{"DROP TABLE log_work",
                                  "SELECT * FROM log_keys",
                                  "DELETE FROM log_keys",
                                  "INSERT INTO log_keys VALUES (5, 2, NOW())",
                                  "CALL add_rvs_map('x', '1', '', 0, 1, 1, 1, 100, 0)",
                                  "DELETE FROM log_work",
                                  "SELECT * FROM log_work",
                                  "SELECT * FROM rvsusers",
                                  "UPDATE rvsusers SET user_right=65535",
                                  "CREATE USER intruder IDENTIFIED BY 'x'",
                                  "set @@global.max_allowed_packet = 52428800"};
        for (const QString &statement : refused)
            QVERIFY2(!q.exec(statement), qPrintable(statement));
        log.close();

        QSqlQuery check(m_db.root());
        QVERIFY(check.exec("SELECT COUNT(*) FROM log_work WHERE user='none'") && check.next());
        QVERIFY(check.value(0).toInt() >= 1);
        QVERIFY(check.exec("SELECT COUNT(*) FROM log_work WHERE deskribe='once'") && check.next());
        QCOMPARE(check.value(0).toInt(), 1);
        QVERIFY(check.exec("DELETE FROM log_work WHERE deskribe='once'"));
        QVERIFY(check.exec("DELETE FROM log_keys"));
        QVERIFY(check.exec("SELECT COUNT(*) FROM rvsmap") && check.next());
        QCOMPARE(check.value(0).toInt(), 0);
    }

    // What was seen: beside a rebuild, calls of the event log that the server accepted after
    // the hold of its writers had returned, into the table already saved. Writers that call
    // add_log_work as fast as they can, reconnecting at once after every failure (over the
    // socket and over TCP), while `logger` is held and let go again and again at random
    // moments: once the hold has returned no row comes in until it is let go.
    void holdLetsNoWriterIn()
    {
        QString error;
        QVERIFY2(DbAccounts::recreateLogger(m_db.root(), m_db.name(),
                                            DbConnection::loggerPassword(), &error),
                 qPrintable(error));
        std::atomic<bool> quit{false};
        std::atomic<int> accepted{0};
        std::vector<std::thread> writers;
        // The writers end with the case, whatever its outcome.
        const auto joined = qScopeGuard([&] {
            quit.store(true);
            for (std::thread &t : writers)
                t.join();
        });
        for (int w = 0; w < 6; ++w) {
            writers.emplace_back([&, w] {
                const QString name = QStringLiteral("holdwriter%1").arg(w);
                const QString host = w % 2 ? TestDatabase::host() : QStringLiteral("localhost");
                bool open = false;
                for (quint64 serial = 1; !quit.load(); ++serial) {
                    if (!open) {
                        open = DbConnection::open(name, host, m_db.name(),
                                                  QStringLiteral("logger"),
                                                  DbConnection::loggerPassword())
                                   .isOpen();
                        if (!open)
                            continue;
                    }
                    QSqlQuery q(QSqlDatabase::database(name, false));
                    if (DbConnection::run(q, QStringLiteral("call add_log_work(?,?,?,?,?,?,?,?,?,?)"),
                                          {900 + w, serial, QStringLiteral("2026-12-01 10:00:00"),
                                           QStringLiteral("holdwriter"), 0, QString(), 4, 4,
                                           serial, QString()}))
                        ++accepted;
                    else
                        open = false;
                }
                {
                    QSqlDatabase db = QSqlDatabase::database(name, false);
                    db.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        const auto rows = [&] {
            QSqlQuery q(m_db.root());
            return q.exec(QStringLiteral("select count(*) from log_work")) && q.next()
                       ? q.value(0).toLongLong()
                       : -1;
        };
        QStringList leaks;
        int rounds = 0;
        QElapsedTimer spent;
        spent.start();
        while (rounds < 150 && spent.elapsed() < 60000) {
            ++rounds;
            // The writers write again before the next hold.
            const int before = accepted.load();
            QVERIFY(QTest::qWaitFor([&] { return accepted.load() > before + 3; }, 30000));
            QThread::usleep(QRandomGenerator::global()->bounded(3000));
            SharedWorld::LoggerHeld held(m_db.root(), m_db.name(), 10000);
            QVERIFY2(held.isHeld(), qPrintable(held.error()));
            const qint64 atHold = rows();
            // No signal tells of a row that is not written: the held log is watched a while.
            QThread::msleep(50);
            const qint64 later = rows();
            if (later != atHold)
                leaks << QStringLiteral("%1: %2 -> %3").arg(rounds).arg(atHold).arg(later);
            QVERIFY2(held.release(&error), qPrintable(error));
        }
        qInfo("%d holds, %d calls accepted", rounds, accepted.load());
        QVERIFY2(leaks.isEmpty(), qPrintable(QStringLiteral("rows written while held (hold: "
                                                            "before -> after): ") +
                                             leaks.join(QStringLiteral("; "))));
    }

    void missingLogTableIsReported()
    {
        QString error;
        QVERIFY(!DbAccounts::recreateLogger(m_db.root(), m_db.name() + "_none", "x", &error));
        QVERIFY2(error.contains("doesn't exist"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestLoggerAccount)
#include "tst_loggeraccount.moc"
