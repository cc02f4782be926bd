#include "MainWindow.h"

#include "platform/SingleInstance.h"
#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();

    // The keys name the product, not the installation group: one monitor per machine, also
    // where a second installation is present.
    SingleInstance guard(QStringLiteral("Zelkon/netwatch/RunSharedMemory"),
                         QStringLiteral("Zelkon/netwatch/RunSemaphore"));
    if (!guard.tryBecomeFirst()) {
        guard.askFirstToRaise();
        return -1;
    }

    MainWindow window;
    if (!window.settingsFound())
        return 0;
    QObject::connect(&guard, &SingleInstance::raiseRequested, &window,
                     [&window] { SingleInstance::raiseWindow(&window); });
    // Login and password come as the first two arguments; with fewer, the login dialog asks.
    // Qt has taken its own options out of argv by now.
    if (argc >= 3) {
        window.Set_Login(QString::fromUtf8(argv[1]));
        window.Set_Password(QString::fromUtf8(argv[2]));
    }
    window.show();
    return app.exec();
}
