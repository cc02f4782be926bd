// dbinstall's upgrade killed with SIGKILL late in its run: while the new database is made
// (tablespaces discarded; the shipped table files copied, not imported), while the carried
// rows come back, and before and after the accounts are made. Each time the next run takes the
// job up again and ends with every row, lock state and account; damaged files in the run
// directory are refused and lose nothing. On a server of the test's own. (tst_dbinstallresume
// kills it at the earlier stages.)
#include "BuildPaths.h"
#include "UpgradeFixture.h"

class TestDbInstallKilled : public UpgradeCase
{
    Q_OBJECT
private slots:
    void killedLate_data()
    {
        stageRows();
        QTest::newRow("dropped with the new tablespaces discarded")
            << 27 << QByteArray("dropped") << false;
        QTest::newRow("dropped with the shipped table files copied but not imported")
            << 28 << QByteArray("dropped") << false;
        QTest::newRow("restoring with seven tables back") << 36 << QByteArray("restoring") << false;
        QTest::newRow("restored before locks and accounts")
            << 43 << QByteArray("restored") << false;
        QTest::newRow("accounts made before the check") << 46 << QByteArray("restored") << false;
    }

    void killedLate() { killedAtStage(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN))); }

    // A resumed run whose run directory holds a saved table that its manifest does not name, or
    // names as empty, finishes the database all the same: Version says so, and each such file
    // is kept beside the installation and named.
    void strayFileKeptAside()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        QVERIFY(killedAt(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), 36));
        const QByteArray stray("rows of another run\n");
        QVERIFY(CarryFixture::writeFile(QDir(m_runDir).filePath(QStringLiteral("rvsusers_old.sql")),
                                        stray));
        // A table the manifest names as empty beside a file of its name: nothing of the file
        // is restored, and it is kept and named all the same, never deleted.
        const QString manifestPath = QDir(m_runDir).filePath(QStringLiteral("manifest"));
        QByteArray manifest = CarryFixture::readFile(manifestPath);
        const int line = manifest.indexOf("\nrvsabonents ") + 1;
        QVERIFY(line > 0);
        manifest.replace(line, manifest.indexOf('\n', line) - line, "rvsabonents 0 0 -");
        QVERIFY(CarryFixture::writeFile(manifestPath, manifest));
        const QByteArray empty("1\tстроки таблицы, названной пустой\n");
        QVERIFY(CarryFixture::writeFile(QDir(m_runDir).filePath(QStringLiteral("rvsabonents.sql")),
                                        empty));
        bool closed = false;
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed, {}, {}, true);
        const QStringList kept = QDir(m_location->path())
                                     .entryList({QStringLiteral("zelkondb-carry-*-rvsusers_old.sql.stray")});
        QCOMPARE(kept.size(), 1);
        const QString aside = m_location->filePath(kept.first());
        const QStringList keptEmpty = QDir(m_location->path())
                                          .entryList({QStringLiteral("zelkondb-carry-*-rvsabonents.sql.stray")});
        QCOMPARE(keptEmpty.size(), 1);
        const QString emptyAside = m_location->filePath(keptEmpty.first());
        QCOMPARE(boxes.size(), 3);
        QVERIFY2(boxes.first().startsWith(resumedBox()), qPrintable(boxes.first()));
        QVERIFY2(boxes.at(1).startsWith(skippedBox()), qPrintable(boxes.at(1)));
        QCOMPARE(boxes.at(2),
                 QStringLiteral("Настройка соединения|В каталоге переноса были сохранённые "
                                "таблицы, которых нет в журнале переноса или которые он называет "
                                "пустыми; БД установлена без них, файлы сохранены как: ") +
                     emptyAside + QStringLiteral(", ") + aside);
        QVERIFY(closed);
        QCOMPARE(CarryFixture::readFile(aside), stray);
        QCOMPARE(CarryFixture::readFile(emptyAside), empty);
        // Nothing came from it: the table is as the new database made it.
        QVERIFY(CarryFixture::snapshot(QStringLiteral("rvsabonents")).rows.isEmpty());
        for (const QString &t : TableCarry::tables()) {
            if (t != QLatin1String("rvsabonents"))
                QVERIFY2(CarryFixture::snapshot(t) == m_before.value(t), qPrintable(t));
        }
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(m_runDir));
        QVERIFY(loggerWorks());
    }

    // A run killed once the old database is dropped leaves the rows in its run directory only.
    // A damaged manifest there is refused before anything changes; a damaged saved file keeps
    // its table from coming back, and the run ends unfinished with the file kept. Mended, the
    // next run finishes.
    void damagedRunFiles()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        QVERIFY(killedAt(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), 23));
        const QString manifestPath = QDir(m_runDir).filePath(QStringLiteral("manifest"));
        const QString stationPath = QDir(m_runDir).filePath(QStringLiteral("station.sql"));
        const QByteArray manifest = CarryFixture::readFile(manifestPath);
        const QByteArray station = CarryFixture::readFile(stationPath);
        QVERIFY(!manifest.isEmpty() && !station.isEmpty());

        QVERIFY(CarryFixture::writeFile(manifestPath, manifest.left(manifest.size() - 1)));
        bool closed = true;
        QStringList boxes = install(TestDatabase::rootPassword(), &closed);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Настройка соединения|Журнал переноса ")),
                 qPrintable(boxes.first()));
        QVERIFY(!closed);
        QCOMPARE(CarryFixture::readFile(stationPath), station);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));

        QVERIFY(CarryFixture::writeFile(manifestPath, manifest));
        QByteArray damaged = station;
        damaged[damaged.size() / 2] = char(damaged.at(damaged.size() / 2) ^ 0x20);
        QVERIFY(CarryFixture::writeFile(stationPath, damaged));
        boxes = install(TestDatabase::rootPassword(), &closed, {}, {}, true);
        QVERIFY(!closed);
        QVERIFY2(boxes.first().startsWith(resumedBox()), qPrintable(boxes.first()));
        QVERIFY2(boxes.contains(QStringLiteral("1|Ошибка данных 5. Код ошибки: 6")),
                 qPrintable(boxes.join(QLatin1Char('\n'))));
        QVERIFY2(boxes.last().startsWith(QStringLiteral("Настройка соединения|Установка не "
                                                        "завершена: ")),
                 qPrintable(boxes.last()));
        QCOMPARE(CarryFixture::readFile(stationPath), damaged);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));

        QVERIFY(CarryFixture::writeFile(stationPath, station));
        rerunFinishes();
    }

    // A run killed once the old database is dropped, taken up with the shipped set of another
    // release whose event log lacks a column: refused before anything is built, naming the
    // table, the saved rows kept as they were. With its own release's set the next run finishes.
    void resumedRunChecksTheColumns()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        QVERIFY(killedAt(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), 23));
        const QString manifestPath = QDir(m_runDir).filePath(QStringLiteral("manifest"));
        const QByteArray manifest = CarryFixture::readFile(manifestPath);
        const QByteArray release = anotherRelease(
            CarryFixture::readFile(QDir(shipped()).filePath(QStringLiteral("base.sql"))),
            {"  deskribe        MEDIUMTEXT,\n", ""});
        QVERIFY(!release.isEmpty());
        // The fixture's own set (its trap table ships rows), kept to be put back.
        QTemporaryDir own;
        for (const QString &name : QDir(shipped()).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(shipped()).filePath(name), own.filePath(name)));
        QVERIFY2(shipScript(release, &error), qPrintable(error));

        bool closed = true;
        const QStringList boxes = install(TestDatabase::rootPassword(), &closed, {}, {}, true);
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.first().startsWith(resumedBox()), qPrintable(boxes.first()));
        QCOMPARE(boxes.last(), QStringLiteral("Настройка ПО|Установка прервана, БД не "
                                              "изменена. Строки таблицы log_work не "
                                              "переносятся в новую БД: нет столбца "
                                              "deskribe"));
        QVERIFY(!closed);
        QVERIFY(!databases().contains(QStringLiteral("zelkondb")));
        QCOMPARE(CarryFixture::readFile(manifestPath), manifest);
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("0"));

        QVERIFY(restoreShipped(own.path()));
        rerunFinishes();
    }
};

QTEST_MAIN(TestDbInstallKilled)
#include "tst_dbinstallkilled.moc"
