// The schema script run without a default database, as freshen runs it: it builds zelkondb.
#include "TestDatabase.h"
#include "db/DbConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class TestSchemaDefaultDb : public QObject
{
    Q_OBJECT
private:
    QSqlDatabase server()
    {
        return DbConnection::open("tst_server", TestDatabase::host(), QString(), "root",
                                  TestDatabase::rootPassword());
    }

    int count(const QString &statement)
    {
        QSqlQuery q(server());
        return q.exec(statement) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void cleanupTestCase()
    {
        QSqlQuery q(server());
        q.exec("DROP DATABASE IF EXISTS zelkondb");
        server().close();
    }

    void buildsZelkondbWithoutADefaultDatabase()
    {
        QVERIFY2(server().isOpen(), qPrintable(server().lastError().text()));
        QSqlQuery q(server());
        QVERIFY(q.exec("DROP DATABASE IF EXISTS zelkondb"));
        for (int run = 0; run < 2; ++run) {
            QString error;
            QVERIFY2(TestDatabase::loadSchema(QString(), &error), qPrintable(error));
            QCOMPARE(count("SELECT COUNT(*) FROM information_schema.tables WHERE "
                           "table_schema='zelkondb'"),
                     35);
            QCOMPARE(count("SELECT COUNT(*) FROM information_schema.routines WHERE "
                           "routine_schema='zelkondb'"),
                     7);
            if (run == 0)
                QVERIFY(q.exec("INSERT INTO zelkondb.rvsusers (login_user) VALUES ('keeper1')"));
        }
        // The second run kept the database and its rows.
        QCOMPARE(count("SELECT COUNT(*) FROM zelkondb.rvsusers WHERE login_user='keeper1'"), 1);
    }
};

QTEST_GUILESS_MAIN(TestSchemaDefaultDb)
#include "tst_schemadefaultdb.moc"
