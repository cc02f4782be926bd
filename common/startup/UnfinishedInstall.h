#pragma once

#include <QSqlDatabase>
#include <QString>

class QWidget;

// A program of the suite logged into a database that an installation has not finished
// (InstallMark: dbinstall or freshen rebuilds it, or a run was stopped in the middle) works no
// further: its tables may be empty now and replaced by carried rows later, so whatever it wrote
// would be lost without a word. The operator is told so in words to act on.
namespace UnfinishedInstall {

// The box's words.
QString text();

// True when `database` on the server of `db` (the program's working connection, open) carries
// the mark: the box was shown (with `window` as parent) and *login is cleared, so that the
// program closes without its close questions. A server that does not answer is no refusal: the
// program's own next step reports it.
bool refused(QWidget *window, const QSqlDatabase &db, const QString &database, QString *login);

// The server probe found `logger` locked, as a rebuild keeps it: the box is shown; true.
bool told(QWidget *window);

} // namespace UnfinishedInstall
