// Event-log rows that still waited when a program ended: the program keeps them in the user's
// own folder, and the next program of the installation writes them, in order and with their own
// times, then removes the file. Files that are damaged or not the user's own are never written:
// they are left as they are and named. The server is a private one of this test, which it
// freezes.
#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"
#include "db/DbConnection.h"

#include "LogBoxes.h"
#include "LogServer.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QWidget>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LogRow row(const QString &time, const QString &user, uint program, const QString &id,
           quint64 value, const QString &deskribe = QString())
{
    LogRow r;
    r.time = time;
    r.user = user;
    r.type = 1;
    r.id = id;
    r.program = program;
    r.event = 0x401;
    r.value = value;
    r.deskribe = deskribe;
    return r;
}

// Rows of an earlier day, from two programs.
QVector<LogRow> earlierRows(const QString &tag)
{
    return {row("2001-02-03 04:05:06", "operator1", 4, tag + "-1", 4, "Станция «Южная»"),
            row("2001-02-03 04:05:07", "operator1", 4, tag + "-2", 3),
            row("2001-02-03 04:06:00", "tech01", 2, tag + "-3", (quint64(1) << 40) + 7,
                QString(3000, QChar(0x0436)))};
}

// Texts "time|user|program|id|value|deskribe" of rows as they were given.
QStringList texts(const QVector<LogRow> &rows)
{
    QStringList out;
    for (const LogRow &r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(r.time, r.user)
                   .arg(r.program)
                   .arg(r.id)
                   .arg(r.value)
                   .arg(r.deskribe);
    return out;
}

// The same of the rows in log_work.
QStringList texts(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(r[0].toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                        r[1].toString())
                   .arg(r[4].toUInt())
                   .arg(r[3].toString())
                   .arg(r[6].toULongLong())
                   .arg(r[7].toString());
    return out;
}

QByteArray number32(quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray text(const QString &t)
{
    const QByteArray utf8 = t.toUtf8();
    return number32(quint32(utf8.size())) + utf8;
}

// A frame of the file: kind, length, the first 4 bytes of their SHA-256, payload, and the
// SHA-256 of all that, as the writer makes it.
QByteArray frame(char kind, const QByteArray &payload)
{
    QByteArray head = QByteArray(1, kind) + number32(quint32(payload.size()));
    head += QCryptographicHash::hash(head, QCryptographicHash::Sha256).left(4);
    return head + payload + QCryptographicHash::hash(head + payload, QCryptographicHash::Sha256);
}
constexpr int FrameHead = 9;
// The block a disk writes whole: a power cut leaves zeros from a boundary of such blocks on.
constexpr int DiskBlockForTests = 512;

// A frame of the format before the heads were checked: kind, length, payload, SHA-256.
QByteArray uncheckedFrame(char kind, const QByteArray &payload)
{
    const QByteArray head = QByteArray(1, kind) + number32(quint32(payload.size()));
    return head + payload + QCryptographicHash::hash(head + payload, QCryptographicHash::Sha256);
}

// Row `i` of a program's spool file: "t-<i>", with the key of run `run`.
LogRow spooledRow(quint64 run, int i)
{
    LogRow r;
    r.key = LogKey{run, quint64(i)};
    r.time = QStringLiteral("2024-05-06 07:08:09");
    r.user = QStringLiteral("op");
    r.id = QStringLiteral("t-%1").arg(i);
    r.program = 4;
    r.event = 0x401;
    r.value = 2;
    return r;
}

// A spool file a program was appending to when the power went: `synced` rows, each group in
// frames of its own, then the frame of one more row that was being written and ends at
// `lastEnd`, its bytes from `zerosFrom` on zeros as the disk left them. With `lastAt`, the last
// synced row's text is made longer so that the last frame begins there. `unchecked`: frames of
// the format before their heads had a check.
QByteArray tornFile(int synced, int lastEnd, int zerosFrom, int lastAt = -1, bool unchecked = false,
                    const QString &group = QStringLiteral("Zelkon"),
                    const QString &database = QStringLiteral("zelkondb"))
{
    QVector<LogRow> rows;
    for (int i = 1; i <= synced + 1; ++i)
        rows << spooledRow(4242, i);
    const auto framed = [unchecked](const QByteArray &frames) {
        if (!unchecked)
            return frames;
        QByteArray out;
        for (int at = 0; at < frames.size();) {
            const int length = qFromBigEndian<quint32>(frames.constData() + at + 1);
            out += uncheckedFrame(frames.at(at), frames.mid(at + FrameHead, length));
            at += FrameHead + length + 32;
        }
        return out;
    };
    QByteArray file = LogSpool::header(group, database, true);
    if (unchecked) {
        const int length = qFromBigEndian<quint32>(file.constData() + 12 + 1);
        file = file.left(8) + number32(2) + uncheckedFrame('H', file.mid(12 + FrameHead, length));
    }
    for (int i = 0; i < synced - 1; ++i)
        file += framed(LogSpool::rowFrames({rows.at(i)}));
    const int plain = framed(LogSpool::rowFrames({rows.at(synced - 1)})).size();
    if (lastAt > 0)
        rows[synced - 1].deskribe = QString(lastAt - file.size() - plain, QLatin1Char('p'));
    file += framed(LogSpool::rowFrames({rows.at(synced - 1)}));
    LogRow &last = rows.last();
    const int empty = framed(LogSpool::rowFrames({last})).size();
    last.deskribe = QString(qMax(0, lastEnd - file.size() - empty), QLatin1Char('x'));
    file += framed(LogSpool::rowFrames({last}));
    if (zerosFrom < file.size())
        file.replace(zerosFrom, file.size() - zerosFrom, QByteArray(file.size() - zerosFrom, '\0'));
    return file;
}

// The payload of the first frame after the header of a file written whole, and the file again
// with another payload there (its checksum made right): a fault the checksum cannot see.
struct Framed
{
    QByteArray header;  // magic, version, header frame
    QByteArray payload; // of the first rows frame
    QByteArray rest;    // what follows it

    explicit Framed(const QByteArray &file)
    {
        const int headerLength = qFromBigEndian<quint32>(file.constData() + 12 + 1);
        const int rowsAt = 12 + FrameHead + headerLength + 32;
        header = file.left(rowsAt);
        const int length = qFromBigEndian<quint32>(file.constData() + rowsAt + 1);
        payload = file.mid(rowsAt + FrameHead, length);
        rest = file.mid(rowsAt + FrameHead + length + 32);
    }
    QByteArray with(const QByteArray &newPayload, char kind = 'R') const
    {
        return header + frame(kind, newPayload) + rest;
    }
};

// A file of the programs before the keys: one checksum over the whole file.
QByteArray oldFile(const QString &group, const QString &database, const QVector<LogRow> &rows)
{
    QByteArray out = QByteArray("ZLKEVLOG", 8) + number32(1) + text(group) + text(database) +
                     number32(quint32(rows.size()));
    for (const LogRow &r : rows) {
        out += text(r.time) + text(r.user) + number32(r.type) + text(r.id) + number32(r.program) +
               number32(r.event);
        char v[8];
        qToBigEndian(quint64(r.value), v);
        out += QByteArray(v, 8) + text(r.deskribe);
    }
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

// Rows with keys, as a program hands them over.
QVector<LogRow> keyed(QVector<LogRow> rows, quint64 run = 77)
{
    for (int i = 0; i < rows.size(); ++i)
        rows[i].key = LogKey{run, quint64(i + 1)};
    return rows;
}

// The mode bits of a file, or -1.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every row written, and the program's own files of them gone: a row the server took late went
// to disk meanwhile, and its file goes on the spool writer's thread once the row is marked written.
bool allWritten()
{
    return EventLogger::Wait_Written(60000) && EventLogger::Wait_Kept(60000);
}

QStringList spoolFiles()
{
    return QDir(LogSpool::folder())
        .entryList({QStringLiteral("events-*")}, QDir::AllEntries | QDir::System | QDir::Hidden,
                   QDir::Name);
}

} // namespace

static QString endText();

class TestEventLogSpool : public QObject
{
    Q_OBJECT
private:
    LogServer m_log;
    PrivateServer &m_server = m_log.server;
    std::unique_ptr<TestDatabase> &m_db = m_log.db;
    QWidget m_window;
    int m_installations = 1;

    // Every case is a new installation of this process: the first writer of an installation
    // takes what earlier programs left.
    QString newGroup() { return QStringLiteral("Zelkon-%1").arg(++m_installations); }

    // A file an earlier program saved: its rows have keys of that program's run.
    QString savedFile(const QString &group, const QVector<LogRow> &rows)
    {
        static quint64 run = 1000;
        QString path, error;
        if (!LogSpool::save(group, m_db->name(), keyed(rows, ++run), &path, &error))
            qWarning("%s", qPrintable(error));
        return path;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_log.start(QStringLiteral("logspool"), &error), qPrintable(error));
    }

    void init()
    {
        QString error;
        QVERIFY2(m_log.reset(&error), qPrintable(error));
    }

    void cleanup()
    {
        QString error;
        m_server.thaw(&error);
        LogBoxes::closeAll();
        // Not under the feet of the spool writer, which holds its own files locked.
        allWritten();
        QDir(LogSpool::folder()).removeRecursively();
    }

    // What a file holds comes back as it was, keys included; a file that is wrong anywhere gives
    // no row at all. A file its program was appending to when it died loses only a last frame
    // that was cut short.
    void decodeRefusesDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("what"); // empty: the file is whole
        QTest::addColumn<int>("rows");     // when whole: how many of earlierRows() come back
        const QVector<LogRow> rows = keyed(earlierRows("r"));
        const QByteArray good = LogSpool::encode("Zelkon", "zelkondb", rows);
        const Framed framed(good);
        QTest::newRow("whole") << good << QString() << 3;
        QTest::newRow("empty") << QByteArray() << "неизвестный формат" << 0;
        QTest::newRow("another file")
            << QByteArray("PNG\r\n\x1a\n0123456789012345678901234567890123456789")
            << "неизвестный формат" << 0;
        QTest::newRow("cut by one byte") << good.left(good.size() - 1) << "файл обрезан" << 0;
        QTest::newRow("cut after the header") << framed.header << "файл обрезан" << 0;
        QByteArray flipped = good;
        flipped[good.size() - 40] = char(flipped.at(good.size() - 40) ^ 0x40);
        QTest::newRow("one byte changed") << flipped << "контрольная сумма" << 0;
        QByteArray version = good;
        qToBigEndian(quint32(7), version.data() + 8);
        QTest::newRow("another version") << version << "версия формата: 7" << 0;
        // Right checksums over wrong contents: the bounds hold by themselves.
        QTest::newRow("a count beyond the bytes")
            << framed.with(number32(0xFFFFFFFF) + framed.payload.mid(4)) << "неверный блок записей"
            << 0;
        QByteArray longText = framed.payload;
        qToBigEndian(quint32(0x7FFFFFFF), longText.data() + 4 + 17);
        QTest::newRow("a text beyond the bytes") << framed.with(longText) << "неверная запись 1" << 0;
        QByteArray time = framed.payload;
        time.replace("2001-02-03 04:05:07", "2001-02-29 04:05:07");
        QTest::newRow("a time that is none") << framed.with(time)
                                             << "неверное время события в записи 2" << 0;
        QByteArray utf8 = framed.payload;
        utf8.replace(QStringLiteral("tech01").toUtf8(), QByteArray("tech\xC3\x28", 6));
        QTest::newRow("a text that is not UTF-8") << framed.with(utf8) << "неверная запись 3" << 0;
        QTest::newRow("bytes after the rows") << framed.with(framed.payload + "x") << "лишние данные"
                                              << 0;
        QTest::newRow("a frame of no kind") << framed.with(framed.payload, 'Q') << "неизвестный блок"
                                            << 0;
        // More rows than any program writes, refused from the count before a row is read.
        QByteArray header = framed.header;
        const int countAt = header.size() - 32 - 4;
        qToBigEndian(quint32(LogSpool::MaxRows + 1), header.data() + countAt);
        const QByteArray headerPayload =
            header.mid(12 + FrameHead, header.size() - 12 - FrameHead - 32);
        QTest::newRow("more rows than a program writes")
            << header.left(12) + frame('H', headerPayload) + frame('R', number32(0xFFFF))
            << "больше допустимого (10001)" << 0;
        // A file appended to while its program ran.
        const QByteArray appended = LogSpool::header("Zelkon", "zelkondb", true) +
                                    LogSpool::rowFrames(rows.mid(0, 2)) +
                                    LogSpool::rowFrames(rows.mid(2));
        QTest::newRow("appended") << appended << QString() << 3;
        QTest::newRow("appended, its last frame cut short")
            << appended.left(appended.size() - 10) << QString() << 2;
        QByteArray appendedFlipped = appended;
        appendedFlipped[appended.size() - 40] = char(appendedFlipped.at(appended.size() - 40) ^ 1);
        QTest::newRow("appended, its last frame changed")
            << appendedFlipped << "контрольная сумма" << 0;
        // Zeros after the last whole frame, as a file system may leave them after a power cut:
        // the frames before them were synced.
        QTest::newRow("appended, a tail of 4 KiB of zeros")
            << appended + QByteArray(4096, '\0') << QString() << 3;
        QTest::newRow("appended, zeros and then a byte")
            << appended + QByteArray(4096, '\0') + "x" << "неверный заголовок блока" << 0;
        // Files of the programs before the frames' heads had a check of their own.
        const auto payloadOf = [](const QByteArray &frames) {
            return frames.mid(FrameHead, qFromBigEndian<quint32>(frames.constData() + 1));
        };
        const QByteArray unchecked =
            QByteArray("ZLKEVLOG", 8) + number32(2) +
            uncheckedFrame('H', text("Zelkon") + text("zelkondb") + QByteArray(1, 1) +
                                    number32(0)) +
            uncheckedFrame('R', payloadOf(LogSpool::rowFrames(rows.mid(0, 2)))) +
            uncheckedFrame('R', payloadOf(LogSpool::rowFrames(rows.mid(2))));
        QTest::newRow("frames without a checked head") << unchecked << QString() << 3;
        // Without a check of the head, a frame that runs past the end may be a cut or a changed
        // length: the file is refused whole, and so is one whose first length was changed.
        QTest::newRow("frames without a checked head, the last cut short")
            << unchecked.left(unchecked.size() - 1) << "выходит за конец файла" << 0;
        QByteArray uncheckedLength = unchecked;
        const int firstRows = 12 + 5 + qFromBigEndian<quint32>(unchecked.constData() + 13) + 32;
        uncheckedLength[firstRows + 1] = char(uncheckedLength.at(firstRows + 1) ^ 0x01);
        QTest::newRow("frames without a checked head, the first length changed")
            << uncheckedLength << "выходит за конец файла" << 0;
        QTest::newRow("appended, rows written since")
            << appended + LogSpool::settledFrame({rows.at(1).key, rows.at(2).key}) << QString()
            << 1;
        // Files of the programs before the keys.
        const QByteArray old = oldFile("Zelkon", "zelkondb", earlierRows("r"));
        QTest::newRow("earlier format") << old << QString() << 3;
        QTest::newRow("earlier format, cut") << old.left(old.size() - 1) << "контрольная сумма" << 0;
    }
    void decodeRefusesDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, what);
        QFETCH(int, rows);
        QString group, database, found;
        QVector<LogRow> decoded{LogRow()};
        const bool whole = LogSpool::decode(bytes, &group, &database, &decoded, &found);
        if (what.isEmpty()) {
            QVERIFY2(whole, qPrintable(found));
            QCOMPARE(group, QStringLiteral("Zelkon"));
            QCOMPARE(database, QStringLiteral("zelkondb"));
            QCOMPARE(texts(decoded), texts(earlierRows("r").mid(0, rows)));
            // Every row has a key of its own, the same at every reading.
            QSet<LogKey> keys;
            for (const LogRow &r : decoded) {
                QVERIFY(!r.key.isNull());
                keys.insert(r.key);
            }
            QCOMPARE(keys.size(), decoded.size());
            QVector<LogRow> again;
            QVERIFY(LogSpool::decode(bytes, &group, &database, &again, &found));
            QCOMPARE(again.first().key, decoded.first().key);
            return;
        }
        QVERIFY(!whole);
        QVERIFY(decoded.isEmpty());
        QVERIFY2(found.contains(what), qPrintable(found));
    }

    // A bit changed in the length of any frame of a file being appended is damage, never a
    // last frame cut short: the file is refused whole, however far the length then reaches.
    void changedLengthIsNeverACut()
    {
        const QVector<LogRow> rows = keyed(earlierRows("r"));
        const QByteArray appended = LogSpool::header("Zelkon", "zelkondb", true) +
                                    LogSpool::rowFrames(rows.mid(0, 1)) +
                                    LogSpool::rowFrames(rows.mid(1, 1)) +
                                    LogSpool::settledFrame({rows.at(0).key}) +
                                    LogSpool::rowFrames(rows.mid(2));
        QStringList taken;
        int frames = 0;
        for (int at = 12; at < appended.size(); ++frames) {
            const int length = qFromBigEndian<quint32>(appended.constData() + at + 1);
            for (int bit = 0; bit < 32; ++bit) {
                QByteArray changed = appended;
                changed[at + 1 + bit / 8] = char(changed.at(at + 1 + bit / 8) ^ (1 << (bit % 8)));
                QString group, database, what;
                QVector<LogRow> decoded;
                if (LogSpool::decode(changed, &group, &database, &decoded, &what) ||
                    !decoded.isEmpty())
                    taken << QStringLiteral("frame %1 bit %2 (%3 rows)")
                                 .arg(frames)
                                 .arg(bit)
                                 .arg(decoded.size());
            }
            at += FrameHead + length + 32;
        }
        QCOMPARE(frames, 5);
        QVERIFY2(taken.isEmpty(), qPrintable(taken.join(", ")));
    }

    // A write a power cut stopped can leave the file as long as the write meant it, zeros from a
    // block boundary on: in a file being appended, the frame that runs into them is that last
    // write, and every row synced before it is given. Zeros that do not reach the end, or a
    // frame whose check before the zeros is not its own, are damage: the file is refused whole.
    void tornLastWriteGivesTheSyncedRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows"); // -1: refused
        QTest::addColumn<QString>("said"); // in the note, or the fault
        QTest::newRow("zeros from 8192 inside the last frame")
            << tornFile(49, 8492, 8192) << 49 << "с байта 8192";
        QTest::newRow("zeros from 8192 to a longer end")
            << tornFile(49, 8492, 8192) + QByteArray(3000, '\0') << 49 << "с байта 8192";
        // The last frame begins four bytes before 8192: the zeros break its head.
        QTest::newRow("zeros from a boundary in the last frame's head")
            << tornFile(49, 8492, 8192, 8188) << 49 << "с байта 8192";
        QTest::newRow("frames without a checked head, zeros from 8192")
            << tornFile(49, 8492, 8192, -1, true) << 49 << "с байта 8192";
        QTest::newRow("frames without a checked head, zeros from a boundary in the head")
            << tornFile(49, 8492, 8192, 8190, true) << 49 << "с байта 8192";
        // The zeros leave the payload and most of the check as written: the check's bytes
        // before them are the computed check's, which damage does not leave.
        QTest::newRow("zeros from 8192, the checksum's last 8 bytes in them")
            << tornFile(49, 8200, 8192) << 49 << "с байта 8192";
        QTest::newRow("zeros from 8192, the checksum's last byte in them")
            << tornFile(49, 8193, 8192) << 49 << "с байта 8192";
        QByteArray changedBeforeTheZeros = tornFile(49, 8200, 8192);
        changedBeforeTheZeros[8200 - 32 - 3] = char(changedBeforeTheZeros.at(8200 - 32 - 3) ^ 1);
        QTest::newRow("zeros from 8192 in the checksum, a payload byte changed")
            << changedBeforeTheZeros << -1 << "контрольная сумма";
        QByteArray checkChanged = tornFile(49, 8200, 8192);
        checkChanged[8200 - 32] = char(checkChanged.at(8200 - 32) ^ 1);
        QTest::newRow("zeros from 8192 in the checksum, a checksum byte changed")
            << checkChanged << -1 << "контрольная сумма";
        // A file that ends inside its last frame is named as every other tear is.
        QTest::newRow("cut inside the last frame")
            << tornFile(49, 8492, 1 << 30).left(8192) << 49 << "обрезан внутри последнего блока";
        QTest::newRow("cut inside the last frame's head")
            << tornFile(49, 8492, 1 << 30, 8188).left(8192) << 49
            << "обрезан внутри последнего блока";
        QByteArray byteAtTheEnd = tornFile(49, 8492, 8192);
        byteAtTheEnd[byteAtTheEnd.size() - 1] = 'x';
        QTest::newRow("zeros from 8192, then a byte at the end")
            << byteAtTheEnd << -1 << "контрольная сумма";
    }
    void tornLastWriteGivesTheSyncedRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(QString, said);
        QString group, database, what;
        QVector<LogRow> decoded;
        const bool taken = LogSpool::decode(bytes, &group, &database, &decoded, &what);
        QCOMPARE(taken, rows >= 0);
        if (!taken) {
            QVERIFY(decoded.isEmpty());
            QVERIFY2(what.contains(said), qPrintable(what));
            return;
        }
        QCOMPARE(decoded.size(), rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(decoded.at(i).id, QStringLiteral("t-%1").arg(i + 1));
        QVERIFY2(what.contains(said), qPrintable(what));
    }

    // A tear at any place gives every row synced before it, each once, and names what was
    // passed over. First at every distance from -8 to +16 bytes of a frame's end to the block
    // boundary where the zeros begin (the file as long as the write meant it) or where the file
    // ends; then at every block boundary of one file of frames of many sizes.
    void tearsAtEveryPlace()
    {
        QStringList wrong;
        int cases = 0;
        // What the file gives against what it should: the rows of the frames that end at or
        // before the tear, in order, each once, and a note unless nothing was passed over.
        const auto judge = [&](const QString &name, const QByteArray &bytes, int expected,
                               bool noted) {
            ++cases;
            QString group, database, what;
            QVector<LogRow> decoded;
            if (!LogSpool::decode(bytes, &group, &database, &decoded, &what)) {
                wrong << QStringLiteral("%1: refused (%2)").arg(name, what);
                return;
            }
            QStringList ids;
            for (const LogRow &r : decoded)
                ids << r.id;
            QStringList want;
            for (int i = 1; i <= expected; ++i)
                want << QStringLiteral("t-%1").arg(i);
            if (ids != want)
                wrong << QStringLiteral("%1: %2 rows, %3 expected").arg(name).arg(ids.size()).arg(
                             expected);
            else if (noted == what.isEmpty())
                wrong << QStringLiteral("%1: note \"%2\"").arg(name, what);
        };
        const int boundary = 8192;
        for (int d = -8; d <= 16; ++d) {
            // The 49th row's frame ends d bytes before the boundary; the 50th's runs past it.
            const QByteArray meant = tornFile(49, boundary + 400, 1 << 30, boundary - d);
            QByteArray zeroed = meant;
            zeroed.replace(boundary, meant.size() - boundary,
                           QByteArray(meant.size() - boundary, '\0'));
            judge(QStringLiteral("zeros %1 from a frame's end").arg(d), zeroed, d >= 0 ? 49 : 48,
                  true);
            judge(QStringLiteral("cut %1 from a frame's end").arg(d), meant.left(boundary),
                  d >= 0 ? 49 : 48, d != 0);
        }

        // Frames of one row each, of sizes from a bare row to more than a block, and a frame of
        // written keys between them.
        QByteArray file = LogSpool::header(QStringLiteral("Zelkon"), QStringLiteral("zelkondb"),
                                           true);
        QVector<int> ends;      // where the frame of row i + 1 ends
        QVector<int> frameEnds; // where any frame ends
        for (int i = 1; i <= 40; ++i) {
            LogRow r = spooledRow(4343, i);
            r.deskribe = QString((i * 97) % 700, QLatin1Char('d'));
            file += LogSpool::rowFrames({r});
            ends << file.size();
            frameEnds << file.size();
            if (i == 20) {
                file += LogSpool::settledFrame({LogKey{1, 1}});
                frameEnds << file.size();
            }
        }
        for (int at = DiskBlockForTests; at < file.size(); at += DiskBlockForTests) {
            const int before = int(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
            QByteArray zeroed = file;
            zeroed.replace(at, file.size() - at, QByteArray(file.size() - at, '\0'));
            judge(QStringLiteral("zeros from %1").arg(at), zeroed, before, true);
            judge(QStringLiteral("cut at %1").arg(at), file.left(at), before,
                  !frameEnds.contains(at));
        }
        qInfo("%d tears", cases);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A row's time is checked on the calendar alone: a time that falls into a gap of the
    // reader's daylight-saving time (or of any zone) is a time, and nothing of the zone is read.
    void timesCheckedWithoutTheZone_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "2021-03-02 09:05:03" << true;
        QTest::newRow("in the spring gap of Europe") << "2024-03-31 02:30:00" << true;
        QTest::newRow("in the spring gap of Moscow, 1990") << "1990-03-25 02:15:00" << true;
        QTest::newRow("29 February of a leap year") << "2024-02-29 23:59:59" << true;
        QTest::newRow("29 February of 2100") << "2100-02-29 00:00:00" << false;
        QTest::newRow("29 February of 2000") << "2000-02-29 00:00:00" << true;
        QTest::newRow("31 April") << "2021-04-31 00:00:00" << false;
        QTest::newRow("month 13") << "2021-13-01 00:00:00" << false;
        QTest::newRow("hour 24") << "2021-03-02 24:00:00" << false;
        QTest::newRow("second 60") << "2021-03-02 10:00:60" << false;
        QTest::newRow("before the year 1000") << "0999-12-31 23:59:59" << false;
        QTest::newRow("T for the blank") << "2021-03-02T09:05:03" << false;
        QTest::newRow("short") << "2021-3-2 9:05:03" << false;
        QTest::newRow("signs for digits") << "2021-03-02 +9:05:03" << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢١-03-02 09:05:03") << false;
    }
    void timesCheckedWithoutTheZone()
    {
        QFETCH(QString, time);
        QFETCH(bool, valid);
        const QByteArray zone = qgetenv("TZ");
        for (const char *tz : {"UTC", "Europe/Berlin", "Europe/Moscow", "America/Havana"}) {
            qputenv("TZ", tz);
            ::tzset();
            QCOMPARE(LogSpool::validTime(time), valid);
            QVector<LogRow> rows{row(time, "op", 4, "z", 1)};
            QString group, database, what;
            QVector<LogRow> decoded;
            QCOMPARE(LogSpool::decode(LogSpool::encode("Zelkon", "zelkondb", keyed(rows)), &group,
                                      &database, &decoded, &what),
                     valid);
        }
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        ::tzset();
    }

    // Texts come back whole: a leading U+FEFF (which a reader of UTF-8 may take for a mark and
    // drop), NUL, surrogate pairs, the empty text.
    void textsRoundTripWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + QStringLiteral("Станция");
        QTest::newRow("only U+FEFF") << QString(QChar(0xFEFF));
        QTest::newRow("two U+FEFF") << QString(2, QChar(0xFEFF));
        QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x93\xA1 антенна");
        QTest::newRow("empty") << QString("");
    }
    void textsRoundTripWhole()
    {
        QFETCH(QString, text);
        LogRow r = row("2021-03-02 09:05:03", text, 4, text, 1, text);
        const QVector<LogRow> rows = keyed({r});
        QString group, database, what;
        QVector<LogRow> decoded;
        QVERIFY2(LogSpool::decode(LogSpool::encode(text, text, rows), &group, &database, &decoded,
                                  &what),
                 qPrintable(what));
        QCOMPARE(group, text);
        QCOMPARE(database, text);
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(decoded.first().user, text);
        QCOMPARE(decoded.first().id, text);
        QCOMPARE(decoded.first().deskribe, text);
    }

    // More rows than a file of a reader takes go into further files, each whole.
    void manyRowsSavedInFilesAReaderTakes()
    {
        QVector<LogRow> rows;
        for (int i = 0; i < LogSpool::MaxRows + 1; ++i)
            rows << row("2003-03-03 03:03:03", "op", 4, QStringLiteral("r%1").arg(i), 1);
        QString paths, error;
        QVERIFY2(LogSpool::save(QStringLiteral("Zelkon"), m_db->name(), keyed(rows), &paths,
                                &error),
                 qPrintable(error));
        const QStringList files = paths.split(QStringLiteral(", "));
        QCOMPARE(files.size(), 2);
        QVector<LogRow> all;
        for (const QString &path : files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QString group, database, what;
            QVector<LogRow> decoded;
            QVERIFY2(LogSpool::decode(f.readAll(), &group, &database, &decoded, &what),
                     qPrintable(what));
            all << decoded;
        }
        QCOMPARE(all.size(), rows.size());
        QCOMPARE(all.last().id, rows.last().id);
    }

    // The first writer of the installation writes what waited, in order, with the times, users
    // and programs of then, before its own rows; the file goes, and nothing is shown.
    void nextProgramWritesWhatWaited()
    {
        const QString group = newGroup();
        const QVector<LogRow> first = earlierRows("a");
        const QVector<LogRow> second = {row("2002-01-01 00:00:00", "operator2", 4, "b-1", 2)};
        const QString older = savedFile(group, first);
        const QString newer = savedFile(group, second);
        QVERIFY(!older.isEmpty() && !newer.isEmpty());
        // The user's alone: the folder and the files.
        QCOMPARE(modeOf(older), 0600);
        QCOMPARE(modeOf(LogSpool::folder()), 0700);
        // Another installation's file stays for a program of that installation.
        const QString other = savedFile(newGroup(), earlierRows("other"));

        EventLogger logger(&m_window, 7, TestDatabase::host(), m_db->name(), group);
        logger.Set_User(QStringLiteral("viewer1"));
        // The server holds the program's own row past its group: the row goes to disk, and that
        // file goes too once the row is written.
        QString error;
        PrivateServer::ThawAtEnd thaw{&m_server}; // whatever the outcome
        QVERIFY2(m_server.freeze(&error), qPrintable(error));
        logger.Write_Event(0, QStringLiteral(" "), 0x001, 0, QString());
        QVERIFY(EventLogger::Wait_Kept(60000));
        const QRegularExpression spool(QStringLiteral("\\.spool$"));
        QCOMPARE(spoolFiles().filter(spool).size(), 3 + 1);
        QVERIFY2(m_server.thaw(&error), qPrintable(error));
        QVERIFY(allWritten());
        const QList<QVariantList> rows = LogBoxes::rows(m_db->root());
        QStringList expected = texts(first) + texts(second);
        QCOMPARE(texts(rows).mid(0, 4), expected);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[4][1].toString(), QStringLiteral("viewer1"));
        QCOMPARE(rows[4][5].toUInt(), 0x001u);
        QCOMPARE(spoolFiles(), QStringList{QFileInfo(other).fileName()});
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
    }

    // Files that are damaged or not the user's own are never written, neither in part nor
    // whole: each stays as it was, and one box names them in the system's words, with what is
    // wrong in its details. The good file beside them is written.
    void badFilesLeftAloneAndNamed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("whose"); // empty: the file tells nothing of it
        QTest::addColumn<QString>("why");   // in the box's text
        const QString saved = QStringLiteral("события, сохранённые программой при закрытии");
        const QString appended =
            QStringLiteral("файл очереди программы, которая не завершилась штатно");
        QTest::newRow("damaged") << "damaged" << "файл повреждён" << saved << "файл обрезан";
        QTest::newRow("a spool file damaged")
            << "spool" << "файл повреждён" << appended << "контрольная сумма не совпадает";
        QTest::newRow("an earlier spool file, its first length changed")
            << "unchecked" << "файл повреждён" << appended << "выходит за конец файла";
        QTest::newRow("another owner")
            << "owner" << "файл принадлежит другому пользователю" << "" << "владелец: uid 65534";
        QTest::newRow("open to others")
            << "mode" << "файл доступен другим пользователям" << "" << "ожидались 0600";
        QTest::newRow("a link") << "link" << "не обычный файл" << "" << "символическая ссылка";
        QTest::newRow("a folder") << "folder" << "не обычный файл" << "" << "тип и права";
        // Refused from its size: nothing of it is read, on any thread.
        QTest::newRow("huge") << "huge" << "файл повреждён" << "" << "больше допустимого";
    }
    void badFilesLeftAloneAndNamed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, what);
        QFETCH(QString, whose);
        QFETCH(QString, why);
        const QString group = newGroup();
        const QString good = savedFile(group, {row("2003-03-03 03:03:03", "op", 4, "good", 1)});
        QVERIFY(!good.isEmpty());
        // Named so that it comes first.
        const QString bad = LogSpool::folder() + QStringLiteral("/events-20000101-000000000-1-1.spool");
        const QByteArray content = LogSpool::encode(group, m_db->name(), keyed(earlierRows("bad")));
        QTemporaryDir elsewhere;
        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(bad));
        } else if (fault == QLatin1String("link")) {
            const QString target = elsewhere.filePath(QStringLiteral("rows"));
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
            f.close();
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(QFile::link(target, bad));
        } else {
            QByteArray bytes = content;
            if (fault == QLatin1String("damaged"))
                bytes.chop(1);
            if (fault == QLatin1String("spool") || fault == QLatin1String("unchecked")) {
                // A program's own file: its last frame changed, or (in the format before the
                // heads had a check) its first frame's length.
                bytes = tornFile(3, 600, 1 << 30, -1, fault == QLatin1String("unchecked"), group,
                                 m_db->name());
                if (fault == QLatin1String("spool")) {
                    bytes[bytes.size() - 40] = char(bytes.at(bytes.size() - 40) ^ 1);
                } else {
                    const int first = 12 + 5 + qFromBigEndian<quint32>(bytes.constData() + 13) + 32;
                    bytes[first + 1] = char(bytes.at(first + 1) ^ 0x01);
                }
            }
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            QVERIFY(::chmod(QFile::encodeName(bad).constData(),
                            fault == QLatin1String("mode") ? 0644 : 0600) == 0);
            if (fault == QLatin1String("owner"))
                QVERIFY(::chown(QFile::encodeName(bad).constData(), 65534, 65534) == 0);
            // 256 MiB that take no room on the disk.
            if (fault == QLatin1String("huge"))
                QVERIFY(::truncate(QFile::encodeName(bad).constData(), 256 * 1024 * 1024) == 0);
        }
        const QFileInfo before(bad);
        QByteArray bytesBefore;
        if (before.isFile() && before.size() < 1024 * 1024) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytesBefore = f.readAll();
        }

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^лог: %1, он оставлен без "
                                                               "изменений: .*events-20000101")
                                                    .arg(what)));
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db->name(), group);
        QVERIFY(allWritten());
        QCOMPARE(texts(LogBoxes::rows(m_db->root())),
                 texts(QVector<LogRow>{row("2003-03-03 03:03:03", "op", 4, "good", 1)}));

        // Left as it was.
        const QFileInfo after(bad);
        QVERIFY(after.exists() || after.isSymLink());
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.ownerId(), before.ownerId());
        QCOMPARE(after.permissions(), before.permissions());
        if (!bytesBefore.isEmpty()) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytesBefore);
        }
        QCOMPARE(spoolFiles(), QStringList{QFileInfo(bad).fileName()});

        // Named, in the system's words.
        QTRY_VERIFY(logger.Get_File_Box() != nullptr);
        QMessageBox *box = logger.Get_File_Box();
        QCOMPARE(box->windowTitle(), QStringLiteral("лог"));
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // Which file, whose it is, and why it was refused.
        const QStringList lines = box->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(),
                 QStringLiteral("События журнала из файлов очереди не записаны: в папке «%1» "
                                "оставлены без изменений файлы:")
                     .arg(LogSpool::folder()));
        const QString named = QFileInfo(bad).fileName() + QStringLiteral(" — ") +
                              (whose.isEmpty() ? QString() : whose + QStringLiteral("; ")) + what +
                              QStringLiteral(": ");
        QVERIFY2(lines.last().startsWith(named), qPrintable(lines.last()));
        QVERIFY2(lines.last().contains(why), qPrintable(lines.last()));
        QVERIFY2(box->detailedText().contains(bad), qPrintable(box->detailedText()));
        QVERIFY2(box->detailedText().contains(what), qPrintable(box->detailedText()));
        QCOMPARE(LogBoxes::visibleBoxes(), QList<QMessageBox *>{box});
        QCOMPARE(after.size(), before.size());

        // Named once: the writer of another installation of the program does not name it again.
        EventLogger other(&m_window, 4, TestDatabase::host(), m_db->name(), newGroup());
        QVERIFY(EventLogger::Wait_Written(60000));
        QCoreApplication::processEvents();
        QVERIFY(other.Get_File_Box() == nullptr);
        QCOMPARE(LogBoxes::visibleBoxes(), QList<QMessageBox *>{box});
    }

    // The spool file of a program the power went from while it wrote its last group: the next
    // program writes every row synced before, each once, names the file and what was passed
    // over, and the file goes; a later program finds nothing more to write.
    void tornSpoolFileGivesItsSyncedRowsOnce_data()
    {
        QTest::addColumn<bool>("cut"); // the file ends inside its last frame, else zeros
        QTest::addColumn<QString>("note");
        QTest::newRow("zeros to the end")
            << false
            << "запись оборвана: с байта 8192 до конца файла нули, события до этого места взяты";
        QTest::newRow("cut inside the last frame")
            << true << "файл обрезан внутри последнего блока (с байта ";
    }
    void tornSpoolFileGivesItsSyncedRowsOnce()
    {
        QFETCH(bool, cut);
        QFETCH(QString, note);
        const QString group = newGroup();
        QString error;
        QVERIFY2(LogSpool::makeFolder(&error), qPrintable(error));
        const QString path =
            LogSpool::folder() + QStringLiteral("/events-20000101-000000000-1-1.spool");
        QFile f(path);
        const QByteArray bytes =
            cut ? tornFile(49, 8492, 1 << 30, -1, false, group, m_db->name()).left(8192)
                : tornFile(49, 8492, 8192, -1, false, group, m_db->name());
        if (cut) {
            // Where the last frame begins: the note names it.
            QString g, d, what;
            QVector<LogRow> rows;
            QVERIFY(LogSpool::decode(bytes, &g, &d, &rows, &what));
            QVERIFY2(what.startsWith(note), qPrintable(what));
            note = what;
        }
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^лог: конец файла не дописан: .*events-20000101")));
        {
            EventLogger logger(&m_window, 4, TestDatabase::host(), m_db->name(), group);
            QVERIFY(allWritten());
            QTRY_VERIFY(logger.Get_File_Box() != nullptr);
            QMessageBox *box = logger.Get_File_Box();
            QCOMPARE(box->icon(), QMessageBox::Information);
            QCOMPARE(box->text(),
                     QStringLiteral("Из файлов очереди в папке «%1» записаны события до места, где "
                                    "запись в файл оборвалась:\n%2 — файл очереди программы, "
                                    "которая не завершилась штатно; конец файла не дописан: %3")
                         .arg(LogSpool::folder(), QFileInfo(path).fileName(), note));
        }
        QStringList ids;
        for (const QVariantList &r : LogBoxes::rows(m_db->root()))
            ids << r[3].toString();
        QStringList expected;
        for (int i = 1; i <= 49; ++i)
            expected << QStringLiteral("t-%1").arg(i);
        QCOMPARE(ids, expected);
        QVERIFY(!QFile::exists(path));

        EventLogger later(&m_window, 4, TestDatabase::host(), m_db->name(), group);
        QVERIFY(allWritten());
        QCOMPARE(LogBoxes::rows(m_db->root()).size(), 49);
    }

    // A file another program of the suite is writing is passed over, and stays.
    void fileTakenElsewherePassedOver()
    {
        const QString group = newGroup();
        const QString path = savedFile(group, earlierRows("taken"));
        QLockFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db->name(), group);
        logger.Write_Event(0, QStringLiteral(" "), 0x001, 0, QString());
        QVERIFY(EventLogger::Wait_Written(60000));
        QCOMPARE(LogBoxes::rows(m_db->root()).size(), 1);
        QVERIFY(QFile::exists(path));
    }

    // A program that ends while rows wait (its server refuses, or hangs) ends at once and keeps
    // them in a file of the user's own; the next writer of the installation writes them with
    // their own times.
    void endOfProgramKeepsWhatWaits_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::newRow("server away") << false;
        QTest::newRow("server frozen") << true;
    }
    void endOfProgramKeepsWhatWaits()
    {
        QFETCH(bool, frozen);
        const QString group = newGroup();
        QString error;
        PrivateServer::ThawAtEnd thaw{&m_server}; // whatever the outcome
        if (frozen)
            QVERIFY2(m_server.freeze(&error), qPrintable(error));
        // 127.0.0.2 refuses at once.
        const QString host = frozen ? TestDatabase::host() : QStringLiteral("127.0.0.2");
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--end-with-rows"), host, m_db->name(), group});
        const QDateTime from = QDateTime::currentDateTime().addMSecs(-999);
        child.start();
        QVERIFY(child.waitForStarted());
        QElapsedTimer ending;
        bool started = false;
        // The child says when its rows are handed over; from then on it ends.
        const bool ended = QTest::qWaitFor(
            [&] {
                if (!started && child.canReadLine() && child.readLine().startsWith("ending")) {
                    started = true;
                    ending.start();
                }
                return child.state() == QProcess::NotRunning;
            },
            60000);
        QVERIFY2(ended, "the program did not end");
        const QDateTime to = QDateTime::currentDateTime();
        QVERIFY(started);
        qInfo("the program ended %lld ms after its window", ending.elapsed());
        const QString said = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(said.contains(QStringLiteral("лог: событий ожидают записи: 4; они сохранены в ")),
                 qPrintable(said));

        const QStringList files = spoolFiles();
        QCOMPARE(files.size(), 1);
        const QString path = LogSpool::folder() + QLatin1Char('/') + files.first();
        QCOMPARE(modeOf(path), 0600);
        QVERIFY2(said.contains(path), qPrintable(said));

        QVERIFY2(m_server.thaw(&error), qPrintable(error));
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db->name(), group);
        QVERIFY(allWritten());
        const QList<QVariantList> rows = LogBoxes::rows(m_db->root());
        QStringList ids;
        for (const QVariantList &r : rows) {
            ids << r[3].toString();
            QCOMPARE(r[1].toString(), QStringLiteral("ender"));

            const QDateTime at = r[0].toDateTime();
            QVERIFY2(at >= from && at <= to, qPrintable(at.toString(Qt::ISODate)));
        }
        QCOMPARE(ids, (QStringList{"e1", "e2", "e3", "e4"}));
        // The texts whole: the server's own bytes (a reader of UTF-8 may drop the first
        // character itself).
        QSqlQuery q(m_db->root());
        QVERIFY(q.exec(QStringLiteral("select hex(deskribe) from log_work")));
        while (q.next())
            QCOMPARE(q.value(0).toString(), QString::fromLatin1(endText().toUtf8().toHex().toUpper()));
        QVERIFY(spoolFiles().isEmpty());
    }
};

// A text that must come back whole: a reader of UTF-8 may take its first character for a mark.
static QString endText()
{
    return QString(QChar(0xFEFF)) + QStringLiteral("состояние");
}

// The program of endOfProgramKeepsWhatWaits: it writes four rows to `host` and ends with them
// waiting.
static int endWithRows(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    EventLogger logger(nullptr, 4, args.at(2), args.at(3), args.at(4));
    logger.Set_User(QStringLiteral("ender"));
    for (int i = 1; i <= 4; ++i)
        logger.Write_Event(1, QStringLiteral("e%1").arg(i), 0x401, 2, endText());
    std::printf("ending\n");
    std::fflush(stdout);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--end-with-rows") == 0)
        return endWithRows(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestEventLogSpool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_eventlogspool.moc"
