#include "MainWindow.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    MainWindow window(LevelVariant::iftune(), app.arguments());
    window.show();
    return app.exec();
}
