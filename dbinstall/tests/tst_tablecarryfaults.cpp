// The carry-over under faults, on a server of the test's own: the connection cut by the server
// and the carrying process killed with SIGKILL after each file. After each fault no saved row is
// lost, the manifest says what was done, and a rerun finishes the job.
#include "BuildPaths.h"
#include "CarryFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace CarryFixture;

class TestTableCarryFaults : public QObject, private Case
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString error = startServer();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() { QVERIFY(newRun()); }

    // The connection cut between save and restore (root's KILL): the restore fails, the rows
    // stay in the run directory and the manifest says so; a new connection finishes the job.
    void connectionCut()
    {
        const QMap<QString, Snapshot> before = filledDatabase();
        auto c = carry();
        QVERIFY(c->begin());
        QCOMPARE(c->save(QStringLiteral("rvsmap")), 4);
        QVERIFY(c->setStage(TableCarry::Dropped));
        QString error;
        QVERIFY2(exec(QStringLiteral("delete from rvsmap"), &error), qPrintable(error));

        QString victim;
        {
            QSqlQuery id(root());
            QVERIFY(id.exec(QStringLiteral("select connection_id()")) && id.next());
            victim = id.value(0).toString();
        }
        {
            QSqlDatabase killer = DbConnection::open(
                QStringLiteral("killer"), QStringLiteral("localhost"), QString(),
                QStringLiteral("root"), TestDatabase::rootPassword());
            QSqlQuery k(killer);
            QVERIFY2(k.exec(QStringLiteral("kill connection ") + victim),
                     qPrintable(k.lastError().text()));
            killer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("killer"));

        const int cut = c->restore(QStringLiteral("rvsmap"));
        QVERIFY2(cut == TableCarry::EmptyFailed || cut == TableCarry::LoadFailed,
                 qPrintable(QString::number(cut)));
        QVERIFY(QFileInfo::exists(c->filePath(QStringLiteral("rvsmap"))));
        QVERIFY(readFile(c->manifestPath()).contains("rvsmap 4 "));
        QVERIFY(!readFile(c->manifestPath()).contains("restored"));

        {
            QSqlDatabase dead = QSqlDatabase::database(Root, false);
            dead.close();
        }
        auto resumed = carry();
        QVERIFY(resumed->resume());
        QVERIFY2(resumed->restore(QStringLiteral("rvsmap")) == 0, qPrintable(resumed->lastError()));
        QVERIFY(snapshot(QStringLiteral("rvsmap")) == before.value(QStringLiteral("rvsmap")));
    }

    // The process killed with SIGKILL after each file, saving and then restoring: every run
    // leaves a manifest that reads, whose saved tables have their files whole, and a rerun
    // finishes with every row back.
    void killedAfterEachFile()
    {
        const QMap<QString, Snapshot> before = filledDatabase();
        const QStringList all = TableCarry::tables();
        const auto runDriver = [&](const QString &what, int killAfter, QStringList *lines) {
            QProcess driver;
            driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver.start(BuildPaths::built(QStringLiteral(CARRYDRIVER_BIN)),
                         {what, dbPath(), m_runDir});
            QElapsedTimer clock;
            clock.start();
            if (!driver.waitForStarted()) {
                qWarning("%s: the driver did not start: %s", qPrintable(what),
                         qPrintable(driver.errorString()));
                return false;
            }
            while (driver.state() == QProcess::Running || driver.canReadLine()) {
                if (!driver.canReadLine() && !driver.waitForReadyRead(30000) &&
                    driver.state() == QProcess::Running) {
                    qWarning("%s: no line for 30 s after %lld ms, %d lines", qPrintable(what),
                             clock.elapsed(), int(lines->size()));
                    return false;
                }
                while (driver.canReadLine()) {
                    *lines << QString::fromUtf8(driver.readLine()).trimmed();
                    if (lines->size() == killAfter) {
                        ::kill(pid_t(driver.processId()), SIGKILL);
                        driver.waitForFinished();
                        return true;
                    }
                }
            }
            driver.waitForFinished();
            if (driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0)
                qWarning("%s: the driver ended with %d after %lld ms", qPrintable(what),
                         driver.exitCode(), clock.elapsed());
            return driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
        };

        for (int k = 1; k <= all.size(); ++k) {
            QStringList lines;
            QVERIFY(runDriver(QStringLiteral("save"), k, &lines));
            auto check = carry();
            QVERIFY2(check->resume(), qPrintable(check->lastError()));
            for (int i = 0; i < k; ++i) {
                QCOMPARE(lines.at(i), all.at(i) + QStringLiteral(" 4"));
                QCOMPARE(check->savedCount(all.at(i)), 4);
                QVERIFY(QFileInfo::exists(check->filePath(all.at(i))));
            }
        }
        QStringList lines;
        QVERIFY(runDriver(QStringLiteral("save"), -1, &lines));
        QCOMPARE(lines.size(), all.size());
        for (const QString &t : all)
            QVERIFY(snapshot(t) == before.value(t)); // saving changed nothing

        QString error;
        QVERIFY2(rebuild(QStringLiteral("utf8mb4"), &error), qPrintable(error));
        // Each run restores at least one more table before it is killed, until one finishes and
        // removes the run directory.
        for (int run = 0; run <= all.size() && QFileInfo::exists(m_runDir); ++run) {
            QStringList restored;
            QVERIFY(runDriver(QStringLiteral("restore"), 1, &restored));
            QVERIFY2(restored.value(0) == QLatin1String("done")
                         || restored.value(0).endsWith(QLatin1String(" 0")),
                     qPrintable(restored.value(0)));
        }
        for (const QString &t : all)
            QVERIFY2(snapshot(t) == before.value(t), qPrintable(t));
        QVERIFY(!QFileInfo::exists(m_runDir));
    }
};

QTEST_GUILESS_MAIN(TestTableCarryFaults)
#include "tst_tablecarryfaults.moc"
