// dbinstall's upgrade and freshen's local set-up against one installation and one server, as two
// administrators meet there and as one whose run was killed: the first program stops at a point
// of its rebuild, killed (after its drop, in the middle of its restore) or alive (saving,
// restoring), and then the same program or the other one starts. A live run is never disturbed:
// the second start names who runs the rebuild, `logger` stays locked and nothing changes. A dead
// one is finished by its own program only; the other names it and changes nothing, and never
// takes a missing database for a first installation. In the end every carried row is there,
// once, and so is every call a program's writer of the event log made beside it all that the
// server accepted, with its key. Both programs run in processes of their own (upgradedriver,
// localdriver).
#include "BuildPaths.h"
#include "UpgradeFixture.h"
#include "db/InstallMark.h"
#include "db/RebuildLock.h"
#include "eventlog/EventLogger.h"
#include "startup/StartupSequence.h"
#include "startup/UnfinishedInstall.h"

#include <QMainWindow>
#include <QSqlQuery>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
enum Tool { DbInstall, Freshen };
enum Point { KilledAfterDrop, KilledMidRestore, AliveSaving, AliveRestoring };

QString name(Tool tool)
{
    return tool == DbInstall ? QStringLiteral("dbinstall") : QStringLiteral("freshen");
}

const QString RootTitle = QStringLiteral("Введите root пароль для установки заводских настроек");

// A program's writer of the event log beside the rebuilds: every 20 ms, on a thread of its own,
// it calls add_log_work as `logger` (user "twinprobe"), reconnecting after a failure, and keeps
// the serials of the calls the server accepted.
class LogProbe
{
public:
    static constexpr quint64 Run = 4343;

    LogProbe() : m_thread([this] { run(); }) {}
    ~LogProbe() { stop(); }
    void stop()
    {
        m_quit.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    QVector<quint64> accepted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_accepted;
    }
    quint64 calls() const { return m_serial.load(); }

private:
    void run()
    {
        const QString name = QStringLiteral("twinprobe");
        bool open = false;
        while (!m_quit.load()) {
            const quint64 serial = ++m_serial;
            if (!open)
                open = DbConnection::open(name, QStringLiteral("localhost"),
                                          QStringLiteral("zelkondb"), QStringLiteral("logger"),
                                          DbConnection::loggerPassword())
                           .isOpen();
            if (open) {
                QSqlQuery q(QSqlDatabase::database(name, false));
                q.prepare(QStringLiteral("call add_log_work(?,?,?,?,?,?,?,?,?,?)"));
                for (const QVariant &v :
                     QVariantList{Run, serial, QStringLiteral("2026-12-01 10:00:00"),
                                  QStringLiteral("twinprobe"), 0, QString(), 4, 4, serial,
                                  QStringLiteral("probe %1").arg(serial)})
                    q.addBindValue(v);
                if (q.exec()) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_accepted << serial;
                } else {
                    open = false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::atomic<bool> m_quit{false};
    std::atomic<quint64> m_serial{0};
    mutable std::mutex m_mutex;
    QVector<quint64> m_accepted;
    std::thread m_thread;
};

// The event log's rows that are neither freshen's set-up rows nor the probe's.
const QString OthersInLog = QStringLiteral("select count(*) from zelkondb.log_work where num_event "
                                           "not in (6, 7) and not (user <=> 'twinprobe')");
} // namespace

class TestRebuildTwins : public UpgradeCase
{
    Q_OBJECT

    QString m_logOthers; // the event log's rows that are not freshen's set-up rows, as a count

    QString appPath() const { return m_location->filePath(QStringLiteral("app")); }
    QString runDirOf(Tool tool) const
    {
        return m_location->filePath(tool == DbInstall ? QStringLiteral("zelkondb-carry")
                                                      : QStringLiteral("freshen-carry"));
    }

    // Where `tool` stops for `point`: upgradedriver's progress value, or localdriver's stage and
    // count of tables.
    static QStringList stopArguments(Tool tool, Point point)
    {
        if (tool == DbInstall) {
            switch (point) {
            case KilledAfterDrop:
                return {QStringLiteral("23")};
            case KilledMidRestore:
            case AliveRestoring:
                return {QStringLiteral("36")};
            case AliveSaving:
                return {QStringLiteral("10")};
            }
        }
        switch (point) {
        case KilledAfterDrop:
            return {QStringLiteral("dropped"), QStringLiteral("0")};
        case KilledMidRestore:
        case AliveRestoring:
            return {QStringLiteral("restoring"), QStringLiteral("3")};
        case AliveSaving:
            return {QStringLiteral("saving"), QStringLiteral("3")};
        }
        return {};
    }

    void start(QProcess &driver, Tool tool, const QStringList &stop, bool untilTold, bool finish)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (untilTold)
            env.insert(QStringLiteral("ZELKON_STOP_UNTIL_TOLD"), QStringLiteral("1"));
        if (finish)
            env.insert(QStringLiteral("ZELKON_TEST_FINISH"), QStringLiteral("1"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (tool == DbInstall)
            driver.start(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), stop);
        else
            driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)),
                         QStringList{appPath(), m_location->path()} + stop);
    }

    // The boxes a driver that ran to its end showed, as "title|text"; the root dialog left out.
    // Empty with a warning when it did not end (it is waited for while it runs).
    static QStringList boxesOf(QProcess &driver)
    {
        while (driver.state() == QProcess::Running)
            driver.waitForFinished(300000);
        QStringList boxes;
        bool done = false;
        for (const QString &line :
             QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString box = line.startsWith(QLatin1String("box ")) ? line.mid(4) : line;
            if (line == QLatin1String("done"))
                done = true;
            else if (!box.isEmpty() && box != RootTitle && !box.startsWith(QLatin1String("at ")) &&
                     !box.startsWith(QLatin1String("progress ")))
                boxes << box;
        }
        if (!done)
            qWarning("%s did not end its run", qPrintable(driver.program()));
        return boxes;
    }

    // A run of `tool` to its end, finishing what it is asked to finish; its boxes.
    QStringList runToEnd(Tool tool, bool finish)
    {
        QProcess driver;
        start(driver, tool, {}, false, finish);
        return driver.waitForStarted() ? boxesOf(driver) : QStringList{QStringLiteral("no start")};
    }

    QByteArray manifestOf(Tool tool) const
    {
        return CarryFixture::readFile(QDir(runDirOf(tool)).filePath(QStringLiteral("manifest")));
    }

    // What the database looks like from outside: missing, marked unfinished, or whole.
    static QString databaseState()
    {
        const QStringList comment =
            column(root(), QStringLiteral("select schema_comment from information_schema.schemata "
                                          "where schema_name = 'zelkondb'"));
        return comment.isEmpty() ? QStringLiteral("missing") : comment.first();
    }

    // Every carried row as it was, once; freshen adds its own rows to the event log after them.
    void verifyCarried()
    {
        QCOMPARE(Registry::value(Suite, QStringLiteral("Version")), QStringLiteral("4"));
        QVERIFY(loggerWorks());
        QCOMPARE(databaseState(), QString());
        for (const QString &t : TableCarry::tables()) {
            const CarryFixture::Snapshot now = CarryFixture::snapshot(t);
            const CarryFixture::Snapshot was = m_before.value(t);
            if (t == QLatin1String("log_work")) {
                // After the carried rows only freshen's rows of its own set-ups (0x006, 0x007),
                // which a driver that ended before they were written left to the next one.
                QVERIFY2(now.rows.mid(0, was.rows.size()) == was.rows, qPrintable(t));
                QCOMPARE(column(root(), OthersInLog), QStringList{m_logOthers});
            } else {
                QVERIFY2(now == was, qPrintable(t));
            }
        }
        QVERIFY(!QFileInfo::exists(runDirOf(DbInstall)));
        QVERIFY(!QFileInfo::exists(runDirOf(Freshen)));
    }

    // Every call of the probe that the server accepted has its row, once, and its key; no row
    // of it is there without its key.
    static void verifyProbe(LogProbe &probe)
    {
        probe.stop();
        const QStringList rows = column(
            root(), QStringLiteral("select concat(value_event, 'x', count(*)) from "
                                   "zelkondb.log_work where user = 'twinprobe' group by "
                                   "value_event order by value_event"));
        const QStringList keys =
            column(root(), QStringLiteral("select serial from zelkondb.log_keys where run = %1")
                               .arg(LogProbe::Run));
        QStringList lost, keyless, unkeyed;
        const QVector<quint64> accepted = probe.accepted();
        for (quint64 serial : accepted) {
            const QString n = QString::number(serial);
            if (!rows.contains(n + QStringLiteral("x1")))
                lost << n;
            if (!keys.contains(n))
                keyless << n;
        }
        for (const QString &row : rows) {
            if (!keys.contains(row.section(QLatin1Char('x'), 0, 0)))
                unkeyed << row;
        }
        QVERIFY2(!accepted.isEmpty() && lost.isEmpty() && keyless.isEmpty() && unkeyed.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 calls accepted; lost or twice: %3; accepted "
                                           "without key: %4; rows without key: %5")
                                .arg(accepted.size())
                                .arg(probe.calls())
                                .arg(lost.join(QLatin1Char(' ')), keyless.join(QLatin1Char(' ')),
                                     unkeyed.join(QLatin1Char(' ')))));
    }

    // The start-up of a program of the suite as `login` on server `server`; its outcome and the
    // boxes it showed.
    static int startProgram(const QString &server, const QString &login, const QString &password,
                            QStringList *boxes)
    {
        // Its start and login events wait on a disk of their own, where no later program of the
        // test takes them up.
        QTemporaryDir spool;
        struct Back
        {
            bool set = qEnvironmentVariableIsSet("XDG_DATA_HOME");
            QByteArray data = qgetenv("XDG_DATA_HOME");
            ~Back() { set ? qputenv("XDG_DATA_HOME", data) : qunsetenv("XDG_DATA_HOME"); }
        } back;
        qputenv("XDG_DATA_HOME", QFile::encodeName(spool.path()));
        ModalAnswerer answerer;
        QMainWindow window;
        StartupOptions options;
        options.databaseName = QStringLiteral("zelkondb");
        StartupSequence sequence(&window, options);
        sequence.setServer(server);
        sequence.setCredentials(login, password);
        const int outcome = sequence.run();
        for (const ModalAnswerer::Seen &s : answerer.seen())
            *boxes << s.title + QLatin1Char('|') + s.text;
        return outcome;
    }

    // Every row of every table of `zelkondb`.
    static QMap<QString, CarryFixture::Snapshot> everyRow()
    {
        return CarryFixture::snapshots(
            column(root(), QStringLiteral("show tables from zelkondb")));
    }

private slots:
    // What was seen: a program started on a database left half restored said «Связь с сервером
    // не установлена» (its probe met the locked `logger`) on a remote workstation, and on the
    // server machine logged in and wrote into tables that the finished run then replaced. Now
    // both say what holds the database and write nothing into it; the run then finishes with
    // every carried row.
    void programsMeanwhile()
    {
        QVERIFY(killedAt(BuildPaths::built(QStringLiteral(UPGRADEDRIVER_BIN)), 36));
        QCOMPARE(databaseState(), InstallMark::text());
        const QMap<QString, CarryFixture::Snapshot> rows = everyRow();
        QVERIFY(rows.size() > 14);
        const QString refused = QStringLiteral("Установка базы данных|") + UnfinishedInstall::text();
        const User &user = m_users.first();
        for (const QString &server : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
            QStringList boxes;
            const int outcome = startProgram(server, user.login, user.history.first(), &boxes);
            QCOMPARE(boxes, QStringList{refused});
            QCOMPARE(outcome, int(server == QLatin1String("localhost") ? StartupSequence::Closed
                                                                       : StartupSequence::Declined));
        }
        QCOMPARE(everyRow(), rows);
        QVERIFY(!loggerWorks());
        // Its start and login events wait for the finished database.
        QCOMPARE(EventLogger::Get_Pending(), 2);
        const QStringList own = runToEnd(DbInstall, true);
        QVERIFY2(!own.isEmpty() && own.first().startsWith(resumedBox()),
                 qPrintable(own.join(QLatin1Char('\n'))));
        QVERIFY(EventLogger::Wait_Written(60000));
        QCOMPARE(column(root(), QStringLiteral("select count(*) from zelkondb.log_work where "
                                               "num_event in (1, 3) and date_time_event >= "
                                               "curdate()")),
                 QStringList{QStringLiteral("2")});
        m_logOthers = QString::number(m_logOthers.toInt() + 2);
        verifyCarried();
    }

    // A run folder whose lock file is damaged, or says it is another machine's or another
    // server's, is named by either program, kept byte for byte and never taken up; put right,
    // its own program finishes it.
    void damagedOrForeignLockFile_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("said");
        QTest::newRow("cut") << QByteArray("\nend\n") << QByteArray("\n")
                             << QStringLiteral("Файл блокировки ");
        QTest::newRow("not a lock file") << QByteArray("zelkon rebuild lock 1\n")
                                         << QByteArray("zelkon rebuild lock 9\n")
                                         << QStringLiteral("Файл блокировки ");
        QTest::newRow("another machine")
            << QByteArray("\nmachine ") << QByteArray("\nmachine elsewhere-")
            << QStringLiteral("ведёт freshen на компьютере elsewhere-");
        QTest::newRow("another server") << QByteArray("\nserver ") << QByteArray("\nserver other:")
                                        << QStringLiteral("ведёт freshen для другого сервера БД");
    }

    void damagedOrForeignLockFile()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, said);
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")));
        {
            QProcess run;
            start(run, Freshen, stopArguments(Freshen, KilledAfterDrop), false, false);
            QVERIFY(run.waitForStarted());
            QVERIFY(StopPoint::reached(run, QStringLiteral("dropped")));
            InstanceProcesses::kill(run);
        }
        const QString path = QDir(runDirOf(Freshen)).filePath(RebuildLock::fileName());
        const QByteArray lockFile = CarryFixture::readFile(path);
        QVERIFY(RebuildLock::read(path).ok);
        QByteArray changed = lockFile;
        QVERIFY(changed.contains(from));
        changed.replace(from, to);
        QVERIFY(CarryFixture::writeFile(path, changed));
        const QByteArray manifest = manifestOf(Freshen);
        for (Tool tool : {Freshen, DbInstall}) {
            const QStringList boxes = runToEnd(tool, true);
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().contains(said) &&
                         boxes.first().contains(QStringLiteral("Каталог оставлен как есть")),
                     qPrintable(boxes.first()));
            QCOMPARE(CarryFixture::readFile(path), changed);
            QCOMPARE(manifestOf(Freshen), manifest);
            QCOMPARE(databaseState(), QStringLiteral("missing"));
            QVERIFY(!loggerWorks());
        }
        QVERIFY(CarryFixture::writeFile(path, lockFile));
        const QStringList own = runToEnd(Freshen, true);
        QVERIFY2(!own.isEmpty() && own.first().startsWith(resumedBox()),
                 qPrintable(own.join(QLatin1Char('\n'))));
        verifyCarried();
    }

    void init()
    {
        QVERIFY(newInstallation());
        QVERIFY(QDir().mkpath(appPath()));
        QVERIFY(QFile::copy(BuildPaths::source(QStringLiteral("db/base.sql")),
                            QDir(appPath()).filePath(QStringLiteral("base.sql"))));
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        m_logOthers = column(root(), OthersInLog).value(0);
    }

    void secondStart_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("next");
        const struct
        {
            Point point;
            const char *name;
        } points[] = {{KilledAfterDrop, "killed after the drop"},
                      {KilledMidRestore, "killed mid-restore"},
                      {AliveSaving, "alive and saving"},
                      {AliveRestoring, "alive and restoring"}};
        for (Tool first : {DbInstall, Freshen}) {
            for (const auto &p : points) {
                for (Tool next : {DbInstall, Freshen})
                    QTest::addRow("%s %s then %s", qPrintable(name(first)), p.name,
                                  qPrintable(name(next)))
                        << int(first) << int(p.point) << int(next);
            }
        }
    }

    void secondStart()
    {
        QFETCH(int, first);
        QFETCH(int, point);
        QFETCH(int, next);
        const Tool a = Tool(first), b = Tool(next);
        const bool alive = point == AliveSaving || point == AliveRestoring;
        LogProbe probe;
        // freshen rebuilds a database whose version calls for it.
        if (a == Freshen)
            QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")));

        QProcess firstRun;
        // A failed check returns while the first run may still be alive, holding the writers and
        // the rebuild's lock: it ends with its case, never reaching into the next one.
        const auto endFirstRun = qScopeGuard([&firstRun] {
            if (firstRun.state() != QProcess::NotRunning)
                InstanceProcesses::kill(firstRun);
        });
        start(firstRun, a, stopArguments(a, Point(point)), alive, false);
        QVERIFY(firstRun.waitForStarted());
        QVERIFY(StopPoint::reached(firstRun, stopArguments(a, Point(point)).first()));
        if (!alive) {
            InstanceProcesses::kill(firstRun);
            QCOMPARE(firstRun.exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(!loggerWorks());
        const QByteArray manifest = manifestOf(a);
        const QString state = databaseState();
        QVERIFY(!manifest.isEmpty());
        // The old database as the held writers left it.
        const QMap<QString, CarryFixture::Snapshot> old =
            point == AliveSaving ? CarryFixture::snapshots(TableCarry::tables())
                                 : QMap<QString, CarryFixture::Snapshot>();

        const bool finishes = !alive && a == b;
        const QStringList boxes = runToEnd(b, finishes);
        const QString said = boxes.join(QLatin1Char('\n'));
        // Never the words of a run stopped before its drop, which let the writers go.
        QVERIFY2(!said.contains(QStringLiteral("остановилась до удаления БД")), qPrintable(said));
        if (finishes) {
            QVERIFY2(!boxes.isEmpty() && boxes.first().startsWith(resumedBox()), qPrintable(said));
            verifyCarried();
            verifyProbe(probe);
            return;
        }
        QCOMPARE(boxes.size(), 1);
        if (alive)
            QVERIFY2(boxes.first().contains(QStringLiteral("БД zelkondb сейчас перестраивает ") +
                                            name(a) + QStringLiteral(" на компьютере ")),
                     qPrintable(said));
        else
            QVERIFY2(boxes.first().contains(QStringLiteral("прерванная работа ") + name(a) +
                                            QStringLiteral(" удалила прежнюю БД zelkondb")) &&
                         boxes.first().contains(QStringLiteral("запустите ") + name(a)),
                     qPrintable(said));
        // Nothing changed: the writers held, the run's record and the database as they were.
        QVERIFY(!loggerWorks());
        QCOMPARE(manifestOf(a), manifest);
        QCOMPARE(databaseState(), state);
        if (point == AliveSaving) {
            for (const QString &t : TableCarry::tables())
                QVERIFY2(CarryFixture::snapshot(t) == old.value(t), qPrintable(t));
        }

        if (alive) {
            StopPoint::goOn(firstRun);
            const QStringList own = boxesOf(firstRun);
            QVERIFY2(!own.join(QLatin1Char('\n')).contains(QStringLiteral("Ошибка")),
                     qPrintable(own.join(QLatin1Char('\n'))));
        } else {
            const QStringList own = runToEnd(a, true);
            QVERIFY2(!own.isEmpty() && own.first().startsWith(resumedBox()),
                     qPrintable(own.join(QLatin1Char('\n'))));
        }
        verifyCarried();
        verifyProbe(probe);
    }
};

QTEST_MAIN(TestRebuildTwins)
#include "tst_rebuildtwins.moc"
