#pragma once

#include <QSqlDatabase>
#include <QString>

// The rows of `programms` as the updater installs them: a program, "proto", a station type or
// the trap service, each under its name in the installation folder. Some rows can never be
// installed; the updater skips them (naming them) and the update check does not offer them, so
// that nothing is recorded for a row that was not installed and a row mended later is offered
// and installed at once.
namespace ProgramRows {

// Why the row `name` can never be installed, in the system's words; empty when it can (or when
// its stored file cannot be looked at now: the installation then tries and reports).
QString whyNotInstallable(const QSqlDatabase &db, const QString &name);
// The same for a row already read, with its stored file's length (-1: unknown).
QString whyNotInstallable(const QString &name, qint64 size);

// The select list of the rows the update check compares: name, version, stored file's length.
inline QString checkColumns()
{
    return QStringLiteral("select name_prog,vers,coalesce(length(prog_data),0) from programms");
}

// The length of the row's stored file (0: none or NULL), -1 when it cannot be read.
qint64 storedSize(const QSqlDatabase &db, const QString &name);

} // namespace ProgramRows
