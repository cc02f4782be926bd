#include "CommandLine.h"
#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    // The window comes first: it decides the installation before any argument is looked at.
    MainWindow window;
    CommandLine::apply(window, start.arguments());
    return start.exec(window);
}
