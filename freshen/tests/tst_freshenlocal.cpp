// freshen's local database set-up: what it does for each state of the database, and whose
// password does root's work.
#include "LocalSetupFixture.h"

class TestFreshenLocal : public LocalSetupFixture
{
    Q_OBJECT
private slots:
    void decisionTable_data()
    {
        QTest::addColumn<QString>("version"); // null: absent
        QTest::addColumn<bool>("logger");
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("rebuilt");    // the marker table gone
        QTest::addColumn<QStringList>("rows");
        const QStringList both{QStringLiteral("6"), QStringLiteral("7")};
        QTest::newRow("4, logger works") << "4" << true << true << false << QStringList();
        QTest::newRow("4, logger fails, database opens")
            << "4" << false << true << false << QStringList{QStringLiteral("7")};
        QTest::newRow("4, no database") << "4" << false << false << true << both;
        QTest::newRow("0, database") << "0" << false << true << true << both;
        QTest::newRow("0, logger works, database") << "0" << true << true << true << both;
        QTest::newRow("absent, database") << QString() << false << true << true << both;
        QTest::newRow("not a number, no database") << "x4" << false << false << true << both;
        QTest::newRow("absent, no database") << QString() << false << false << true << both;
    }

    void decisionTable()
    {
        QFETCH(QString, version);
        QFETCH(bool, logger);
        QFETCH(bool, database);
        QFETCH(bool, rebuilt);
        QFETCH(QStringList, rows);
        if (database)
            QVERIFY(makeDatabase());
        if (logger) {
            QString error;
            QVERIFY2(DbAccounts::recreateLogger(root(), QStringLiteral("zelkondb"),
                                                DbConnection::loggerPassword(), &error),
                     qPrintable(error));
        }
        if (!version.isNull())
            QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), version));

        const Outcome out = setUp({TestDatabase::rootPassword()});
        const bool nothing = version == QLatin1String("4") && logger;
        QCOMPARE(out.dialogs, nothing ? QStringList() : QStringList{RootTitle});
        QVERIFY(!out.closing);
        QVERIFY(loggerWorks());
        QCOMPARE(setupRows(), rows);
        QCOMPARE(version == QLatin1String("4") || rebuilt ? QStringLiteral("4") : version,
                 this->version());
        QCOMPARE(column(QStringLiteral("show tables from zelkondb like 'marker'")).isEmpty(),
                 rebuilt);
        if (database)
            QCOMPARE(changedTables(), QStringList());
        QVERIFY(!QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
    }

    // A rebuild keeps the rows of the tables beyond the eight it carries by order, which
    // base.sql would make empty: the circles, the programs and station-type files, the station
    // types and their traps with their lock states, byte for byte.
    void rebuildKeepsEveryTableWithRows()
    {
        QVERIFY(makeDatabase());
        QSqlQuery q(root());
        q.prepare(QStringLiteral("insert into zelkondb.programms (name_prog, vers, prog_data) "
                                 "values ('B_P_0', '1.0', ?), ('netwatch', '2', ?)"));
        q.addBindValue(Blob);
        q.addBindValue(Blob + Blob);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        for (const QString &sql :
             {QStringLiteral("insert into zelkondb.krugrvs (namekrug, idrvsmap) values (?, 7)"),
              QStringLiteral("insert into zelkondb.rvsprototipe values (3, ?)"),
              QStringLiteral(
                  "insert into zelkondb.traplist values (5, 3, ?, 2), (6, 3, 'b', 0)")}) {
            q.prepare(sql);
            q.addBindValue(Cyrillic);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        const QStringList kept{QStringLiteral("krugrvs"), QStringLiteral("programms"),
                               QStringLiteral("rvsprototipe"), QStringLiteral("traplist")};
        const auto before = CarryFixture::snapshots(kept);
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        QVERIFY(Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")));

        const Outcome out = setUp({TestDatabase::rootPassword()});
        QVERIFY2(out.dialogs == QStringList{RootTitle}, qPrintable(out.dialogs.join('\n')));
        QCOMPARE(version(), QStringLiteral("4"));
        QVERIFY(column(QStringLiteral("show tables from zelkondb like 'marker'")).isEmpty());
        QCOMPARE(changedTables(), QStringList());
        for (const QString &t : kept)
            QVERIFY2(CarryFixture::snapshot(t) == before.value(t), qPrintable(t));
        QVERIFY(!QFileInfo::exists(QDir(location()).filePath(QStringLiteral("freshen-carry"))));
    }

    // An operator's login from the command line: root's password is still asked for, the
    // client sees only root's, and the run goes on with the operator's login.
    void operatorLoginNeverRoot()
    {
        QVERIFY(makeDatabase());
        // The client behind a wrapper that notes the password it was given.
        const QString seen = m_dir->filePath(QStringLiteral("seen"));
        QVERIFY(wrapClient("printf '%s\\n' \"$MYSQL_PWD\" \"$*\" >> '" + QFile::encodeName(seen) +
                           "'\nexec \"$real\" \"$@\"\n"));

        const Outcome out = setUp({QStringLiteral("wrong"), TestDatabase::rootPassword()},
                                  QStringLiteral("ivan"), QStringLiteral("operator'pw"));
        QCOMPARE(out.dialogs, (QStringList{RootTitle, RootTitle}));
        QCOMPARE(out.login, QStringLiteral("ivan"));
        QCOMPARE(out.password, QStringLiteral("operator'pw"));
        QFile log(seen);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray client = log.readAll();
        QVERIFY(client.startsWith(TestDatabase::rootPassword().toUtf8() + '\n'));
        QVERIFY(!client.contains("operator"));
        QCOMPARE(changedTables(), QStringList());
        QCOMPARE(version(), QStringLiteral("4"));
    }

};

QTEST_MAIN(TestFreshenLocal)
#include "tst_freshenlocal.moc"
