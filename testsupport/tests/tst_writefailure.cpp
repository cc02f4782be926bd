#include "WriteFailure.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

// The write-failure fixtures fail as they say, for root too, and leave nothing behind.
class TestWriteFailure : public QObject
{
    Q_OBJECT
private slots:
    void fileSizeLimit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("target"));
        const QByteArray data(1000, 'x');
        {
            WriteFailure::FileSizeLimit full(100);
            QVERIFY(full.isActive());
            QFile plain(path);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            const qint64 written = plain.write(data);
            const bool flushed = plain.flush();
            QVERIFY2(written < data.size() || !flushed, "the write crossed the limit");
            plain.close();
            QVERIFY(QFileInfo(path).size() <= 100);

            // Unbuffered, the short write shows in write()'s count (QSaveFile would commit the
            // part it has: the count is the caller's to check).
            QSaveFile saved(dir.filePath(QStringLiteral("saved")));
            QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QVERIFY(saved.write(data) < data.size());
            saved.cancelWriting();
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("saved"))));
        }
        QFile again(path);
        QVERIFY(again.open(QIODevice::WriteOnly));
        QCOMPARE(again.write(data), qint64(data.size()));
        QVERIFY(again.flush());
        QCOMPARE(QFileInfo(path).size(), qint64(data.size()));
    }

    void unopenablePath()
    {
        QTemporaryDir dir;
        const QString path = WriteFailure::unopenablePath(dir.path(), QStringLiteral("a.jrnl"));
        QFile file(path);
        QVERIFY(!file.open(QIODevice::WriteOnly));
        QSaveFile saved(path);
        QVERIFY(!saved.open(QIODevice::WriteOnly));
        QFile reading(path);
        QVERIFY(!reading.open(QIODevice::ReadOnly));
    }
};

QTEST_GUILESS_MAIN(TestWriteFailure)
#include "tst_writefailure.moc"
