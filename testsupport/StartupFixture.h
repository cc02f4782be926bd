#pragma once

#include "FreshRegistry.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <memory>

// What a test of a program's start-up needs around it: a database of its own with the account
// `logger` allowed to write its log (declare LOGGER in zelkon_add_test), a registry whose group
// "Zelkon" points at the database (iphost, namebd) and at an installation folder of the test's
// own (Location), users with server accounts and `rvsusers` rows, rows of `programms`, and small
// stand-ins for the programs a start-up runs (hostpick, freshen).
//
//     StartupFixture f("netwatch");                    // once per test program
//     QString error;
//     QVERIFY2(f.setUp(&error), qPrintable(error));  // initTestCase
//     QVERIFY2(f.reset(&error), qPrintable(error));  // init: empty tables, registry, folder
//     const QString login = f.addUser("Secret-42", 1 << 0, 10);
//
// Creating a database costs seconds, so one serves all the cases of a test program; reset()
// empties what the start-up reads and writes. The accounts get names no other test uses and
// are dropped again by the destructor.
//
// Programs that always work in the database "zelkondb" (the map editor, the log viewer) take the
// form StartupFixture(tag, StartupFixture::Zelkondb): setUp() starts a server of the test's own
// (PrivateServer), points the process and the programs it starts at it, and creates "zelkondb"
// there with db/base.sql and `logger`. Such a test declares neither LOGGER nor a lock.
class StartupFixture
{
public:
    enum Database {
        OwnDatabase, // a database of the test's own name (TestDatabase)
        Zelkondb,    // "zelkondb" itself
    };

    explicit StartupFixture(const QString &tag, Database form = OwnDatabase);
    ~StartupFixture();
    StartupFixture(const StartupFixture &) = delete;
    StartupFixture &operator=(const StartupFixture &) = delete;

    bool setUp(QString *error);
    // Empties `log_work`, `rvsusers` and `programms`, and gives the case a new installation
    // folder and a new registry.
    bool reset(QString *error);

    // The database of the OwnDatabase form (not created in the Zelkondb form).
    TestDatabase &database() { return m_db; }
    // The name of the database the programs under test work in, and a connection to it as root.
    QString databaseName() const;
    QSqlDatabase root();
    QString location() const { return m_location ? m_location->path() : QString(); }
    // The server of the Zelkondb form (null in the other form), for tests that stop it.
    PrivateServer *server() const { return m_server.get(); }
    QString registryPath() const { return m_registry; }

    // A server account with `password` that may read and write the database, and, with
    // `withRow`, its `rvsusers` row: `rights` as `user_right`, the password changed `ageDays`
    // days ago. Returns the login (letters and digits, as the login rule wants). Empty on
    // failure, with the reason in the test log.
    QString addUser(const QString &password, uint rights, int ageDays, bool withRow = true);

    // The rows of `log_work` in the order they were written, each as
    // "user|type_obj|id_obj|0x<num_event in hex>|value_event|deskribe".
    QStringList logRows();
    // Empties `log_work` once every row handed to the event log's writer so far is in it, so a
    // row of an earlier step never lands after the clearing among the next step's rows.
    bool clearLog();
    // A text column of such a row as the tests compare it: NULL shows as "<NULL>", so a row
    // written with NULL never passes for one with an empty text.
    static QString logText(const QVariant &value);

    // One row of `programms`.
    bool addProgram(const QString &name, const QString &version, const QByteArray &data);
    bool setProgramVersion(const QString &name, const QString &version);

    // An executable sh script `name` in the installation folder.
    bool writeScript(const QString &name, const QByteArray &body);
    // A freshen that writes its arguments, one per line, to "freshen.args" beside itself.
    bool writeFreshenStub();
    QByteArray readFile(const QString &name) const;

    // Presses "Да" in the open update offer ("Проверка обновлений", shown without a modal
    // loop); false when no offer is shown.
    static bool acceptUpdateOffer();

    // The bytes of a station-type file holding `types`, or of one holding a single type of that
    // number and name; empty when it could not be written.
    static QByteArray protoFile(const QVector<StationPrototype> &types);
    static QByteArray protoFile(int typeNumber, const QString &name);

private:
    bool createZelkondb(QString *error);

    Database m_form;
    std::unique_ptr<PrivateServer> m_server; // Zelkondb form; stops after everything else
    TestDatabase m_db;
    std::unique_ptr<QTemporaryDir> m_location;
    FreshRegistry m_registryFiles;
    QString m_registry;
    QStringList m_accounts;
};

// The test object of a start-up test: one fixture for the whole program (made and set up in
// initTestCase, dropped in cleanupTestCase) and reset before every case. A test that does more in
// init() calls StartupTestCase::init() first.
class StartupTestCase : public QObject
{
    Q_OBJECT
protected:
    explicit StartupTestCase(const QString &tag,
                             StartupFixture::Database form = StartupFixture::OwnDatabase)
        : m_tag(tag), m_form(form)
    {
    }

    std::unique_ptr<StartupFixture> f;

protected slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

private:
    QString m_tag;
    StartupFixture::Database m_form;
};
