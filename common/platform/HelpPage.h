#pragma once

#include <QString>

// Shows the installation's help page "help/default.html" in the desktop's browser.
namespace HelpPage {
bool open(const QString &location);
}
