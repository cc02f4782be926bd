#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "services/ServiceProgram.h"

#include <QDialog>

namespace {
constexpr qint32 ConfiguratorProgram = 2;
} // namespace

bool MainWindow::runTypeProgram()
{
    if (!ConfPrototype)
        return false;
    // A copy: the pointers lead into the type, which outlives nothing the program may do.
    PrototipeMenuItem item;
    bool found = false;
    for (const PrototipeMenuItem *candidate : ConfPrototype->Menu_Items_Of_Kind(ConfiguratorProgram)) {
        if (candidate->Is_Shown()) {
            item = *candidate;
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    // Written into a folder of its own, started without a shell with the values inside its
    // arguments, killed with what it started after the wait, and deleted; a program that could
    // not be written whole is reported and not run.
    ServiceProgram program(item, m_settings.location);
    program.substitute(ServiceProgram::ipPlaceholder(), ui->edtIP->text());
    program.substitute(ServiceProgram::loginPlaceholder(), m_login);
    program.substitute(ServiceProgram::passwordPlaceholder(), m_password);
    program.setTimeout(m_typeProgramTimeoutMs);
    program.run();

    dropConfigForm();
    ConfDialog = new QDialog(this);
    Close_Config_Form();
    // A station from the command line was the whole task. Its window was never shown, so
    // closing the windows above ended nothing: closing it ends the program.
    if (m_stationType != 0)
        close();
    return true;
}
