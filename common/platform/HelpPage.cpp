#include "platform/HelpPage.h"

#include "platform/InstallPaths.h"

#include <QDesktopServices>
#include <QUrl>

namespace HelpPage {

bool open(const QString &location)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(InstallPaths::helpPage(location)));
}

} // namespace HelpPage
