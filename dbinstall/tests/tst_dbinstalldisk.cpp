// dbinstall's upgrade with its installation folder (and so its run directory) on a tiny disk of
// its own that fills up: the run stops before anything is dropped, and once there is room again
// the next run finishes without a lost row. On a server of the test's own.
#include "UpgradeFixture.h"
#include "WriteFailure.h"

class TestDbInstallDisk : public UpgradeCase
{
    Q_OBJECT
private slots:
    // The installation on the tiny disk.
    void init() { QVERIFY(newInstallation(WriteFailure::smallDisk())); }

    void fullDisk_data()
    {
        // The room left on the disk, the one box of the stopped run, and whether the next run
        // finds an interrupted one.
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("resumed");
        // The room the carried tables need is measured before anything is saved.
        const QString noRoom = QStringLiteral("Настройка ПО|Установка прервана, БД не изменена. "
                                              "Недостаточно места для переноса таблиц в ");
        QTest::newRow("no room for the manifest") << qint64(0) << noRoom << false;
        QTest::newRow("room for a few tables") << qint64(1024 * 1024) << noRoom << false;
    }

    void fullDisk()
    {
        QFETCH(qint64, room);
        QFETCH(QString, box);
        QFETCH(bool, resumed);
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        bool closed = true;
        {
            WriteFailure::Ballast ballast(WriteFailure::smallDisk(), room);
            QVERIFY(ballast.isActive());
            const QStringList boxes = install(TestDatabase::rootPassword(), &closed);
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().startsWith(box), qPrintable(boxes.first()));
            QVERIFY2(boxes.first().contains(m_location->path()), qPrintable(boxes.first()));
            QVERIFY(!closed);
        }
        verifyUntouched();
        rerunFinishes(resumed);
    }
};

ZELKON_SMALL_DISK_TEST_MAIN(QApplication, TestDbInstallDisk, 32 * 1024 * 1024)
#include "tst_dbinstalldisk.moc"
