#include "CommandLine.h"
#include "MainWindow.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    // No guard against a second copy: several stations may be configured at once.
    MainWindow window;
    // No installation: the operator has been told; the program ends with exit code 0.
    if (!window.settingsFound())
        return 0;
    // Qt has taken its own options out of argv by now.
    CommandLine::apply(window, CommandLine::arguments(argc, argv));
    window.show();
    return app.exec();
}
