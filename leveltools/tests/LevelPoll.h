#pragma once

#include "MainWindow.h"
#include "station/driver/StationSimProcess.h"

#include <QtTest>

// One poll now, and its answer handled (or dropped) before returning.
inline void pollOnce(MainWindow &w)
{
    const quint64 before = w.datagramsRead();
    w.MainTimerEvent();
    QTRY_VERIFY_WITH_TIMEOUT(w.datagramsRead() > before, 5000);
    QCoreApplication::processEvents();
}

// A value of the simulated station, in the syntax the simulator's `set` takes.
inline void setValue(stationsim::StationSimProcess &sim, const QString &station, const QString &oid,
                     const QString &syntax, const QString &value)
{
    QVERIFY(sim.send(QStringLiteral("set %1 %2 %3 %4").arg(station, oid, syntax, value)));
}
