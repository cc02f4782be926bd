#include "CommandLine.h"
#include "MainWindow.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    // The window comes first: it decides the installation before any argument is looked at.
    MainWindow window;
    CommandLine::apply(window, app.arguments());
    window.show();
    return app.exec();
}
