#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window(LevelVariant::noisetune(), app.arguments());
    window.show();
    return app.exec();
}
