#include "ConsoleRelease.h"

#include <QEventLoop>
#include <QTimer>

void ConsoleRelease::pause(int ms)
{
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}
