#pragma once

#include "db/DatabaseRebuild.h"

#include <QSqlDatabase>
#include <QString>

class QWidget;

// What dbinstall and freshen do at their start with a rebuild that was stopped or killed, their
// own or the other program's (DatabaseRebuild::left), on root's connection `admin`, once the
// start holds the rebuild's lock (RebuildLock): whatever it finds was left by a run that is over.
//
// A run of its own that stopped after its drop holds the only copy of the rows: the box says
// what waits on it and who cannot log in, and asks whether to finish it now ("Завершить
// установку") or leave ("Выйти"); `logger` stays locked either way, since a row written into a
// database that is not finished would be lost when its log comes back. The other program's run
// after its drop is that program's to finish: the box names it, and nothing is changed.
//
// A run that stopped before its drop changed nothing but the hold of the event log's writers,
// which goes at once, and the box says so, but only while `zelkondb` is there and finished:
// without it (or with it marked unfinished) nothing may be written, and a run directory beside
// it may hold the only copy of its rows, which is never taken for a first installation.
namespace UnfinishedRun {

struct Folder
{
    QString dir;     // the run directory (empty: none to look at)
    QString program; // whose it is: "dbinstall", "freshen"
};

struct Found
{
    bool goOn = false;          // the program goes on (finishing its own run when own.dropped)
    DatabaseRebuild::Left own;  // what its own run directory holds
};

// `failureTitle`: the title of the boxes that stop the program here. A damaged manifest of the
// own run directory is the caller's to tell (own.damaged, goOn false, nothing shown).
Found look(QWidget *parent, const QSqlDatabase &admin, const Folder &own, const Folder &other,
           const QString &failureTitle);

} // namespace UnfinishedRun
