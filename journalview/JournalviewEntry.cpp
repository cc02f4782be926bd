#include "JournalviewEntry.h"

#include "MainWindow.h"

#include "platform/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

namespace JournalviewEntry {

int run(const QStringList &arguments)
{
    // The keys name the product, not the installation group: one viewer per machine.
    SingleInstance guard(QStringLiteral("Zelkon/journalview/RunSharedMemory"),
                         QStringLiteral("Zelkon/journalview/RunSemaphore"));
    if (!guard.tryBecomeFirst()) {
        guard.askFirstToRaise();
        QMessageBox box(QMessageBox::NoIcon, QString(),
                        QStringLiteral("Допускается запуск только одного экземпляра этого "
                                       "приложения"));
        box.exec();
        return 0;
    }

    MainWindow window;
    QObject::connect(&guard, &SingleInstance::raiseRequested, &window,
                     [&window] { SingleInstance::raiseWindow(&window); });
    // Login and password only together: with fewer arguments the login dialog asks.
    if (arguments.size() >= 3) {
        window.Set_Login(arguments.at(1));
        window.Set_Password(arguments.at(2));
    }
    window.show();
    return QApplication::exec();
}

} // namespace JournalviewEntry
