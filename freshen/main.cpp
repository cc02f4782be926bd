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
        // A login alone gives an empty password; further arguments (stationsetup passes its
        // group) are not the updater's. Both are UTF-8, as every program passes them; Qt has
        // taken its own options out of argv by now.
        if (argc >= 2) {
            window.Set_Login(QString::fromUtf8(argv[1]));
            window.Set_Password(argc >= 3 ? QString::fromUtf8(argv[2]) : QString());
        }
        window.show();
        result = app.exec();
    }
    return result;
}
