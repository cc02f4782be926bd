#include "TestDatabase.h"

#include "BuildPaths.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString clientProgram()
{
    for (const char *name : {"mariadb", "mysql"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool exec(QSqlQuery &query, const QString &statement, QString *error)
{
    if (query.exec(statement))
        return true;
    if (error)
        *error = statement + QStringLiteral(": ") + query.lastError().text();
    return false;
}

// Never changes an existing account: the tests beside this one write through it.
bool createLoggerIfMissing(const QSqlDatabase &server, QString *error)
{
    QSqlQuery query(server);
    return exec(query,
                QStringLiteral("CREATE USER IF NOT EXISTS logger IDENTIFIED BY ") +
                    DbAccounts::quoted(server, DbConnection::loggerPassword()),
                error);
}

} // namespace

TestDatabase::TestDatabase(const QString &tag)
{
    static int counter = 0;
    QString clean = tag.toLower();
    clean.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    m_name = QStringLiteral("zt_%1_%2_%3")
                 .arg(clean.left(24))
                 .arg(QCoreApplication::applicationPid())
                 .arg(++counter);
    m_rootConnection = QStringLiteral("TestDatabaseRoot_") + m_name;
}

TestDatabase::~TestDatabase()
{
    if (m_created) {
        QSqlDatabase db = root();
        if (db.isOpen()) {
            QSqlQuery query(db);
            if (m_loggerGranted) {
                for (const QString &revoke : DbAccounts::loggerRevokes(m_name))
                    query.exec(revoke);
            }
            const QString drop =
                QStringLiteral("DROP DATABASE IF EXISTS %1").arg(DbAccounts::quotedName(m_name));
            if (!query.exec(drop)) {
                // Files that a test had the server write (SELECT ... INTO OUTFILE) keep the
                // server from removing the folder.
                if (query.exec(QStringLiteral("SELECT @@datadir")) && query.next()) {
                    QDir folder(QDir(query.value(0).toString()).filePath(m_name));
                    for (const QString &file : folder.entryList(QDir::Files))
                        folder.remove(file);
                }
                if (!query.exec(drop))
                    qWarning("TestDatabase: could not drop %s: %s", qPrintable(m_name),
                             qPrintable(query.lastError().text()));
            }
        }
    }
    if (QSqlDatabase::contains(m_rootConnection)) {
        QSqlDatabase::database(m_rootConnection, false).close();
        QSqlDatabase::removeDatabase(m_rootConnection);
    }
}

QString TestDatabase::rootPassword()
{
    return qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD");
}

QString TestDatabase::schemaPath()
{
    return BuildPaths::source(QStringLiteral("db/base.sql"));
}

bool TestDatabase::create(QString *error)
{
    if (!qEnvironmentVariableIsSet("ZELKON_DB_ROOT_PASSWORD")) {
        *error = QStringLiteral("no test database server: ZELKON_DB_ROOT_PASSWORD is not set "
                                "(run scripts/test, or eval \"$(scripts/localdb env)\")");
        return false;
    }
    {
        QSqlDatabase server = DbConnection::open(m_rootConnection, host(), QString(),
                                                 QStringLiteral("root"), rootPassword());
        if (!server.isOpen()) {
            *error = QStringLiteral("no test database server on %1:%2: %3")
                         .arg(host())
                         .arg(DbConnection::port())
                         .arg(server.lastError().text());
            return false;
        }
        QSqlQuery query(server);
        if (!exec(query, QStringLiteral("CREATE DATABASE %1").arg(DbAccounts::quotedName(m_name)),
                  error))
            return false;
        m_created = true;
        server.close();
    }
    return loadSchema(m_name, error);
}

QSqlDatabase TestDatabase::root()
{
    QSqlDatabase db = QSqlDatabase::database(m_rootConnection, false);
    if (db.isOpen() && db.databaseName() == m_name)
        return db;
    return DbConnection::open(m_rootConnection, host(), m_name, QStringLiteral("root"),
                              rootPassword());
}

bool TestDatabase::grantLogger(QString *error)
{
    QSqlDatabase db = root();
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return false;
    }
    if (!createLoggerIfMissing(db, error))
        return false;
    QSqlQuery query(db);
    for (const QString &grant : DbAccounts::loggerGrants(m_name)) {
        if (!exec(query, grant, error))
            return false;
    }
    m_loggerGranted = true;
    return true;
}

bool TestDatabase::ensureLogger(QSqlDatabase &server, QString *error)
{
    QSqlQuery query(server);
    // ALTER keeps the account's grants, so a server left by an earlier run is mended as well.
    return createLoggerIfMissing(server, error) &&
           exec(query,
                QStringLiteral("ALTER USER logger IDENTIFIED BY ") +
                    DbAccounts::quoted(server, DbConnection::loggerPassword()),
                error);
}

QString TestDatabase::writeRegistry()
{
    const QString path = m_registry.next();
    Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("iphost"), host());
    Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("namebd"), m_name);
    return path;
}

bool TestDatabase::runClient(const QStringList &arguments, const QString &input, QString *error)
{
    const QString program = clientProgram();
    if (program.isEmpty()) {
        *error = QStringLiteral("the MariaDB client (mariadb) is not installed");
        return false;
    }
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), rootPassword());
    client.setProcessEnvironment(env);
    if (!input.isEmpty())
        client.setStandardInputFile(input);
    client.start(program,
                 QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"),
                             QStringLiteral("--host=") + host(),
                             QStringLiteral("--port=%1").arg(DbConnection::port()),
                             QStringLiteral("--user=root")} +
                     arguments);
    if (!client.waitForFinished(120000)) {
        client.kill();
        client.waitForFinished();
        *error = QStringLiteral("the MariaDB client did not finish: ") + client.errorString();
        return false;
    }
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        *error = QStringLiteral("the MariaDB client failed: ") +
                 QString::fromUtf8(client.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

QString TestDatabase::clientPrefix()
{
    const QString program = clientProgram();
    return program.isEmpty() ? QString()
                             : QDir::cleanPath(QFileInfo(program).absolutePath() + "/..");
}

bool TestDatabase::loadSchema(const QString &database, QString *error)
{
    QStringList arguments;
    if (!database.isEmpty())
        arguments << QStringLiteral("--database=") + database;
    return runClient(arguments, schemaPath(), error);
}
