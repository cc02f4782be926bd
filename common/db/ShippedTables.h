#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// The shipped table files that the installer puts into a database built from base.sql: for every
// table a transportable tablespace (<table>.cfg and <table>.ibd, made by db/make-shipped), whose
// rows become the table's content. The installation imports them into `zelkondb`, and the check
// before an upgrade imports them on trial into a scratch database, so that a damaged file is
// found while the old database is still whole.
namespace ShippedTables {

// Empty when every ".ibd" of `folder` has its ".cfg" and back, and there is at least one pair;
// else what is missing, in the system's words.
QString missingFiles(const QString &folder);

struct Import
{
    enum Step { Done, Discard, Copy, Load };
    Step failed = Done;
    QString table;  // the table the step failed on
    QString reason; // the server's words, or the file that could not be copied
};

// Replaces the tablespace of every table of `tables` in `database` (on the open connection `db`)
// by the shipped files of `shippedFolder`: every tablespace discarded, the files copied into
// `databaseFolder` (the database's folder on the server's disk, owned as that folder is), then
// every tablespace imported. Stops at the first step that fails. `stepDone` hears of each of the
// first two steps once it is done for every table.
Import import(QSqlDatabase db, const QString &database, const QString &databaseFolder,
              const QString &shippedFolder, const QStringList &tables,
              const std::function<void(Import::Step)> &stepDone = {});

} // namespace ShippedTables
