// The event log's spool files on a disk that fills up: the rows that wait for the server cannot be
// kept on disk, the operator is told why in the log's own box, the write is tried again at its
// own rate, and once there is room again the rows go to disk by themselves, with no new row to
// push them. The test runs itself on a small disk of its own (scripts/smalldisk-run) that holds
// the user's folder; the server is absent. A program that a signal ends while the disk is full
// says truly how many rows were lost, and does not end as if all was well: the test runs itself
// again as that program.
#include "eventlog/EventLogger.h"
#include "eventlog/LogQueue.h"
#include "eventlog/LogSpoolWriter.h"
#include "eventlog/LogSpool.h"

#include "startup/ProgramStart.h"

#include "AskingWindow.h"
#include "PerfRun.h"
#include "WriteFailure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// The number the next new file name of this process would carry: each file the spool writer tried
// to make took one.
int nextFileNumber()
{
    static const QRegularExpression number(QStringLiteral("-(\\d+)\\.spool$"));
    return number.match(LogSpool::newPath()).captured(1).toInt();
}

} // namespace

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

        // Room again: nothing new is handed over, and nobody hurries the spool writer.
        full.release();
        QElapsedTimer freed;
        freed.start();
        QVERIFY2(LogQueue::instance().waitKept(60000, false), "the rows never went to disk");
        qInfo("the rows were on disk %lld ms after the disk had room", freed.elapsed());
        QCOMPARE(keptIds(), ids);
        QTRY_COMPARE(logger.Get_Disk_Box()->text(),
                     QStringLiteral("Сохранение событий журнала на диск возобновлено"));
    }

    // A write that fails is tried again every RetryMs, whether rows keep coming or not, and a
    // try makes one file at most, however many rows wait for it.
    void failedWriteTriedAtItsRate_data()
    {
        QTest::addColumn<bool>("readOnly"); // the folder read-only, else the disk full
        QTest::newRow("disk full") << false;
        QTest::newRow("folder read-only") << true;
    }
    void failedWriteTriedAtItsRate()
    {
        QFETCH(bool, readOnly);
        QString error;
        QVERIFY2(LogSpool::makeFolder(&error), qPrintable(error));
        std::unique_ptr<WriteFailure::Ballast> full;
        std::unique_ptr<WriteFailure::ReadOnlyMount> locked;
        if (readOnly) {
            locked = std::make_unique<WriteFailure::ReadOnlyMount>(LogSpool::folder());
            QVERIFY(locked->isActive());
        } else {
            full = std::make_unique<WriteFailure::Ballast>(WriteFailure::smallDisk(), 0);
            QVERIFY(full->isActive());
        }
        EventLogger logger(nullptr, 4, QStringLiteral("127.0.0.2"), QStringLiteral("zelkondb"),
                           readOnly ? QStringLiteral("Zelkon-ro") : QStringLiteral("Zelkon-full"));
        for (int i = 0; i < 300; ++i)
            logger.Write_Event(1, QStringLiteral("wait-%1").arg(i), 0x401, 2, QString());
        QTRY_VERIFY_WITH_TIMEOUT(logger.Get_Disk_Box() != nullptr, 30000);

        // Five seconds of polling that hands a row over every 50 ms.
        const int first = nextFileNumber();
        QElapsedTimer watched;
        watched.start();
        int handed = 0;
        while (watched.elapsed() < 5000) {
            logger.Write_Event(1, QStringLiteral("poll-%1").arg(++handed), 0x401, 2, QString());
            QTest::qWait(50);
        }
        const qint64 ms = watched.elapsed();
        const int tries = nextFileNumber() - first - 1;
        qInfo("%d tries to make a file in %lld ms, %d rows handed over meanwhile", tries, ms,
              handed);
        QVERIFY2(tries <= int(ms / LogSpoolWriter::RetryMs) + 2, qPrintable(QString::number(tries)));
        QVERIFY2(tries >= 1, "the write was not tried again");
        QVERIFY(!LogQueue::instance().waitKept(0, false));

        // Room again: the rows go to disk at the next try.
        full.reset();
        locked.reset();
        QVERIFY2(LogQueue::instance().waitKept(60000, false), "the rows never went to disk");
        QTRY_COMPARE(logger.Get_Disk_Box()->text(),
                     QStringLiteral("Сохранение событий журнала на диск возобновлено"));
    }

    // SIGTERM with rows waiting and the disk full: the program's own files hold none of them or
    // only those kept before the disk filled. Its last words say which, and it exits with 1.
    void endWithAFullDiskIsNotSilent_data()
    {
        QTest::addColumn<bool>("someKept");
        QTest::addColumn<QString>("said");
        QTest::newRow("full from the start")
            << false
            << "события, ожидавшие записи (3), не сохранены в файлах программы: все они "
               "потеряны";
        QTest::newRow("full after three were kept")
            << true
            << "события, ожидавшие записи, не сохранены в файлах программы: часть из них "
               "потеряна (3 из 6)";
    }
    void endWithAFullDiskIsNotSilent()
    {
        QFETCH(bool, someKept);
        QFETCH(QString, said);
        QDir(LogSpool::folder()).removeRecursively();
        std::unique_ptr<WriteFailure::Ballast> full;
        if (!someKept) {
            full = std::make_unique<WriteFailure::Ballast>(WriteFailure::smallDisk(), 0);
            QVERIFY(full->isActive());
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), someKept ? QStringLiteral("some-kept")
                                                         : QStringLiteral("none-kept")});
        QVERIFY(child.waitForStarted());
        bool ready = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                while (child.canReadLine())
                    ready = ready || child.readLine().trimmed() == "ready";
                return ready || child.state() == QProcess::NotRunning;
            },
            120000));
        QVERIFY(ready);
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY(child.waitForFinished(120000));
        const QString stderrText = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 1, qPrintable(stderrText));
        // The count needs the file's writer within the end's budget; a machine that kept it from
        // its CPU past that (a busy loop on every CPU and more) gets the end's words for rows it
        // cannot count. Only the perf entry, alone on the machine, holds it to the count.
        const QString uncounted = QStringLiteral("события, ожидавшие записи (%1), не дописаны в "
                                                 "файлы программы: сколько из них потеряно, "
                                                 "неизвестно")
                                      .arg(someKept ? 6 : 3);
        qInfo("the end said: %s", qPrintable(stderrText.section(QStringLiteral("лог: "), -1)));
        QVERIFY2(stderrText.contains(said) || (!perfRun() && stderrText.contains(uncounted)),
                 qPrintable(stderrText));
    }
};

// The program that ends by a signal: rows for an absent server, a window that would ask. With
// "some-kept", three rows are on disk before the disk fills, and three more come after; rows
// take many pages, so that none fits in what a page of the file has left.
static int child(int argc, char **argv, bool someKept)
{
    // Full until the program's end is over, which comes after its application object.
    std::unique_ptr<WriteFailure::Ballast> full;
    ProgramStart start(argc, argv);
    AskingWindow window;
    EventLogger logger(&window, 4, QStringLiteral("127.0.0.2"), QStringLiteral("zelkondb"),
                       QStringLiteral("Zelkon-end"));
    const QString large(20000, QChar(0x0436));
    for (int i = 1; i <= 3; ++i)
        logger.Write_Event(1, QStringLiteral("end-%1").arg(i), 0x401, 2, large);
    if (someKept) {
        if (!EventLogger::Wait_Kept(60000))
            return 3;
        full = std::make_unique<WriteFailure::Ballast>(qEnvironmentVariable("XDG_DATA_HOME"), 0);
        if (!full->isActive())
            return 3;
        for (int i = 4; i <= 6; ++i)
            logger.Write_Event(1, QStringLiteral("end-%1").arg(i), 0x401, 2, large);
        // They were tried and failed: from here on only the end could keep them.
        if (LogQueue::instance().waitKept(3000))
            return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return start.exec(window);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, qstrcmp(argv[2], "some-kept") == 0);
    WriteFailure::enterSmallDisk(argc, argv, 1024 * 1024);
    QApplication app(argc, argv);
    TestEventLogDisk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_eventlogdisk.moc"
