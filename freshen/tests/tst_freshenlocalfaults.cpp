// freshen's local database set-up when something goes wrong: nothing dropped before its rows
// are safe, and an interrupted rebuild or reload finished by the next start.
#include "BuildPaths.h"
#include "LocalSetupFixture.h"

#include "WriteFailure.h"

#include <QScopeGuard>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString Refused = QStringLiteral("Настройка БД|Настройка прервана, БД не изменена. ");
}

class TestFreshenLocalFaults : public LocalSetupFixture
{
    Q_OBJECT
private slots:
    // The dialog given up, MySQL not registered, base.sql missing: freshen ends or stops
    // before anything is dropped.
    void stopsBeforeDropping()
    {
        QVERIFY(makeDatabase());
        Outcome out = setUp({});
        QCOMPARE(out.dialogs, QStringList{RootTitle});
        QVERIFY(out.closing);

        QVERIFY(QFile::remove(QDir(appPath()).filePath(QStringLiteral("base.sql"))));
        out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(Refused + QStringLiteral("Нет файла создания БД: ")
                                               + appPath() + QStringLiteral("/base.sql")),
                 qPrintable(out.dialogs.last()));

        {
            auto mysql = Registry::openGroup(MySqlGroup);
            mysql->remove(QStringLiteral("Location"));
            mysql->sync();
        }
        out = setUp({});
        QCOMPARE(out.dialogs, QStringList{QStringLiteral("Ошибка соединения|MySQL не установлен")});
        QVERIFY(out.closing);

        QCOMPARE(changedTables(), QStringList());
        QVERIFY(version() != QStringLiteral("4"));
    }

    void refusedBeforeTheDrop_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason"); // the start of the box's reason
        QTest::newRow("damaged base.sql") << "damaged" << "Файл создания БД не выполняется: ";
        QTest::newRow("empty base.sql") << "empty" << "Файл создания БД пуст: ";
        QTest::newRow("client cannot run") << "client fails" << "Клиент MariaDB не запускается: ";
        QTest::newRow("client refused by the server")
            << "client refused" << "Файл создания БД не выполняется: ";
        QTest::newRow("installation folder not writable")
            << "location below a file" << "Папка переноса таблиц недоступна для записи: ";
        QTest::newRow("full disk for the carry")
            << "full disk" << "Недостаточно места для переноса таблиц в ";
    }

    // Each input of the rebuild unusable in turn: one box naming it, nothing dropped (the
    // carried tables byte for byte as they were, the table base.sql does not make still there),
    // no run folder, the version not 4, and the update run goes on.
    void refusedBeforeTheDrop()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QVERIFY(makeDatabase());
        const QString base = QDir(appPath()).filePath(QStringLiteral("base.sql"));
        std::unique_ptr<WriteFailure::Ballast> ballast;
        if (damage == QLatin1String("damaged")) {
            QByteArray sql = CarryFixture::readFile(base);
            sql.insert(sql.indexOf("CREATE TABLE IF NOT EXISTS log_work"), "this is not sql;\n");
            QVERIFY(CarryFixture::writeFile(base, sql));
        } else if (damage == QLatin1String("empty")) {
            QVERIFY(CarryFixture::writeFile(base, QByteArray()));
        } else if (damage == QLatin1String("client fails")) {
            QVERIFY(wrapClient("exit 1\n"));
            QVERIFY(CarryFixture::writeFile(m_dir->filePath(QStringLiteral("mysql/bin/mysql")),
                                            "#!/bin/sh\nexit 126\n"));
        } else if (damage == QLatin1String("client refused")) {
            // The client runs, but the server refuses what it is given: no account of that name.
            QVERIFY(wrapClient("exit 0\n"));
            QVERIFY(CarryFixture::writeFile(
                m_dir->filePath(QStringLiteral("mysql/bin/mysql")),
                "#!/bin/sh\ncase \"$*\" in *--version*) exec '"
                    + QFile::encodeName(DbClient::program(TestDatabase::clientPrefix(),
                                                          QStringLiteral("mysql")))
                    + "' \"$@\";; esac\nexec '"
                    + QFile::encodeName(DbClient::program(TestDatabase::clientPrefix(),
                                                          QStringLiteral("mysql")))
                    + "' \"$@\" --user=nobody_here\n"));
        } else if (damage == QLatin1String("location below a file")) {
            m_location = WriteFailure::unopenablePath(m_dir->path(), "install");
        } else if (damage == QLatin1String("full disk")) {
            m_location = WriteFailure::smallDisk() + QStringLiteral("/install");
            QVERIFY(QDir().mkpath(m_location));
            ballast = std::make_unique<WriteFailure::Ballast>(WriteFailure::smallDisk(), 0);
            QVERIFY(ballast->isActive());
        }
        auto clean = qScopeGuard([&] {
            ballast.reset();
            if (damage == QLatin1String("full disk"))
                QDir(m_location).removeRecursively();
            m_location.clear();
        });

        const Outcome out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(Refused + reason), qPrintable(out.dialogs.last()));
        QVERIFY(!out.closing);
        QCOMPARE(changedTables(), QStringList());
        QCOMPARE(column(QStringLiteral("show tables from zelkondb like 'marker'")),
                 QStringList{QStringLiteral("marker")});
        QVERIFY(column(QStringLiteral("show databases like '%trial%'")).isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
        QVERIFY(version() != QStringLiteral("4"));
    }

    // The client fails on the rebuild itself, after the drop: the carried rows wait in the run
    // folder, the database is gone, the version is not 4; the next start (the database already
    // gone) finds the server's data folder and finishes in one run.
    void failedRebuildResumes()
    {
        QVERIFY(makeDatabase());
        QVERIFY(wrapClient("echo 'ERROR 2013 (HY000): Lost connection' >&2\nexit 1\n"));

        Outcome out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(QStringLiteral("Настройка БД|Ошибка конфигурирования БД")),
                 qPrintable(out.dialogs.last()));
        QVERIFY(version() != QStringLiteral("4"));
        QVERIFY(QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
        QVERIFY(column(QStringLiteral("show databases like 'zelkondb'")).isEmpty());

        QVERIFY(Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                   TestDatabase::clientPrefix()));
        // The version alone would call for nothing: the run directory still does.
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("4")));
        out = setUp({TestDatabase::rootPassword()}, QString(), QString(), true);
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(Unfinished), qPrintable(out.dialogs.last()));
        QCOMPARE(changedTables(), QStringList());
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
        QVERIFY(!QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
    }

    // freshen killed with SIGKILL once the client has rebuilt the database, before the reload:
    // the next start finds the run directory and carries the rows in.
    void killedDuringRebuild()
    {
        QVERIFY(makeDatabase());
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")));
        QVERIFY(wrapClient("\"$real\" \"$@\"\nkill -9 $PPID\n"));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)), {appPath(), location()});
        QVERIFY(driver.waitForFinished(120000));
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        QVERIFY(!driver.readAllStandardOutput().contains("done"));
        QVERIFY(version() != QStringLiteral("4"));
        QVERIFY(QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));

        QVERIFY(Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                   TestDatabase::clientPrefix()));
        const Outcome out = setUp({TestDatabase::rootPassword()}, QString(), QString(), true);
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(Unfinished), qPrintable(out.dialogs.last()));
        QCOMPARE(changedTables(), QStringList());
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
        QCOMPARE(setupRows(), (QStringList{QStringLiteral("6"), QStringLiteral("7")}));
    }

    // Root's KILL of the reload's connection while the carried rows come back: the run reports
    // the table in the system's words and ends unfinished, the version is not 4 while rows are
    // still away, and the next start carries the rest in from the run folder.
    void reloadConnectionCut()
    {
        QVERIFY(makeDatabase());
        // The client, once base.sql has run, waits on a pipe: the test takes `station` (the
        // fifth carried table) before the reload starts, so the reload stops there.
        const QString pipe = m_dir->filePath(QStringLiteral("rebuilt"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(wrapClient("\"$real\" \"$@\" || exit $?\nread go < '" + QFile::encodeName(pipe) +
                           "'\n"));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)), {appPath(), location()});
        QVERIFY(driver.waitForStarted());

        int go = -1;
        auto closePipe = qScopeGuard([&go] {
            if (go >= 0)
                ::close(go);
        });
        // The pipe opens for writing once the client waits on it: base.sql is done.
        QTRY_VERIFY_WITH_TIMEOUT(
            go >= 0 || (go = ::open(QFile::encodeName(pipe).constData(),
                                    O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0,
            60000);
        const QString holder = QStringLiteral("t_holder");
        const CarryFixture::ClosedAtEnd letGo{holder};
        {
            QSqlDatabase hold = DbConnection::open(holder, QStringLiteral("localhost"),
                                                   QStringLiteral("zelkondb"),
                                                   QStringLiteral("root"),
                                                   TestDatabase::rootPassword());
            QSqlQuery lock(hold);
            QVERIFY2(lock.exec(QStringLiteral("lock tables station write")),
                     qPrintable(lock.lastError().text()));
            QCOMPARE(::write(go, "go\n", 3), ssize_t(3));
            ::close(go);
            go = -1;

            const auto waiting = [this] {
                return column(QStringLiteral(
                    "select id from information_schema.processlist where id <> connection_id() "
                    "and info like 'delete from zelkondb.station%'"));
            };
            QTRY_COMPARE_WITH_TIMEOUT(waiting().size(), 1, 60000);
            // The four tables before it are back (the held one cannot be read); the database is
            // not yet the current one.
            QCOMPARE(version(), QStringLiteral("0"));
            QCOMPARE(changedTables(carriedTables().mid(0, 4)), QStringList());
            QVERIFY(exec(QStringLiteral("kill connection ") + waiting().value(0)));
            QVERIFY2(lock.exec(QStringLiteral("unlock tables")), qPrintable(lock.lastError().text()));
            hold.close();
        }

        QVERIFY(driver.waitForFinished(120000));
        QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
        const QStringList lines =
            QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                     Qt::SkipEmptyParts);
        // One box names every table that is not back, each with its reason; `logger` stays
        // held while rows are away.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), RootTitle);
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("Настройка БД|Настройка не завершена: не "
                                                       "восстановлены таблицы station, ")) &&
                     lines.at(1).contains(QStringLiteral("Таблица station: ошибка очистки. ")),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("done"));
        QCOMPARE(version(), QStringLiteral("0"));
        const QDir runDir(QDir(location()).filePath(QStringLiteral("freshen-carry")));
        for (const QString &table : carriedTables().mid(4))
            QVERIFY2(runDir.exists(table + QStringLiteral(".sql")), qPrintable(table));
        QCOMPARE(changedTables(), carriedTables().mid(4));
        QVERIFY(setupRows().isEmpty());
        QVERIFY(!loggerWorks());

        QVERIFY(Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                   TestDatabase::clientPrefix()));
        const Outcome out = setUp({TestDatabase::rootPassword()}, QString(), QString(), true);
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(Unfinished), qPrintable(out.dialogs.last()));
        QCOMPARE(changedTables(), QStringList());
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
        QCOMPARE(setupRows(), (QStringList{QStringLiteral("6"), QStringLiteral("7")}));
        QVERIFY(!runDir.exists());
    }

    // root without a password: the empty text is accepted at once, not asked for again.
    void emptyRootPassword()
    {
        QVERIFY(exec(QStringLiteral("alter user root@localhost identified by ''")));
        const Outcome out = setUp({QString()});
        {
            QSqlDatabase empty = DbConnection::open(QStringLiteral("t_empty"),
                                                    QStringLiteral("localhost"), QString(),
                                                    QStringLiteral("root"), QString());
            QSqlQuery q(empty);
            q.prepare(QStringLiteral("alter user root@localhost identified by ?"));
            q.addBindValue(TestDatabase::rootPassword());
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_empty"));
        QCOMPARE(out.dialogs, QStringList{RootTitle});
        QVERIFY(!out.closing);
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
    }
};

ZELKON_SMALL_DISK_TEST_MAIN(QApplication, TestFreshenLocalFaults, 8 * 1024 * 1024)
#include "tst_freshenlocalfaults.moc"
