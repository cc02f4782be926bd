#include "BuildPaths.h"
#include "WriteFailure.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const qint64 diskBytes = 64 * 1024;

QString script(const char *name)
{
    return BuildPaths::source(QStringLiteral("scripts/") + QLatin1String(name));
}

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run run(const QStringList &args)
{
    QProcess p;
    p.start(script("smalldisk-run"), args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Flushed before the commit: Qt's QSaveFile commits a file whose buffered tail failed to write.
bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush()
           && f.commit();
}

} // namespace

// The small disk fills as a real disk does, for this process and for the processes it starts,
// and no one outside sees it.
class TestSmallDisk : public QObject
{
    Q_OBJECT
private slots:
    void ownTmpfsOfTheAskedSize()
    {
        QVERIFY(WriteFailure::insideSmallDisk());
        const QString disk = WriteFailure::smallDisk();
        QVERIFY(!disk.isEmpty());
        QStorageInfo info(disk);
        QCOMPARE(info.rootPath(), disk);
        QCOMPARE(info.fileSystemType(), QByteArray("tmpfs"));
        QCOMPARE(info.bytesTotal(), diskBytes);

        // The starting script stays outside the namespace: the mount is not in its table.
        QFile parentMounts(QStringLiteral("/proc/%1/mountinfo").arg(getppid()));
        QVERIFY(parentMounts.open(QIODevice::ReadOnly));
        QVERIFY(!parentMounts.readAll().contains(QFile::encodeName(disk) + ' '));
    }

    void manyFilesFillItUp()
    {
        const QString dir = QDir(WriteFailure::smallDisk()).filePath(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(dir));
        const QByteArray chunk(5000, 'r');
        int written = 0;
        while (written < 100 && writeFile(QDir(dir).filePath(QString::number(written)), chunk))
            ++written;
        QVERIFY2(written > 0 && written < 100, qPrintable(QString::number(written)));
        // The failed save left its old files whole and no half file.
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), written);
        for (const QString &name : left)
            QCOMPARE(QFileInfo(QDir(dir).filePath(name)).size(), qint64(chunk.size()));

        // Another process (as a database server would be) finds the disk full too.
        QProcess other;
        other.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                           QStringLiteral("head -c 20000 /dev/zero > \"$1\""),
                                           QStringLiteral("sh"), QDir(dir).filePath("other")});
        QVERIFY(other.waitForFinished());
        QVERIFY(other.exitCode() != 0);
        QVERIFY2(QString::fromLocal8Bit(other.readAllStandardError())
                     .contains(QLatin1String("No space left")),
                 "not a full disk");

        QVERIFY(QDir(dir).removeRecursively());
        QVERIFY(writeFile(QDir(WriteFailure::smallDisk()).filePath("after"), chunk));
        QVERIFY(QFile::remove(QDir(WriteFailure::smallDisk()).filePath("after")));
    }

    void ballastLeavesWhatItIsAskedTo()
    {
        const QString disk = WriteFailure::smallDisk();
        const QString path = QDir(disk).filePath(QStringLiteral("target"));
        {
            WriteFailure::Ballast ballast(disk, 8192);
            QVERIFY(ballast.isActive());
            QVERIFY(QStorageInfo(disk).bytesAvailable() <= 8192);
            QVERIFY(writeFile(path, QByteArray(4096, 'a')));
            QVERIFY(!writeFile(path, QByteArray(3 * 4096, 'b')));
            QCOMPARE(QFileInfo(path).size(), qint64(4096));  // the old content stayed
            {
                WriteFailure::Ballast more(disk, 0); // a second one adds to the first
                QVERIFY(more.isActive());
                QCOMPARE(QStorageInfo(disk).bytesAvailable(), qint64(0));
                QVERIFY(!writeFile(path, QByteArray(4096, 'c')));
            }
            QVERIFY(QStorageInfo(disk).bytesAvailable() <= 8192);
            ballast.release();
            QVERIFY(writeFile(path, QByteArray(3 * 4096, 'b')));
        }
        QVERIFY(QFile::remove(path));
        QCOMPARE(QStorageInfo(disk).bytesAvailable(), diskBytes);
    }

    // The script run directly: what the command sees, what is left after, and what it refuses.
    void scriptRuns()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());

        // Its own folder is gone afterwards; the status passes through; nested with
        // netns-run, the command is inside both.
        const Run own = run({QStringLiteral("--size"), QStringLiteral("8192"), QStringLiteral("--"),
                             script("netns-run"), QStringLiteral("--"), QStringLiteral("sh"),
                             QStringLiteral("-c"),
                             QStringLiteral("echo \"$ZELKON_SMALL_DISK\"; "
                                            "[ \"$ZELKON_SMALL_DISK_PID\" = $$ ] && "
                                            "[ \"$ZELKON_NETNS\" = $$ ] && exit 7")});
        QCOMPARE(own.status, 7);
        const QString made = own.out.trimmed();
        QVERIFY(!made.isEmpty());
        QVERIFY2(!QFileInfo::exists(made), qPrintable(made));

        // Over an existing folder: its contents are hidden inside and whole after.
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("kept")), "kept"));
        const Run at = run({QStringLiteral("--size"), QStringLiteral("8192"), QStringLiteral("--at"),
                            tmp.path(), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("ls -A \"$ZELKON_SMALL_DISK\"; touch "
                                           "\"$ZELKON_SMALL_DISK/inside\"")});
        QCOMPARE(at.status, 0);
        QCOMPARE(at.out, QString());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept")});

        const struct
        {
            QStringList args;
            const char *message;
        } refused[] = {
            {{QStringLiteral("true")}, "--size needs a number of bytes"},
            {{QStringLiteral("--size"), QStringLiteral("0"), QStringLiteral("true")},
             "--size needs a number of bytes"},
            {{QStringLiteral("--size"), QStringLiteral("8192")}, "no command given"},
            {{QStringLiteral("--size"), QStringLiteral("8192"), QStringLiteral("--at"),
              tmp.filePath(QStringLiteral("absent")), QStringLiteral("true")},
             "is not a folder"},
            {{QStringLiteral("--sise"), QStringLiteral("8192"), QStringLiteral("true")},
             "unknown option --sise"},
        };
        for (const auto &c : refused) {
            const Run r = run(c.args);
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains(QLatin1String(c.message)), qPrintable(r.err));
        }
    }
};

ZELKON_SMALL_DISK_TEST_MAIN(QCoreApplication, TestSmallDisk, diskBytes)
#include "tst_smalldisk.moc"
