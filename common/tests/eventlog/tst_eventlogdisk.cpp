// The event log's journal on a disk that fills up: the rows that wait for the server cannot be
// kept on disk, the operator is told why in the log's own box, and once there is room again the
// rows go to disk by themselves, with no new row to push them. The test runs itself on a small
// disk of its own (scripts/smalldisk-run) that holds the user's folder; the server is absent. A
// program that a signal ends while the disk is full says that rows were lost, and does not end
// as if all was well: the test runs itself again as that program.
#include "eventlog/EventLogger.h"
#include "eventlog/LogQueue.h"
#include "eventlog/LogSpool.h"

#include "startup/ProgramStart.h"

#include "AskingWindow.h"
#include "WriteFailure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>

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

    // SIGTERM with rows waiting and the disk full: neither a file for the next program nor the
    // program's own files can hold them.
    void endWithAFullDiskIsNotSilent()
    {
        WriteFailure::Ballast full(WriteFailure::smallDisk(), 0);
        QVERIFY(full.isActive());
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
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
        const QString said = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() != 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("часть из них потеряна")), qPrintable(said));
    }
};

// The program that ends by a signal: rows for an absent server, a window that would ask.
static int child(int argc, char **argv)
{
    ProgramStart start(argc, argv);
    AskingWindow window;
    EventLogger logger(&window, 4, QStringLiteral("127.0.0.2"), QStringLiteral("zelkondb"),
                       QStringLiteral("Zelkon-end"));
    for (int i = 1; i <= 3; ++i)
        logger.Write_Event(1, QStringLiteral("end-%1").arg(i), 0x401, 2, QString());
    std::printf("ready\n");
    std::fflush(stdout);
    return start.exec(window);
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    WriteFailure::enterSmallDisk(argc, argv, 1024 * 1024);
    QApplication app(argc, argv);
    TestEventLogDisk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_eventlogdisk.moc"
