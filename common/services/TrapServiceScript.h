#pragma once

#include "platform/ServiceScript.h"

#include <QString>

// The trap service's two scripts in the installation folder: "1.sh" makes trapcourier the
// service courierd and starts it, "2.sh" stops courierd and removes it. The installer and the
// updater both run them; each reacts to a script that cannot be written in its own way.
//
// The scripts change into the installation folder and call its `controller`; both paths reach
// them through the environment, so blanks, quotes or Cyrillic letters in the folder never
// become part of the script's text.
namespace TrapServiceScript {

enum Action {
    Start, // 1.sh: controller -i trapcourier, controller courierd -s
    Stop,  // 2.sh: controller courierd -t, controller courierd -u
};

// Location + "/1.sh" or "/2.sh".
QString path(const QString &location, Action action);

// Writes the script into `location`, runs it with `workingDirectory` (the location when
// empty), waits at most ServiceScript::DefaultTimeoutMs and leaves no script behind.
ServiceScript::Result run(const QString &location, Action action,
                          const QString &workingDirectory = QString());

} // namespace TrapServiceScript
