// The event log's journal on a disk that fills up: the rows that wait for the server cannot be
// kept on disk, the operator is told why in the log's own box, and once there is room again the
// rows go to disk by themselves, with no new row to push them. The test runs itself on a small
// disk of its own (scripts/smalldisk-run) that holds the user's folder; the server is absent.
#include "eventlog/EventLogger.h"
#include "eventlog/LogQueue.h"
#include "eventlog/LogSpool.h"

#include "WriteFailure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>

class TestEventLogDisk : public QObject
{
    Q_OBJECT
private:
    // The rows of every file of the folder.
    QStringList keptIds()
    {
        QStringList ids;
        const QDir dir(LogSpool::folder());
        for (const QString &name : dir.entryList({QStringLiteral("events-*.spool")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QString group, database, what;
            QVector<LogRow> rows;
            if (LogSpool::decode(file.readAll(), &group, &database, &rows, &what)) {
                for (const LogRow &r : rows)
                    ids << r.id;
            }
        }
        ids.sort();
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(WriteFailure::insideSmallDisk());
        qputenv("XDG_DATA_HOME", WriteFailure::smallDisk().toUtf8());
    }

    // Full from the start: not even the lock of the first file can be made.
    void fullDiskToldAndRetried()
    {
        WriteFailure::Ballast full(WriteFailure::smallDisk(), 0);
        QVERIFY(full.isActive());
        // 127.0.0.2 refuses at once: the rows wait, and only the disk could keep them.
        EventLogger logger(nullptr, 4, QStringLiteral("127.0.0.2"), QStringLiteral("zelkondb"),
                           QStringLiteral("Zelkon-disk"));
        QStringList ids;
        for (int i = 1; i <= 5; ++i) {
            ids << QStringLiteral("full-%1").arg(i);
            logger.Write_Event(1, ids.last(), 0x401, 2, QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(logger.Get_Disk_Box() != nullptr, 30000);
        const QString text = logger.Get_Disk_Box()->text();
        QVERIFY2(text.startsWith(QStringLiteral("События журнала не сохраняются на диске: ")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(": нет места на диске")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("занят")), qPrintable(text));
        QVERIFY(!LogQueue::instance().waitKept(1000, false));

        // Room again: nothing new is handed over, and nobody hurries the journal.
        full.release();
        QElapsedTimer freed;
        freed.start();
        QVERIFY2(LogQueue::instance().waitKept(60000, false), "the rows never went to disk");
        qInfo("the rows were on disk %lld ms after the disk had room", freed.elapsed());
        QCOMPARE(keptIds(), ids);
        QTRY_COMPARE(logger.Get_Disk_Box()->text(),
                     QStringLiteral("Сохранение событий журнала на диск возобновлено"));
    }
};

ZELKON_SMALL_DISK_TEST_MAIN(QApplication, TestEventLogDisk, 1024 * 1024)
#include "tst_eventlogdisk.moc"
