#include "HostPickDialog.h"

#include "startup/ProgramStart.h"

#include <QDir>

// Run by the suite's programs from the installation directory; the installation whose
// `Location` that directory is gets the new address. Ends with 0 when an address was stored.
int main(int argc, char *argv[])
{
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    HostPickDialog dialog(HostPickDialog::groupForDirectory(QDir::currentPath()));
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
