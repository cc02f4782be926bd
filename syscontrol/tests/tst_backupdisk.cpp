#include "BackupCreator.h"

#include "platform/Registry.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"
#include "WriteFailure.h"

#include "BackupTestSupport.h"

#include <QTest>

namespace {
// Room for the small files of a case; the dump of every database is far larger.
constexpr qint64 diskBytes = 16 * 1024 * 1024;
} // namespace

// The backup path on a tiny disk that fills while the backup is written: the dump is made on
// the server of the test's own, the file goes to the full disk.
class TestBackupDisk : public StartupTestCase
{
    Q_OBJECT
public:
    TestBackupDisk() : StartupTestCase(QStringLiteral("backupdisk"), StartupFixture::Zelkondb) {}

private slots:
    // One box names the step that failed, the old file stays as it was and nothing is left
    // beside it; with room again, the same backup is written.
    void fullDisk()
    {
        QVERIFY(!WriteFailure::smallDisk().isEmpty());
        QVERIFY(Registry::setValue("MySQL AB/MySQL Server 5.6", "Location",
                                   TestDatabase::clientPrefix()));
        QTemporaryDir programDir;
        QVERIFY(writeFile(programDir.filePath("Zelkon"), "the launcher"));
        const QDir disk(WriteFailure::smallDisk());
        const QString path = disk.filePath("old.vault");
        QVERIFY(writeFile(path, "the old backup"));

        ModalAnswerer answerer;
        Dialog dialog("root", TestDatabase::rootPassword(), programDir.path(), path, true, false);
        {
            WriteFailure::Ballast ballast(disk.path(), 64 * 1024);
            QVERIFY(ballast.isActive());
            QVERIFY(!dialog.create());
        }
        QVERIFY(dialog.d.isVisible());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().value(0).title, QStringLiteral("Резервн. копирование"));
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("Ошибка записи 4"));
        QCOMPARE(readFile(path), QByteArray("the old backup"));
        QCOMPARE(disk.entryList({"*.vault*"}, QDir::Files), QStringList{"old.vault"});

        answerer.clear();
        QVERIFY2(dialog.create(), qPrintable(boxes(answerer).join('\n')));
        QVERIFY(readFile(path).size() > 64 * 1024);
    }
};

ZELKON_SMALL_DISK_TEST_MAIN(QApplication, TestBackupDisk, diskBytes)
#include "tst_backupdisk.moc"
