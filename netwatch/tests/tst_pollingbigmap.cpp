#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"
#include "TestAddresses.h"

#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>

#include <memory>

#include <sys/ioctl.h>

using namespace PollFixture;

namespace {

constexpr int kStations = 4000;
constexpr int kHour = 3600000;
// A round in which no station took a reply for this long has lost one.
constexpr int kStalledMs = 60000;

enum Expected : quint8 { Silent = 1, Working = 3, Faulty = 4 };

// Station i of the scenario: every 7th faulty, every 11th of the others silent.
Expected expected(int i)
{
    if (i % 7 == 3)
        return Faulty;
    if (i % 11 == 5)
        return Silent;
    return Working;
}

// The datagrams the kernel dropped at the UDP socket bound to local port `port` because its
// receive buffer was full (the last column of /proc/net/udp); -1 when it is not found.
qint64 droppedAt(quint16 port)
{
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields.at(1).endsWith(local))
            return fields.last().toLongLong();
    }
    return -1;
}

QByteArray scenario()
{
    auto profile = [](int status) {
        return QStringLiteral("{\"%1\":%2,\"%3\":15,\"%4\":1,\"%5\":0}")
            .arg(Status)
            .arg(status)
            .arg(AlarmWord, Mode, Extended);
    };
    QStringList stations;
    for (int i = 0; i < kStations; ++i) {
        const Expected e = expected(i);
        stations << QStringLiteral("{\"address\":\"%1\",\"profile\":\"%2\"%3}")
                        .arg(gridAddress(i),
                             e == Faulty ? QStringLiteral("faulty") : QStringLiteral("working"),
                             e == Silent ? QStringLiteral(",\"silent\":true") : QString());
    }
    return QStringLiteral("{\"community\":\"kestrel\",\"profiles\":{\"working\":%1,"
                          "\"faulty\":%2},\"stations\":[%3]}")
        .arg(profile(0), profile(5), stations.join(QLatin1Char(',')))
        .toUtf8();
}

} // namespace

// A big map polled through one station socket whose receive buffer holds only a few hundred
// replies, by a process without real-time priority: no station's reply is lost to its round,
// however loaded the machine is. The round sends no faster than the buffer takes in the time the
// reader was lately kept from it; a reader kept away longer (a busy machine) lets the buffer
// drop a burst, and those requests are asked again.
class TestPollingBigMap : public QObject
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("pollbig")};
    stationsim::StationSimProcess m_sim;

private slots:
    void initTestCase();
    void roundOverThousandsOfStationsLosesNoReply();
};

void TestPollingBigMap::initTestCase()
{
    QVERIFY2(dropRealTimeRight(), "the test could not give up real-time priority");
    QString error;
    QVERIFY2(m_f.setUp(&error), qPrintable(error));
    QVERIFY2(m_sim.start(scenario()), qPrintable(m_sim.errorText()));

    QVERIFY(m_f.addStationGrid(QStringLiteral("Магистраль"), kStations, Radio,
                               [](int i) { return word(gridAddress(i)); }));
}

// Two rounds: the first, in which every answering station changes its state (pictures, log rows
// and event rows of the faulty ones), and one in which nothing changes, under a flood of foreign
// datagrams: damaged ones, and well-formed replies of "faulty" to the ids under way, from an
// address that is no station's. After each, exactly the answering stations have answered every
// request, and every state is the scenario's.
void TestPollingBigMap::roundOverThousandsOfStationsLosesNoReply()
{
    MainWindow w;
    MainWindowTestAccess a(w);
    QVERIFY(m_f.prepare(w));
    a.prototypes() = stationTypes();
    MainWindow::Settings &s = a.settings();
    s.pollPeriod = kHour; // rounds run by the test alone
    s.silentRounds = 3;
    s.silentMask = 7;
    s.soundMode = 0;
    s.monitorOnOpen = false;
    s.openLastMap = false;
    s.openLastMapOnce = true;
    s.lastMap = QStringLiteral("Магистраль");
    a.receiveBuffer() = StockReceiveBuffer / 2;
    w.show(); // the map is painted while the replies come, as on an operator's screen
    w.on_MAP_Open_triggered();
    QVERIFY(a.mapOpen());
    QCOMPARE(a.map()->Stantion_Count(), kStations);

    QVector<quint8> wanted(kStations);
    QVector<quint8> wantedAnswered(kStations);
    for (int i = 0; i < kStations; ++i) {
        wanted[i] = expected(i);
        wantedAnswered[i] = expected(i) == Silent ? 0 : 1;
    }
    auto states = [&] {
        QVector<quint8> out(kStations);
        for (int i = 0; i < kStations; ++i)
            out[i] = a.map()->Get_Stantion(i)->Get_State();
        return out;
    };
    // Every reply a station takes moves its position in the round on by one.
    auto repliesTaken = [&] {
        quint64 taken = 0;
        for (int i = 0; i < kStations; ++i)
            taken += a.paramPosition().at(i);
        return taken;
    };
    auto roundDone = [&] {
        for (int i = 0; i < kStations; ++i) {
            if (a.answered().at(i) != wantedAnswered.at(i))
                return false;
        }
        return true;
    };

    QUdpSocket foreign;
    QVERIFY(foreign.bind(TestAddresses::hostAddress(200, 1), 161));
    QTimer flood;
    quint32 sent = 0;
    QObject::connect(&flood, &QTimer::timeout, [&] {
        const quint16 port = a.stationSocket() ? a.stationSocket()->localPort() : 0;
        if (!port)
            return;
        // A foreign sender within the buffer's reserve: a burst goes only once the reader has
        // taken what waited, so the flood never takes more than a few places from the replies.
        int waiting = 0;
        if (::ioctl(int(a.stationSocket()->socketDescriptor()), FIONREAD, &waiting) != 0 ||
            waiting > 0)
            return;
        const QHostAddress to(QHostAddress::LocalHost);
        for (int k = 0; k < 8; ++k, ++sent) {
            const QByteArray reply =
                response(qint32(quint32(a.requestCounter()) - sent % 64), Status, 5);
            foreign.writeDatagram(k % 2 ? reply : reply.left(int(sent % quint32(reply.size()))), to,
                                  port);
        }
    });

    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            flood.start(1);
        if (round == 0) {
            a.chkMonitoring()->setChecked(true);
            w.Change_State_Monitoring(true);
        } else {
            w.Timer_State_Event();
        }
        QVERIFY(a.stationSocket());
        QVERIFY(a.stationSocket()
                    ->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption)
                    .toInt() <= StockReceiveBuffer);
        const quint16 port = a.stationSocket()->localPort();
        // A round has no time limit of its own: a station waits for its reply until the next
        // round. On a starved machine the replies come slowly, but they come; a lost reply ends
        // its station's round for good, and once the others are in, nothing moves any more. So
        // the round is given as long as replies are taken, and fails only when none was for a
        // whole minute.
        quint64 reached = repliesTaken();
        QElapsedTimer sinceReply;
        sinceReply.start();
        runEventsUntil(
            [&] {
                if (roundDone())
                    return true;
                const quint64 taken = repliesTaken();
                if (taken != reached) {
                    reached = taken;
                    sinceReply.restart();
                }
                return sinceReply.elapsed() >= kStalledMs;
            },
            kHour);
        const bool done = roundDone();
        flood.stop();
        const qint64 dropped = droppedAt(port);
        int missing = 0;
        for (int i = 0; i < kStations; ++i)
            missing += a.answered().at(i) != wantedAnswered.at(i);
        // What the simulator counted tells a reply lost on its way (answered, never taken) from
        // a request that never reached a station.
        QVERIFY2(done, qPrintable(QStringLiteral("round %1: %2 stations without their replies, "
                                                 "none taken for %3 s, %4 datagrams dropped by "
                                                 "the station socket's full buffer; simulator: %5")
                                      .arg(round)
                                      .arg(missing)
                                      .arg(kStalledMs / 1000)
                                      .arg(dropped)
                                      .arg(m_sim.command(QStringLiteral("stats *")))));
        // A reply the buffer dropped is asked for again (its request was sent before the drop
        // counter rose), so it costs time, not a value: the checks above and below hold with or
        // without drops. How many there were tells how the pacing met this machine's load.
        const StationPoller::Figures pacing = a.pacing();
        qInfo("round %d: %lld datagrams dropped by the station socket's full buffer; pacing: %d "
              "replies of %lld octets in %lld ms, %lld octets kept back; %u foreign datagrams",
              round, dropped, pacing.capacity(), pacing.replyOctets(),
              pacing.burstMs(), pacing.marginOctets(), sent);
        QCOMPARE(states(), wanted);
        QVERIFY(round == 0 || sent > 0);
        for (int i = 0; i < kStations; ++i) {
            if (wantedAnswered.at(i))
                QCOMPARE(a.paramPosition().at(i), quint64(3));
        }
    }
    // The faulty stations' state changes were logged once, in the first round.
    QCOMPARE(m_f.logRows().filter(QStringLiteral("|0x401|4|")).size(), (kStations + 3) / 7);
    a.chkMonitoring()->setChecked(false);
    w.Change_State_Monitoring(false);
}

QTEST_MAIN(TestPollingBigMap)
#include "tst_pollingbigmap.moc"
