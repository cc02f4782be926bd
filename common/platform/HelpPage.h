#pragma once

#include <QString>

// Shows the installation's help page "help/default.html" in the desktop's browser. Every GUI
// program's help command goes through here.
namespace HelpPage {
// True when the page was handed to the browser; otherwise a box names the page that is missing
// or could not be shown, and the result is false.
bool open(const QString &location);
} // namespace HelpPage
