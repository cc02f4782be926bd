// dbinstall's upgrade interrupted before its new database is built: the installing process
// killed with SIGKILL while it saves, once all is saved and once the old database is dropped;
// its connection cut by the server, and the server stopped, while it restores. Each time the next run takes the job
// up again and ends with every row, lock state and account. On a server of the test's own.
// (tst_dbinstallkilled kills it at the later stages.)
#include "BuildPaths.h"
#include "SignalEnd.h"
#include "UpgradeFixture.h"

#include <QScopeGuard>

class TestDbInstallResume : public UpgradeCase
{
    Q_OBJECT

private slots:
    void killedEarly_data()
    {
        stageRows();
        QTest::newRow("saving before the first table") << 8 << QByteArray("saving") << true;
        QTest::newRow("saving with six tables saved") << 14 << QByteArray("saving") << true;
        QTest::newRow("saved before the drop") << 22 << QByteArray("saved") << true;
        QTest::newRow("dropped with the database gone") << 23 << QByteArray("dropped") << false;
    }

    void killedEarly() { killedAtStage(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN))); }

    // A logout while the tables are saved stops the run at the next table: nothing is dropped,
    // the event log's writers write again, the version is given back, and no box is shown. The
    // next run upgrades.
    void endedWhileSaving_data() { SignalEnd::addRows(); }
    void endedWhileSaving()
    {
        QFETCH(int, signal);
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_END_SIGNALS"), QStringLiteral("1"));
        driver.setProcessEnvironment(env);
        driver.start(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), {QStringLiteral("14")});
        QVERIFY(driver.waitForStarted());
        QVERIFY(StopPoint::reached(driver, QStringLiteral("14")));
        QVERIFY(!loggerWorks());
        const qint64 took = SignalEnd::endBy(driver, signal);
        qInfo("ended %lld ms after the signal", took);
        QVERIFY(took >= 0);
        QVERIFY2(SignalEnd::endedBy(driver, signal), SignalEnd::howEnded(driver).constData());
        const QByteArray said = driver.readAllStandardOutput();
        if (said.isEmpty() && SignalEnd::cutByTheBound(driver, signal, took)) {
            // A loaded machine kept the run from its end's steps: the bound ended it, maybe
            // still holding the writers (the next run then lets them go, and says so). Nothing
            // was dropped, and the next run finishes.
            qInfo("the end's bound cut the run's own end short");
            for (const QString &t : TableCarry::tables())
                QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
            rerunFinishes(!loggerWorks());
            return;
        }
        // No box: an end asks nothing.
        QCOMPARE(said, QByteArray("done\n"));
        QVERIFY(loggerWorks());
        verifyUntouched();
        rerunFinishes(false);
    }

    // Root's KILL of the installing connection before the 13th carried table is restored: that
    // table and the next fail with the emptying's code, the run ends unfinished with the rows
    // kept in the run directory, and the next run restores them.
    void restoreConnectionCut()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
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

    // The server stopped while the carried rows come back: each later step fails with its box,
    // the run ends unfinished, and with the server back the next run finishes.
    void serverStoppedWhileRestoring()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        bool closed = true;
        // A check that fails while the server is down leaves it running for the next case.
        bool down = false;
        const auto restart = qScopeGuard([this, &down] {
            QString ignored;
            if (down && !m_server.start(&ignored))
                qWarning("the server did not start again: %s", qPrintable(ignored));
        });
        const QStringList stopped =
            install(TestDatabase::rootPassword(), &closed, [this, &down](MainWindow &w) {
                MainWindowTestAccess access(w);
                QObject::connect(access.progressBar(), &QProgressBar::valueChanged,
                                 [this, &down](int v) {
                    QString error;
                    if (v == 28 + 8) {
                        down = true;
                        QVERIFY2(m_server.stop(&error), qPrintable(error));
                    }
                });
            });
        QVERIFY(!closed);
        for (int k = 8; k <= 14; ++k)
            QVERIFY2(stopped.contains(QStringLiteral("1|Ошибка данных %1. Код ошибки: 5").arg(k)),
                     qPrintable(stopped.join(QLatin1Char('\n'))));
        QVERIFY2(stopped.last().startsWith(QStringLiteral("Настройка соединения|Установка не "
                                                          "завершена: ")),
                 qPrintable(stopped.last()));
        QVERIFY2(m_server.start(&error), qPrintable(error));
        down = false;
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));
        rerunFinishes();
    }
};

QTEST_MAIN(TestDbInstallResume)
#include "tst_dbinstallresume.moc"
