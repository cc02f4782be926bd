#include "CommandLine.h"
#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    // No guard against a second copy: several stations may be configured at once.
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    // No installation: the operator has been told; the program ends with exit code 0.
    if (!window.settingsFound())
        return 0;
    // Qt has taken its own options out of argv by now.
    CommandLine::apply(window, CommandLine::arguments(argc, argv));
    return start.exec(window);
}
