#include "MainWindow.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    int result = 0;
    {
        MainWindow window;
        window.show();
        result = app.exec();
        // The trap service script runs once the event loop is over, while the window is whole.
        window.runExitSteps();
    }
    return result;
}
