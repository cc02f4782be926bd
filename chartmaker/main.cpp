#include "MainWindow.h"

#include "platform/SingleInstance.h"
#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();

    SingleInstance guard(QStringLiteral("Zelkon/chartmaker/RunSharedMemory"),
                         QStringLiteral("Zelkon/chartmaker/RunSemaphore"));
    if (!guard.tryBecomeFirst()) {
        guard.askFirstToRaise();
        return -1;
    }

    MainWindow window;
    QObject::connect(&guard, &SingleInstance::raiseRequested, &window,
                     [&window] { SingleInstance::raiseWindow(&window); });
    // The login, and the password when given (else empty); without arguments the login dialog
    // asks. Qt has taken its own options out of argv by now.
    if (argc >= 2) {
        window.Set_Login(QString::fromUtf8(argv[1]));
        window.Set_Password(argc >= 3 ? QString::fromUtf8(argv[2]) : QString());
    }
    window.show();
    return app.exec();
}
