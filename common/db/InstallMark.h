#pragma once

#include <QSqlDatabase>
#include <QString>

// The mark that a `zelkondb` is not finished: the database's comment, set by the statement that
// creates it in a rebuild (dbinstall's and freshen's alike) and taken off only once the run is
// verified. A database that carries it holds nothing that is not in the shipped set or in a run
// directory: no program may work in it, and an installation may drop it.
namespace InstallMark {

// The comment itself.
QString text();

enum State {
    Missing,    // no `zelkondb` on the server
    Unfinished, // there, with the mark
    Whole,      // there, without it
    Unknown,    // the server did not say (its words in *error)
};
// What the server of `db` (any account that sees the database) says of `database`.
State state(const QSqlDatabase &db, const QString &database = QStringLiteral("zelkondb"),
            QString *error = nullptr);

// "create database zelkondb" with the mark, in one statement; false with the server's words.
bool create(const QSqlDatabase &admin, QString *error);
// The run is verified: the mark goes.
bool clear(const QSqlDatabase &admin, QString *error);

} // namespace InstallMark
