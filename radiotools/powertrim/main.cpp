#include "MainWindow.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    MainWindow window;
    // The station's address; further arguments are ignored.
    if (argc > 1)
        window.setDeviceAddress(app.arguments().at(1));
    window.show();
    return app.exec();
}
