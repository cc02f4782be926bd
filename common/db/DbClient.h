#pragma once

#include <QString>
#include <QStringList>

// Runs the MariaDB client programs (`mysql`, `mysqldump`) of the server's installation against
// the server that DbConnection reaches, for the installer, the updater's local set-up, the
// backup and the restore.
//
// - The program is MySQLPath + "bin/" + name, started with an argument list, never a shell.
// - "--no-defaults" comes first: Debian's option files name the system server's socket, an
//   account or a password, and would win over the environment. Then the server is named
//   explicitly: host "localhost" is DbConnection::unixSocket(), any other host is TCP on
//   DbConnection::port().
// - The password travels in MYSQL_PWD, so it is in no process's arguments and in no file.
namespace DbClient {

constexpr int DefaultTimeoutMs = 600000;

struct Result
{
    bool ok = false;   // started, ended by itself, and exit status 0
    int exitCode = -1; // -1 when it did not start, crashed or was cut off
    // The client's first error line ("ERROR ...": what the server refused), or why it did not
    // run, naming what was missing: the input file, the output file or the client program.
    QString errorLine;
};

// MySQLPath + "bin/" + name, with exactly one separator between the parts.
QString program(const QString &mysqlPath, const QString &name);

// The options that name the server and the account, in the order they are passed.
QStringList connectionArguments(const QString &host, const QString &user);

// Runs the client with "--no-defaults --version" and nothing else: no server is asked. Tells
// whether the program is there and runs at all, before anything depends on it.
Result version(const QString &mysqlPath, const QString &name);

// Runs `name` with connectionArguments() followed by `arguments`; `inputFile` (when not
// empty) is its standard input and `outputFile` (when not empty) takes its standard output.
Result run(const QString &mysqlPath, const QString &name, const QString &host, const QString &user,
           const QString &password, const QStringList &arguments,
           const QString &inputFile = QString(), const QString &outputFile = QString(),
           int timeoutMs = DefaultTimeoutMs);

} // namespace DbClient
