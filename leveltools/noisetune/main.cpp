#include "MainWindow.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    MainWindow window(LevelVariant::noisetune(), app.arguments());
    window.show();
    return app.exec();
}
