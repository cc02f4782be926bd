#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window(LevelVariant::iftune(), app.arguments());
    window.show();
    return app.exec();
}
