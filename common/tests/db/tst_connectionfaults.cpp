// The suite's connections when the server hangs, dies or restarts, on a private server of this
// test: every wait ends within a time-out, a lost connection is opened again and a read run once
// more, and periodic reads never hold up the thread that started them. The read time-out is
// shortened for the test (ZELKON_DB_READ_TIMEOUT, see CMakeLists.txt).
#include "db/BackgroundRead.h"
#include "db/DbConnection.h"
#include "db/WorkConnection.h"

#include "PerfRun.h"
#include "PrivateServer.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTest>
#include <QSignalSpy>

#include <memory>

class TestConnectionFaults : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;
    std::unique_ptr<TestDatabase> m_db;

    void freeze()
    {
        QString error;
        QVERIFY2(m_server.freeze(&error), qPrintable(error));
    }
    void thaw()
    {
        QString error;
        QVERIFY2(m_server.thaw(&error), qPrintable(error));
    }
    void restart()
    {
        m_db->root().close();
        QString error;
        PrivateServer::RunningAtEnd back{&m_server};
        QVERIFY2(m_server.stop(&error) && m_server.start(&error), qPrintable(error));
    }

    // What a time-out may be passed by: a second on a machine that runs nothing else; elsewhere
    // half a minute, which still tells a time-out from none (the driver's own waits far longer).
    static int slackSeconds() { return perfRun() ? 1 : 30; }

    QSqlDatabase open(const QString &name)
    {
        return DbConnection::open(name, TestDatabase::host(), m_db->name(), QStringLiteral("root"),
                                  TestDatabase::rootPassword());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("faults"));
        QVERIFY2(m_db->create(&error), qPrintable(error));
        QCOMPARE(DbConnection::readTimeoutSeconds(), 3);
    }

    void cleanup()
    {
        QString error;
        m_server.thaw(&error);
    }

    // A server that takes the connection and never answers: the attempt to connect ends after
    // the connect time-out, a statement on an open connection after the read time-out, each as
    // a lost connection.
    void frozenServerEndsInTime()
    {
        QSqlDatabase before = open(QStringLiteral("before"));
        QVERIFY(before.isOpen());
        PrivateServer::ThawAtEnd thawAtEnd{&m_server};
        freeze();
        QElapsedTimer t;
        t.start();
        QSqlQuery q(before);
        QVERIFY(!q.exec(QStringLiteral("select 1")));
        const qint64 read = t.elapsed();
        QVERIFY2(read < (DbConnection::readTimeoutSeconds() + slackSeconds()) * 1000,
                 qPrintable(QString::number(read)));
        QVERIFY2(DbConnection::connectionLost(q.lastError()), qPrintable(q.lastError().text()));

        t.restart();
        QSqlDatabase during = open(QStringLiteral("during"));
        QVERIFY(!during.isOpen());
        const qint64 connect = t.elapsed();
        qInfo("a statement ended %lld ms after it was sent, a connect %lld ms after it began "
              "(time-outs %d and %d s)",
              read, connect, DbConnection::readTimeoutSeconds(),
              DbConnection::ConnectTimeoutSeconds);
        QVERIFY2(connect < (DbConnection::ConnectTimeoutSeconds + slackSeconds()) * 1000,
                 qPrintable(QString::number(connect)));
        QVERIFY2(DbConnection::connectionLost(during.lastError()) ||
                     DbConnection::unreachable(during.lastError()),
                 qPrintable(during.lastError().text()));
        thaw();
        before.close();
        during.close();
    }

    // An UPDATE by id tells a row that is gone from one that already holds the value.
    void updateCountsTheRowsItFound()
    {
        QSqlDatabase db = open(QStringLiteral("found"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("insert into station (namest, comments) values ('x', 'same')")));
        const qint64 uid = q.lastInsertId().toLongLong();
        for (const auto &[id, found] : {std::pair<qint64, int>{uid, 1}, {uid + 1000, 0}}) {
            QVERIFY(q.prepare(QStringLiteral("update station set comments=? where uid=?")));
            q.addBindValue(QStringLiteral("same"));
            q.addBindValue(id);
            QVERIFY(q.exec());
            QCOMPARE(q.numRowsAffected(), found);
        }
        QVERIFY(q.exec(QStringLiteral("delete from station")));
        db.close();
    }

    // The working connection lost under a statement (cut by the server, the server restarted)
    // is opened again by the next statement; a read runs once more, a write does not, and a
    // server that stays away leaves the connection to be opened by a later statement.
    void workConnectionMendsItself()
    {
        WorkConnection connection(nullptr);
        connection.configure(TestDatabase::host(), m_db->name(), QStringLiteral("root"),
                             TestDatabase::rootPassword());
        QVERIFY(connection.open());
        auto id = [&] {
            return connection.exec(QStringLiteral("select connection_id()"),
                                   WorkConnection::Repeatable) &&
                           connection.query()->next()
                       ? connection.query()->value(0).toLongLong()
                       : -1;
        };
        const qint64 first = id();
        QVERIFY(first > 0);

        QSqlQuery kill(m_db->root());
        QVERIFY(kill.exec(QStringLiteral("kill %1").arg(first)));
        const qint64 second = id();
        QVERIFY(second > 0 && second != first);

        restart();
        const qint64 third = id();
        QVERIFY2(third > 0, qPrintable(connection.statementError()));

        // A write that may have reached the server is not repeated; the connection is new.
        kill = QSqlQuery(m_db->root());
        QVERIFY(kill.exec(QStringLiteral("kill %1").arg(third)));
        const QString insert = QStringLiteral("insert into station (namest) values (?)");
        QVERIFY(!connection.exec(insert, {QStringLiteral("once")}, WorkConnection::NotRepeatable));
        // The caller learns that the write may have been done, and why it failed.
        QVERIFY(connection.statementMayHaveRun());
        QVERIFY(DbConnection::connectionLost(connection.statementFailure()));
        auto count = [&](const QString &name) {
            QSqlQuery q(m_db->root());
            q.prepare(QStringLiteral("select count(*) from station where namest=?"));
            q.addBindValue(name);
            return q.exec() && q.next() ? q.value(0).toInt() : -1;
        };
        QCOMPARE(count(QStringLiteral("once")), 0);
        QVERIFY(id() > 0);

        // A restart the program did not see: the connection is made sure of before a write
        // that may not be repeated, which then runs once on the new connection.
        restart();
        QVERIFY(connection.ensureOpen());
        QVERIFY2(connection.exec(insert, {QStringLiteral("after")}, WorkConnection::NotRepeatable),
                 qPrintable(connection.statementError()));
        QVERIFY(!connection.statementMayHaveRun());
        QCOMPARE(count(QStringLiteral("after")), 1);

        // Away: the statement fails with the reason; back: the next one goes through.
        m_db->root().close();
        QString error;
        PrivateServer::RunningAtEnd back{&m_server};
        QVERIFY2(m_server.stop(&error), qPrintable(error));
        QVERIFY(!connection.exec(QStringLiteral("select 1"), WorkConnection::Repeatable));
        QVERIFY(!connection.statementError().isEmpty());
        QVERIFY(!connection.exec(QStringLiteral("select 1"), WorkConnection::Repeatable));
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY2(connection.exec(QStringLiteral("select 1"), WorkConnection::Repeatable),
                 qPrintable(connection.statementError()));
    }

    // A periodic read waits for a frozen server on a thread of its own: the caller's event loop
    // goes on meanwhile, the read ends in a failure within the time-outs, and the next read
    // after the server is back brings the rows.
    void backgroundReadNeverHoldsUpItsCaller()
    {
        WorkConnection connection(nullptr);
        connection.configure(TestDatabase::host(), m_db->name(), QStringLiteral("root"),
                             TestDatabase::rootPassword());
        QVERIFY(connection.open());
        BackgroundRead read(&connection);
        QSignalSpy finished(&read, &BackgroundRead::finished);
        QVector<QVariantList> rows;
        connect(&read, &BackgroundRead::finished,
                [&rows](bool, const QVector<QVariantList> &r, const QString &) { rows = r; });

        QSqlQuery insert(m_db->root());
        QVERIFY(insert.exec(QStringLiteral("insert into station (namest, ip1) values ('семь', 7)")));
        QVERIFY(read.start(QStringLiteral("select ip1, namest from station where namest=?"),
                           {QStringLiteral("семь")}));
        QVERIFY(!read.start(QStringLiteral("select 1"))); // one at a time
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(0).toInt(), 7);
        QCOMPARE(rows.first().value(1).toString(), QStringLiteral("семь"));

        PrivateServer::ThawAtEnd thawAtEnd{&m_server};
        freeze();
        finished.clear();
        QElapsedTimer t;
        t.start();
        QVERIFY(read.start(QStringLiteral("select 1")));
        // It returns at once: within a second on a machine that runs nothing else, elsewhere
        // at least before the read's time-out, which a wait on the caller's thread would cost.
        const qint64 started = t.elapsed();
        qInfo("the read started in %lld ms", started);
        QVERIFY2(started < (perfRun() ? 1000 : DbConnection::readTimeoutSeconds() * 1000),
                 qPrintable(QString::number(started)));
        int beats = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
        heartbeat.start(100);
        QVERIFY(finished.wait((DbConnection::ConnectTimeoutSeconds + 30) * 1000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!finished.first().at(2).toString().isEmpty());
        QVERIFY2(beats >= 5, qPrintable(QString::number(beats)));
        thaw();

        finished.clear();
        QVERIFY(read.start(QStringLiteral("select 2")));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QVERIFY(insert.exec(QStringLiteral("delete from station")));
    }
};

QTEST_MAIN(TestConnectionFaults)
#include "tst_connectionfaults.moc"
