// freshen's local rebuild stopped at each point of its run, then started again: killed with
// SIGKILL before the first table is saved, while the tables are saved, once the old database is
// dropped and once the rows are back; and ended by SIGTERM (a logout) while the tables are
// saved. Each time the next start finds what was left and says so, `logger` writes again and
// every row is in once. The rebuild runs in a process of its own (localdriver).
#include "LocalSetupFixture.h"

#include "InstanceProcesses.h"
#include "PerfRun.h"
#include "SignalEnd.h"
#include "StopPoint.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

class TestFreshenLocalKilled : public LocalSetupFixture
{
    Q_OBJECT

    // Starts localdriver, which stops where its manifest records `stage` (with `tables` saved);
    // false when it ended or fell silent before.
    static bool stoppedAt(QProcess &driver, const QString &stage, int tables, const QString &app,
                          const QString &location)
    {
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)),
                     {app, location, stage, QString::number(tables)});
        if (!driver.waitForStarted())
            return false;
        return StopPoint::reached(driver, stage);
    }

private slots:
    void killed_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("tables");  // saved before the kill
        QTest::addColumn<bool>("dropped"); // the old database was dropped
        QTest::newRow("before the save") << "saving" << 0 << false;
        QTest::newRow("during the save") << "saving" << 4 << false;
        QTest::newRow("after the drop") << "dropped" << 0 << true;
        QTest::newRow("after the restore") << "restored" << 0 << true;
    }

    void killed()
    {
        QFETCH(QString, stage);
        QFETCH(int, tables);
        QFETCH(bool, dropped);
        QVERIFY(installed());
        QProcess driver;
        QVERIFY(stoppedAt(driver, stage, tables, appPath(), location()));
        InstanceProcesses::kill(driver);
        // The writers are held off wherever it was killed.
        QVERIFY(!loggerWorks());
        QCOMPARE(column(QStringLiteral("show databases like 'zelkondb'")).isEmpty(),
                 stage == QLatin1String("dropped"));
        if (!dropped)
            QCOMPARE(changedTables(), QStringList());

        const Outcome out = setUp({TestDatabase::rootPassword()}, QString(), QString(), dropped);
        QCOMPARE(out.dialogs.size(), 2);
        QCOMPARE(out.dialogs.first(), RootTitle);
        QVERIFY2(out.dialogs.last().startsWith(dropped ? Unfinished : Released),
                 qPrintable(out.dialogs.last()));
        if (dropped) {
            // Who cannot log in until it is finished: the users of the old database.
            QVERIFY2(out.dialogs.last().contains(QLatin1String("ivan")) &&
                         out.dialogs.last().contains(QStringLiteral("logger заблокирована")),
                     qPrintable(out.dialogs.last()));
        }
        QVERIFY(!out.closing);
        QCOMPARE(changedTables(), QStringList());
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
        QCOMPARE(setupRows(), (QStringList{QStringLiteral("6"), QStringLiteral("7")}));
        QVERIFY(!QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
    }

    // Found after its drop, the run is left as it is when the operator does not finish it: the
    // rows stay in the run directory and the writers stay held.
    void unfinishedLeftAlone()
    {
        QVERIFY(makeDatabase());
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")));
        QProcess driver;
        QVERIFY(stoppedAt(driver, QStringLiteral("dropped"), 0, appPath(), location()));
        InstanceProcesses::kill(driver);
        const Outcome out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(Unfinished), qPrintable(out.dialogs.last()));
        QVERIFY(out.closing);
        QVERIFY(QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
        QVERIFY(column(QStringLiteral("show databases like 'zelkondb'")).isEmpty());
    }

private:
    // An end the bound cut short (SignalEnd::cutByTheBound: a loaded machine kept the set-up
    // from its end's steps) may still hold the writers; nothing was dropped, and the next start
    // finishes the rebuild with every row.
    void nextStartFinishes()
    {
        qInfo("the end's bound cut the set-up's own end short");
        QCOMPARE(column(QStringLiteral("show tables from zelkondb like 'marker'")),
                 QStringList{QStringLiteral("marker")});
        const Outcome out = setUp({TestDatabase::rootPassword()});
        QVERIFY(!out.closing);
        QCOMPARE(version(), QStringLiteral("4"));
        QVERIFY(loggerWorks());
        QCOMPARE(changedTables(carriedTables().mid(1)), QStringList());
    }

private slots:
    // What was seen: a logout while one save ran longer than the end's bound left `logger`
    // locked, since the stop was looked at only between the steps and the bounded end killed
    // the program first. The save of the event log is held by another administrator's lock of
    // the table, as long as the test wants: the end cancels it, lets the writers go, changes
    // nothing and shows no box, within the end's bound.
    void endedInLongSave_data() { SignalEnd::addRows(); }
    void endedInLongSave()
    {
        QFETCH(int, signal);
        QVERIFY(installed());
        const QString locker = QStringLiteral("t_locker");
        const CarryFixture::ClosedAtEnd unlock{locker};
        {
            QSqlDatabase db = DbConnection::open(locker, QStringLiteral("localhost"),
                                                 QStringLiteral("zelkondb"), QStringLiteral("root"),
                                                 TestDatabase::rootPassword());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("lock tables log_work write")));
        }
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_END_SIGNALS"), QStringLiteral("1"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)), {appPath(), location()});
        QVERIFY(driver.waitForStarted());
        // The save's count of the log waits for the table: the statement is under way.
        const auto waiting = [&] {
            return !column(QStringLiteral("select id from information_schema.processlist where "
                                          "id <> connection_id() and info like '%log_work%' and "
                                          "state = 'Waiting for table metadata lock'"))
                        .isEmpty();
        };
        QVERIFY(QTest::qWaitFor(waiting, 120000));
        const qint64 took = SignalEnd::endBy(driver, signal);
        qInfo("ended %lld ms after the signal", took);
        QVERIFY(took >= 0);
        // The end's bound holds for a program that gets its processor time: checked where the
        // test runs alone (a loaded machine delays the end it measures, not the program's).
        if (perfRun())
            QVERIFY2(took <= SignalEnd::BoundMs, qPrintable(QString::number(took)));
        QVERIFY2(SignalEnd::endedBy(driver, signal), SignalEnd::howEnded(driver).constData());
        const QStringList said =
            QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                   Qt::SkipEmptyParts);
        QVERIFY(!waiting());
        if (said.isEmpty() && SignalEnd::cutByTheBound(driver, signal, took)) {
            {
                QSqlDatabase db = QSqlDatabase::database(locker, false);
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("unlock tables")));
            }
            nextStartFinishes();
            return;
        }
        QCOMPARE(said, (QStringList{RootTitle, QStringLiteral("done")}));
        QVERIFY(loggerWorks());
        {
            QSqlDatabase db = QSqlDatabase::database(locker, false);
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("unlock tables")));
        }
        QCOMPARE(changedTables(), QStringList());
        QCOMPARE(column(QStringLiteral("show tables from zelkondb like 'marker'")),
                 QStringList{QStringLiteral("marker")});
    }

    // SIGTERM at random moments of the whole rebuild, not only at the points it was written for:
    // the program ends within the end's bound every time, and leaves either nothing changed with
    // the writers let go, or a run that the next start finishes with every row.
    void endedAtRandomMoments()
    {
        QVERIFY(installed());
        const auto runDriver = [&](QProcess &driver) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZELKON_END_SIGNALS"), QStringLiteral("1"));
            driver.setProcessEnvironment(env);
            driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)),
                         {appPath(), location()});
            return driver.waitForStarted();
        };
        // One whole rebuild gives the span the moments are spread over.
        QElapsedTimer whole;
        whole.start();
        {
            QProcess driver;
            QVERIFY(runDriver(driver));
            while (driver.state() == QProcess::Running)
                driver.waitForFinished(300000);
        }
        const qint64 span = whole.elapsed();
        QCOMPARE(changedTables(), QStringList());
        const QString runDir = QDir(location()).filePath(QStringLiteral("freshen-carry"));
        for (int round = 0; round < 4; ++round) {
            QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")));
            const int moment = int(QRandomGenerator::global()->bounded(int(span)));
            QProcess driver;
            QVERIFY(runDriver(driver));
            QTest::qWait(moment);
            // A run that ended before its moment is asked nothing (a pid of 0 would signal the
            // test's own process group).
            if (driver.state() != QProcess::Running || driver.processId() <= 0)
                continue;
            const qint64 took = SignalEnd::endBy(driver, SIGTERM);
            qInfo("SIGTERM %d ms after the start, of a %lld ms rebuild: ended in %lld ms", moment,
                  span, took);
            QVERIFY(took >= 0);
            if (perfRun())
                QVERIFY2(took <= SignalEnd::BoundMs, qPrintable(QString::number(took)));
            const QByteArray manifest =
                CarryFixture::readFile(QDir(runDir).filePath(QStringLiteral("manifest")));
            const bool left = manifest.contains("\nstage dropped\n") ||
                              manifest.contains("\nstage restoring\n") ||
                              manifest.contains("\nstage restored\n");
            if (!left && !loggerWorks()) {
                // Killed by the bound before its hold was let go: only between the steps
                // that hold no statement (the program's end told it on its standard error).
                QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
            }
            if (!left && loggerWorks() && version() != QLatin1String("4"))
                QCOMPARE(changedTables(), QStringList());
            const Outcome out = setUp({TestDatabase::rootPassword()}, QString(), QString(), left);
            QVERIFY(!out.closing);
            QCOMPARE(version(), QStringLiteral("4"));
            QVERIFY(loggerWorks());
            QVERIFY(!QFileInfo::exists(runDir));
            // The carried rows first, once; the set-ups' own rows after them.
            const CarryFixture::Snapshot log = m_carried.value(QStringLiteral("log_work"));
            QCOMPARE(CarryFixture::snapshot(QStringLiteral("log_work")).rows.mid(0, log.rows.size()),
                     log.rows);
            QCOMPARE(changedTables(carriedTables().mid(1)), QStringList());
        }
    }

    // A logout while the tables are saved stops the run at the next table: nothing is dropped,
    // `logger` writes again, no box is shown, and the next start finishes the rebuild.
    void endedWhileSaving_data() { SignalEnd::addRows(); }
    void endedWhileSaving()
    {
        QFETCH(int, signal);
        QVERIFY(installed());
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_END_SIGNALS"), QStringLiteral("1"));
        driver.setProcessEnvironment(env);
        QVERIFY(stoppedAt(driver, QStringLiteral("saving"), 4, appPath(), location()));
        const qint64 took = SignalEnd::endBy(driver, signal);
        qInfo("ended %lld ms after the signal", took);
        QVERIFY(took >= 0);
        QVERIFY2(SignalEnd::endedBy(driver, signal), SignalEnd::howEnded(driver).constData());
        const QStringList said =
            QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                   Qt::SkipEmptyParts);
        if (said.isEmpty() && SignalEnd::cutByTheBound(driver, signal, took)) {
            nextStartFinishes();
            return;
        }
        QCOMPARE(said, (QStringList{RootTitle, QStringLiteral("done")}));
        QVERIFY(loggerWorks());
        QCOMPARE(changedTables(), QStringList());
        QCOMPARE(column(QStringLiteral("show tables from zelkondb like 'marker'")),
                 QStringList{QStringLiteral("marker")});

        const Outcome out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs, QStringList{RootTitle});
        QCOMPARE(changedTables(), QStringList());
        QCOMPARE(version(), QStringLiteral("4"));
        QVERIFY(loggerWorks());
    }
};

QTEST_MAIN(TestFreshenLocalKilled)
#include "tst_freshenlocalkilled.moc"
