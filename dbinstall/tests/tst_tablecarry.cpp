// The carry-over of tables across a rebuild of the database, on a server of the test's own: the
// server writes and reads the saved files in its own data folder.
#include "CarryFixture.h"
#include "FreshRegistry.h"
#include "MainWindowTestAccess.h"
#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace CarryFixture;

namespace {

int mode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class TestTableCarry : public QObject, private Case
{
    Q_OBJECT
private:
    FreshRegistry m_registries;

private slots:
    void initTestCase()
    {
        const QString error = startServer();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() { QVERIFY(newRun()); }

    // Every table comes back as it was, also when the databases' default character set is not
    // the tables' own, and so does a table beyond the carry-over order (its manifest line
    // marked as such); the run directory and its files are private; nothing stays behind, but
    // the directory stays while it holds a saved table its manifest does not name.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::newRow("utf8mb4") << QStringLiteral("utf8mb4");
        QTest::newRow("latin1 default") << QStringLiteral("latin1");
    }
    void roundTrip()
    {
        QFETCH(QString, charset);
        QMap<QString, Snapshot> before = filledDatabase(charset);
        QCOMPARE(before.value(QStringLiteral("rvsmap")).rows.size(), 4);
        const QString further = QStringLiteral("programms");
        const QStringList all = TableCarry::tables() + QStringList{further};
        {
            QString error;
            QVERIFY2(fill({further}, 4, &error), qPrintable(error));
            before.insert(further, snapshot(further));
        }

        // What a run killed while it removed its finished folder left.
        const QString ended = m_runDir + QStringLiteral(".ended");
        QVERIFY(QDir().mkpath(ended) && writeFile(ended + QStringLiteral("/log_work.sql"), "x"));

        auto c = carry();
        QVERIFY2(c->begin(), qPrintable(c->lastError()));
        QVERIFY(!QFileInfo::exists(ended));
        for (const QString &t : all) {
            QCOMPARE(c->save(t), 4);
            QCOMPARE(mode(c->filePath(t)), 0600);
        }
        QVERIFY(readFile(c->manifestPath()).contains("\nalso programms 4 "));
        QCOMPARE(mode(m_runDir), 0700);
        QCOMPARE(mode(c->manifestPath()), 0600);
        QVERIFY(QDir(dbPath()).entryList({QStringLiteral("*.sql")}).isEmpty());
        QVERIFY(c->setStage(TableCarry::Dropped));

        QString error;
        QVERIFY2(rebuild(charset, &error), qPrintable(error));
        // The rebuilt tables hold rows of their own (shipped ones): the restore replaces them.
        QVERIFY2(fill({QStringLiteral("station")}, 1, &error), qPrintable(error));

        auto again = carry();
        QVERIFY2(again->resume(), qPrintable(again->lastError()));
        QCOMPARE(again->stage(), TableCarry::Dropped);
        QCOMPARE(again->further(), QStringList{further});
        for (const QString &t : all) {
            QCOMPARE(again->savedCount(t), 4);
            QVERIFY2(again->restore(t) == 0, qPrintable(again->lastError()));
            QVERIFY(!QFileInfo::exists(again->filePath(t)));
        }
        for (const QString &t : all)
            QVERIFY2(snapshot(t) == before.value(t), qPrintable(t));
        QVERIFY(QDir(dbPath()).entryList({QStringLiteral("*.sql")}).isEmpty());

        // A saved table that the manifest does not name (a manifest mixed up, or damaged in a
        // way it cannot tell) keeps the run directory with every file: it may be the only copy
        // of those rows. The caller's own files do not hold the run up.
        QVERIFY(again->keep(QStringLiteral("traplocks"), "kept"));
        const QString stranger = again->filePath(QStringLiteral("rvsusers_old"));
        QVERIFY(writeFile(stranger, "1\tрастерянные строки\n"));
        QCOMPARE(again->unnamed(), QStringList{QStringLiteral("rvsusers_old.sql")});
        QVERIFY(!again->finish());
        QVERIFY2(again->lastError().contains(QLatin1String("rvsusers_old.sql")) &&
                     again->lastError().contains(m_runDir),
                 qPrintable(again->lastError()));
        QVERIFY(QFileInfo::exists(again->manifestPath()));
        QCOMPARE(readFile(stranger), QByteArray("1\tрастерянные строки\n"));
        QVERIFY(!QFileInfo::exists(ended));
        // Looked after by hand, the run ends.
        QVERIFY(QFile::remove(stranger));
        QVERIFY2(again->finish(), qPrintable(again->lastError()));
        QVERIFY(!QFileInfo::exists(m_runDir));
        QVERIFY(!QFileInfo::exists(ended));
    }

    // An empty table saves 0 and writes nothing; an absent one is recorded at once; a restore
    // without its file gives -3.
    void emptyAbsentAndMissing()
    {
        filledDatabase();
        QString error;
        QVERIFY2(exec(QStringLiteral("delete from rvsmap"), &error), qPrintable(error));
        QVERIFY2(exec(QStringLiteral("drop table krugrvs"), &error), qPrintable(error));

        auto c = carry();
        QVERIFY(c->begin());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(c->save(QStringLiteral("krugrvs")), int(TableCarry::CountFailed));
        QVERIFY(c->absent(QStringLiteral("krugrvs")));
        QVERIFY2(c->lastError().contains(QLatin1String("krugrvs")), qPrintable(c->lastError()));
        QCOMPARE(c->save(QStringLiteral("rvsmap")), 0);
        QVERIFY(!QFileInfo::exists(c->filePath(QStringLiteral("rvsmap"))));
        QCOMPARE(c->save(QStringLiteral("station")), 4);

        const QByteArray manifest = readFile(c->manifestPath());
        QVERIFY2(manifest.contains("krugrvs absent\n"), manifest.constData());
        QVERIFY2(manifest.contains("rvsmap 0 0 -\n"), manifest.constData());

        QVERIFY(QFile::remove(c->filePath(QStringLiteral("station"))));
        QCOMPARE(c->restore(QStringLiteral("station")), int(TableCarry::NoFile));
        QVERIFY(c->lastError().contains(QLatin1String("station")));
        QCOMPARE(snapshot(QStringLiteral("station")).rows.size(), 4);
        // A table with saved rows that is not back keeps the run directory.
        QVERIFY(!c->finish());
        QVERIFY(QFileInfo::exists(c->manifestPath()));
        // A file beside a table the manifest names as empty or absent is taken up by no
        // restore: named, and never removed with the run.
        QVERIFY(writeFile(c->filePath(QStringLiteral("rvsmap")), "1\tстроки\n"));
        QVERIFY(writeFile(c->filePath(QStringLiteral("krugrvs")), "2\tстроки\n"));
        QCOMPARE(c->notRestored(),
                 (QStringList{QStringLiteral("krugrvs.sql"), QStringLiteral("rvsmap.sql")}));
        QCOMPARE(c->unnamed(), QStringList());
        QVERIFY(!c->finish());
        QCOMPARE(readFile(c->filePath(QStringLiteral("rvsmap"))), QByteArray("1\tстроки\n"));
    }

    // A load that cannot succeed rolls back: the table keeps its rows, the file stays, -6. A
    // damaged, cut or foreign file or manifest is named and nothing is deleted.
    void damagedInput()
    {
        filledDatabase();
        auto c = carry();
        QVERIFY(c->begin());
        QCOMPARE(c->save(QStringLiteral("log_work")), 4);
        QCOMPARE(c->save(QStringLiteral("station")), 4);
        const QByteArray saved = readFile(c->filePath(QStringLiteral("log_work")));

        // The rebuilt table refuses the last saved row (a check that it breaks), after the
        // first rows went in.
        QString error;
        QVERIFY2(exec(QStringLiteral("delete from log_work where idlog_work > 1"), &error),
                 qPrintable(error));
        QVERIFY2(exec(QStringLiteral("update log_work set num_po = 7"), &error), qPrintable(error));
        QVERIFY2(exec(QStringLiteral("alter table log_work add constraint few "
                                     "check (num_po < 300)"),
                      &error),
                 qPrintable(error));
        const Snapshot kept = snapshot(QStringLiteral("log_work"));
        QCOMPARE(c->restore(QStringLiteral("log_work")), int(TableCarry::LoadFailed));
        QVERIFY(c->lastError().contains(QLatin1String("log_work")));
        QVERIFY(snapshot(QStringLiteral("log_work")) == kept);
        QCOMPARE(readFile(c->filePath(QStringLiteral("log_work"))), saved);
        QVERIFY(!c->restored(QStringLiteral("log_work")));

        // A saved file changed on the disk is refused before the table is touched.
        QByteArray damaged = readFile(c->filePath(QStringLiteral("station")));
        damaged[damaged.size() / 2] = 'X';
        QVERIFY(writeFile(c->filePath(QStringLiteral("station")), damaged));
        QVERIFY2(exec(QStringLiteral("delete from station where uid > 2"), &error),
                 qPrintable(error));
        const Snapshot two = snapshot(QStringLiteral("station"));
        QCOMPARE(c->restore(QStringLiteral("station")), int(TableCarry::LoadFailed));
        QVERIFY2(c->lastError().contains(QLatin1String("station")), qPrintable(c->lastError()));
        QVERIFY(snapshot(QStringLiteral("station")) == two);
        QCOMPARE(readFile(c->filePath(QStringLiteral("station"))), damaged);

        // Damaged manifests: refused with what is wrong, the saved files left alone. An entry
        // of rows names the columns of its file, and one without them is damaged; a manifest of
        // the earlier version, whose files were saved without their columns' names, is refused
        // as such.
        const QByteArray manifest = readFile(c->manifestPath());
        QVERIFY2(manifest.contains(" uid=bigint(20) namest=varchar(255) "
                                   "idrvsmap=int(10)%20unsigned "),
                 manifest.constData());
        QByteArray noColumns = manifest;
        {
            const int at = noColumns.indexOf("\nstation 4 ") + 1;
            const int end = noColumns.indexOf('\n', at);
            QVERIFY(at > 0 && end > at);
            const QList<QByteArray> words = noColumns.mid(at, end - at).split(' ');
            noColumns.replace(at, end - at, words.mid(0, 4).join(' '));
        }
        const struct
        {
            QByteArray text;
            const char *named;
        } manifests[] = {
            {QByteArray(manifest).replace("station 4", "station x"), "station"},
            {QByteArray(manifest).replace("log_work", "log_wrk"), "log_wrk"},
            {QByteArray(manifest).replace("log_work", "also log_work"), "log_work"},
            {manifest.left(manifest.indexOf("\nend ") - 5), "station"},
            {manifest.left(manifest.indexOf("\nend ") + 3), "(последняя строка обрезана)"},
            {manifest.left(manifest.size() - 1), "(последняя строка обрезана)"},
            {QByteArray(manifest).replace("stage saving", "stage flying"), "этап"},
            {QByteArray("garbage"), "заголовок"},
            {noColumns, "station"},
            {QByteArray(manifest).replace("zelkon carry-over 3", "zelkon carry-over 1"),
             "прежней версией установщика"},
            {QByteArray(manifest).replace("zelkon carry-over 3", "zelkon carry-over 2"),
             "прежней версией установщика"},
        };
        for (const auto &m : manifests) {
            QVERIFY(writeFile(c->manifestPath(), m.text));
            auto other = carry();
            QVERIFY(!other->begin());
            QVERIFY2(other->lastError().contains(QString::fromUtf8(m.named)),
                     qPrintable(other->lastError()));
            QVERIFY(!other->resume());
            QCOMPARE(readFile(c->filePath(QStringLiteral("log_work"))), saved);
            QCOMPARE(readFile(c->manifestPath()), m.text);
        }

        // A manifest that lost whole lines, cut after any of them or missing one between
        // others, is refused as damaged by a new run and by a resumed one: a run that took it
        // for whole would restore fewer tables and end by removing the others' saved rows.
        QVERIFY(c->save(QStringLiteral("rvsusers")) == 4 && c->setStage(TableCarry::Dropped));
        const QByteArray whole = readFile(c->manifestPath());
        const QList<QByteArray> lines = whole.split('\n');
        QCOMPARE(lines.size(), 7); // head, stage, three tables, the closing line, ""
        const QByteArray users = readFile(c->filePath(QStringLiteral("rvsusers")));
        QVector<QPair<QString, QByteArray>> cut;
        for (int kept = 1; kept < lines.size() - 1; ++kept)
            cut.append({QStringLiteral("cut after line %1").arg(kept),
                        lines.mid(0, kept).join('\n') + '\n'});
        for (int lost = 2; lost < lines.size() - 2; ++lost) {
            QList<QByteArray> rest = lines;
            rest.removeAt(lost);
            cut.append({QStringLiteral("line %1 lost").arg(lost + 1), rest.join('\n')});
        }
        // What is wrong, in words: a line lost, and one too many.
        {
            QList<QByteArray> rest = lines;
            rest.removeAt(3);
            cut.append({QStringLiteral("(в нём 2 из 3 таблиц)"), rest.join('\n')});
            QList<QByteArray> more = lines;
            more.insert(3, lines.at(2));
            cut.append({QStringLiteral("(строк таблиц: 4, а в последней строке указано 3)"),
                        more.join('\n')});
        }
        for (const auto &m : cut) {
            QVERIFY(writeFile(c->manifestPath(), m.second));
            auto other = carry();
            QVERIFY2(!other->resume(), qPrintable(m.first));
            QVERIFY2(other->lastError().contains(QStringLiteral("повреждён")),
                     qPrintable(m.first + ": " + other->lastError()));
            QVERIFY2(!m.first.startsWith(QLatin1Char('(')) || other->lastError().contains(m.first),
                     qPrintable(m.first + ": " + other->lastError()));
            QVERIFY2(!other->begin(), qPrintable(m.first));
            QCOMPARE(readFile(c->manifestPath()), m.second);
            QCOMPARE(readFile(c->filePath(QStringLiteral("rvsusers"))), users);
        }
        QVERIFY(writeFile(c->manifestPath(), whole));
        auto resumed = carry();
        QVERIFY2(resumed->resume(), qPrintable(resumed->lastError()));
        QCOMPARE(resumed->named(), (QStringList{QStringLiteral("log_work"),
                                                QStringLiteral("station"),
                                                QStringLiteral("rvsusers")}));
    }

    // A run directory whose old database was dropped is not taken for a new run: its files are
    // the only copy of the rows.
    void droppedRunIsNotReused()
    {
        filledDatabase();
        auto c = carry();
        QVERIFY(c->begin());
        QCOMPARE(c->save(QStringLiteral("rvsusers")), 4);
        QVERIFY(c->setStage(TableCarry::Dropped));
        const QByteArray saved = readFile(c->filePath(QStringLiteral("rvsusers")));

        auto next = carry();
        QVERIFY(!next->begin());
        QVERIFY(next->lastError().contains(m_runDir));
        QCOMPARE(readFile(c->filePath(QStringLiteral("rvsusers"))), saved);
        QVERIFY(next->resume());
        QCOMPARE(next->save(QStringLiteral("rvsusers")), int(TableCarry::ExportFailed));
        QCOMPARE(readFile(c->filePath(QStringLiteral("rvsusers"))), saved);

        // Before the drop, a new run takes the directory over and replaces the files.
        QVERIFY(c->setStage(TableCarry::Saved));
        auto retake = carry();
        QVERIFY2(retake->begin(), qPrintable(retake->lastError()));
        QCOMPARE(retake->savedCount(QStringLiteral("rvsusers")), 4);
        QCOMPARE(retake->save(QStringLiteral("rvsusers")), 4);
    }

    // The window's members carry through its own connection "Conn" and the run directory in
    // its installation folder.
    void windowMembers()
    {
        const QMap<QString, Snapshot> before = filledDatabase();
        qputenv("ZELKON_REGISTRY", QFile::encodeName(m_registries.next()));
        QVERIFY(Registry::setValue(QStringLiteral("MySQL AB/MySQL Server 5.6"),
                                   QStringLiteral("Location"), TestDatabase::clientPrefix()));
        QVERIFY(Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("Location"),
                                   m_location->path()));
        MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
        MainWindowTestAccess access(w);
        access.setAccount(QStringLiteral("root"), TestDatabase::rootPassword());
        QVERIFY(w.Connect_Root(QStringLiteral("zelkondb")));
        access.readDbPath();
        QCOMPARE(access.dbPath(), dbPath());

        QVERIFY2(w.carry().begin(), qPrintable(w.carry().lastError()));
        QCOMPARE(w.Save_Table(QStringLiteral("station")), 4);
        QVERIFY(QFileInfo::exists(m_runDir + QStringLiteral("/station.sql")));
        QString error;
        QVERIFY2(exec(QStringLiteral("delete from station"), &error), qPrintable(error));
        QCOMPARE(w.Restore_Table(QStringLiteral("station")), 0);
        QVERIFY(snapshot(QStringLiteral("station")) == before.value(QStringLiteral("station")));
        QCOMPARE(w.Restore_Table(QStringLiteral("rvsmap")), int(TableCarry::NoFile));
        w.Close_Connection();
    }
};

QTEST_MAIN(TestTableCarry)
#include "tst_tablecarry.moc"
