#pragma once

#include "db/DatabaseRebuild.h"

#include <QSqlDatabase>
#include <QString>

class QWidget;

// What dbinstall and freshen do at their start with a rebuild that was stopped or killed
// (DatabaseRebuild::left), on root's connection `admin`. One that stopped after its drop holds
// the only copy of the rows: the box says what waits on it and who cannot log in, and asks
// whether to finish it now ("Завершить установку") or leave ("Выйти"); `logger` stays locked
// either way, since a row written into a database that is not finished would be lost when its
// log comes back. One that stopped before its drop changed nothing but the hold of the event
// log's writers: the hold goes at once, and the box says so.
namespace UnfinishedRun {

// True when the program goes on (with the run to finish when left.dropped); false when the
// operator leaves the run as it is, or an end signal closed the question. `failureTitle`: the
// title of the box that tells a hold that could not be let go.
bool found(QWidget *parent, const QSqlDatabase &admin, const QString &runDir,
           const DatabaseRebuild::Left &left, const QString &failureTitle);

} // namespace UnfinishedRun
