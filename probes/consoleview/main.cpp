#include "w_ps_stat.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    QtTranslations::install();
    w_ps_stat window;
    window.Set_Start_IP(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    window.show();
    return app.exec();
}
