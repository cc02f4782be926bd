#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

class QProcess;

// A MariaDB server of one test's own: scripts/localdb with a folder and a port of the test's
// own, beside the server that the other tests share. A test that needs the fixed database name
// zelkondb, creates or changes server accounts (`logger` included), changes server globals, or
// stops the server runs here, so the tests beside it never see the change:
//
//     PrivateServer m_server; // a member: the server stops with the test
//     ...
//     QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
//     TestDatabase db; // on the private server from here on
//
// A fresh folder starts as a copy of the build tree's initialised one (scripts/localdb's
// ZELKON_DB_SEED), with a root password of its own. The server goes with the test process also
// when that is killed (localdb's ZELKON_DB_OWNER_FD).
class PrivateServer
{
public:
    PrivateServer();
    // Stops the server.
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Starts the server (again); false with localdb's line in *error.
    bool start(QString *error);
    // Stops it; the folder stays, so start() brings the same server back.
    bool stop(QString *error);

    // Points this process at the server: ZELKON_DB_PORT, ZELKON_DB_ROOT_PASSWORD,
    // MYSQL_UNIX_PORT and ZELKON_DB_DIR, which TestDatabase, DbConnection and the programs a
    // test starts read.
    bool use(QString *error);

    int port() const { return m_port; }
    QString folder() const { return m_folder; }
    // The running server's process id (from its pid file), 0 when none runs: for the tests that
    // kill it outright.
    qint64 pid() const;
    // Freezes the server (SIGSTOP) as a server that hangs: it keeps its connections and answers
    // nothing until thaw() (SIGCONT). Each returns once the process has stopped or goes on.
    bool freeze(QString *error);
    bool thaw(QString *error);
    // Thaws the server when it goes out of scope, so a frozen server outlives no case that
    // failed half way (a server that is not running has nothing to thaw).
    struct ThawAtEnd
    {
        PrivateServer *server;
        ~ThawAtEnd()
        {
            QString error;
            if (server->pid() > 0 && !server->thaw(&error))
                qWarning("%s", qPrintable(error));
        }
    };
    // The server answers again: thawed when frozen, started when stopped or killed.
    bool bringBack(QString *error);
    // Brings the server back when it goes out of scope, so a stopped, killed or frozen server
    // outlives no case that failed half way. The test's own connections to a server that was
    // stopped are its own to open again.
    struct RunningAtEnd
    {
        PrivateServer *server;
        ~RunningAtEnd()
        {
            QString error;
            if (!server->bringBack(&error))
                qWarning("%s", qPrintable(error));
        }
    };

    // One run of scripts/localdb <command> for the server in `folder` on `port`, with the test
    // server's own variables taken out of its environment and `extra` put in.
    struct Outcome
    {
        int exitCode = -1; // -1: it crashed or did not finish
        QString out;
        QString err;
    };
    static Outcome localdb(const QString &command, const QString &folder, int port,
                           const QMap<QString, QString> &extra = {});

    // Waits for `process` to finish for as long as it, or a process it started, works (uses
    // processor time): localdb's own waits last while its server works, and a busy machine
    // stretches them. False when the whole tree did no work for `idleMs`, or did not finish.
    static bool finishes(QProcess &process, int idleMs = 120000);

    // A TCP port on 127.0.0.1 that nothing listens on just now, below the kernel's range for
    // outgoing connections (0 when none is found).
    static int freePort();

    // The running server processes of the server folder `folder` (none once it is stopped).
    static QList<qint64> serverProcesses(const QString &folder);

    // The build tree's folder of things prepared once for every private server: the
    // initialised data folder new servers copy (ZELKON_DB_SEED), and what fixtures keep beside
    // it.
    static QString seedFolder();

private:
    QTemporaryDir m_dir;
    QString m_folder;
    int m_port = 0;
    bool m_started = false;
};
