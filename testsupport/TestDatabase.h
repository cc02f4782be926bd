#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "FreshRegistry.h"

// A fresh database of its own for one database test, on the private server that
// scripts/localdb runs (scripts/test starts it and exports ZELKON_DB_PORT and
// ZELKON_DB_ROOT_PASSWORD). create() makes the database under a name no other test uses and
// loads db/base.sql into it through the MariaDB client, as the installer does; the destructor
// drops it again.
//
//     TestDatabase db("maps");
//     QString error;
//     QVERIFY2(db.create(&error), qPrintable(error));
//     QSqlDatabase c = DbConnection::open("MyConn", db.host(), db.name(), "root",
//                                         TestDatabase::rootPassword());
//
// Code under test that takes the server and the database from the registry gets them from
// writeRegistry(). The account `logger` is shared by the whole server: a test that writes
// through it calls grantLogger() and declares LOGGER in zelkon_add_test (the account then
// exists before it starts; such tests run side by side, each granting on its own database).
// A test that changes or re-creates `logger` itself runs on a PrivateServer of its own. Tests
// close the connections they open themselves.
class TestDatabase
{
public:
    // `tag` (letters, digits) makes the name readable in the server's folder.
    explicit TestDatabase(const QString &tag = QStringLiteral("t"));
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Creates the database and loads the schema. False with a line for the test log in *error
    // (no server, a schema that does not load, ...).
    bool create(QString *error);

    const QString &name() const { return m_name; }

    // Where the server listens for TCP connections ("localhost" reaches its socket).
    static QString host() { return QStringLiteral("127.0.0.1"); }
    static QString rootPassword();

    // A connection as root to this database, under a name of the fixture's own.
    QSqlDatabase root();

    // Gives `logger` (created with DbConnection::loggerPassword() when it does not exist) what
    // it may do in this database (DbAccounts::loggerGrants); the destructor takes it back.
    bool grantLogger(QString *error);

    // Makes sure `logger` exists on the server of `server` (an open connection as root) with
    // DbConnection::loggerPassword(), keeping whatever it may do already. CTest runs this once
    // before the tests that write through the account.
    static bool ensureLogger(QSqlDatabase &server, QString *error);

    // Points $ZELKON_REGISTRY at a new registry file of the test's own (FreshRegistry) that
    // holds, in group "Zelkon", iphost = host() and namebd = name(). Returns its path.
    QString writeRegistry();

    // Runs the MariaDB client as root over TCP with `arguments` (for example "--database=x")
    // and the file `input` on its standard input. False with the client's message in *error.
    static bool runClient(const QStringList &arguments, const QString &input, QString *error);

    // Loads db/base.sql into `database` (the client's default database), or with no default
    // database at all when `database` is empty.
    static bool loadSchema(const QString &database, QString *error);

    static QString schemaPath();
    // The prefix whose bin/ holds the MariaDB client programs, as the registry's MySQL
    // "Location" names it (empty when the client is not installed).
    static QString clientPrefix();

private:
    QString m_name;
    QString m_rootConnection;
    bool m_created = false;
    bool m_loggerGranted = false;
    FreshRegistry m_registry;
};
