#pragma once

#include <QString>
#include <QStringList>

// What a rebuild of `zelkondb` (dbinstall's installation and upgrade, freshen's local set-up)
// needs, checked while the old database is still whole, so that a missing input stops the run
// before anything is dropped: the creation script and the shipped table files, a client program
// that runs, the server's data folder, and room on the disks for the carried tables. The trial
// loads the creation script into a scratch database of its own and drops it again, so a damaged
// script or a client the server refuses shows up here too.
namespace RebuildCheck {

struct Inputs
{
    QString connection;    // an open connection as root (any default database)
    QString mysqlPath;     // the client's installation: mysqlPath + "bin/mysql"
    QString password;      // root's, for the client
    QString script;        // the creation script, base.sql
    QString shippedFolder; // the shipped table files (".cfg" and ".ibd" pairs), or empty
    QString carryDir;      // where the carried tables wait while the database is gone
    QStringList carried;   // the tables of `zelkondb` whose rows are carried; empty: none
    bool trial = false;    // load the script into a scratch database first
};

struct Outcome
{
    bool ok = false;
    QString dataDir; // the server's data folder, once known
    QString reason;  // what is missing or refused, in the system's words
};

Outcome check(const Inputs &inputs);

// The scratch database of the trial.
QString trialDatabase();

} // namespace RebuildCheck
