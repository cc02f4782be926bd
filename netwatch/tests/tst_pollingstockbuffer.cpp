#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PerfRun.h"
#include "PollFixture.h"
#include "SanitizedBuild.h"
#include "StationReplyReader.h"
#include "TestAddresses.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

using namespace PollFixture;

namespace {

constexpr int TypeNumber = 9;
constexpr int States = 2;
// A type of one state: a round asks each station once.
constexpr int OneStateType = 10;
#ifdef POLLING_PATH
constexpr int Rounds = 11;
#else
constexpr int Rounds = 8;
#endif
// A poll that took no reply and started no round for this long has stopped.
constexpr int kStalledMs = 60000;

// Station i of a map is silent when its last digit is below the silent tenths.
bool silent(int i, int silentTenths)
{
    return i % 10 < silentTenths;
}

// Station i answers `delayMs` + i × `delayStepMs` after a request, through `path` (the
// simulator's path settings as a JSON object; none when empty).
QByteArray scenario(int stations, int silentTenths, int delayMs, int delayStepMs = 0,
                    const QString &path = QString())
{
    QStringList values;
    for (int p = 1; p <= States; ++p)
        values << QStringLiteral("\"1.3.6.1.4.1.98.%1.0\":0").arg(p);
    QStringList list;
    for (int i = 0; i < stations; ++i) {
        list << QStringLiteral("{\"address\":\"%1\",\"profile\":\"station\",\"delayMs\":%2%3}")
                    .arg(gridAddress(i))
                    .arg(delayMs + i * delayStepMs)
                    .arg(silent(i, silentTenths) ? QStringLiteral(",\"silent\":true") : QString());
    }
    return QStringLiteral("{\"community\":\"kestrel\",\"profiles\":{\"station\":{%1}},"
                          "%3\"stations\":[%2]}")
        .arg(values.join(QLatin1Char(',')), list.join(QLatin1Char(',')),
             path.isEmpty() ? QString() : QStringLiteral("\"path\":%1,").arg(path))
        .toUtf8();
}

} // namespace

// Maps polled through a station socket with the receive buffer a stock kernel grants, by a
// process without real-time priority: most stations silent, or every station answering only
// after a second, as over a radio link. Every round asks every station: every live one answers in
// every round (two silent rounds in a row take the link), and the silent ones lose it after the
// rounds of the settings.
//
// Built three times: the maps on loopback, (with POLLING_SLOW_LINK) the map over a slow link, and
// (with POLLING_PATH) a map behind a narrow or lossy path, so that each is a test of its own, with
// its own time limit.
class TestPollingStockBuffer : public QObject
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("pollstock")};
    stationsim::StationSimProcess m_sim;
    QHash<int, QString> m_maps; // by their number of stations

    // The map of `stations` stations, written the first time it is asked for.
    QString mapOf(int stations)
    {
        if (m_maps.contains(stations))
            return m_maps.value(stations);
        const QString name = QStringLiteral("Сеть из %1 станций").arg(stations);
        if (!m_f.addStationGrid(name, stations, TypeNumber,
                                [](int i) { return word(gridAddress(i)); }))
            return QString();
        m_maps.insert(stations, name);
        return name;
    }

    // Opens the map `name` in `w`, polled every `periodMs` through a socket with a stock
    // kernel's receive buffer, without monitoring; false when it did not open.
    bool openThroughStockBuffer(MainWindow &w, MainWindowTestAccess &a, const QString &name,
                                int periodMs)
    {
        if (!m_f.prepare(w))
            return false;
        a.prototypes() = {benchType(TypeNumber, States), benchType(OneStateType, 1)};
        MainWindow::Settings &s = a.settings();
        s.pollPeriod = periodMs;
        s.soundMode = 0;
        s.monitorOnOpen = false;
        s.openLastMap = false;
        s.openLastMapOnce = true;
        s.lastMap = name;
        a.receiveBuffer() = StockReceiveBuffer / 2;
        w.on_MAP_Open_triggered();
        return a.mapOpen();
    }

    // Opens the map of `stations` stations, all answering after `delayMs`, rounds run only by
    // the test; false when it did not open.
    bool openAnswering(MainWindow &w, MainWindowTestAccess &a, int stations, int delayMs)
    {
        if (!m_sim.load(scenario(stations, 0, delayMs))) {
            qWarning("%s", qPrintable(m_sim.errorText()));
            return false;
        }
        const QString name = mapOf(stations);
        return !name.isEmpty() && openThroughStockBuffer(w, a, name, 3600000);
    }

    // The requests the simulator's path has dropped from its full queue on their way to the
    // stations (0 without a path).
    qint64 pathQueueDrops()
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("down carried=\\d+ queuedrops=(\\d+)"))
                .match(m_sim.command(QStringLiteral("path")));
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }

private slots:
    void initTestCase();
    void liveStationsKeepTheirLink_data();
    void liveStationsKeepTheirLink();
#if defined(POLLING_SLOW_LINK)
    void paceComesBackAfterAStop();
    void roundGoesOnWhileTheWindowIsBusy();
#elif defined(POLLING_PATH)
    void unaskedFloodThroughThePath();
#else
    void halfSilentRoundNearTheFloor();
    void lumpTakenLateKeepsTheMargin();
#endif
};

void TestPollingStockBuffer::initTestCase()
{
    // The simulator, which stands for the network, runs above ordinary work; so does the
    // monitor, as a foreground test shows what it does when it gets the processor it asks for
    // (beside a busy loop per CPU its reader was kept from the socket, and the simulator's
    // stations answered after their period). Both before the right to a higher priority is
    // given up: the reader then runs as any thread of the monitor.
    QVERIFY2(m_sim.start(scenario(1, 0, 0)), qPrintable(m_sim.errorText()));
    QVERIFY(keepOnTime(m_sim.processId()));
    QVERIFY(keepOnTime(QCoreApplication::applicationPid()));
    QVERIFY2(dropRealTimeRight(), "the test could not give up real-time priority");
    QString error;
    QVERIFY2(m_f.setUp(&error), qPrintable(error));
}

void TestPollingStockBuffer::liveStationsKeepTheirLink_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("silentTenths");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("periodMs");
    // The path between the monitor and its stations (none when empty), the first round whose
    // answers are held to be complete, and the most live stations that may lose their link.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("completeFrom");
    QTest::addColumn<int>("mostFalse");
    // The most requests the path's queue may drop in a round once its rate was cut for it (or in
    // any round, where nothing made a cut), in tenths of the stations.
    QTest::addColumn<int>("dropTenths");
#if defined(POLLING_SLOW_LINK)
    QTest::newRow("1000 answering after 1 s with 30 % silent")
        << 1000 << 3 << 1000 << 10000 << QString() << 1 << 0 << 1;
#elif defined(POLLING_PATH)
    // A 10 Mbit/s link with a queue of 1000 packets carries the 8000 requests of a round in about
    // 0.6 s: sent as fast as the buffer allows, a round overran the queue and lost a fifth of its
    // requests, the same stations' each round, and most live stations lost their link. The first
    // round learns the link; from the second on, every live station answers every round. The
    // sanitizer build sends slower than the link carries, and on a loaded machine its reader
    // is kept from the socket long enough that a run of replies is dropped twice in a round now
    // and then (as on loopback): there no live station loses its link.
    QTest::newRow("4000 behind 10 Mbit/s with a queue of 1000")
        << 4000 << 0 << 0 << 5000
        << QStringLiteral("{\"rateBitsPerSecond\":10000000,\"queue\":1000,\"seed\":3}")
        << (SanitizedBuild ? Rounds + 1 : 2) << 0 << 1;
    // A 2 Mbit/s link with a queue of 200 packets carries a round of 4000 stations in about 3 s
    // of the 5 s period. Asked from the window's thread, which the flood of replies and state
    // changes kept busy for seconds, rounds asked a quarter of the stations, and 1203 of 4000
    // live stations lost their link within a minute. Every station is asked every round, and
    // none loses its link (a value lost now and then, with its question asked three times over
    // a queue the round fills, is no lost link).
    QTest::newRow("1000 behind 2 Mbit/s with a queue of 200")
        << 1000 << 0 << 0 << 5000
        << QStringLiteral("{\"rateBitsPerSecond\":2000000,\"queue\":200,\"seed\":11}")
        << Rounds + 1 << 0 << 3;
    QTest::newRow("4000 behind 2 Mbit/s with a queue of 200")
        << 4000 << 0 << 0 << 5000
        << QStringLiteral("{\"rateBitsPerSecond\":2000000,\"queue\":200,\"seed\":13}")
        << Rounds + 1 << 0 << 2;
    // 5 % lost each way at random: asked once a round, 988 of 4000 live stations lost their link
    // within ten rounds of two; with the probes alone asked again, 98 and 84 (nearly half at the
    // first judgement: the first round asked nothing again). Every question asked three times,
    // a station loses a value one round in some 500, and two rounds in a row once in some
    // 300 000: no live station loses its link, a few at the very most.
    QTest::newRow("1000 behind a link losing 5 %")
        << 1000 << 0 << 0 << 5000 << QStringLiteral("{\"lossPercent\":5,\"seed\":5}")
        << Rounds + 1 << 2 << 1;
    QTest::newRow("4000 behind a link losing 5 %")
        << 4000 << 0 << 0 << 5000 << QStringLiteral("{\"lossPercent\":5,\"seed\":17}")
        << Rounds + 1 << 2 << 1;
#else
    // In the sanitizer build beside a full suite the reader is now and then kept from the socket
    // long enough that a run of five replies is dropped twice in one round: there only the link
    // is held (no live station loses it), a build for use keeps every round whole.
    QTest::newRow("4000 on loopback with 90 % silent")
        << 4000 << 9 << 0 << 5000 << QString() << (SanitizedBuild ? Rounds + 1 : 1) << 0 << 1;
    QTest::newRow("4000 on loopback with half silent")
        << 4000 << 5 << 0 << 5000 << QString() << (SanitizedBuild ? Rounds + 1 : 1) << 0 << 1;
#endif
}

void TestPollingStockBuffer::liveStationsKeepTheirLink()
{
    QFETCH(int, stations);
    QFETCH(int, silentTenths);
    QFETCH(int, delayMs);
    QFETCH(int, periodMs);
    QFETCH(QString, path);
    QFETCH(int, completeFrom);
    QFETCH(int, mostFalse);
    QFETCH(int, dropTenths);

    QVERIFY2(m_sim.load(scenario(stations, silentTenths, delayMs, 0, path)),
             qPrintable(m_sim.errorText()));
    const QString name = mapOf(stations);
    QVERIFY(!name.isEmpty());
    QSet<QString> silentAddresses;
    for (int i = 0; i < stations; ++i) {
        if (silent(i, silentTenths))
            silentAddresses.insert(gridAddress(i));
    }

    MainWindow w;
    MainWindowTestAccess a(w);
    // A station that misses two rounds in a row loses its link: one dropped reply that is not
    // asked for again shows in the station's history.
    a.settings().silentRounds = 2;
    a.settings().silentMask = 3;
    QVERIFY(openThroughStockBuffer(w, a, name, periodMs));
    QCOMPARE(a.map()->Stantion_Count(), stations);

    // The rounds run by the poll timer, as on an operator's screen.
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    QVERIFY(a.stationSocket());
    QVERIFY(
        a.stationSocket()->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt() <=
        StockReceiveBuffer);
    qint64 roundStart = a.roundStartMs();
    int rounds = 1;
    int mostUnderWay = 0;
    // The path's queue drops before the round that followed the first cut of the rate, and
    // since (-1: no cut yet).
    qint64 dropsBeforeCut = 0;
    qint64 dropsAtCutRound = -1;
    int cutRound = 1;
    qint64 dropsSeen = 0;
    // Live stations found with a silent round in their history, at the start of the round (from
    // the rounds whose answers are held to be complete).
    QStringList missed;
    // Live stations that went unasked through a whole round (from the second on).
    QStringList unasked;
    const auto progress = [&] {
        qint64 taken = rounds;
        for (int i = 0; i < stations; ++i)
            taken += qint64(a.paramPosition().at(i)) + a.answered().at(i);
        return taken;
    };
    // The judgement of the last round comes with the round after it.
    const bool ran = runEventsWhileProgress(
        [&] {
            if (a.roundStartMs() != roundStart) {
                roundStart = a.roundStartMs();
                ++rounds;
                if (dropsAtCutRound < 0) {
                    dropsBeforeCut = pathQueueDrops();
                    if (a.pacing().slowings() > 0) {
                        dropsAtCutRound = dropsBeforeCut;
                        cutRound = rounds;
                    }
                }
                // The history's bits: the last round judged, and the one before it.
                const quint16 held = (rounds - 1 > completeFrom ? 2 : 0) |
                                     (rounds - 1 >= completeFrom ? 1 : 0);
                for (int i = 0; i < stations && missed.size() < 5; ++i) {
                    if (!silent(i, silentTenths) && (a.history().at(i) & held) != held)
                        missed << QStringLiteral("%1 (round %2)").arg(gridAddress(i)).arg(rounds);
                }
                quint32 current = 0;
                const QVector<quint32> askedIn = a.askedRounds(&current);
                // The pacing round by round: what a failed run is read by.
                {
                    const qint64 dropsNow = path.isEmpty() ? 0 : pathQueueDrops();
                    int liveWithoutLink = 0;
                    for (int i = 0; i < stations; ++i)
                        liveWithoutLink += !silent(i, silentTenths) &&
                                           a.map()->Get_Stantion(i)->Get_State() == 2;
                    qInfo("round %d: %lld stations asked, %d live ones without link, the path's "
                          "queue dropped %lld; the path rate %.0f requests/s, cut %d times (%d "
                          "undone), %llu probes lost",
                          rounds - 1,
                          qint64(std::count(askedIn.begin(), askedIn.end(), current - 1)),
                          liveWithoutLink, dropsNow - dropsSeen, a.pacing().pathRate(),
                          a.pacing().slowings(),
                          a.pacing().slowingsUndone(),
                          static_cast<unsigned long long>(a.pacing().lostProbes()));
                    dropsSeen = dropsNow;
                }
                // A silent station's question is awaited a whole period: its next one may come
                // in the round after next. The sanitizer build, starved beside a busy loop per
                // CPU, asks too slowly to ask 4000 stations within each period: there only the
                // link is held.
                for (int i = 0; i < stations && rounds > 2 && !SanitizedBuild && unasked.size() < 5;
                     ++i) {
                    if (!silent(i, silentTenths) && askedIn.at(i) + 1 < current)
                        unasked << QStringLiteral("%1 (round %2, last asked in %3 of %4)")
                                       .arg(gridAddress(i))
                                       .arg(rounds - 1)
                                       .arg(askedIn.at(i))
                                       .arg(current);
                }
            }
            // From the second round on, which knows how long replies take.
            if (rounds > 1)
                mostUnderWay = qMax(mostUnderWay, a.pacing().underWay());
            return rounds > Rounds;
        },
        progress, kStalledMs);
    QVERIFY2(ran, qPrintable(QStringLiteral("only %1 rounds ran; no progress for %2 s")
                                 .arg(rounds)
                                 .arg(kStalledMs / 1000)));
    // Every live station was asked every round, and answered every round.
    QVERIFY2(unasked.isEmpty(), qPrintable(unasked.join(QLatin1Char(' '))));
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char(' '))));
    // Over a slow link a reply is a second away and waits in no buffer meanwhile: the round
    // keeps more requests under way than the buffer holds replies, or its rounds would take many
    // times the replies' delay.
    if (delayMs > 0) {
        QVERIFY2(mostUnderWay > a.pacing().capacity(),
                 qPrintable(QStringLiteral("at most %1 requests under way, the buffer's room %2")
                                .arg(mostUnderWay)
                                .arg(a.pacing().capacity())));
    }

    // A path overrun once is not overrun round after round: the rate is cut for it, and what
    // the queue drops in a round after the cut (or in any round, where nothing made a cut) is a
    // trifle, however well asking again makes up for it. A few dozen requests a round dropped
    // in lumps too small to be told from chance make no cut, and need none. A queue of 200
    // packets fills within a few dozen milliseconds of a rate climbing past the link's, and
    // each climb loses some 300 requests before its probes tell. Behind 2 Mbit/s at 4000
    // stations, with the rate climbing while the buffer held the sending back, 783 to 1583 a
    // round after the first cut (sanitizer build), 952 (Release); with the climb held to what
    // the path delivers, 190 and 315. A figure of the pacing's speed, held in the perf entry;
    // the default run holds every live station's link and prints it.
    const qint64 drops = pathQueueDrops();
    const qint64 dropsAfterCut = dropsAtCutRound < 0 ? drops : drops - dropsAtCutRound;
    const int roundsCounted = qMax(1, rounds - cutRound);
    qInfo("the path's queue dropped %lld requests, %lld of them in the %d rounds after the rounds "
          "that learnt its rate",
          drops, dropsAfterCut, roundsCounted);
    const QString dropped = QStringLiteral("%1 requests dropped by the path's queue in %2 rounds "
                                           "after the first cut (%3 before); cut %4 times")
                                .arg(dropsAfterCut)
                                .arg(roundsCounted)
                                .arg(dropsAtCutRound < 0 ? drops : dropsBeforeCut)
                                .arg(a.pacing().slowings());
    if (perfRun())
        QVERIFY2(dropsAfterCut <= qint64(stations) * dropTenths / 10 * roundsCounted,
                 qPrintable(dropped));
    else
        qInfo("%s", qPrintable(dropped));

    QSet<QString> noLink;
    QStringList twice;
    for (const QString &row : m_f.logRows().filter(QStringLiteral("|0x401|2|"))) {
        const QString address = row.section(QLatin1Char('|'), 2, 2);
        // A silent station loses its link once. A live one behind a lossy link may lose it,
        // have it back and lose it again, among the few it may lose.
        if (noLink.contains(address) && (mostFalse == 0 || silentAddresses.contains(address)))
            twice << address;
        noLink.insert(address);
    }
    const QSet<QString> live = noLink - silentAddresses;
    const QSet<QString> kept = silentAddresses - noLink;
    qInfo("%s; %d live stations lost their link; the path rate %.0f requests/s, cut %d times, "
          "%llu probes lost",
          qPrintable(m_sim.command(QStringLiteral("path"))), int(live.size()),
          a.pacing().pathRate(), a.pacing().slowings(),
          static_cast<unsigned long long>(a.pacing().lostProbes()));
    QVERIFY2(live.size() <= mostFalse,
             qPrintable(QStringLiteral("%1 live stations logged without link, e.g. %2")
                            .arg(live.size())
                            .arg(QStringList(live.values().mid(0, 5)).join(QLatin1Char(' ')))));
    QVERIFY2(kept.isEmpty(),
             qPrintable(QStringLiteral("%1 silent stations not logged without link, e.g. %2")
                            .arg(kept.size())
                            .arg(QStringList(kept.values().mid(0, 5)).join(QLatin1Char(' ')))));
    QVERIFY2(twice.isEmpty(), qPrintable(twice.mid(0, 5).join(QLatin1Char(' '))));
    for (int i = 0; i < stations && mostFalse == 0; ++i)
        QCOMPARE(a.map()->Get_Stantion(i)->Get_State(), quint8(silent(i, silentTenths) ? 2 : 3));

    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}

#if !defined(POLLING_SLOW_LINK) && !defined(POLLING_PATH)
// A round through a stock buffer over a map with every second station silent takes little more
// than the unpaced UDP floor through a socket of the same buffer, measured in the same run,
// taking turns round by round: pacing that assumed a reply's size and halved the buffer kept
// four times fewer requests under way than the buffer takes, and such a round took three to
// five times the floor's. The bound holds for a build for use. In the sanitizer build the
// window's own work for a reply costs more than the simulator's, and a reader kept from its
// processor makes the next rounds slow down for a while: correct rounds took 1.3 to 2.2 times
// the floor's there (medians), more on two loaded processors, and those of the rule before
// measuring 2.9 to 4.7 times, too near to tell apart by time; that build tells its figures.
// The bound is a bound on time, held only in the test's perf entry (alone on the machine); every
// run holds that every round takes every answer and that pacing let go what the room takes.
void TestPollingStockBuffer::halfSilentRoundNearTheFloor()
{
    const int stations = 4000;
    const int silentTenths = 5;
    const int rounds = 9;
    const double mostRatio = 1.5;
    // The processor time of the window's thread, which runs the round and the test.
    const auto workMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    QVERIFY2(m_sim.load(scenario(stations, silentTenths, 0)), qPrintable(m_sim.errorText()));
    const QString name = mapOf(stations);
    QVERIFY(!name.isEmpty());
    QStringList addresses, oids;
    for (int i = 0; i < stations; ++i)
        addresses << gridAddress(i);
    for (int p = 1; p <= States; ++p)
        oids << QStringLiteral("1.3.6.1.4.1.98.%1.0").arg(p);
    int answering = 0;
    for (int i = 0; i < stations; ++i)
        answering += !silent(i, silentTenths);

    MainWindow w;
    MainWindowTestAccess a(w);
    // Rounds only when the test runs them.
    QVERIFY(openThroughStockBuffer(w, a, name, 3600000));
    // Looked at every millisecond while the round runs: it goes on from the first station that
    // had not answered, so that the test's own work stays out of the round's time.
    int unanswered = 0;
    const auto allAnswered = [&] {
        while (unanswered < stations &&
               (silent(unanswered, silentTenths) || a.answered().at(unanswered) == 1))
            ++unanswered;
        return unanswered == stations;
    };
    const auto answeredCount = [&] {
        return qint64(std::count(a.answered().begin(), a.answered().end(), quint8(1)));
    };
    // The round that switching on runs, which measures what a reply takes, is no part of it.
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    QVERIFY(runEventsWhileProgress(allAnswered, answeredCount, kStalledMs));

    QVector<double> monitor, floor;
    QStringList seen;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        const double workBefore = workMs();
        timer.start();
        a.periodPassed();
        w.Timer_State_Event();
        unanswered = 0;
        QVERIFY2(runEventsWhileProgress(allAnswered, answeredCount, kStalledMs),
                 qPrintable(QStringLiteral("round %1 did not take every answer").arg(round + 1)));
        monitor << timer.nsecsElapsed() / 1e6;
        const double work = workMs() - workBefore;
        FloorRound f;
        QString error;
        QVERIFY2(floorRound(addresses, oids, StockReceiveBuffer / 2, 500, &f, &error),
                 qPrintable(error));
        QVERIFY(f.buffer <= StockReceiveBuffer);
        // A floor that lost replies ended its round sooner for it, and is no limit.
        if (f.values == qint64(answering) * States)
            floor << f.lastReplyMs;
        seen << QStringLiteral("%1 (work %4)/%2 ms (floor lost %3)")
                    .arg(monitor.last(), 0, 'f', 1)
                    .arg(f.lastReplyMs, 0, 'f', 1)
                    .arg(qint64(answering) * States - f.values)
                    .arg(work, 0, 'f', 1);
    }
    const auto median = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
    };
    const QString rows = seen.join(QStringLiteral(", "));
    QVERIFY2(floor.size() > rounds / 2,
             qPrintable(QStringLiteral("the floor lost replies in most rounds: %1").arg(rows)));
    const QString figures = QStringLiteral("rounds %1 against the floor's %2 ms: %3")
                                .arg(median(monitor), 0, 'f', 1)
                                .arg(median(floor), 0, 'f', 1)
                                .arg(rows);
    // A bound on time: held where the test runs alone on the machine (its perf entry), in a
    // build for use.
    if (perfRun() && !SanitizedBuild)
        QVERIFY2(median(monitor) <= mostRatio * median(floor), qPrintable(figures));
    qInfo("%s", qPrintable(figures));
    // In every build: pacing let go at once what the buffer's room takes by the measured size
    // of a reply, far more than the rule for an unmeasured size (the pacing it replaced) lets
    // go, whatever time the rounds took. (Requests counted within a burst time were no such
    // count: a burst time that grew later took in requests let go over many shorter ones.)
    const StationPoller::Figures pacing = a.pacing();
    const qint64 buffer =
        a.stationSocket()->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong();
    const qint64 unmeasured = (buffer / 2) / RoundPacing::ReplyCost;
    QVERIFY2(pacing.mostRoom() >= pacing.capacity() / 2 && pacing.mostRoom() > 2 * unmeasured,
             qPrintable(QStringLiteral("at most %1 requests let go at once: the room %2, "
                                       "without a measured size %3")
                            .arg(pacing.mostRoom())
                            .arg(pacing.capacity())
                            .arg(unmeasured)));
    // And nobody answering lost the link for it.
    for (int i = 0; i < stations; ++i) {
        if (!silent(i, silentTenths))
            QCOMPARE(a.map()->Get_Stantion(i)->Get_State(), quint8(3));
    }

    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}

// The reader takes the replies as they come while the window's thread is kept from its work (a
// busy machine, a long paint); the window then takes them in one lump. They reached the socket
// spread out, as their requests went, so the pacing keeps its least margin: the window timed
// them by its own clock once, and such a lump seemed to have come bunched, widening the margin
// by every reply in it, which slowed the rounds after any pause of the window for seconds.
void TestPollingStockBuffer::lumpTakenLateKeepsTheMargin()
{
    // Each station answers 4 ms after the one before, from 3 s after the round starts on.
    const int stations = 200;
    const int firstReplyMs = 3000;
    const int stepMs = 4;
    QVERIFY2(m_sim.load(scenario(stations, 0, firstReplyMs, stepMs)),
             qPrintable(m_sim.errorText()));
    const QString name = QStringLiteral("Сеть с ответами вразброс");
    QVERIFY(m_f.addStationGrid(name, stations, OneStateType,
                               [](int i) { return word(gridAddress(i)); }));
    MainWindow w;
    MainWindowTestAccess a(w);
    QVERIFY(openThroughStockBuffer(w, a, name, 3600000));
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    const qint64 start = a.roundStartMs();
    QVERIFY(runEventsUntil([&] { return !a.roundSending(); }, 60000));
    const qint64 sentMs = RoundPacing::clockMs() - start;
    QVERIFY2(sentMs < firstReplyMs / 2,
             qPrintable(QStringLiteral("the requests took %1 ms to go").arg(sentMs)));
    // Kept from its work from before the first reply until after the last.
    QVERIFY(runEventsUntil([&] { return RoundPacing::clockMs() - start >= firstReplyMs - 500; },
                           60000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + stations * stepMs + 700));
    int answered = 0;
    QVERIFY(runEventsUntil(
        [&] {
            answered = int(std::count(a.answered().begin(), a.answered().end(), quint8(1)));
            return answered == stations;
        },
        60000));
    const qint64 least = a.stationSocket()
                             ->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption)
                             .toLongLong() /
                         RoundPacing::MarginShare;
    // Timed by the window's clock the lump widened the margin by every one of its 200 replies.
    // That the replies reached the socket spread out holds only while the simulator gets its
    // processor on time: beside the other foreground tests the margin came out 3 328 and
    // 29 120 octets wider, as replies sent late and bunched make it. So the margin is held in
    // the perf entry, alone; the default run holds that every station's reply is taken.
    qInfo("%lld octets kept back after the lump, %lld at the least",
          qint64(a.pacing().marginOctets()), least);
    if (perfRun())
        QVERIFY2(a.pacing().marginOctets() == least,
                 qPrintable(QStringLiteral("%1 octets kept back after the lump, %2 at the least")
                                .arg(a.pacing().marginOctets())
                                .arg(least)));
    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}
#endif

#ifdef POLLING_SLOW_LINK
// The whole program stopped for 300 ms amid a round (as a loaded machine or a paused virtual
// machine may stop it) while the replies of its requests go on coming: they wait unread all that
// time, overrun the buffer, and are asked again. Pacing then sends slower for a while, in case the
// reader is kept away so long again; but a reader seen back at its socket at once soon earns the
// old pace back. The stopped round took 18 s where a round takes 0.8: the longer burst time made
// the replies of a second look bunched against requests counted over a few milliseconds (the
// buffer's whole room was kept back), and the slower pace was remembered for seconds (the round
// after took three times a round before).
void TestPollingStockBuffer::paceComesBackAfterAStop()
{
    const int stations = 1000;
    const int delayMs = 300;
    const int stopMs = 300;
    MainWindow w;
    MainWindowTestAccess a(w);
    QVERIFY(openAnswering(w, a, stations, delayMs));
    const auto taken = [&] {
        qint64 values = 0;
        for (int i = 0; i < stations; ++i)
            values += a.answered().at(i) == 1 ? States : qint64(a.paramPosition().at(i));
        return values;
    };
    const auto allAnswered = [&] { return taken() == qint64(stations) * States; };
    const auto drops = [&] {
        return StationReplyReader::queueOf(int(a.stationSocket()->socketDescriptor())).drops;
    };
    // The round that switching on runs learns what a reply takes.
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    QVERIFY(runEventsWhileProgress(allAnswered, taken, kStalledMs));
    const auto round = [&](const std::function<bool()> &amid) {
        QElapsedTimer timer;
        timer.start();
        a.periodPassed();
        w.Timer_State_Event();
        if (amid && !amid())
            return qint64(-1);
        return runEventsWhileProgress(allAnswered, taken, kStalledMs) ? timer.elapsed()
                                                                      : qint64(-1);
    };
    const qint64 before = round(nullptr);
    QVERIFY(before > 0);
    const quint64 dropsBefore = drops();
    // Stopped once a quarter of the values are in, while the round's requests are under way.
    const qint64 stopped = round([&] {
        return runEventsWhileProgress([&] { return taken() >= qint64(stations) * States / 4; },
                                      taken, kStalledMs) &&
               stopFor(stopMs);
    });
    QVERIFY(stopped > 0);
    const quint64 dropped = drops() - dropsBefore;
    const qint64 after = round(nullptr);
    QVERIFY(after > 0);
    const QString figures =
        QStringLiteral("a round before the stop %1 ms, the round stopped %2 ms (%3 replies "
                       "dropped), the round after %4 ms; the path's rate cut %5 times")
            .arg(before)
            .arg(stopped)
            .arg(dropped)
            .arg(after)
            .arg(a.pacing().slowings());
    qInfo("%s", qPrintable(figures));
    // The stopped round takes the stop, the wait before a lost reply is given up (twice the
    // slowest reply's time) and the requests asked again at the slower pace. Bounds on time:
    // held where the test runs alone (its perf entry); beside other work a round's time tells of
    // the machine as much as of the pacing, and every run holds that each round took every
    // answer and that no station lost its link.
    if (perfRun()) {
        QVERIFY2(stopped <= 2 * before + stopMs + 2000, qPrintable(figures));
        QVERIFY2(after <= 2 * before, qPrintable(figures));
    }
    for (int i = 0; i < stations; ++i)
        QCOMPARE(a.map()->Get_Stantion(i)->Get_State(), quint8(3));
    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}

// The window's thread kept from its work through a whole round (a long paint, a burst of state
// changes to show, a busy machine that does not schedule it): the round's requests go out all the
// same, each reply asks the station's next parameter, and every walk has ended by the time the
// window looks again. Sent from the window's thread, the round stood still as long: over a slow
// link rounds asked a quarter of their stations within the period.
void TestPollingStockBuffer::roundGoesOnWhileTheWindowIsBusy()
{
    const int stations = 1000;
    const int delayMs = 300;
    MainWindow w;
    MainWindowTestAccess a(w);
    QVERIFY(openAnswering(w, a, stations, delayMs));
    const auto answeredCount = [&] {
        return qint64(std::count(a.answered().begin(), a.answered().end(), quint8(1)));
    };
    const auto allAnswered = [&] { return answeredCount() == stations; };
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    QVERIFY(runEventsWhileProgress(allAnswered, answeredCount, kStalledMs));
    a.periodPassed();
    w.Timer_State_Event();
    // The window does nothing until every walk has ended, as long as walks keep ending.
    int ended = 0;
    QElapsedTimer still;
    still.start();
    while (ended < stations && still.elapsed() < 10000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = a.endsWaiting();
        if (now != ended)
            still.restart();
        ended = now;
    }
    QVERIFY2(ended == stations,
             qPrintable(QStringLiteral("%1 of %2 walks ended while the window was busy")
                            .arg(ended)
                            .arg(stations)));
    QVERIFY(runEventsWhileProgress(allAnswered, answeredCount, kStalledMs));
    for (int i = 0; i < stations; ++i) {
        QCOMPARE(a.map()->Get_Stantion(i)->Get_State(), quint8(3));
        QCOMPARE(a.paramPosition().at(i), quint64(States));
    }
    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}
#endif

#ifdef POLLING_PATH
// A flood of replies nobody asked for comes through the same narrow path as the stations'
// replies: from another host of the network, and from silent stations carrying requests long
// answered. It takes the link's time and overruns its queue for a while, so the replies of that
// time are lost and asked again, and the rate may be cut; no silent station is taken for live,
// every live one answers every round, and the rounds after it are back at their pace.
void TestPollingStockBuffer::unaskedFloodThroughThePath()
{
    const int stations = 1000;
    const int silentTenths = 5;
    const int floodEach = 3000;
    const QString path = QStringLiteral("{\"rateBitsPerSecond\":10000000,\"queue\":1000}");
    QVERIFY2(m_sim.load(scenario(stations, silentTenths, 0, 0, path)),
             qPrintable(m_sim.errorText()));
    const QString name = mapOf(stations);
    QVERIFY(!name.isEmpty());
    MainWindow w;
    MainWindowTestAccess a(w);
    a.settings().silentRounds = 2;
    a.settings().silentMask = 3;
    QVERIFY(openThroughStockBuffer(w, a, name, 3600000));
    const auto taken = [&] {
        qint64 values = 0;
        for (int i = 0; i < stations; ++i) {
            if (!silent(i, silentTenths))
                values += a.answered().at(i) == 1 ? States : qint64(a.paramPosition().at(i));
        }
        return values;
    };
    const qint64 all = qint64(stations) * (10 - silentTenths) / 10 * States;
    const auto round = [&](const std::function<void()> &amid) {
        QElapsedTimer timer;
        timer.start();
        a.periodPassed();
        w.Timer_State_Event();
        if (amid)
            amid();
        return runEventsWhileProgress([&] { return taken() == all; }, taken, kStalledMs)
                   ? timer.elapsed()
                   : qint64(-1);
    };
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    QVERIFY(runEventsWhileProgress([&] { return taken() == all; }, taken, kStalledMs));
    const qint64 before = round(nullptr);
    QVERIFY(before > 0);
    // The flood, once the round's requests are on their way.
    const quint16 port = a.stationSocket()->localPort();
    const QString to = QStringLiteral("127.0.0.1:%1").arg(port);
    const qint32 old = a.requestCounter() - 3 * stations;
    const qint64 flooded = round([&] {
        QVERIFY(m_sim.send(QStringLiteral("flood %1 %2 %3 %4")
                               .arg(TestAddresses::address(250, 1), to)
                               .arg(floodEach)
                               .arg(QString::fromLatin1(
                                   response(a.requestCounter(), Status, 0).toHex()))));
        for (int i = 1; i < 10; i += 2) {
            QVERIFY(m_sim.send(QStringLiteral("flood %1 %2 %3 %4")
                                   .arg(gridAddress(i), to)
                                   .arg(floodEach / 5)
                                   .arg(QString::fromLatin1(
                                       response(old + i, QStringLiteral("1.3.6.1.4.1.98.1.0"), 0)
                                           .toHex()))));
        }
    });
    QVERIFY(flooded > 0);
    const qint64 after = round(nullptr);
    QVERIFY(after > 0);
    const qint64 later = round(nullptr);
    QVERIFY(later > 0);
    const QString figures =
        QStringLiteral("a round before the flood %1 ms, the flooded round %2 ms, the rounds "
                       "after %3 and %4 ms; %5; the path rate %6 requests/s, cut %7 times")
            .arg(before)
            .arg(flooded)
            .arg(after)
            .arg(later)
            .arg(m_sim.command(QStringLiteral("path")))
            .arg(a.pacing().pathRate(), 0, 'f', 0)
            .arg(a.pacing().slowings());
    qInfo("%s", qPrintable(figures));
    // The round after next is back at its pace (the one after the flood may still be slowed).
    QVERIFY2(later <= 2 * before + 2000, qPrintable(figures));
    for (int i = 0; i < stations; ++i) {
        QCOMPARE(a.map()->Get_Stantion(i)->Get_State(), quint8(silent(i, silentTenths) ? 2 : 3));
        if (!silent(i, silentTenths))
            QCOMPARE(a.history().at(i), quint16(3));
    }
    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}
#endif

QTEST_MAIN(TestPollingStockBuffer)
#include "tst_pollingstockbuffer.moc"
