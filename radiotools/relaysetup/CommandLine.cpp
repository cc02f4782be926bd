#include "CommandLine.h"

#include "MainWindow.h"

void CommandLine::apply(MainWindow &window, const QStringList &arguments)
{
    const int given = arguments.size() - 1;
    if (given >= 2) {
        window.Set_Login(arguments.at(1));
        window.Set_Password(arguments.at(2));
    }
    window.Set_Repiter_IP(given >= 3 ? arguments.at(3) : QStringLiteral("0.0.0.0"));
}
