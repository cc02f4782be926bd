// The parameter window writes to a station while the database server is frozen: the rows it
// logs for the writes are handed to the event log's writer, so neither the window nor the
// monitor's polling waits for the server; the rows reach log_work once it answers again. The
// server is a private one of this test, the station a simulated one on 127.197.0.1.
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "LoopGapWatch.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "TestAddresses.h"
#include "eventlog/EventLogger.h"
#include "map/QRVSMap.h"
#include "station/driver/StationSimProcess.h"
#include "widgets/QDigitLine.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace PollFixture;

namespace {

constexpr int kPeriodMs = 1000;
constexpr int kPage = 4;
constexpr int kParameters = 3;

const QString kMap = QStringLiteral("Запись при замёрзшем сервере");

QString station()
{
    return TestAddresses::address(0, 1);
}

QString oid(int n)
{
    return QStringLiteral("1.3.6.1.4.1.99.40.%1.0").arg(n);
}

QString name(int n)
{
    return QStringLiteral("Уровень %1").arg(n + 1);
}

// The polled radio type with a page of the parameter window: numbers that may be written.
QVector<StationPrototype> types()
{
    QVector<StationPrototype> all = stationTypes();
    for (StationPrototype &type : all) {
        if (type.Get_Type_Number() != Radio)
            continue;
        type.Set_Group_Name(kPage, QStringLiteral("Уровни"));
        for (int n = 0; n < kParameters; ++n) {
            OIDPrototipe p;
            p.Set_OID(oid(n));
            p.Set_Group(kPage);
            p.Set_Type(1);
            p.Set_Key(0xFFFF);
            p.Set_Flag(1);
            p.Set_Community(Community);
            p.Add_Text(0x10000, name(n));
            type.Add_Parameter(p);
        }
    }
    return all;
}

QByteArray scenario()
{
    QStringList values{QStringLiteral("\"%1\":0,\"%2\":15,\"%3\":1,\"%4\":0")
                           .arg(Status, AlarmWord, Mode, Extended)};
    for (int n = 0; n < kParameters; ++n)
        values << QStringLiteral("\"%1\":{\"type\":\"INTEGER\",\"value\":%2}").arg(oid(n)).arg(n);
    return QStringLiteral("{\"community\":\"kestrel\",\"stations\":[{\"address\":\"%1\","
                          "\"capture\":true,\"values\":{%2}}]}")
        .arg(station(), values.join(QLatin1Char(',')))
        .toUtf8();
}

} // namespace

class TestParamWindowFrozen : public QObject
{
    Q_OBJECT

private:
    PrivateServer m_server;
    std::unique_ptr<MapFixture> m_f;
    stationsim::StationSimProcess m_sim;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_f = std::make_unique<MapFixture>(QStringLiteral("paramfrozen"));
        QVERIFY2(m_f->setUp(&error), qPrintable(error));
        const quint32 map = m_f->addMap(kMap);
        QVERIFY(map);
        MapFixture::Station s;
        s.name = QStringLiteral("РС Запись");
        s.type = Radio;
        s.ip1 = word(station());
        s.pos = QPoint(100, 100);
        QVERIFY(m_f->addStation(map, s) > 0);
        QVERIFY2(m_sim.start(scenario()), qPrintable(m_sim.errorText()));
    }

    void cleanupTestCase()
    {
        QString error;
        m_server.thaw(&error);
    }

    void writesWhileTheServerIsFrozen()
    {
        MainWindow w;
        MainWindowTestAccess a(w);
        QVERIFY(m_f->prepare(w));
        a.prototypes() = types();
        MainWindow::Settings &settings = a.settings();
        settings.pollPeriod = kPeriodMs;
        settings.soundMode = 0;
        settings.monitorOnOpen = false;
        settings.openLastMap = false;
        settings.openLastMapOnce = true;
        settings.lastMap = kMap;
        w.on_MAP_Open_triggered();
        QVERIFY(a.mapOpen());
        a.chkMonitoring()->setChecked(true);
        w.Change_State_Monitoring(true);
        QVERIFY(runEventsUntil([&] { return a.map()->Get_Stantion(0)->Get_State() == 3; }, 60000));

        // The page is read before the freeze.
        StationPrototype *radio = nullptr;
        for (StationPrototype &type : a.prototypes()) {
            if (type.Get_Type_Number() == Radio)
                radio = &type;
        }
        QVERIFY(radio);
        a.setMenu(radio, kPage, station());
        w.Show_Menu_Form();
        QVERIFY(runEventsUntil(
            [&] { return a.paramRequestId() == 0 && a.paramIndex() >= kParameters; }, 30000));
        QVERIFY(m_f->clearLog());
        QVector<stationsim::StationSimProcess::Datagram> ignored;
        QVERIFY(m_sim.capture(station(), ignored, true));

        // The window's thread is watched where it works: the longest it was away from its event
        // loop.
        LoopGapWatch heartbeat(20);

        QString error;
        const QDateTime frozenAt = QDateTime::currentDateTime().addMSecs(-999);
        QElapsedTimer frozen;
        frozen.start();
        QVERIFY2(m_server.freeze(&error), qPrintable(error));

        // Every parameter changed and applied: one SetRequest and one logged row each.
        for (int n = 0; n < kParameters; ++n) {
            auto *editor = qobject_cast<QDigitLine *>(a.paramWidgets().value(quint64(n) << 8));
            QVERIFY(editor);
            editor->Set_Value(40 + n);
        }
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        for (QPushButton *b : a.paramDialog()->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Применить"))
                b->click();
        }
        QVERIFY(answerer.waitHandled(1, 30000));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Все параметры установлены"));
        for (int n = 0; n < kParameters; ++n)
            QCOMPARE(a.paramMarks().value(quint64(n) << 8)->text(), QStringLiteral(" "));
        // The freeze lasts until the writer's attempt ran into it and gave up: the rows wait.
        EventLogger *logger = a.logger();
        QVERIFY(logger);
        QVERIFY(runEventsUntil([&] { return !logger->Get_Failure_Reason().isEmpty(); }, 120000));
        const QDateTime thawedAt = QDateTime::currentDateTime();
        const qint64 frozenMs = frozen.elapsed();
        QVERIFY2(m_server.thaw(&error), qPrintable(error));
        heartbeat.stop();
        const qint64 longestGap = heartbeat.longestGap();

        // The window answered throughout; the old waiting write held it for a connection
        // attempt (10 s). The bound leaves a busy machine its room.
        qInfo("longest pause of the window's event loop while frozen: %lld ms", longestGap);
        QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));

        // The station heard the monitor every period.
        QVector<stationsim::StationSimProcess::Datagram> received;
        QVERIFY(m_sim.capture(station(), received, true));
        const RequestPauses heard = requestPauses(received);
        const int requests = heard.requests;
        const double longestPause = heard.longestPauseMs;
        qInfo("longest pause between the station's requests: %.0f ms (period %d ms)", longestPause,
              kPeriodMs);
        QVERIFY2(requests >= frozenMs / kPeriodMs - 2, qPrintable(QString::number(requests)));
        QVERIFY2(longestPause < kPeriodMs + 2000, qPrintable(QString::number(longestPause)));

        // Once the server answers, the writes are in the log with their times.
        QVERIFY(EventLogger::Wait_Written(120000));
        QStringList expected;
        for (int n = 0; n < kParameters; ++n)
            expected << QStringLiteral("%1|2|%2?oid=%3 val=%4|0x109|2|параметр '%5' установлен")
                            .arg(m_f->login(), station(), oid(n))
                            .arg(40 + n)
                            .arg(name(n));
        QStringList rows;
        for (const QString &row : m_f->logRows()) {
            if (row.contains(QLatin1String("|0x109|")))
                rows << row;
        }
        QCOMPARE(rows, expected);
        QSqlQuery q(m_f->root());
        QVERIFY(q.exec(QStringLiteral("select date_time_event from log_work where num_event = 265")));
        while (q.next()) {
            const QDateTime at = q.value(0).toDateTime();
            QVERIFY2(at >= frozenAt && at <= thawedAt, qPrintable(at.toString(Qt::ISODate)));
        }
        w.Change_State_Monitoring(false);
        for (QWidget *box : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(box))
                box->close();
        }
    }
};

QTEST_MAIN(TestParamWindowFrozen)
#include "tst_paramwindowfrozen.moc"
