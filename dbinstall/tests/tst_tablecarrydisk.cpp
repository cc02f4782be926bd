// The carry-over's run directory on a tiny disk of its own that fills up: the save fails before
// anything could be dropped, and every table saved before it is whole.
#include "CarryFixture.h"
#include "WriteFailure.h"

#include <QFileInfo>
#include <QTest>

using namespace CarryFixture;

class TestTableCarryDisk : public QObject, private Case
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString error = startServer();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void fullDisk()
    {
        QString error;
        QVERIFY2(rebuild(QStringLiteral("utf8mb4"), &error)
                     && fill(TableCarry::tables(), 4, &error),
                 qPrintable(error));
        const QMap<QString, Snapshot> before = snapshots(TableCarry::tables());
        const QString runDir = QDir(WriteFailure::smallDisk()).filePath("zelkondb-carry");
        root();
        TableCarry c(Root, dbPath(), runDir);
        c.setPause(10, nullptr);
        QVERIFY(c.begin());

        // Room for a few tables only.
        QStringList saved;
        {
            WriteFailure::Ballast ballast(WriteFailure::smallDisk(), 1024 * 1024);
            QVERIFY(ballast.isActive());
            int result = 0;
            for (const QString &t : TableCarry::tables()) {
                result = c.save(t);
                if (result < 0) {
                    QCOMPARE(result, int(TableCarry::ExportFailed));
                    QVERIFY2(c.lastError().contains(t), qPrintable(c.lastError()));
                    break;
                }
                QCOMPARE(result, 4);
                saved << t;
            }
            QVERIFY2(result < 0, "the disk never filled");
            QVERIFY(!saved.isEmpty());

            // Nothing at all fits: the manifest cannot record the next table, so it fails too.
            WriteFailure::Ballast rest(WriteFailure::smallDisk(), 0);
            QVERIFY(rest.isActive());
            QCOMPARE(c.save(QStringLiteral("rvsabonents")), int(TableCarry::ExportFailed));
        }
        // No half file anywhere, the server's folder clean, the database as it was.
        for (const QString &name : QDir(runDir).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(name == QLatin1String("manifest") || name.endsWith(QLatin1String(".sql")),
                     qPrintable(name));
        QVERIFY(QDir(dbPath()).entryList({QStringLiteral("*.sql")}).isEmpty());
        for (const QString &t : TableCarry::tables())
            QVERIFY(snapshot(t) == before.value(t));

        // The manifest says what was saved, and those files give their rows back.
        TableCarry check(Root, dbPath(), runDir);
        QVERIFY2(check.resume(), qPrintable(check.lastError()));
        for (const QString &t : TableCarry::tables())
            QCOMPARE(check.savedCount(t), saved.contains(t) ? 4 : 0);
        for (const QString &t : saved) {
            QVERIFY2(exec(QStringLiteral("delete from ") + t, &error), qPrintable(error));
            QVERIFY2(check.restore(t) == 0, qPrintable(check.lastError()));
            QVERIFY(snapshot(t) == before.value(t));
        }
    }
};

ZELKON_SMALL_DISK_TEST_MAIN(QCoreApplication, TestTableCarryDisk, 8 * 1024 * 1024)
#include "tst_tablecarrydisk.moc"
