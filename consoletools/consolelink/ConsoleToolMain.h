#pragma once

#include "startup/QtTranslations.h"

#include <QApplication>
#include <QString>

// main() of a console tool: `tool [console-address [user]]`, the user "-" when absent.
template <typename Window> int runConsoleTool(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    QApplication::setStyle(QStringLiteral("windows"));
    QApplication::setAttribute(Qt::AA_Use96Dpi);

    Window w;
    // Stored after construction: the constructor only schedules the step that uses them.
    w.Set_Start_IP(argc >= 2 ? QString::fromUtf8(argv[1]) : QString());
    w.Set_User_Name(argc >= 3 ? QString::fromUtf8(argv[2]) : QStringLiteral("-"));
    w.show();
    return app.exec();
}
