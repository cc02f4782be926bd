// freshen's local rebuild stopped at each point of its run, then started again: killed with
// SIGKILL before the first table is saved, while the tables are saved, once the old database is
// dropped and once the rows are back; and ended by SIGTERM (a logout) while the tables are
// saved. Each time the next start finds what was left and says so, `logger` writes again and
// every row is in once. The rebuild runs in a process of its own (localdriver).
#include "LocalSetupFixture.h"

#include "InstanceProcesses.h"
#include "SignalEnd.h"
#include "StopPoint.h"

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
        QVERIFY(SignalEnd::endBy(driver, signal) >= 0);
        QVERIFY2(SignalEnd::endedBy(driver, signal), SignalEnd::howEnded(driver).constData());
        const QStringList said =
            QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                   Qt::SkipEmptyParts);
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
