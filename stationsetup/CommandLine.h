#pragma once

#include <QByteArray>
#include <QList>

class MainWindow;

// stationsetup's command line: login and password, then a station's address and type number,
// then its name, each used only when enough arguments are given.
namespace CommandLine {

// The arguments after the program name, as given.
QList<QByteArray> arguments(int argc, char *argv[]);

// Hands the arguments to the window, decoded as UTF-8 (other programs of the suite write them so).
void apply(MainWindow &window, const QList<QByteArray> &arguments);

} // namespace CommandLine
