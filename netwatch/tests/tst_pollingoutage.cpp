// The monitor while its database server is frozen (SIGSTOP for 30 s): polling keeps its period,
// state changes keep being found and shown, the log's box says within two seconds that the
// server does not answer, and every change is in log_work afterwards, in order, with the time it
// happened. The server is a private one of this test.
#include "LoopGapWatch.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"
#include "PrivateServer.h"
#include "SanitizedBuild.h"
#include "TestAddresses.h"

#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"
#include "db/ServerWords.h"
#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace PollFixture;

namespace {

constexpr int kStations = 8;
constexpr int kPeriodMs = 2000;
constexpr int kFreezeMs = 30000;

QString address(int i)
{
    return TestAddresses::address(0, i + 1);
}

QByteArray scenario()
{
    QStringList stations;
    for (int i = 0; i < kStations; ++i)
        stations << QStringLiteral("{\"address\":\"%1\",\"values\":{\"%2\":0,\"%3\":15,\"%4\":1,"
                                   "\"%5\":0}}")
                        .arg(address(i), Status, AlarmWord, Mode, Extended);
    return QStringLiteral("{\"community\":\"kestrel\",\"stations\":[%1]}")
        .arg(stations.join(QLatin1Char(',')))
        .toUtf8();
}

} // namespace

class TestPollingOutage : public QObject
{
    Q_OBJECT

private:
    PrivateServer m_server;
    std::unique_ptr<MapFixture> m_f;
    stationsim::StationSimProcess m_sim;
    QTemporaryDir m_location;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_f = std::make_unique<MapFixture>(QStringLiteral("pollingoutage"));
        QVERIFY2(m_f->setUp(&error), qPrintable(error));
        QVERIFY2(m_sim.start(scenario()), qPrintable(m_sim.errorText()));
        QVERIFY(m_location.isValid());
    }

    void cleanupTestCase()
    {
        QString error;
        m_server.thaw(&error);
    }

    void frozenServerStopsNeitherPollingNorTheLog()
    {
        const quint32 map = m_f->addMap(QStringLiteral("Опрос"), QImage(), 0, 4000, 4000);
        QVERIFY(map);
        for (int i = 0; i < kStations; ++i) {
            MapFixture::Station s;
            s.name = QStringLiteral("Станция %1").arg(i + 1);
            s.type = Radio;
            s.ip1 = word(address(i));
            s.pos = QPoint(100 + 60 * i, 100);
            QVERIFY(m_f->addStation(map, s));
        }
        MainWindow w;
        MainWindowTestAccess a(w);
        QVERIFY(m_f->prepare(w));
        a.prototypes() = stationTypes();
        MainWindow::Settings &settings = a.settings();
        settings.location = m_location.path();
        settings.pollPeriod = kPeriodMs;
        settings.silentRounds = 3;
        settings.silentMask = 7;
        settings.soundMode = 0;
        settings.monitorOnOpen = false;
        settings.openLastMap = false;
        settings.openLastMapOnce = true;
        settings.lastMap = QStringLiteral("Опрос");
        w.on_MAP_Open_triggered();
        QVERIFY(a.mapOpen());
        a.chkMonitoring()->setChecked(true);
        w.Change_State_Monitoring(true);
        auto state = [&](int i) { return a.map()->Get_Stantion(i)->Get_State(); };
        QVERIFY(runEventsUntil(
            [&] {
                for (int i = 0; i < kStations; ++i) {
                    if (state(i) != 3)
                        return false;
                }
                return true;
            },
            60000));
        QVERIFY(m_f->clearLog());
        QVERIFY(m_sim.send(QStringLiteral("capture %1 on").arg(address(0))));
        QVector<stationsim::StationSimProcess::Datagram> ignored;
        QVERIFY(m_sim.capture(address(0), ignored, true));

        // The window's thread is watched: the longest it was away from its event loop.
        LoopGapWatch heartbeat(50);

        QString error;
        const QDateTime frozenAt = QDateTime::currentDateTime().addMSecs(-999);
        QElapsedTimer frozen;
        frozen.start();
        QVERIFY2(m_server.freeze(&error), qPrintable(error));

        // One station after the other becomes faulty, and half of them work again.
        QStringList expected;
        const QString identityOf5 = QStringLiteral("?oid=%1 val=5 pro=%2").arg(Status, typeName(Radio));
        for (int i = 0; i < kStations; ++i) {
            QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 5").arg(address(i), Status)));
            QVERIFY2(runEventsUntil([&] { return state(i) == 4; }, 4 * kPeriodMs + 10000),
                     qPrintable(QStringLiteral("station %1 not found faulty").arg(i)));
            if (i == 0) {
                // The first row of the freeze waits on a server that does not answer: the
                // log's box says so within the bound the operator is promised, not when the
                // driver's connect time-out runs out, and counts what waits.
                QElapsedTimer waited;
                waited.start();
                const auto told = [&] {
                    QMessageBox *box = a.logger()->Get_Box();
                    return box && box->text().endsWith(ServerWords::notAnswering());
                };
                QVERIFY(runEventsUntil(told, 30000));
                qInfo("the log's box said that the server does not answer %lld ms after the "
                      "first row of the freeze",
                      waited.elapsed());
                QVERIFY2(waited.elapsed() <= (SanitizedBuild ? 3000 : 2000),
                         qPrintable(QString::number(waited.elapsed())));
                QVERIFY(runEventsUntil(
                    [&] {
                        return a.logger()->Get_Box()->informativeText() ==
                               QStringLiteral("Ожидают записи событий: %1")
                                   .arg(a.logger()->Get_Waiting());
                    },
                    5000));
            }
            expected << QStringLiteral("%1|1|%2|0x401|4|").arg(m_f->login(), address(i) + identityOf5);
            if (i % 2 == 1) {
                QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 0").arg(address(i), Status)));
                QVERIFY(runEventsUntil([&] { return state(i) == 3; }, 4 * kPeriodMs + 10000));
                expected << QStringLiteral("%1|1|%2|0x401|3|").arg(m_f->login(), address(i) + identityOf5);
            }
        }
        QVERIFY(runEventsUntil([&] { return frozen.elapsed() >= kFreezeMs; }, 2 * kFreezeMs));
        const QDateTime thawedAt = QDateTime::currentDateTime();
        QVERIFY2(m_server.thaw(&error), qPrintable(error));
        heartbeat.stop();
        const qint64 longestGap = heartbeat.longestGap();

        // Every round of the freeze went out on time: no pause between a station's requests
        // longer than a period and a margin well below one connection attempt.
        QVector<stationsim::StationSimProcess::Datagram> received;
        QVERIFY(m_sim.capture(address(0), received, true));
        const RequestPauses heard = requestPauses(received);
        const int requests = heard.requests;
        const double longestPause = heard.longestPauseMs;
        QVERIFY2(requests >= kFreezeMs / kPeriodMs - 2, qPrintable(QString::number(requests)));
        const double allowed = kPeriodMs + DbConnection::ConnectTimeoutSeconds * 1000 / 2;
        QVERIFY2(longestPause < allowed, qPrintable(QString::number(longestPause)));
        QVERIFY2(longestGap < DbConnection::ConnectTimeoutSeconds * 1000 / 2,
                 qPrintable(QString::number(longestGap)));

        // Once the server answers, the outage's rows are written, in order, with their times.
        QVERIFY(EventLogger::Wait_Written(120000));
        QCOMPARE(m_f->logRows(), expected);
        QSqlQuery q(m_f->root());
        QVERIFY(q.exec(QStringLiteral("select date_time_event from log_work order by idlog_work")));
        QDateTime previous;
        while (q.next()) {
            const QDateTime at = q.value(0).toDateTime();
            QVERIFY2(at >= frozenAt && at <= thawedAt, qPrintable(at.toString(Qt::ISODate)));
            QVERIFY(!previous.isValid() || at >= previous);
            previous = at;
        }
        a.chkMonitoring()->setChecked(false);
        w.Change_State_Monitoring(false);
    }
};

QTEST_MAIN(TestPollingOutage)
#include "tst_pollingoutage.moc"
