#include "MainWindow.h"

#include "platform/SingleInstance.h"
#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();

    SingleInstance guard(QStringLiteral("Zelkon/staffeditor/RunSharedMemory"),
                         QStringLiteral("Zelkon/staffeditor/RunSemaphore"));
    if (!guard.tryBecomeFirst()) {
        guard.askFirstToRaise();
        return -1;
    }

    MainWindow window;
    QObject::connect(&guard, &SingleInstance::raiseRequested, &window,
                     [&window] { SingleInstance::raiseWindow(&window); });
    // Login and password as the first two arguments, in UTF-8 like every command line here, so
    // that a password with Cyrillic letters logs in. Qt has taken its own options out of argv.
    if (argc > 2) {
        window.Set_Login(QString::fromUtf8(argv[1]));
        window.Set_Password(QString::fromUtf8(argv[2]));
    }
    window.show();
    return app.exec();
}
