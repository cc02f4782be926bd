#include "MainWindow.h"

#include "platform/SingleInstance.h"
#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();

    SingleInstance guard(QStringLiteral("Zelkon/syscontrol/RunSharedMemory"),
                         QStringLiteral("Zelkon/syscontrol/RunSemaphore"));
    if (!guard.tryBecomeFirst()) {
        guard.askFirstToRaise();
        return -1;
    }

    MainWindow window;
    QObject::connect(&guard, &SingleInstance::raiseRequested, &window,
                     [&window] { SingleInstance::raiseWindow(&window); });
    // Login and password count only together; with the login alone the login dialog asks.
    // Both are read as UTF-8, so a password with Cyrillic letters logs in. Qt has taken its own
    // options out of argv by now.
    if (argc >= 3) {
        window.Set_Login(QString::fromUtf8(argv[1]));
        window.Set_Password(QString::fromUtf8(argv[2]));
    }
    window.show();
    return app.exec();
}
