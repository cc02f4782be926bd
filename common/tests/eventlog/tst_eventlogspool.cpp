// Event-log rows that still waited when a program ended: the program keeps them in the user's
// own folder, and the next program of the installation writes them, in order and with their own
// times, then removes the file. Files that are damaged or not the user's own are never written:
// they are left as they are and named. The server is a private one of this test, which it
// freezes.
#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"
#include "db/DbConnection.h"

#include "LogBoxes.h"
#include "PrivateServer.h"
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
#include <QtTest>

#include <cstdio>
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

QByteArray withHash(const QByteArray &body)
{
    return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

// The mode bits of a file, or -1.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList spoolFiles()
{
    return QDir(LogSpool::folder())
        .entryList({QStringLiteral("events-*")}, QDir::AllEntries | QDir::System | QDir::Hidden,
                   QDir::Name);
}

} // namespace

class TestEventLogSpool : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;
    std::unique_ptr<TestDatabase> m_db;
    QWidget m_window;
    int m_installations = 1;

    // Every case is a new installation of this process: the first writer of an installation
    // takes what earlier programs left.
    QString newGroup() { return QStringLiteral("Zelkon-%1").arg(++m_installations); }

    QString savedFile(const QString &group, const QVector<LogRow> &rows)
    {
        QString path, error;
        if (!LogSpool::save(group, m_db->name(), rows, &path, &error))
            qWarning("%s", qPrintable(error));
        return path;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("logspool"));
        QVERIFY2(m_db->create(&error), qPrintable(error));
        QVERIFY2(m_db->grantLogger(&error), qPrintable(error));
        m_db->writeRegistry();
        // CTest gives the test a data folder of its own; run by hand, it gets one here.
        if (!LogSpool::folder().contains(QLatin1String("testhome"))) {
            static QTemporaryDir home;
            qputenv("XDG_DATA_HOME", home.path().toUtf8());
        }
    }

    void init()
    {
        QString error;
        QVERIFY2(m_server.thaw(&error), qPrintable(error));
        QVERIFY(EventLogger::Wait_Written(60000));
        QSqlQuery q(m_db->root());
        QVERIFY2(q.exec(QStringLiteral("delete from log_work")), qPrintable(q.lastError().text()));
        QVERIFY(QDir(LogSpool::folder()).removeRecursively());
    }

    void cleanup()
    {
        QString error;
        m_server.thaw(&error);
        LogBoxes::closeAll();
        QDir(LogSpool::folder()).removeRecursively();
    }

    // What a file holds comes back as it was; a file that is wrong anywhere gives no row at all.
    void decodeRefusesDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("what"); // empty: the file is whole
        const QByteArray good = LogSpool::encode("Zelkon", "zelkondb", earlierRows("r"));
        const QByteArray body = good.left(good.size() - 32);
        QTest::newRow("whole") << good << QString();
        QTest::newRow("empty") << QByteArray() << "неизвестный формат";
        QTest::newRow("another file") << QByteArray("PNG\r\n\x1a\n0123456789012345678901234567890123456789")
                                      << "неизвестный формат";
        QTest::newRow("cut by one byte") << good.left(good.size() - 1) << "контрольная сумма";
        QTest::newRow("cut after the header") << good.left(20) << "файл обрезан";
        QByteArray flipped = good;
        flipped[good.size() / 2] = char(flipped.at(good.size() / 2) ^ 0x40);
        QTest::newRow("one byte changed") << flipped << "контрольная сумма";
        QByteArray version = body;
        qToBigEndian(quint32(7), version.data() + 8);
        QTest::newRow("another version") << withHash(version) << "версия формата: 7";
        // Right checksums over wrong contents: the bounds hold by themselves.
        QByteArray count = body;
        const int countAt = 8 + 4 + 4 + 6 + 4 + 8; // magic, version, "Zelkon", "zelkondb"
        qToBigEndian(quint32(0xFFFFFFFF), count.data() + countAt);
        QTest::newRow("a count beyond the bytes") << withHash(count) << "неверный заголовок";
        QByteArray longText = body;
        qToBigEndian(quint32(0x7FFFFFFF), longText.data() + countAt + 4);
        QTest::newRow("a text beyond the bytes") << withHash(longText) << "неверная запись 1";
        QByteArray time = body;
        time.replace("2001-02-03 04:05:07", "2001-02-33 04:05:07");
        QTest::newRow("a time that is none") << withHash(time) << "неверное время события в записи 2";
        QByteArray utf8 = body;
        utf8.replace(QStringLiteral("tech01").toUtf8(), QByteArray("tech\xC3\x28", 6));
        QTest::newRow("a text that is not UTF-8") << withHash(utf8) << "неверная запись 3";
        QTest::newRow("bytes after the rows") << withHash(body + "x") << "лишние данные";
    }
    void decodeRefusesDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, what);
        QString group, database, found;
        QVector<LogRow> rows{LogRow()};
        const bool whole = LogSpool::decode(bytes, &group, &database, &rows, &found);
        if (what.isEmpty()) {
            QVERIFY2(whole, qPrintable(found));
            QCOMPARE(group, QStringLiteral("Zelkon"));
            QCOMPARE(database, QStringLiteral("zelkondb"));
            QCOMPARE(texts(rows), texts(earlierRows("r")));
            return;
        }
        QVERIFY(!whole);
        QVERIFY(rows.isEmpty());
        QVERIFY2(found.contains(what), qPrintable(found));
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
        logger.Write_Event(0, QStringLiteral(" "), 0x001, 0, QString());
        QVERIFY(EventLogger::Wait_Written(60000));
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
        QTest::newRow("damaged") << "damaged" << "файл повреждён";
        QTest::newRow("another owner") << "owner" << "файл принадлежит другому пользователю";
        QTest::newRow("open to others") << "mode" << "файл доступен другим пользователям";
        QTest::newRow("a link") << "link" << "не обычный файл";
        QTest::newRow("a folder") << "folder" << "не обычный файл";
    }
    void badFilesLeftAloneAndNamed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, what);
        const QString group = newGroup();
        const QString good = savedFile(group, {row("2003-03-03 03:03:03", "op", 4, "good", 1)});
        QVERIFY(!good.isEmpty());
        // Named so that it comes first.
        const QString bad = LogSpool::folder() + QStringLiteral("/events-20000101-000000000-1-1.spool");
        const QByteArray content = LogSpool::encode(group, m_db->name(), earlierRows("bad"));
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
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            QVERIFY(::chmod(QFile::encodeName(bad).constData(),
                            fault == QLatin1String("mode") ? 0644 : 0600) == 0);
            if (fault == QLatin1String("owner"))
                QVERIFY(::chown(QFile::encodeName(bad).constData(), 65534, 65534) == 0);
        }
        const QFileInfo before(bad);
        QByteArray bytesBefore;
        if (before.isFile()) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytesBefore = f.readAll();
        }

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^лог: %1, он оставлен без "
                                                               "изменений: .*events-20000101")
                                                    .arg(what)));
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db->name(), group);
        QVERIFY(EventLogger::Wait_Written(60000));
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
        QVERIFY2(box->text().startsWith(QStringLiteral("События журнала, сохранённые при закрытии "
                                                       "программы, не записаны")),
                 qPrintable(box->text()));
        QVERIFY2(box->text().contains(QStringLiteral("в папке «%1» оставлены без изменений файлы: %2.")
                                          .arg(LogSpool::folder(), QFileInfo(bad).fileName())),
                 qPrintable(box->text()));
        QVERIFY2(box->detailedText().contains(bad), qPrintable(box->detailedText()));
        QVERIFY2(box->detailedText().contains(what), qPrintable(box->detailedText()));
        QCOMPARE(LogBoxes::visibleBoxes(), QList<QMessageBox *>{box});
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
        QVERIFY(EventLogger::Wait_Written(60000));
        const QList<QVariantList> rows = LogBoxes::rows(m_db->root());
        QStringList ids;
        for (const QVariantList &r : rows) {
            ids << r[3].toString();
            QCOMPARE(r[1].toString(), QStringLiteral("ender"));
            const QDateTime at = r[0].toDateTime();
            QVERIFY2(at >= from && at <= to, qPrintable(at.toString(Qt::ISODate)));
        }
        QCOMPARE(ids, (QStringList{"e1", "e2", "e3", "e4"}));
        QVERIFY(spoolFiles().isEmpty());
    }
};

// The program of endOfProgramKeepsWhatWaits: it writes four rows to `host` and ends with them
// waiting.
static int endWithRows(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    EventLogger logger(nullptr, 4, args.at(2), args.at(3), args.at(4));
    logger.Set_User(QStringLiteral("ender"));
    for (int i = 1; i <= 4; ++i)
        logger.Write_Event(1, QStringLiteral("e%1").arg(i), 0x401, 2, QString());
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
