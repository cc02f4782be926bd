#pragma once

#include "platform/ProcessRunner.h"
#include "proto/PrototipeMenuItem.h"

#include <QMap>
#include <QString>
#include <QStringList>

// One run of a program that a station type carries in a menu item (the monitor's station menu,
// the configurator's special function): the program is written into a folder of its own that
// only this process can reach, started directly with the item's command template split into
// arguments and the placeholders filled in inside them (never through a shell), waited for at
// most the time-out, killed with everything it started when it takes longer, and deleted.
//
// A program that could not be written completely is not run: running a half-written file, or an
// older file of the same name, would do something nobody chose.
class ServiceProgram
{
public:
    static constexpr int DefaultTimeoutMs = 30000;

    // The placeholders the station menus and the configurator fill in (case-sensitive).
    static QString ipPlaceholder() { return QStringLiteral("<ip>"); }
    static QString loginPlaceholder() { return QStringLiteral("<login>"); }
    static QString passwordPlaceholder() { return QStringLiteral("<password>"); }

    struct Outcome
    {
        bool written = false;  // the whole program reached the disk
        QString programPath;   // where it was written; gone again when run() returns
        QStringList arguments; // what the program was given
        ProcessResult process; // how it ended (started is false when it was not run)
        bool removed = false;  // the program and its folder are gone
    };

    // `workingDirectory` is the directory the program runs in (the installation directory).
    ServiceProgram(const PrototipeMenuItem &item, const QString &workingDirectory);

    // Every occurrence of the placeholder in the template becomes the value; a placeholder that
    // is given no value stays in the arguments as it is written.
    void substitute(const QString &placeholder, const QString &value);
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // The arguments the program gets.
    QStringList arguments() const;

    // Writes, runs, waits and deletes; blocks the calling thread for as long as the program
    // runs (at most the time-out). A program that cannot be written is reported to the operator
    // in the item's own words and not run.
    Outcome run() const;

    // The item's file name reduced to its last component, so that a name carrying a path can
    // never place the program outside its folder.
    static QString fileName(const QString &itemFileName);

private:
    PrototipeMenuItem m_item;
    QString m_workingDirectory;
    QMap<QString, QString> m_substitutions;
    int m_timeoutMs = DefaultTimeoutMs;
};
