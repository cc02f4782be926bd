#include "ConsoleToolMain.h"
#include "MainWindow.h"

int main(int argc, char *argv[])
{
    return runConsoleTool<MainWindow>(argc, argv);
}
