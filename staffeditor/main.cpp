#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv, ProgramStart::oneCopyOf(QStringLiteral("staffeditor")));
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    // Login and password as the first two arguments, so that a password with Cyrillic letters
    // logs in.
    start.passLogin(window, ProgramStart::LoginWithPassword);
    return start.exec(window);
}
