// The configurator writes a station's parameters while the database server is frozen: the rows
// the exchange logs are handed to the event log's writer, so the window never waits for the
// server, and they reach log_work once it answers again. The server is a private one of this
// test ("zelkondb"), the station a simulated one on 127.198.0.1.
#include "ExchangeFixture.h"

#include "LoopGapWatch.h"
#include "PerfRun.h"
#include "StartupFixture.h"
#include "db/DbConnection.h"
#include "eventlog/EventLogger.h"
#include "platform/Registry.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace ExchangeFixture;

namespace {
constexpr int kParameters = 3;
} // namespace

class TestStationSetupFrozen : public StartupTestCase, public ExchangeFixture::Window
{
    Q_OBJECT
public:
    TestStationSetupFrozen() : StartupTestCase(QStringLiteral("ssfrozen"), StartupFixture::Zelkondb)
    {
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        // The window's own start-up is given no server and ends at once; only the exchange's
        // writer reaches the database.
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("iphost"),
                           QStringLiteral("0.0.0.0"));
    }
    void cleanup()
    {
        QString error;
        f->server()->thaw(&error);
        closeWindow();
    }

    void applyWhileTheServerIsFrozen()
    {
        const QString address = station(1);
        StationSimProcess &sim = simulator();
        QStringList values;
        for (int n = 1; n <= kParameters; ++n)
            values << QStringLiteral("\"%1\": {\"type\": \"INTEGER\", \"value\": 0}").arg(oid(n));
        QVERIFY2(startSim(sim, address,
                          QStringLiteral(", \"values\": {%1}").arg(values.join(QLatin1Char(',')))),
                 qPrintable(sim.errorText()));
        window(address);
        for (int n = 1; n <= kParameters; ++n)
            enter(a(), build(parameter(n, 1, 255, {})), QString::number(10 + n));
        markAll();
        useFormType();

        // The window's rows go to the test's server, which the working connection names as
        // hostpick would.
        a().setLogDatabase(TestDatabase::host(), f->databaseName());
        const QString working = QStringLiteral("MyConn");
        if (QSqlDatabase::contains(working))
            QSqlDatabase::database(working, false).setHostName(TestDatabase::host());
        a().makeLogger();
        QVERIFY(EventLogger::Wait_Written(60000));
        const int before = f->logRows().size();

        // The window's thread is watched where it works: the longest it was away from its event
        // loop.
        LoopGapWatch heartbeat(20);

        QString error;
        const QDateTime frozenAt = QDateTime::currentDateTime().addMSecs(-999);
        QVERIFY2(f->server()->freeze(&error), qPrintable(error));
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Apply();
        QVERIFY(answerer.waitHandled(1, 30000));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Все параметры установлены"));
        // The freeze lasts until the writer's attempt ran into it and gave up: the rows wait.
        EventLogger *logger = a().logger();
        QVERIFY(logger);
        QVERIFY(QTest::qWaitFor([&] { return !logger->Get_Failure_Reason().isEmpty(); }, 120000));
        const QDateTime thawedAt = QDateTime::currentDateTime();
        QVERIFY2(f->server()->thaw(&error), qPrintable(error));
        heartbeat.stop();
        const qint64 longestGap = heartbeat.longestGap();

        // The window answered throughout; the old waiting write held it for a connection
        // attempt (10 s), most of the time the server was frozen: a pause of half of either
        // is a window that waited. Where nothing else runs, the window is away 2 s at most.
        const qint64 frozenMs = frozenAt.msecsTo(thawedAt);
        qInfo("longest pause of the window's event loop while frozen: %lld ms of %lld ms frozen",
              longestGap, frozenMs);
        if (perfRun())
            QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
        else
            QVERIFY2(longestGap <
                         qMax<qint64>(frozenMs, DbConnection::ConnectTimeoutSeconds * 1000) / 2,
                     qPrintable(QString::number(longestGap)));
        for (int n = 1; n <= kParameters; ++n)
            QCOMPARE(sim.command(QStringLiteral("get %1 %2").arg(address, oid(n))),
                     QStringLiteral("value %1 %2 INTEGER %3").arg(address, oid(n)).arg(10 + n));

        // Once the server answers, the write is in the log with its time.
        QVERIFY(EventLogger::Wait_Written(120000));
        QString texts;
        for (int n = 1; n <= kParameters; ++n)
            texts += w->Widget_Value_Text(oid(n));
        QCOMPARE(f->logRows().mid(before),
                 QStringList{QStringLiteral("none|2|%1|0x206|2|%2").arg(address, texts)});
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select date_time_event from log_work order by idlog_work "
                                      "desc limit 1")));
        QVERIFY(q.next());
        const QDateTime at = q.value(0).toDateTime();
        QVERIFY2(at >= frozenAt && at <= thawedAt, qPrintable(at.toString(Qt::ISODate)));
    }
};

QTEST_MAIN(TestStationSetupFrozen)
#include "tst_stationsetupfrozen.moc"
