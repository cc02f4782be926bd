#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    // A login alone gives an empty password; further arguments (stationsetup passes its group)
    // are not the updater's.
    start.passLogin(window, ProgramStart::LoginAlone);
    return start.exec(window);
}
