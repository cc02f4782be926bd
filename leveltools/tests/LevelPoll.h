#pragma once

#include "MainWindowTestAccess.h"
#include "station/driver/StationSimProcess.h"

#include <QDeadlineTimer>
#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>

// One poll now, and its answer handled before returning. The window's own period keeps polling
// meanwhile: on a busy machine its poll may go out before this one's answer is in, and the
// datagram read first may answer an earlier poll or a write. Only an answer carrying the id of
// the poll current when it arrives, sent after this call began, shows what the station holds
// now. Where the station's answer is one the window drops (a foreign or undecodable one),
// `anyDatagram` waits for the next datagram read, whatever became of it.
// The wait is for the window's socket (the window reads it first, being connected first), not
// in the fixed steps of QTRY_*: a test polls a hundred times.
inline void pollOnce(MainWindow &w, bool anyDatagram = false)
{
    auto *socket = w.findChild<QUdpSocket *>();
    QVERIFY(socket);
    QSignalSpy arrived(socket, &QUdpSocket::readyRead);
    const quint64 before = at(w).datagramsRead();
    auto answered = [&] {
        return at(w).datagramsRead() > before &&
               (anyDatagram || at(w).lastReplyId() == at(w).getRequestId());
    };
    w.MainTimerEvent();
    QDeadlineTimer deadline(5000);
    while (!answered() && !deadline.hasExpired())
        arrived.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    QVERIFY2(answered(), "no answer to the poll within five seconds");
    QCoreApplication::processEvents();
}

// A value of the simulated station, in the syntax the simulator's `set` takes.
inline void setValue(stationsim::StationSimProcess &sim, const QString &station, const QString &oid,
                     const QString &syntax, const QString &value)
{
    QVERIFY(sim.send(QStringLiteral("set %1 %2 %3 %4").arg(station, oid, syntax, value)));
}
