#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PerfRun.h"
#include "PollFixture.h"

#include "RoundPacing.h"
#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace PollFixture;

namespace {

constexpr int TypeNumber = 9;
constexpr int States = 2; // each station answers two state parameters, one after the other
constexpr int Rounds = 8;
constexpr int SilentRounds = 3;
// Rounds start this close to the period's beat, besides what the machine kept the window's
// thread waiting when a round was due (see below).
constexpr qint64 BeatToleranceMs = 50;
// Beside other work (see below): a round timed from the end of the last one (or of its slow
// stations' walks) comes seconds late.
constexpr qint64 LoadedBeatToleranceMs = 1000;
// Polling that started no round and took no reply for this long has stopped.
constexpr int StalledMs = 60000;

} // namespace

// Rounds keep the period the operator set, whatever some stations take to answer: stations that
// answer every request after most of a period (or more than half of it, two requests a round)
// stay working round after round, the others are asked on the period's beat all the same, and a
// station that stops answering loses its link after the silent rounds of the settings.
//
// Built twice, so that the two maps run side by side: replies after 4.5 s at a period of 5 s,
// and (with POLLING_BEAT_SLOW) replies after 6 s at a period of 10 s. A reply that comes after
// its question has waited the period counts for nothing, as it should; the half second left is
// for the simulator, which a loaded machine keeps from answering on time: with replies after
// 4.8 s its replies came up to 170 ms late beside a busy loop per CPU, and up to 714 ms with two,
// and the slow stations lost their link for the simulator's lateness, not netwatch's. At the
// test's own priority, beside a busy loop per CPU on a shared machine, replies after 4.5 s left
// the simulator 5.03 to 5.28 s after their requests came (by its own clock), and up to all 20
// slow stations lost their link for it; above ordinary work (keepOnTime) 4.55 to 4.56 s. Each
// reply's time is measured from the simulator's capture, and a slow station that lost its link
// must have answered late at least as often as the silent rounds.
class TestPollingBeat : public QObject
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("pollbeat")};
    stationsim::StationSimProcess m_sim;

private slots:
    void initTestCase();
    void slowStationsKeepTheirLinkAndTheBeat_data();
    void slowStationsKeepTheirLinkAndTheBeat();
};

void TestPollingBeat::initTestCase()
{
    QString error;
    QVERIFY2(m_f.setUp(&error), qPrintable(error));
}

void TestPollingBeat::slowStationsKeepTheirLinkAndTheBeat_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("slow"); // stations 0 .. slow - 1 answer after delayMs
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("periodMs");
#ifndef POLLING_BEAT_SLOW
    QTest::newRow("200 stations, 20 answering after 4.5 s, period 5 s")
        << 200 << 20 << 4500 << 5000;
#else
    QTest::newRow("50 stations, 10 answering after 6 s, period 10 s") << 50 << 10 << 6000 << 10000;
#endif
}

void TestPollingBeat::slowStationsKeepTheirLinkAndTheBeat()
{
    QFETCH(int, stations);
    QFETCH(int, slow);
    QFETCH(int, delayMs);
    QFETCH(int, periodMs);

    QStringList values;
    for (int p = 1; p <= States; ++p)
        values << QStringLiteral("\"1.3.6.1.4.1.98.%1.0\":0").arg(p);
    const QByteArray scenario =
        QStringLiteral("{\"community\":\"kestrel\",\"profiles\":{\"station\":{%1}},\"stations\":["
                       "{\"address\":\"%2\",\"count\":%3,\"profile\":\"station\",\"delayMs\":%4,"
                       "\"capture\":true},"
                       "{\"address\":\"%5\",\"count\":%6,\"profile\":\"station\"}]}")
            .arg(values.join(QLatin1Char(',')), gridAddress(0))
            .arg(slow)
            .arg(delayMs)
            .arg(gridAddress(slow))
            .arg(stations - slow)
            .toUtf8();
    QVERIFY2(m_sim.load(scenario), qPrintable(m_sim.errorText()));
    // The stations answer on time as a network of their own would, beside any load; the monitor
    // keeps its own priority.
    QVERIFY(keepOnTime(m_sim.processId()));
    const QString name = QStringLiteral("Такт %1").arg(periodMs);
    QVERIFY(m_f.addStationGrid(name, stations, TypeNumber,
                               [](int i) { return word(gridAddress(i)); }));
    // A station that answers at once until it falls silent.
    const int stopping = stations - 1;
    const QString stoppingAddress = gridAddress(stopping);

    MainWindow w;
    MainWindowTestAccess a(w);
    QVERIFY(m_f.prepare(w));
    a.prototypes() = {benchType(TypeNumber, States)};
    MainWindow::Settings &s = a.settings();
    s.pollPeriod = periodMs;
    s.silentRounds = SilentRounds;
    s.silentMask = (1u << SilentRounds) - 1;
    s.soundMode = 0;
    s.monitorOnOpen = false;
    s.openLastMap = false;
    s.openLastMapOnce = true;
    s.lastMap = name;
    w.on_MAP_Open_triggered();
    QVERIFY(a.mapOpen());
    QCOMPARE(a.map()->Stantion_Count(), stations);

    // The rounds run by the poll timer. Each start is noted where the window notes it; the
    // stopping station falls silent once it has answered the third round.
    a.chkMonitoring()->setChecked(true);
    w.Change_State_Monitoring(true);
    QVector<qint64> starts;
    // A timer of the test's own is due with each next round, on the same thread and with the
    // same precision as the poll timer: how late it fires is how late a loaded machine let the
    // thread run when that round was due, which no beat can be asked to undo. A round timed from
    // anything but its beat comes later than that.
    QVector<qint64> machineLateMs;
    QObject machineTimers; // goes before the figures its timers write
    const auto noteStart = [&](qint64 startMs) {
        const int round = starts.size();
        starts << startMs;
        machineLateMs << -1;
        const qint64 dueMs = startMs + periodMs;
        QTimer::singleShot(int(qMax<qint64>(0, dueMs - RoundPacing::clockMs())), Qt::PreciseTimer,
                           &machineTimers, [&machineLateMs, round, dueMs] {
                               machineLateMs[round] =
                                   qMax<qint64>(0, RoundPacing::clockMs() - dueMs);
                           });
    };
    noteStart(a.roundStartMs());
    const int silencedAt = 3;
    bool silenced = false;
    int lostAt = 0; // the round during which the stopping station lost its link
    quint16 lastHistory = a.history().at(stopping);
    QStringList judged;
    const auto progress = [&] {
        qint64 answers = starts.size();
        for (int i = 0; i < stations; ++i)
            answers += qint64(a.paramPosition().at(i)) + a.answered().at(i);
        return answers;
    };
    const bool ran = runEventsWhileProgress(
        [&] {
            if (a.roundStartMs() != starts.last())
                noteStart(a.roundStartMs());
            if (!silenced && starts.size() == silencedAt && a.answered().at(stopping) == 1)
                silenced = m_sim.send(QStringLiteral("silent %1 on").arg(stoppingAddress));
            if (a.history().at(stopping) != lastHistory) {
                lastHistory = a.history().at(stopping);
                judged << QStringLiteral("%1:%2@%3")
                              .arg(starts.size())
                              .arg(lastHistory)
                              .arg(RoundPacing::clockMs() - starts.first());
            }
            if (!lostAt && a.map()->Get_Stantion(stopping)->Get_State() == 2)
                lostAt = starts.size();
            return starts.size() > Rounds;
        },
        progress, StalledMs);
    QVERIFY2(ran, qPrintable(QStringLiteral("%1 rounds started").arg(starts.size())));
    // How long each slow station took to answer, by the simulator's own clock: from the
    // request's arrival to the reply's leaving. A simulator kept from its processor beyond the
    // half second a slow station leaves (a loaded machine) answers truly late: a reply after its
    // question waited the period counts for nothing, as it should. So a slow station may lose
    // its link only where at least the silent rounds' number of its replies came late; a station
    // that answered in time is never taken for silent. Alone on the machine (the perf entry)
    // every slow station keeps its link.
    QVector<int> lateReplies(slow, 0);
    QStringList slowest;
    for (int i = 0; i < slow; ++i) {
        QVector<stationsim::StationSimProcess::Datagram> captured;
        QVERIFY2(m_sim.capture(gridAddress(i), captured, false, StalledMs),
                 qPrintable(m_sim.errorText()));
        const ReplyTimes times = replyTimes(captured);
        lateReplies[i] = int(std::count_if(times.begin(), times.end(),
                                           [&](double ms) { return ms >= periodMs; }));
        slowest << QString::number(times.isEmpty() ? 0.0 : *std::max_element(times.begin(),
                                                                              times.end()),
                                   'f', 0);
    }
    qInfo("the slow stations' slowest replies by the simulator's clock (ms): %s; replies after "
          "the period: %s",
          qPrintable(slowest.join(QLatin1Char(' '))),
          qPrintable([&] {
              QStringList out;
              for (int n : lateReplies)
                  out << QString::number(n);
              return out.join(QLatin1Char(' '));
          }()));
    const auto excused = [&](int i) {
        return !perfRun() && i < slow && lateReplies.at(i) >= SilentRounds;
    };
    for (int i = 0; i < stations; ++i) {
        if (i != stopping && !excused(i))
            QVERIFY2(a.map()->Get_Stantion(i)->Get_State() == 3,
                     qPrintable(QStringLiteral("station %1 (%2): state %3, history %4, %5 of its "
                                               "replies after the period")
                                    .arg(i)
                                    .arg(i < slow ? QStringLiteral("slow") : QStringLiteral("prompt"))
                                    .arg(a.map()->Get_Stantion(i)->Get_State())
                                    .arg(a.history().at(i))
                                    .arg(i < slow ? lateReplies.at(i) : 0)));
    }
    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);

    // The test's timers due before the last round have fired once the thread gets to them.
    QVERIFY(runEventsUntil([&] { return !machineLateMs.mid(0, starts.size() - 1).contains(-1); },
                           StalledMs));
    // Alone on the machine (the perf entry) each round starts within BeatToleranceMs of its
    // beat. Beside other work a round may start seconds late now and then (the window's thread
    // kept from its processor by other work: a round 3.3 s late where the
    // test's timer was 0.8 s late); a round timed from anything but the beat is late every
    // time, so there the rounds hold to the beat as a rule: the median of their lateness
    // beyond the machine's.
    QStringList gaps;
    bool onTheBeat = true;
    QVector<qint64> beyond;
    for (int r = 1; r < starts.size(); ++r) {
        const qint64 gap = starts.at(r) - starts.at(r - 1);
        const qint64 late = machineLateMs.at(r - 1);
        gaps << QStringLiteral("%1 (machine %2)").arg(gap).arg(late);
        if (perfRun())
            onTheBeat = onTheBeat && gap >= periodMs - BeatToleranceMs &&
                        gap <= periodMs + BeatToleranceMs + late;
        else
            onTheBeat = onTheBeat && gap >= periodMs - LoadedBeatToleranceMs;
        beyond << gap - periodMs - late;
    }
    std::sort(beyond.begin(), beyond.end());
    if (!perfRun() && !beyond.isEmpty())
        onTheBeat = onTheBeat && beyond.at(beyond.size() / 2) <= LoadedBeatToleranceMs;
    qInfo("rounds started apart (ms): %s", qPrintable(gaps.join(QLatin1Char(' '))));
    QVERIFY2(onTheBeat, qPrintable(gaps.join(QLatin1Char(' '))));

    // Only the stopping station lost its link: once, after the silent rounds of the settings,
    // counted from the first round that found it silent.
    QStringList noLink, lateNoLink;
    for (const QString &row : m_f.logRows().filter(QStringLiteral("|0x401|2|"))) {
        const QString address = row.section(QLatin1Char('|'), 2, 2);
        bool late = false;
        for (int k = 0; k < slow && !late; ++k)
            late = gridAddress(k) == address && excused(k);
        (late ? lateNoLink : noLink) << address;
    }
    if (!lateNoLink.isEmpty())
        qInfo("«Нет связи» for slow stations whose simulator answered late: %s",
              qPrintable(lateNoLink.join(QLatin1Char(' '))));
    qInfo("the stopping station's history (round:history@ms): %s",
          qPrintable(judged.join(QLatin1Char(' '))));
    QVERIFY2(noLink == QStringList{stoppingAddress},
             qPrintable(QStringLiteral("«Нет связи» for: ") + noLink.join(QLatin1Char(' '))));
    QCOMPARE(lostAt, silencedAt + SilentRounds + 1);
}

QTEST_MAIN(TestPollingBeat)
#include "tst_pollingbeat.moc"
