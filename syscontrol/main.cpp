#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv, ProgramStart::oneCopyOf(QStringLiteral("syscontrol")));
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    // Login and password count only together; with the login alone the login dialog asks.
    start.passLogin(window, ProgramStart::LoginWithPassword);
    return start.exec(window);
}
