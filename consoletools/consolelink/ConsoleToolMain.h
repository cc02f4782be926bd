#pragma once

#include "startup/ProgramStart.h"

// main() of a console tool: `tool [console-address [user]]`, the user "-" when absent. Its
// forms are drawn in pixels in the Windows style.
template <typename Window> int runConsoleTool(int argc, char *argv[])
{
    ProgramStart::Options options;
    options.at96Dpi = true;
    options.style = QStringLiteral("windows");
    ProgramStart start(argc, argv, options);
    if (start.ended())
        return start.exitCode();
    Window w;
    // Stored after construction: the constructor only schedules the step that uses them.
    w.Set_Start_IP(start.argument(1));
    w.Set_User_Name(start.argumentCount() >= 3 ? start.argument(2) : QStringLiteral("-"));
    return start.exec(w);
}
