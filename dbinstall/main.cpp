#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    const int result = start.exec(window);
    // The trap service script runs once the event loop is over, while the window is whole.
    window.runExitSteps();
    return result;
}
