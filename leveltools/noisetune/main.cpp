#include "MainWindow.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    MainWindow window(LevelVariant::noisetune(), start.arguments());
    return start.exec(window);
}
