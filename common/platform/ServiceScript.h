#pragma once

#include "platform/ProcessRunner.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The suite's service scripts (the trap service's start and stop, the settings dialog's service
// restart, the updater's kill script, the restore): a few POSIX sh lines written into a file, run
// with sh, waited for, and removed. Every program that needs one goes through here.
//
// Values from outside (folders, logins, passwords) never enter the script's text: they are
// passed in the environment, and the lines name them in double quotes:
//
//     ServiceScript::run(dir + "/reset.sh",
//                        {"\"$ZELKON_CONTROLLER\" courierd -t", "\"$ZELKON_CONTROLLER\" courierd -s"},
//                        {{"ZELKON_CONTROLLER", location + "/controller"}});
//
// The script's last line removes the script itself; when it does not get there (killed at the
// limit, sh missing) the helper removes the file.
namespace ServiceScript {

constexpr int DefaultTimeoutMs = 30000;

struct Result
{
    enum Stage {
        OpenFailed,  // the file could not be created: nothing ran
        WriteFailed, // the file could not be written completely: nothing ran
        Ran,         // the script was started (see process for how it ended)
    };
    Stage stage = OpenFailed;
    QString errorText;     // why the file could not be written
    ProcessResult process; // how sh ended: started, timedOut (killed with all it started), exitCode
};

// The text of the script: "#!/bin/sh", the steps, and the line that removes the script.
QByteArray text(const QStringList &steps);

// Writes the script to `path` (replacing an older one), runs "sh <path>" in `workingDirectory`
// (the script's folder when empty) with `values` added to the program's environment, waits at
// most `timeoutMs`, kills the script's whole process group when the time runs out, and makes
// sure the file is gone afterwards.
Result run(const QString &path, const QStringList &steps, const QMap<QString, QString> &values = {},
           int timeoutMs = DefaultTimeoutMs, const QString &workingDirectory = QString());

} // namespace ServiceScript
