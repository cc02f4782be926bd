// dbinstall's upgrade interrupted: the installing process killed with SIGKILL at each stage of
// its run, and its connection cut by the server while it restores. Each time the next run takes
// the job up again and ends with every row, lock state and account. On a server of the test's
// own.
#include "InstanceProcesses.h"
#include "UpgradeFixture.h"

class TestDbInstallResume : public QObject, private UpgradeCase
{
    Q_OBJECT

    // Runs the driver until its progress bar shows `stopAt`, then kills it outright. False when
    // it ended or fell silent before.
    bool killedAt(int stopAt)
    {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(UPGRADEDRIVER_BIN), {QString::number(stopAt)});
        if (!driver.waitForStarted())
            return false;
        const QByteArray wanted = "at " + QByteArray::number(stopAt);
        QByteArray said;
        while (driver.state() == QProcess::Running || driver.canReadLine()) {
            if (!driver.canReadLine() && !driver.waitForReadyRead(120000))
                break;
            while (driver.canReadLine()) {
                const QByteArray line = driver.readLine().trimmed();
                said += line + '\n';
                if (line == wanted) {
                    InstanceProcesses::kill(driver);
                    return driver.exitStatus() == QProcess::CrashExit;
                }
            }
        }
        InstanceProcesses::kill(driver);
        qWarning("the driver never reached %d:\n%s", stopAt, said.constData());
        return false;
    }

    QByteArray manifestStage()
    {
        const QList<QByteArray> lines =
            CarryFixture::readFile(QDir(m_runDir).filePath(QStringLiteral("manifest")))
                .split('\n');
        return lines.value(1);
    }

private slots:
    void initTestCase()
    {
        const QString error = prepare();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() { QVERIFY(newInstallation()); }

    void cleanup()
    {
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }

    void killedAtEachStage_data()
    {
        // The progress value the run is killed at (the step before it done), the stage its
        // manifest then records, and whether the old database is still there.
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QByteArray>("stage");
        QTest::addColumn<bool>("oldDatabase");
        QTest::newRow("saving, six tables saved") << 14 << QByteArray("saving") << true;
        QTest::newRow("saved, accounts dropped") << 22 << QByteArray("saved") << true;
        QTest::newRow("dropped, database gone") << 23 << QByteArray("dropped") << false;
        QTest::newRow("dropped, tablespaces of the new one discarded")
            << 27 << QByteArray("dropped") << false;
        QTest::newRow("restoring, seven tables back") << 36 << QByteArray("restoring") << false;
        QTest::newRow("restored, before locks and accounts")
            << 43 << QByteArray("restored") << false;
        QTest::newRow("accounts made, before the check") << 46 << QByteArray("restored") << false;
    }

    void killedAtEachStage()
    {
        QFETCH(int, stopAt);
        QFETCH(QByteArray, stage);
        QFETCH(bool, oldDatabase);
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        {
            // The killed run must be free to drop the database.
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }

        QVERIFY(killedAt(stopAt));
        QCOMPARE(manifestStage(), QByteArray("stage ") + stage);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));
        if (oldDatabase) {
            for (const QString &t : TableCarry::tables())
                QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
        }
        rerunFinishes();
    }

    // Root's KILL of the installing connection before the 13th carried table is restored: that
    // table and the next fail with the emptying's code, the run ends unfinished with the rows
    // kept in the run directory, and the next run restores them.
    void restoreConnectionCut()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        bool closed = true;
        const QStringList cut =
            install(TestDatabase::rootPassword(), &closed, [](MainWindow &w) {
                MainWindowTestAccess access(w);
                QObject::connect(access.progressBar(), &QProgressBar::valueChanged, [access](int v) {
                    if (v != 28 + 13)
                        return;
                    QSqlQuery id(access.connection());
                    QVERIFY(id.exec(QStringLiteral("select connection_id()")) && id.next());
                    QSqlQuery kill(CarryFixture::root());
                    QVERIFY2(kill.exec(QStringLiteral("kill connection ") + id.value(0).toString()),
                             qPrintable(kill.lastError().text()));
                });
            });
        QVERIFY(!closed);
        QVERIFY2(cut.contains(QStringLiteral("1|Ошибка данных 13. Код ошибки: 5"))
                     && cut.contains(QStringLiteral("1|Ошибка данных 14. Код ошибки: 5")),
                 qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY2(cut.last().startsWith(QStringLiteral("Настройка соединения|Установка не "
                                                      "завершена: ")),
                 qPrintable(cut.last()));
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));
        // The first twelve are back already.
        for (int k = 0; k < 12; ++k) {
            const QString &t = TableCarry::tables().at(k);
            QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
        }
        QVERIFY(QFileInfo::exists(
            QDir(m_runDir).filePath(TableCarry::tables().at(12) + QStringLiteral(".sql"))));

        rerunFinishes();
    }
};

QTEST_MAIN(TestDbInstallResume)
#include "tst_dbinstallresume.moc"
