#include "LoopGapWatch.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PerfRun.h"
#include "PollFixture.h"
#include "RoundPacing.h"
#include "SanitizedBuild.h"
#include "StationReplyReader.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QTableView>
#include <QTest>
#include <QUdpSocket>

using namespace PollFixture;

namespace {

constexpr int Stations = 2000;
constexpr int TypeNumber = 9;
// Longest the window's event loop may be kept away while a part of the network goes silent, in
// the processor time of the window's thread (a loaded machine keeps the thread waiting besides).
// The sanitizer build spends several times the processor time on the same work: beside a busy
// loop per CPU its correct stretches reached 414 ms, where the build for use spends 27 to 56.
constexpr qint64 LongestGapMs = SanitizedBuild ? 1000 : 300;
// The window thread's work for each station that loses its link, all of it: a row of the events
// table costs the same in a table of any length. In the sanitizer build beside a busy loop per
// CPU the outage costs 0.5 to 1.1 ms a station (40 runs on eight and on two CPUs), and 3.4 once
// amid a whole suite's tests, whose work makes the same instructions cost more processor time
// (the rounds polled meanwhile count too); a table that copies its rows down for each new one
// costs 8.8 to 9.2 beside a busy loop per CPU.
constexpr qint64 WorkPerStationUs = 6000;
// Polling that changed no station's state for this long has stopped.
constexpr int StalledMs = 60000;
// The longest the simulator is given to answer a command.
constexpr int SimCommandMs = 60000;

} // namespace

// A segment of the network goes down: 2000 stations that answered fall silent at once, and all
// of them lose their link in the same round. The window keeps answering meanwhile, and its events
// table holds the newest 1000 rows, newest first.
class TestPollingMassOutage : public QObject
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("massoutage")};
    stationsim::StationSimProcess m_sim;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));
        QVERIFY(m_f.addStationGrid(QStringLiteral("Участок"), Stations, TypeNumber,
                                   [](int i) { return word(gridAddress(i)); }));
        const QByteArray scenario =
            QStringLiteral("{\"community\":\"kestrel\",\"stations\":[{\"address\":\"%1\","
                           "\"count\":%2,\"values\":{\"1.3.6.1.4.1.98.1.0\":0}}]}")
                .arg(gridAddress(0))
                .arg(Stations)
                .toUtf8();
        QVERIFY2(m_sim.start(scenario), qPrintable(m_sim.errorText()));
        // The stations answer as a network of their own would, and the window gets the
        // processor it asks for, beside any load: the test shows what the window does with its
        // time. At nice 10 beside a busy loop per CPU its 5.4 s of work for
        // the outage (2.3 s alone) took 78 s and more, and a stretch of it over a minute, in
        // which no station was seen to change.
        QVERIFY(keepOnTime(m_sim.processId()));
        QVERIFY(keepOnTime(QCoreApplication::applicationPid()));
    }

    void silentSegmentKeepsTheWindowAnswering()
    {
        MainWindow w;
        MainWindowTestAccess a(w);
        QVERIFY(m_f.prepare(w));
        a.prototypes() = {benchType(TypeNumber, 1)};
        MainWindow::Settings &s = a.settings();
        s.pollPeriod = 2000;
        // Until the segment falls silent a station may miss a round or two (a loaded machine
        // keeps the simulator from 2000 replies within the period); then one silent round ends
        // its link.
        s.silentRounds = 3;
        s.silentMask = 7;
        s.soundMode = 0;
        s.monitorOnOpen = false;
        s.openLastMap = false;
        s.openLastMapOnce = true;
        s.lastMap = QStringLiteral("Участок");
        w.on_MAP_Open_triggered();
        QVERIFY(a.mapOpen());
        QCOMPARE(a.map()->Stantion_Count(), Stations);
        auto *table = w.findChild<QTableView *>(QStringLiteral("tableEvent"));
        QVERIFY(table);

        const auto count = [&](quint8 state) {
            qint64 n = 0;
            for (int i = 0; i < Stations; ++i)
                n += a.map()->Get_Stantion(i)->Get_State() == state;
            return n;
        };
        // The rounds run by the poll timer: the second one judges the answers to the first.
        a.chkMonitoring()->setChecked(true);
        w.Change_State_Monitoring(true);
        // What became of the stations not working, as the window and the simulator saw them.
        const auto notWorking = [&] {
            QStringList out;
            for (int i = 0; i < Stations && out.size() < 5; ++i) {
                if (a.map()->Get_Stantion(i)->Get_State() == 3)
                    continue;
                out << QStringLiteral("%1 state %2 history %3 answered %4 (simulator: %5 "
                                      "requests, %6 answered)")
                           .arg(gridAddress(i))
                           .arg(a.map()->Get_Stantion(i)->Get_State())
                           .arg(a.history().at(i))
                           .arg(a.answered().at(i))
                           .arg(m_sim.counter(gridAddress(i), QStringLiteral("received"),
                                              SimCommandMs))
                           .arg(m_sim.counter(gridAddress(i), QStringLiteral("answered"),
                                              SimCommandMs));
            }
            const qint64 now = RoundPacing::clockMs();
            const int socket = a.stationSocket() ? int(a.stationSocket()->socketDescriptor()) : -1;
            const qint64 waiting = StationReplyReader::queueOf(socket).waitingOctets;
            out << QStringLiteral("round started %1 ms ago, sending %2, timer %3; pacing: %4 "
                                  "under way, capacity %5, margin %6; socket holds %7")
                       .arg(now - a.roundStartMs())
                       .arg(a.roundSending())
                       .arg(a.pollTimer() && a.pollTimer()->isActive())
                       .arg(a.pacing().underWay())
                       .arg(a.pacing().capacity())
                       .arg(a.pacing().marginOctets())
                       .arg(waiting);
            return out.join(QStringLiteral("; "));
        };
        // What one station that does not come to work hears and says over a few rounds, beside
        // what the window asked it last.
        const auto heard = [&] {
            int i = 0;
            while (i < Stations && a.map()->Get_Stantion(i)->Get_State() == 3)
                ++i;
            if (i == Stations)
                return QString();
            const QString address = gridAddress(i);
            if (!m_sim.send(QStringLiteral("capture %1 on").arg(address), SimCommandMs))
                return m_sim.errorText();
            QStringList asked;
            const qint64 until = RoundPacing::clockMs() + 3 * s.pollPeriod;
            runEventsUntil(
                [&] {
                    const quint64 id = a.lastRequestId().at(i);
                    if (id != 0 && (asked.isEmpty() || asked.last() != QString::number(id)))
                        asked << QString::number(id);
                    return RoundPacing::clockMs() >= until;
                },
                4 * s.pollPeriod);
            QVector<stationsim::StationSimProcess::Datagram> datagrams;
            if (!m_sim.capture(address, datagrams, false, SimCommandMs))
                return m_sim.errorText();
            QStringList out;
            for (const auto &d : datagrams) {
                qint32 id = 0;
                QByteArray pdu = d.octets;
                // The request-id of a reply is read as a request's: its tag made a request's.
                const int at = pdu.indexOf(char(0xA2));
                if (at > 0)
                    pdu[at] = char(0xA0);
                requestId(pdu, &id);
                out << QStringLiteral("%1 ms %2 id %3")
                           .arg(d.atMs, 0, 'f', 1)
                           .arg(d.sent ? "out" : "in")
                           .arg(id);
            }
            return QStringLiteral("%1: window asked ids %2; station: %3")
                .arg(address, asked.join(QLatin1Char(',')), out.join(QStringLiteral(", ")));
        };
        QElapsedTimer phase;
        phase.start();
        if (!runEventsWhileProgress([&] { return count(3) == Stations; },
                                    [&] { return count(3); }, StalledMs)) {
            const QString state = notWorking();
            QFAIL(qPrintable(QStringLiteral("%1 stations working, %2 without link; %3; %4")
                                 .arg(count(3))
                                 .arg(count(2))
                                 .arg(state, heard())));
        }
        qInfo("every station working after %lld ms", phase.restart());
        QVERIFY(m_f.clearLog());

        s.silentRounds = 1;
        s.silentMask = 1;
        // The simulator answers its commands between the replies of the rounds: on a loaded
        // machine it may take seconds to come to the line.
        QVERIFY2(m_sim.send(QStringLiteral("silent * on"), SimCommandMs),
                 qPrintable(m_sim.errorText()));
        LoopGapWatch gaps(10);
        const bool lost = runEventsWhileProgress([&] { return count(2) == Stations; },
                                                 [&] { return count(2); }, StalledMs);
        gaps.stop();
        qInfo("every station without link after %lld ms; the longest the window's event loop "
              "waited: %lld ms, %lld ms of them at work; %lld ms of work in all",
              phase.restart(), gaps.longestGap(), gaps.longestBusy(), gaps.totalBusy());
        QVERIFY2(lost, qPrintable(QStringLiteral("%1 stations without link").arg(count(2))));
        // Bounds on time, held where the test runs alone on the machine (its perf entry): beside
        // other work the same instructions cost more processor time.
        if (perfRun()) {
            QVERIFY2(gaps.longestBusy() <= LongestGapMs,
                     qPrintable(QStringLiteral("the event loop waited for %1 ms of work")
                                    .arg(gaps.longestBusy())));
            QVERIFY2(gaps.totalBusy() * 1000 <= WorkPerStationUs * Stations,
                     qPrintable(QStringLiteral("the window worked %1 ms for %2 stations")
                                    .arg(gaps.totalBusy())
                                    .arg(Stations)));
        }
        a.chkMonitoring()->setChecked(false);
        w.Change_State_Monitoring(false);

        // Every station lost its link once; the table shows the newest 1000 of those rows, the
        // newest on top, as the log has them.
        QStringList noLink;
        for (const QString &row : m_f.logRows().filter(QStringLiteral("|0x401|2|")))
            noLink << row.section(QLatin1Char('|'), 2, 2);
        QCOMPARE(noLink.size(), Stations);
        QCOMPARE(QSet<QString>(noLink.begin(), noLink.end()).size(), Stations);
        QAbstractItemModel *rows = table->model();
        QCOMPARE(rows->rowCount(), 1000);
        // Under them the row of monitoring switched off.
        QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("Карта 'Участок'"));
        for (int r = 1; r < 1000; ++r) {
            const QString object = rows->index(r, 0).data().toString();
            const QString address = noLink.at(Stations - r);
            QVERIFY2(object.startsWith(QStringLiteral("Объект: Станция ")) &&
                         object.endsWith(QStringLiteral(" - ") + address),
                     qPrintable(QStringLiteral("row %1: %2, the log's %3")
                                    .arg(r)
                                    .arg(object, address)));
            QCOMPARE(rows->index(r, 2).data().toString(), QStringLiteral("Нет связи"));
        }
    }
};

QTEST_MAIN(TestPollingMassOutage)
#include "tst_pollingmassoutage.moc"
