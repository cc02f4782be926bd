#include "HostPickDialog.h"

#include "startup/QtTranslations.h"

#include <QApplication>
#include <QDir>

// Run by the suite's programs from the installation directory; the installation whose
// `Location` that directory is gets the new address. Ends with 0 when an address was stored.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    HostPickDialog dialog(HostPickDialog::groupForDirectory(QDir::currentPath()));
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
