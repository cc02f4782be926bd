#include "platform/HelpPage.h"

#include "platform/InstallPaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace HelpPage {

bool open(const QString &location)
{
    const QString page = InstallPaths::helpPage(location);
    QString problem;
    // The browser would report a missing file only on its own terminal, if at all: the operator
    // is told here which file the installation lacks.
    if (!QFileInfo(page).isFile())
        problem = QStringLiteral("Файл справки не найден:\n") + page;
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        problem = QStringLiteral("Не удалось открыть справку:\n") + page;
    if (problem.isEmpty())
        return true;
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Справка"), problem);
    return false;
}

} // namespace HelpPage
