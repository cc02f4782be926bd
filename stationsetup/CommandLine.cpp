#include "CommandLine.h"

#include "MainWindow.h"

QList<QByteArray> CommandLine::arguments(int argc, char *argv[])
{
    QList<QByteArray> out;
    for (int i = 1; i < argc; ++i)
        out << QByteArray(argv[i]);
    return out;
}

void CommandLine::apply(MainWindow &window, const QList<QByteArray> &arguments)
{
    if (arguments.size() >= 2) {
        window.Set_User_Login(QString::fromUtf8(arguments.at(0)));
        window.Set_User_Password(QString::fromUtf8(arguments.at(1)));
    }
    if (arguments.size() >= 4)
        window.Set_Station_Address(QString::fromUtf8(arguments.at(2)),
                                   QString::fromUtf8(arguments.at(3)));
    if (arguments.size() >= 5)
        window.Set_Station_Name(arguments.at(4));
}
