#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    // One monitor per machine, also where a second installation is present.
    ProgramStart start(argc, argv, ProgramStart::oneCopyOf(QStringLiteral("netwatch")));
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    if (!window.settingsFound())
        return 0;
    // Login and password come as the first two arguments; with fewer, the login dialog asks.
    start.passLogin(window, ProgramStart::LoginWithPassword);
    return start.exec(window);
}
