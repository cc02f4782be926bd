#include "BuildPaths.h"
#include "DialogSaveLog.h"
#include "LogArchive.h"

#include <QTest>

namespace {
QByteArray readData(const char *name)
{
    QFile file(BuildPaths::testData(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encode(const LogArchive::Contents &c)
{
    LogArchive::Writer writer(c.hostName, c.interfaceText);
    for (const LogArchive::Row &row : c.rows)
        writer.append(row);
    return writer.bytes();
}
} // namespace

// The archive format against hand-made files, and the reader against damaged ones.
class TestLogArchive : public QObject
{
    Q_OBJECT
private slots:
    void readsAndWritesBack()
    {
        const QByteArray bytes = readData("two-rows.jrnl");
        QCOMPARE(bytes.size(), 306);
        const LogArchive::Contents c = LogArchive::read(bytes);
        QVERIFY(!c.cutShort);
        QCOMPARE(c.hostName, QStringLiteral("ws-17"));
        QCOMPARE(c.interfaceText, QStringLiteral("MAC=52:54:00:12:34:56[IP=10.0.0.5]"));
        QCOMPARE(c.rows.size(), 2);
        const LogArchive::Row &a = c.rows.at(0);
        QCOMPARE(a.user, QStringLiteral("operator1"));
        QCOMPARE(a.numPO, 4u);
        QCOMPARE(a.typeObj, 0u);
        QCOMPARE(a.idObj, QStringLiteral("10.1.2.3?pro=РС-46М"));
        QCOMPARE(a.numEvent, 0x401u);
        QCOMPARE(a.valueEvent, quint64(2));
        QVERIFY(a.deskribe.isNull());
        QCOMPARE(a.date, QStringLiteral("01-03-2026 09:00:00"));
        const LogArchive::Row &b = c.rows.at(1);
        QVERIFY(b.user.isNull());
        QVERIFY(!b.idObj.isNull() && b.idObj.isEmpty());
        QCOMPARE(b.numEvent, 0x009u);
        QCOMPARE(b.valueEvent, (quint64(1) << 32) + 5);
        QCOMPARE(b.deskribe, QStringLiteral("Описание"));
        // Null texts stay null, so the same bytes come back.
        QCOMPARE(encode(c), bytes);
    }

    void emptyPeriodHoldsTheHeaderOnly()
    {
        const QByteArray bytes = readData("empty-period.jrnl");
        const LogArchive::Contents c = LogArchive::read(bytes);
        QCOMPARE(c.hostName, QStringLiteral("ws-17"));
        QCOMPARE(c.interfaceText, QString());
        QCOMPARE(c.rows.size(), 0);
        QVERIFY(!c.cutShort);
        QCOMPARE(encode(c), bytes);
    }

    // A file cut off in its last row gives that row with its missing fields empty or zero.
    void cutInTheLastRow()
    {
        const QByteArray bytes = readData("two-rows.jrnl");
        // The second row's user (null: 4 bytes), num_po and type_obj, then cut in id_obj's count.
        const int secondRow = 306 - (4 + 4 + 4 + 4 + 4 + 8 + 4 + 16 + 4 + 38);
        const LogArchive::Contents c = LogArchive::read(bytes.left(secondRow + 4 + 4 + 4 + 2));
        QVERIFY(c.cutShort);
        QCOMPARE(c.rows.size(), 2);
        QCOMPARE(c.rows.at(0).date, QStringLiteral("01-03-2026 09:00:00"));
        QCOMPARE(c.rows.at(1).numPO, 7u);
        QCOMPARE(c.rows.at(1).typeObj, 1u);
        QVERIFY(c.rows.at(1).idObj.isEmpty());
        QCOMPARE(c.rows.at(1).numEvent, 0u);
        QCOMPARE(c.rows.at(1).valueEvent, quint64(0));
        QVERIFY(c.rows.at(1).date.isEmpty());
    }

    // Every cut and many flipped bytes: no crash, no read past the end, rows no more than the
    // bytes can hold (the sanitizers watch the rest).
    void damagedFiles()
    {
        const QByteArray bytes = readData("two-rows.jrnl");
        for (int length = 0; length <= bytes.size(); ++length) {
            const LogArchive::Contents c = LogArchive::read(bytes.left(length));
            QVERIFY(c.rows.size() <= 2);
            // Whole at the end of the header and of each row only.
            QCOMPARE(c.cutShort, length != 86 && length != 216 && length != bytes.size());
        }
        for (int at = 0; at < bytes.size(); ++at) {
            for (const char flip : {'\x01', '\x80', '\xff'}) {
                QByteArray damaged = bytes;
                damaged[at] = char(damaged[at] ^ flip);
                const LogArchive::Contents c = LogArchive::read(damaged);
                QVERIFY(c.rows.size() <= damaged.size() / 40 + 1);
            }
        }
        // A count that claims more than the file holds allocates nothing for it.
        QByteArray absurd("\x7f\xff\xff\xfe", 4);
        QVERIFY(LogArchive::read(absurd).cutShort);
    }

    // The name rule of the dialog's browse button.
    void archiveNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("name");
        QTest::newRow("no dot") << "/tmp/week" << "/tmp/week.jrnl";
        QTest::newRow("own extension") << "/tmp/week.jrnl" << "/tmp/week.jrnl";
        QTest::newRow("capitals") << "/tmp/week.JRNL" << "/tmp/week.JRNL.jrnl";
        QTest::newRow("other extension") << "/tmp/week.txt" << "/tmp/week.txt.jrnl";
        QTest::newRow("dot in a folder") << "/tmp/a.jrnl/week" << "/tmp/a.jrnl/week.jrnl";
        QTest::newRow("ends in a dot") << "/tmp/week." << "/tmp/week..jrnl";
        QTest::newRow("extension only") << "/tmp/.jrnl" << "/tmp/.jrnl";
    }
    void archiveNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, name);
        QCOMPARE(DialogSaveLog::archiveName(chosen), name);
    }
};

QTEST_MAIN(TestLogArchive)
#include "tst_logarchive.moc"
