// db/make-shipped builds the folder that the installation ships: base.sql and a transportable
// tablespace per table, which a database built from the same base.sql imports. On a server of
// the test's own (the import needs the fixed name zelkondb).
#include "BuildPaths.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int status = -1;
    QString err;
};

Run makeShipped(const QString &output, const QMap<QString, QString> &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(BuildPaths::source(QStringLiteral("db/make-shipped")), {output});
    Run r;
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
        r.status = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestShippedFolder : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;

    static QStringList column(QSqlDatabase db, const QString &sql)
    {
        QStringList out;
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
    }

    // The folder holds base.sql and a pair of files per table, and every table imports them.
    void importsIntoAFreshDatabase()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const Run run = makeShipped(out.path());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString folder = out.filePath(QStringLiteral("zelkondb"));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("zelkondb")});
        QCOMPARE(readFile(folder + QStringLiteral("/base.sql")), readFile(TestDatabase::schemaPath()));

        QSqlDatabase db = DbConnection::open(QStringLiteral("ship"), QStringLiteral("localhost"),
                                             QString(), QStringLiteral("root"),
                                             TestDatabase::rootPassword());
        QVERIFY(db.isOpen());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create database zelkondb character set utf8mb4")));
        QString error;
        QVERIFY2(TestDatabase::loadSchema(QStringLiteral("zelkondb"), &error), qPrintable(error));
        const QStringList tables = column(
            db, QStringLiteral("select table_name from information_schema.tables where "
                               "table_schema = 'zelkondb' and table_type = 'BASE TABLE'"));
        QVERIFY(!tables.isEmpty());
        QStringList expected{QStringLiteral("base.sql")};
        for (const QString &t : tables)
            expected << t + QStringLiteral(".cfg") << t + QStringLiteral(".ibd");
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        // No scratch database stays on the server.
        QCOMPARE(column(db, QStringLiteral("select schema_name from information_schema.schemata "
                                           "where schema_name like 'zelkon\\_shipped%'")),
                 QStringList());

        QVERIFY(q.exec(QStringLiteral("select @@datadir")) && q.next());
        const QString dbPath = q.value(0).toString() + QStringLiteral("zelkondb/");
        for (const QString &t : tables)
            QVERIFY2(q.exec(QStringLiteral("alter table zelkondb.%1 discard tablespace").arg(t)),
                     qPrintable(q.lastError().text()));
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.cfg"),
                                                           QStringLiteral("*.ibd")}))
            QVERIFY(QFile::copy(folder + QLatin1Char('/') + name, dbPath + name));
        for (const QString &t : tables)
            QVERIFY2(q.exec(QStringLiteral("alter table zelkondb.%1 import tablespace").arg(t)),
                     qPrintable(t + QStringLiteral(": ") + q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("insert into zelkondb.rvsmap (namemap) values ('Карта')")),
                 qPrintable(q.lastError().text()));
        QCOMPARE(column(db, QStringLiteral("select namemap from zelkondb.rvsmap")),
                 QStringList{QStringLiteral("Карта")});
        QVERIFY(q.exec(QStringLiteral("drop database zelkondb")));
        q.finish();
        db.close();
    }

    // What it refuses: each with its line, nothing left behind.
    void refusals()
    {
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("zelkondb")));
        const struct
        {
            QString output;
            QMap<QString, QString> env;
            const char *line;
        } cases[] = {
            {out.filePath(QStringLiteral("absent")), {}, "is not a folder"},
            {out.path(), {}, "exists already"},
            {out.filePath(QStringLiteral("zelkondb")),
             {{QStringLiteral("ZELKON_DB_PORT"), QString::number(PrivateServer::freePort())}},
             "the server refused the scratch database"},
            {out.filePath(QStringLiteral("zelkondb")),
             {{QStringLiteral("ZELKON_DB_ROOT_PASSWORD"), QStringLiteral("wrong")}},
             "the server refused the scratch database"},
        };
        for (const auto &c : cases) {
            const Run run = makeShipped(c.output, c.env);
            QVERIFY(run.status > 0);
            QVERIFY2(run.err.contains(QLatin1String(c.line)), qPrintable(run.err));
        }
        QCOMPARE(QDir(out.filePath(QStringLiteral("zelkondb")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestShippedFolder)
#include "tst_shippedfolder.moc"
