#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    // The station's address; further arguments are ignored.
    if (start.argumentCount() > 1)
        window.setDeviceAddress(start.argument(1));
    return start.exec(window);
}
