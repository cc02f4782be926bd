#pragma once

#include "db/TableCarry.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What a rebuild of `zelkondb` (dbinstall's installation and upgrade, freshen's local set-up)
// needs, checked while the old database is still whole, so that a missing input stops the run
// before anything is dropped: the creation script and the shipped table files, a client program
// that runs, the server's data folder, and room on the disks for the carried tables. The trial
// loads the creation script into a scratch database of its own, imports the shipped table files
// into it, and drops it again, so a damaged script or table file, or a client the server refuses,
// shows up here too. The trial also tells which further tables of the old database must be
// carried so that the rebuild replaces no table that holds rows with an empty one, and whether
// the rows of every carried table fit the columns of its new table (TableCarry::misfit): a
// release whose table lacks a column, or changes its type, is refused here, naming the table.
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
    bool trial = false;    // load the script (and the shipped files) into a scratch database
    // Tables saved already by a run that dropped the old database, with the columns of their
    // saved files: on trial, they too must fit their new tables.
    QMap<QString, TableCarry::Columns> savedColumns;
};

struct Outcome
{
    bool ok = false;
    QString dataDir; // the server's data folder, once known
    QString reason;  // what is missing or refused, in the system's words
    // After a trial with carried tables: the tables beyond `carried` that the rebuild makes
    // and that hold rows in the old database, while the shipped set brings none for them; their
    // rows are carried too. The station types and their traps go together: where the shipped
    // set brings either, it brings both, so that no trap points at a type of another set.
    QStringList alsoCarried;
};

Outcome check(const Inputs &inputs);

// The names of the trial's scratch databases: this prefix and a part that is new on every run,
// so that two rebuilds on one server never meet. A run holds the server's user lock of the same
// name while its scratch database exists; one whose lock is free was left by a run that died,
// and the next check drops it.
QString trialPrefix();

} // namespace RebuildCheck
