#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv, ProgramStart::oneCopyOf(QStringLiteral("chartmaker")));
    if (start.ended())
        return start.exitCode();
    MainWindow window;
    // The login, and the password when given (else empty); without arguments the login dialog
    // asks.
    start.passLogin(window, ProgramStart::LoginAlone);
    return start.exec(window);
}
