#pragma once

#include <QStringList>

class MainWindow;

namespace CommandLine {

// Hands relaysetup's arguments (login, password, repeater address; the program's name first)
// to its window: the login only together with the password, the address "0.0.0.0" when absent.
void apply(MainWindow &window, const QStringList &arguments);

} // namespace CommandLine
