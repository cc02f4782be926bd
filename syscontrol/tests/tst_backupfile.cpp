#include "BackupFile.h"

#include <QTest>
#include <QBuffer>

namespace {

// The format's encodings written out by hand, so that a fault shared by our writer and our
// reader cannot hide: big-endian integers, UTF-16BE texts behind their byte length.
QByteArray be(quint64 value, int bytes)
{
    QByteArray out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

QByteArray text(const QString &s)
{
    QByteArray out = be(quint32(s.size() * 2), 4);
    for (const QChar c : s)
        out += be(c.unicode(), 2);
    return out;
}

QByteArray blob(const QByteArray &b)
{
    return be(quint32(b.size()), 4) + b;
}

// 2026-12-14 19:30:15.250, local time: Julian day, milliseconds since midnight, spec 0.
const QByteArray createdAtBytes = be(2461389, 8) + be(70215250, 4) + be(0, 1);
QDateTime createdAt()
{
    return QDateTime(QDate(2026, 12, 14), QTime(19, 30, 15, 250), Qt::LocalTime);
}

struct Golden
{
    BackupFile content;
    QByteArray bytes;
    int headerSize = 0; // the first four fields
};

// Flags 1, 2 and 3; an empty and a Cyrillic comment; keys with capital and small letters,
// which the file holds from the greatest key down.
Golden makeGolden(qint32 flags)
{
    Golden g;
    g.content.CreatedAt = createdAt();
    g.content.ContentFlags = flags;
    g.content.RegistryValues = {{"MainP", "4128"}, {"iphost", "localhost"}, {"UEP", "7"},
                                {"Location", "/opt/zelkon"}};
    g.bytes = createdAtBytes;
    if (flags == 1) {
        g.content.Comment = QString(""); // empty, not null: length 0
        g.bytes += be(0, 4);
    } else {
        g.content.Comment = QStringLiteral("Перед обновлением");
        g.bytes += text(QStringLiteral("Перед обновлением"));
    }
    g.bytes += be(4, 4) + text("iphost") + text("localhost") + text("UEP") + text("7")
               + text("MainP") + text("4128") + text("Location") + text("/opt/zelkon");
    g.bytes += be(quint32(flags), 4);
    g.headerSize = g.bytes.size();
    if (flags & 1) {
        g.content.DatabaseDump = QByteArray("-- dump\nINSERT INTO t VALUES (1);\n-- Dump completed\n");
        g.bytes += blob(g.content.DatabaseDump);
    }
    if (flags & 2) {
        const QByteArray elf("\x7f" "ELF\x00\x01", 6);
        g.content.ProgramFiles = {{"Zelkon", elf},
                                  {"img\\ok.bmp", QByteArray("BM\x00\x10", 4)},
                                  {"licence.txt", QString("Лицензия").toUtf8()},
                                  {"base.sql", QByteArray("")}};
        g.bytes += be(4, 4) + text("licence.txt") + blob(QString("Лицензия").toUtf8())
                   + text("img\\ok.bmp") + blob(QByteArray("BM\x00\x10", 4)) + text("base.sql")
                   + blob(QByteArray()) + text("Zelkon") + blob(elf);
    }
    return g;
}

bool readBytes(const QByteArray &bytes, BackupFile *out, bool headerOnly = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return out->read(&buffer, headerOnly);
}

} // namespace

class TestBackupFile : public QObject
{
    Q_OBJECT
private slots:
    void golden_data()
    {
        QTest::addColumn<int>("flags");
        QTest::newRow("database only") << 1;
        QTest::newRow("programs only") << 2;
        QTest::newRow("both") << 3;
    }

    // Our writer produces the hand-made bytes, and our reader reads them back.
    void golden()
    {
        QFETCH(int, flags);
        const Golden g = makeGolden(flags);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QCOMPARE(g.content.write(&buffer), -1);
        QCOMPARE(buffer.data().toHex(' '), g.bytes.toHex(' '));

        BackupFile read;
        QVERIFY(readBytes(g.bytes, &read));
        QCOMPARE(read.CreatedAt, createdAt());
        QCOMPARE(read.CreatedAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(read.Comment, g.content.Comment);
        QCOMPARE(read.RegistryValues, g.content.RegistryValues);
        QCOMPARE(read.ContentFlags, flags);
        QCOMPARE(read.DatabaseDump, g.content.DatabaseDump);
        QCOMPARE(read.ProgramFiles, g.content.ProgramFiles);

        // The preview reads the first four fields and nothing after them.
        BackupFile header;
        QVERIFY(readBytes(g.bytes.left(g.headerSize), &header, true));
        QCOMPARE(header.Comment, g.content.Comment);
        QCOMPARE(header.ContentFlags, flags);
    }

    // Null texts and a null dump (0xFFFFFFFF) are well formed; a dump tool that wrote nothing
    // gives one.
    void nullFields()
    {
        const QByteArray bytes = createdAtBytes + be(0xFFFFFFFF, 4) + be(1, 4)
                                 + text("iphost") + be(0xFFFFFFFF, 4) + be(1, 4)
                                 + be(0xFFFFFFFF, 4);
        BackupFile read;
        QVERIFY(readBytes(bytes, &read));
        QVERIFY(read.Comment.isEmpty());
        QVERIFY(read.RegistryValues.contains("iphost"));
        QVERIFY(read.DatabaseDump.isEmpty());
    }

    // A file cut anywhere is refused, by the full read and, inside the first four fields, by
    // the preview as well.
    void truncated()
    {
        const Golden g = makeGolden(3);
        for (int size = 0; size < g.bytes.size(); ++size) {
            BackupFile read;
            QVERIFY2(!readBytes(g.bytes.left(size), &read), qPrintable(QString::number(size)));
            if (size < g.headerSize)
                QVERIFY2(!readBytes(g.bytes.left(size), &read, true),
                         qPrintable(QString::number(size)));
        }
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = createdAtBytes + text("c") + be(0, 4);
        // Lengths and counts far beyond the file: refused before anything is allocated.
        QTest::newRow("comment longer than the file") << createdAtBytes + be(0x7FFFFFF0, 4) + text("c");
        QTest::newRow("odd text length") << createdAtBytes + be(3, 4) + QByteArray("abc") + be(0, 4) + be(0, 4);
        QTest::newRow("map count beyond the file") << createdAtBytes + text("c") + be(0x10000000, 4) + QByteArray(16, 0);
        QTest::newRow("dump longer than the file") << head + be(1, 4) + be(0xFFFFFFF0, 4) + QByteArray(8, 'x');
        QTest::newRow("file map count beyond the file") << head + be(2, 4) + be(0xFFFFFFF0, 4) + be(0, 8);
        QTest::newRow("file longer than the file") << head + be(2, 4) + be(1, 4) + text("Zelkon") + be(0x40000000, 4) + QByteArray(8, 'x');
        QTest::newRow("unknown content flag") << head + be(4, 4);
        QTest::newRow("negative content flags") << head + be(0xFFFFFFFF, 4);
        QTest::newRow("named time zone") << be(2461389, 8) + be(0, 4) + be(3, 1) + text("Europe/Moscow") + text("c") + be(0, 4) + be(0, 4);
        QTest::newRow("empty file") << QByteArray();
    }

    void damaged()
    {
        QFETCH(QByteArray, bytes);
        BackupFile read;
        QVERIFY(!readBytes(bytes, &read));
    }
};

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
