// dbinstall's upgrade while a program of the suite writes the event log: the program's writer
// (with its spool file on disk) hands a row over every 20 ms from before the run until after it,
// and every row it handed over is in the new database once, whatever moment of the rebuild it
// came at. The upgrade runs in a process of its own (upgradedriver), as it does beside a
// running program. On a server of the test's own.
#include "BuildPaths.h"
#include "UpgradeFixture.h"
#include "db/DbAccounts.h"
#include "eventlog/EventLogger.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

class TestDbInstallLog : public UpgradeCase
{
    Q_OBJECT
private slots:
    void everyRowOfARunningWriterOnce()
    {
        QString error;
        // The set-up installation, its `logger` as the programs find it.
        QVERIFY2(upgradeFixture(&error), qPrintable(error));

        EventLogger writer(nullptr, EventLogger::Monitor, QStringLiteral("localhost"),
                           QStringLiteral("zelkondb"));
        qint64 sent = 0;
        QTimer tick;
        tick.setInterval(20);
        connect(&tick, &QTimer::timeout, [&] {
            writer.Write_Event(0, QString(), 0x004, quint64(sent),
                               QStringLiteral("writer %1").arg(sent));
            ++sent;
        });
        tick.start();
        // The writer is at work on the old database before the run begins.
        QTRY_VERIFY_WITH_TIMEOUT(sent >= 25, 60000);
        QVERIFY(EventLogger::Wait_Written(60000));

        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&driver, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        driver.start(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), QStringList());
        QVERIFY(driver.waitForStarted());
        // The run goes on as long as it takes; the test waits while it works.
        while (finished.isEmpty())
            QVERIFY2(finished.wait(300000) || driver.state() != QProcess::Running,
                     "the upgrade did not end");
        const qint64 sentDuringRun = sent;
        const QByteArray said = driver.readAllStandardOutput();
        QVERIFY2(said.endsWith("done\n"), said.constData());
        QVERIFY2(said.contains("box " + skippedBox().toUtf8()), said.constData());
        // And after it.
        QTRY_VERIFY_WITH_TIMEOUT(sent >= sentDuringRun + 25, 60000);
        tick.stop();
        QVERIFY(EventLogger::Wait_Written(120000));

        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        // The fixture's rows, and each row handed over once.
        QCOMPARE(column(CarryFixture::root(),
                        QStringLiteral("select count(*) from log_work where num_po = 3"))
                     .value(0),
                 QStringLiteral("1000"));
        const QStringList copies = column(
            CarryFixture::root(),
            QStringLiteral("select concat(value_event, 'x', count(*)) from log_work where "
                           "num_po = 4 and deskribe like 'writer %' group by value_event "
                           "order by value_event"));
        QStringList expected;
        for (qint64 i = 0; i < sent; ++i)
            expected << QStringLiteral("%1x1").arg(i);
        QStringList missing, twice;
        for (qint64 i = 0; i < sent; ++i) {
            if (!copies.contains(QStringLiteral("%1x1").arg(i)))
                (copies.filter(QRegularExpression(QStringLiteral("^%1x").arg(i))).isEmpty()
                     ? missing
                     : twice)
                    << QString::number(i);
        }
        QVERIFY2(missing.isEmpty() && twice.isEmpty(),
                 qPrintable(QStringLiteral("%1 rows handed over; missing: %2; twice: %3")
                                .arg(sent)
                                .arg(missing.join(QLatin1Char(' ')), twice.join(QLatin1Char(' ')))));
        QCOMPARE(copies, expected);
    }
};

QTEST_MAIN(TestDbInstallLog)
#include "tst_dbinstalllog.moc"
