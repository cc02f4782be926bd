#pragma once

#include "platform/ServiceScript.h"

#include <QString>
#include <QStringList>

// Ends the running instances of programs by their exact names, as the updater and the backup
// restore do before they replace program files: a service script (usually "fkill.sh" in the
// installation folder) with one "pkill -x -- <name>" line per name.
//
// pkill reads its pattern as a regular expression, so a name like ".*" would end every process
// of the machine: only plain names are taken (letters, digits and '_'), and they reach the
// script through the environment, never its text. Note that the kernel keeps a process name of
// at most 15 characters, so a longer name matches nothing.
namespace KillByName {

// True for a name the kill may be given: ^[A-Za-z0-9_]+$.
bool isPlainName(const QString &name);

// Writes and runs the script at `scriptPath` (in `workingDirectory`, the script's folder when
// empty) and waits for it (ServiceScript::DefaultTimeoutMs at most); no script is left behind.
// When one of `names` is not plain nothing is written or run: the result's stage is OpenFailed
// and errorText names the refused name. No running process of a name is not a failure.
ServiceScript::Result run(const QString &scriptPath, const QStringList &names,
                          const QString &workingDirectory = QString());

} // namespace KillByName
