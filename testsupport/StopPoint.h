#pragma once

#include "startup/EndSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <unistd.h>

// A driver process that runs a program's work for a test and stops it at a point the test
// chose: it says "at <point>" on its standard output and waits there, to be killed (SIGKILL) or,
// with ZELKON_END_SIGNALS set, for an end signal (SIGTERM, SIGHUP, SIGINT), which the program
// handles as a logout ends it: the wait returns and the work goes on to its next safe point.
// With ZELKON_STOP_UNTIL_TOLD set it waits, alive and holding all it holds, until the test
// writes a line to its standard input (goOn()), and then goes on with its work.
namespace StopPoint {

// Whether the driver waits for an end signal; installs the program's handlers when it does.
// The application object must exist.
inline bool byEndSignal()
{
    const bool wanted = qEnvironmentVariableIsSet("ZELKON_END_SIGNALS");
    if (wanted)
        EndSignals::install();
    return wanted;
}

inline void waitHere(const QString &point, bool byEndSignal)
{
    std::printf("at %s\n", point.toUtf8().constData());
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("ZELKON_STOP_UNTIL_TOLD")) {
        char line[16];
        (void)!std::fgets(line, sizeof line, stdin);
        return;
    }
    if (!byEndSignal) {
        for (;;)
            ::pause();
    }
    while (!EndSignals::ending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// In the test: reads the driver's lines until it says "at <point>"; false (with what it said in
// a warning) when it ended, or said nothing for two minutes, before.
inline bool reached(QProcess &driver, const QString &point)
{
    const QByteArray wanted = "at " + point.toUtf8();
    QByteArray said;
    while (driver.state() == QProcess::Running || driver.canReadLine()) {
        if (!driver.canReadLine() && !driver.waitForReadyRead(120000))
            break;
        while (driver.canReadLine()) {
            const QByteArray line = driver.readLine().trimmed();
            said += line + '\n';
            if (line == wanted)
                return true;
        }
    }
    qWarning("the driver never reached %s:\n%s", qPrintable(point), said.constData());
    return false;
}

// In the test: a driver started with ZELKON_STOP_UNTIL_TOLD goes on from its stop point.
inline void goOn(QProcess &driver)
{
    driver.write("go\n");
    driver.waitForBytesWritten(10000);
}

} // namespace StopPoint
