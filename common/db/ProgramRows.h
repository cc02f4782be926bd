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

// The length of the row's stored file (0: none or NULL), -1 when it cannot be read.
qint64 storedSize(const QSqlDatabase &db, const QString &name);

} // namespace ProgramRows
