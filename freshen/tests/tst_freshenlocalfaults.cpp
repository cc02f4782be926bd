// freshen's local database set-up when something goes wrong: nothing dropped before its rows
// are safe, and an interrupted rebuild finished by the next start.
#include "LocalSetupFixture.h"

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
        QVERIFY2(out.dialogs.last().startsWith(QStringLiteral("Настройка БД|Не найден файл создания БД")),
                 qPrintable(out.dialogs.last()));

        {
            auto mysql = Registry::openGroup(MySqlGroup);
            mysql->remove(QStringLiteral("Location"));
            mysql->sync();
        }
        out = setUp({});
        QCOMPARE(out.dialogs, QStringList{QStringLiteral("Ошибка соединения|MySQL не установлен")});
        QVERIFY(out.closing);

        QVERIFY(carriedRowsThere());
        QVERIFY(version() != QStringLiteral("4"));
    }

    // A base.sql that fails halfway: the carried rows wait in the run directory, the version
    // is not 4, and the next start finishes the run with them.
    void failedRebuildResumes()
    {
        QVERIFY(makeDatabase());
        QFile base(QDir(appPath()).filePath(QStringLiteral("base.sql")));
        QVERIFY(base.open(QIODevice::ReadOnly));
        const QByteArray whole = base.readAll();
        base.close();
        QVERIFY(base.open(QIODevice::WriteOnly | QIODevice::Truncate));
        base.write(whole.left(whole.indexOf("CREATE TABLE IF NOT EXISTS log_work")) +
                   "this is not sql;\n");
        base.close();

        Outcome out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs.size(), 2);
        QVERIFY2(out.dialogs.last().startsWith(QStringLiteral("Настройка БД|Ошибка конфигурирования БД")),
                 qPrintable(out.dialogs.last()));
        QVERIFY(version() != QStringLiteral("4"));
        QVERIFY(QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));

        QVERIFY(base.open(QIODevice::WriteOnly | QIODevice::Truncate));
        base.write(whole);
        base.close();
        // The version alone would call for nothing: the run directory still does.
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("4")));
        out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs, QStringList{RootTitle});
        QVERIFY(carriedRowsThere());
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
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
        driver.start(QStringLiteral(LOCALDRIVER_BIN), {appPath(), location()});
        QVERIFY(driver.waitForFinished(120000));
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        QVERIFY(!driver.readAllStandardOutput().contains("done"));
        QVERIFY(version() != QStringLiteral("4"));
        QVERIFY(QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));

        QVERIFY(Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                   TestDatabase::clientPrefix()));
        const Outcome out = setUp({TestDatabase::rootPassword()});
        QCOMPARE(out.dialogs, QStringList{RootTitle});
        QVERIFY(carriedRowsThere());
        QVERIFY(loggerWorks());
        QCOMPARE(version(), QStringLiteral("4"));
        QCOMPARE(setupRows(), (QStringList{QStringLiteral("6"), QStringLiteral("7")}));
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

QTEST_MAIN(TestFreshenLocalFaults)
#include "tst_freshenlocalfaults.moc"
