#include "BuildPaths.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"
#include "TestAddresses.h"

#include "EchoProbe.h"
#include "EventCatalogue.h"
#include "PollEvaluation.h"
#include "StationLabel.h"
#include "StationReplyReader.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "platform/Registry.h"
#include "station/driver/StationSimProcess.h"

#include <QCheckBox>
#include <QFile>
#include <QGraphicsTextItem>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>

#include <algorithm>
#include <limits>
#include <memory>

using namespace PollFixture;

namespace {

// Addresses of this test, from its declared block 127.x.
const QString kA = TestAddresses::address(0, 1);     // the state sequence
const QString kP1 = TestAddresses::address(1, 1);    // echo: answers only as part of x.1.12
const QString kP12 = TestAddresses::address(1, 12);  // echo: answers
const QString kErr = TestAddresses::address(2, 1);   // error-status
const QString kFake = TestAddresses::address(3, 1);  // the test's own agent, two stations
const QString kFake2 = TestAddresses::address(3, 2); // the test's own agent, one station
const QString kExt = TestAddresses::address(4, 1);   // extended rounds
const QString kLate1 = TestAddresses::address(5, 1); // late replies
const QString kLate2 = TestAddresses::address(5, 2);
const QString kBare = TestAddresses::address(6, 1);  // no polled parameter
const QString kWrap = TestAddresses::address(7, 1);  // request ids running round
const QString kGarbled = TestAddresses::address(8, 1); // a fault word answered garbled
const QString kIncluded = TestAddresses::address(10, 1); // taken into monitoring later
const QString kWide = TestAddresses::address(16, 1); // 258 stations from here
constexpr int kWideCount = 258;

constexpr int kHour = 3600000;

QString stateChange(const QString &name)
{
    return QStringLiteral("Изменение состояния '") + name + QStringLiteral("'");
}

QString oidIdentity(const QString &address, const QString &oid, quint64 bits, int type = Radio)
{
    return address + QStringLiteral("?oid=") + oid + QStringLiteral(" val=") +
           QString::number(bits) + QStringLiteral(" pro=") + typeName(type);
}

QString wideAddress(int i)
{
    return TestAddresses::address(16 + (1 + i) / 256, (1 + i) % 256);
}

QByteArray scenario()
{
    auto radio = [](const QString &address, int status, int alarmWord, int mode, int extended,
                    int delayMs = 0) {
        return QStringLiteral("{\"address\":\"%1\",\"delayMs\":%10,\"values\":{\"%2\":%3,"
                              "\"%4\":%5,\"%6\":%7,\"%8\":%9}}")
            .arg(address, Status)
            .arg(status)
            .arg(AlarmWord)
            .arg(alarmWord)
            .arg(Mode)
            .arg(mode)
            .arg(Extended)
            .arg(extended)
            .arg(delayMs);
    };
    QStringList stations{
        radio(kA, 0, 15, 1, 0),
        radio(kErr, 0, 15, 1, 0),
        radio(kExt, 0, 15, 1, 0x30),
        radio(kLate1, 0, 15, 1, 0),
        radio(kLate2, 0, 15, 1, 0),
        radio(kBare, 0, 15, 1, 0),
        radio(kWrap, 0, 15, 1, 0),
        radio(kGarbled, 5, 15, 1, 0),
        radio(kIncluded, 0, 15, 1, 0),
        QStringLiteral("{\"address\":\"%1\",\"count\":%2,\"values\":{\"%3\":0}}")
            .arg(kWide)
            .arg(kWideCount)
            .arg(Status),
    };
    return QStringLiteral("{\"community\":\"kestrel\",\"stations\":[%1]}")
        .arg(stations.join(QLatin1Char(',')))
        .toUtf8();
}

} // namespace

// The polling round, the replies and the station states against simulated stations on real
// UDP sockets, with the log rows in the database and the rows of the events table.
class TestPolling : public QObject
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("polling")};
    stationsim::StationSimProcess m_sim;
    QTemporaryDir m_location; // the installation directory with the stand-in echosweep

    struct Window
    {
        MainWindow w;
        MainWindowTestAccess a{w};
        EventCells table{w};
    };

    quint32 addMap(const QString &name, const QVector<MapFixture::Station> &stations)
    {
        const quint32 map = m_f.addMap(name, QImage(), 0, 4000, 4000);
        for (const MapFixture::Station &s : stations) {
            if (!m_f.addStation(map, s))
                return 0;
        }
        return map;
    }

    // The map of kWideCount stations polled for Status alone, on the wide addresses, written in
    // one transaction.
    bool addWideMap(const QString &name)
    {
        QVector<MapFixture::Station> stations;
        for (int i = 0; i < kWideCount; ++i) {
            stations << station(QStringLiteral("Станция %1").arg(i), Single, wideAddress(i),
                                20 + 10 * (i % 300));
        }
        QSqlDatabase root = m_f.root();
        root.transaction();
        return addMap(name, stations) && root.commit();
    }

    static MapFixture::Station station(const QString &name, int type, const QString &address,
                                       int x = 100, int disMonitor = 0)
    {
        MapFixture::Station s;
        s.name = name;
        s.type = type;
        s.ip1 = word(address);
        s.pos = QPoint(x, 100);
        s.disMonitor = disMonitor;
        return s;
    }

    // A started window with the polling types, `rounds` silent rounds to no link, rounds run only
    // by the test, and the map opened.
    std::unique_ptr<Window> open(const QString &map, int rounds = 3)
    {
        auto win = std::make_unique<Window>();
        if (!m_f.prepare(win->w))
            return nullptr;
        MainWindowTestAccess &a = win->a;
        a.prototypes() = stationTypes();
        MainWindow::Settings &s = a.settings();
        s.location = m_location.path();
        s.pollPeriod = kHour;
        s.silentRounds = quint8(rounds);
        s.silentMask = quint16((1u << rounds) - 1);
        s.soundMode = 0;
        s.monitorOnOpen = false;
        s.openLastMap = false;
        s.openLastMapOnce = true;
        s.lastMap = map;
        win->w.on_MAP_Open_triggered();
        if (!a.mapOpen() || !m_f.clearLog())
            return nullptr;
        return win;
    }

    static void monitoring(Window &win, bool on)
    {
        win.a.chkMonitoring()->setChecked(on);
        win.w.Change_State_Monitoring(on);
    }

    static quint8 state(Window &win, int i) { return win.a.map()->Get_Stantion(i)->Get_State(); }

    // The object, event, value and comment cells of the events table's newest rows, newest
    // first, and the same for what the rows should be.
    static QStringList events(Window &win, int rows)
    {
        QStringList out;
        for (int r = 0; r < rows && r < win.table.rowCount(); ++r) {
            out << QStringList{win.table.text(r, 0), win.table.text(r, 1),
                               win.table.text(r, 2), win.table.text(r, 4)}
                       .join(QLatin1Char('|'));
        }
        return out;
    }
    static QString event(const QString &id, quint32 num, quint64 value, const QString &comment)
    {
        const EventCatalogue::Texts t = EventCatalogue::describe(id, num, value, stationTypes());
        return QStringList{t.object, t.event, t.value, comment}.join(QLatin1Char('|'));
    }

    QString logRow(int type, const QString &id, const char *num, quint64 value,
                   const QString &text = QString())
    {
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(m_f.login())
            .arg(type)
            .arg(id, QString::fromLatin1(num))
            .arg(value)
            .arg(text);
    }

    // One round, a whole period after the questions under way were asked (what they have not
    // answered by then is silent), then the wait until the stations `answering` have answered
    // their whole list.
    static bool round(Window &win, const QList<int> &answering = {})
    {
        win.a.periodPassed();
        win.w.Timer_State_Event();
        for (int i : answering) {
            if (!QTest::qWaitFor([&] { return win.a.answered().at(i) == 1; }, 10000))
                return false;
        }
        return true;
    }

    bool silencedReaches(const QString &address, qint64 count)
    {
        return QTest::qWaitFor([&] { return m_sim.counter(address, "silenced") >= count; }, 10000);
    }

private slots:
    void initTestCase();
    void stateSequenceWithLogAndEventRows();
    void echoAnswersMatchWholeAddresses();
    void errorStatusEndsTheStationsRound_data();
    void errorStatusEndsTheStationsRound();
    void repliesAreCheckedBeforeTheyCount();
    void lateReplyCountsForItsStationOnly();
    void answersToAQuestionAskedAgainCountOnce();
    void extendedRoundAsksTheExtendedParameters();
    void lateRepliesChangeNothing();
    void typeWithoutPolledParametersAsksItsFirst();
    void requestIdsRunRound_data();
    void requestIdsRunRound();
    void moreThan256StationsKeepTheirValuesApart();
    void roundOrderMovesEveryRound();
    void socketErrorBoxDoesNotStopPolling();
    void pollTimerDrivesTheRounds();
    void repliesAreReadAsTheyArrive();
    void readerMeasuresWhatADatagramTakes();
    void garbledFaultWordKeepsTheFault_data();
    void garbledFaultWordKeepsTheFault();
    void roundLongerThanThePeriodIsToldOnce();
    void repliesTheBufferDroppedAreAskedAgain();
    void stationTakenIntoMonitoringIsJudgedOnceAsked();
};

void TestPolling::initTestCase()
{
    QString error;
    QVERIFY2(m_f.setUp(&error), qPrintable(error));
    QVERIFY2(m_sim.start(scenario()), qPrintable(m_sim.errorText()));
    QVERIFY(m_location.isValid());
    const QString echo = m_location.filePath(QStringLiteral("echosweep"));
    QVERIFY(QFile::copy(BuildPaths::testData(QStringLiteral("echosweep")), echo));
    QVERIFY(QFile::setPermissions(echo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// waiting → working → faulty → (same fault, nothing) → other fault → working → faulty by an
// inverted word → working → no link after three silent rounds → working again.
void TestPolling::stateSequenceWithLogAndEventRows()
{
    const QString name = QStringLiteral("Станция А");
    QVERIFY(addMap(QStringLiteral("Опрос"), {station(name, Radio, kA)}));
    auto win = open(QStringLiteral("Опрос"));
    QVERIFY(win);
    QSignalSpy alarms(&win->w, &MainWindow::alarmSounded);
    QCOMPARE(state(*win, 0), quint8(1));

    // Switching on changes no state; the replies to its round do.
    const int rowsOpen = win->table.rowCount();
    monitoring(*win, true);
    QCOMPARE(m_f.logRows(), QStringList{logRow(1, QStringLiteral("Опрос"), "0x107", 1)});
    QCOMPARE(events(*win, 1), QStringList{event(QStringLiteral("Опрос"), 0x107, 1,
                                                QStringLiteral("Вкл. мониторинг карты"))});
    QTRY_COMPARE(state(*win, 0), quint8(3));
    QStantion *st = win->a.map()->Get_Stantion(0);
    QCOMPARE(st->Get_Pixmap_Item()->pixmap().size(), pictureSize(3));
    QCOMPARE(StationLabel::of(st->Get_Info_Item())->text(), QStringLiteral("основной"));
    {
        // The written label keeps its font and box, centred over the foot of the picture.
        QGraphicsTextItem plain;
        plain.setFont(QFont(QStringLiteral("Arial"), 6, 75, false));
        plain.setPlainText(QStringLiteral("основной"));
        const StationLabel *info = StationLabel::of(st->Get_Info_Item());
        QCOMPARE(info->font(), plain.font());
        QCOMPARE(info->boundingRect(), plain.boundingRect());
        const MyPixmapItem *picture = st->Get_Pixmap_Item();
        const QRectF box = picture->boundingRect();
        QCOMPARE(info->pos(),
                 picture->pos() + QPointF(box.width() / 2 - plain.boundingRect().width() / 2,
                                          box.height() - plain.boundingRect().height()));
    }
    QCOMPARE(m_f.logRows().size(), 1); // 1 → 3 has no fault to tell of
    QCOMPARE(win->table.rowCount(), rowsOpen + 1);

    struct Step
    {
        QString oid;
        int value;
        quint8 state;
        QStringList newRows; // log identities "value|identity"
        int alarms;
    };
    const QList<Step> steps{
        {Status, 5, 4, {QStringLiteral("4|") + oidIdentity(kA, Status, 5)}, 1},
        {Status, 5, 4, {}, 0}, // the same fault is not told again
        {Status, 6, 4, {QStringLiteral("4|") + oidIdentity(kA, Status, 6)}, 1},
        {Status, 0, 3, {QStringLiteral("3|") + oidIdentity(kA, Status, 6)}, 0},
        // The word is reported inverted: 14 leaves fault bit 1.
        {AlarmWord, 14, 4, {QStringLiteral("4|") + oidIdentity(kA, AlarmWord, 1)}, 1},
        {AlarmWord, 15, 3, {QStringLiteral("3|") + oidIdentity(kA, AlarmWord, 1)}, 0},
    };
    for (const Step &step : steps) {
        const QStringList before = m_f.logRows();
        const int rowsBefore = win->table.rowCount();
        const int alarmsBefore = alarms.size();
        QVERIFY(
            m_sim.send(QStringLiteral("set %1 %2 INTEGER %3").arg(kA, step.oid).arg(step.value)));
        QVERIFY(round(*win, {0}));
        QCOMPARE(state(*win, 0), step.state);
        QCOMPARE(st->Get_Pixmap_Item()->pixmap().size(), pictureSize(step.state));
        QStringList expectedLog = before, expectedEvents;
        for (const QString &row : step.newRows) {
            const quint64 value = row.section(QLatin1Char('|'), 0, 0).toULongLong();
            const QString id = row.section(QLatin1Char('|'), 1);
            expectedLog << logRow(1, id, "0x401", value);
            expectedEvents.prepend(
                event(name + QStringLiteral(" - ") + id, 0x401, value, stateChange(name)));
        }
        QCOMPARE(m_f.logRows(), expectedLog);
        QCOMPARE(win->table.rowCount(), rowsBefore + step.newRows.size());
        QCOMPARE(events(*win, step.newRows.size()), expectedEvents);
        QCOMPARE(alarms.size(), alarmsBefore + step.alarms);
    }

    // Silent: the rounds judge 111 → 110 → 100 → 000; the third silent round tells of it.
    QVERIFY(m_sim.send(QStringLiteral("silent %1 on").arg(kA)));
    const QStringList before = m_f.logRows();
    const int alarmsBefore = alarms.size();
    QVERIFY(round(*win));
    QCOMPARE(win->a.history().at(0), quint16(7));
    for (int silent = 1; silent <= 3; ++silent) {
        QVERIFY(silencedReaches(kA, silent));
        QVERIFY(round(*win));
        QCOMPARE(win->a.history().at(0), quint16((7u << silent) & 7u));
        QCOMPARE(state(*win, 0), silent < 3 ? quint8(3) : quint8(2));
    }
    QCOMPARE(m_f.logRows(), before + QStringList{logRow(1, kA, "0x401", 2)});
    QCOMPARE(events(*win, 1),
             QStringList{event(name + QStringLiteral(" - ") + kA, 0x401, 2, stateChange(name))});
    QCOMPARE(alarms.size(), alarmsBefore + 1);
    QCOMPARE(st->Get_Pixmap_Item()->pixmap().size(), pictureSize(2));

    // Staying silent in state 2 keeps the history and tells nothing more.
    QVERIFY(silencedReaches(kA, 4));
    QVERIFY(round(*win));
    QCOMPARE(win->a.history().at(0), quint16(0));
    QCOMPARE(m_f.logRows().size(), before.size() + 1);

    // Back: the complete answer makes it work again; no parameter had a fault to recover from.
    // The next round shifts the answer into the history.
    QVERIFY(silencedReaches(kA, 5));
    QVERIFY(m_sim.send(QStringLiteral("silent %1 off").arg(kA)));
    QVERIFY(round(*win, {0}));
    QCOMPARE(state(*win, 0), quint8(3));
    QCOMPARE(m_f.logRows().size(), before.size() + 1);
    QVERIFY(round(*win, {0}));
    QCOMPARE(win->a.history().at(0), quint16(1));
    QCOMPARE(alarms.size(), alarmsBefore + 1);

    // Off: judged stations wait again, their info labels are emptied.
    monitoring(*win, false);
    QCOMPARE(state(*win, 0), quint8(1));
    QCOMPARE(st->Get_Pixmap_Item()->pixmap().size(), pictureSize(1));
    QCOMPARE(StationLabel::of(st->Get_Info_Item())->text(), QString());
    QCOMPARE(m_f.logRows().last(), logRow(1, QStringLiteral("Опрос"), "0x107", 0));
    QCOMPARE(events(*win, 1), QStringList{event(QStringLiteral("Опрос"), 0x107, 0,
                                                QStringLiteral("Выкл. мониторинг карты"))});
    QVERIFY(!win->a.pollTimer()->isActive());
}

// Stations without SNMP parameters are judged by what echosweep printed: the whole address on a
// line of its own, so x.1.1 is silent while x.1.12 answers.
void TestPolling::echoAnswersMatchWholeAddresses()
{
    QFile answers(m_location.filePath(QStringLiteral("answers")));
    QVERIFY(answers.open(QIODevice::WriteOnly));
    answers.write(kP12.toLatin1() + '\n');
    answers.close();
    const QString one = QStringLiteral("Ретранслятор 1");
    const QString twelve = QStringLiteral("Ретранслятор 12");
    QVERIFY(addMap(QStringLiteral("Эхо"),
                   {station(one, Ping, kP1, 100), station(twelve, Ping, kP12, 300)}));
    auto win = open(QStringLiteral("Эхо"), 2);
    QVERIFY(win);
    QSignalSpy alarms(&win->w, &MainWindow::alarmSounded);

    auto echoDone = [&] { return win->a.echo() && win->a.echo()->finished(); };
    monitoring(*win, true); // starts echosweep, judges nothing
    QVERIFY(QTest::qWaitFor(echoDone, 10000));
    QCOMPARE(state(*win, 0), quint8(1));
    QCOMPARE(state(*win, 1), quint8(1));
    QCOMPARE(m_f.logRows().size(), 1);

    QVERIFY(round(*win));
    QCOMPARE(state(*win, 1), quint8(3));
    QCOMPARE(state(*win, 0), quint8(1));
    QCOMPARE(win->a.history().at(0), quint16(2));
    const QString twelveId = kP12 + QStringLiteral("?pro=") + typeName(Ping);
    QCOMPARE(m_f.logRows().mid(1), QStringList{logRow(1, twelveId, "0x401", 3)});
    QCOMPARE(events(*win, 1), QStringList{event(twelve + QStringLiteral(" - ") + twelveId, 0x401, 3,
                                                stateChange(twelve))});

    QVERIFY(QTest::qWaitFor(echoDone, 10000));
    QVERIFY(round(*win));
    QCOMPARE(state(*win, 0), quint8(2));
    QCOMPARE(state(*win, 1), quint8(3));
    QCOMPARE(m_f.logRows().mid(2), QStringList{logRow(1, kP1, "0x401", 2)});
    QCOMPARE(events(*win, 1),
             QStringList{event(one + QStringLiteral(" - ") + kP1, 0x401, 2, stateChange(one))});
    QCOMPARE(alarms.size(), 1);

    // echosweep got the addresses as arguments, one round each.
    QVERIFY(QTest::qWaitFor(echoDone, 10000));
    QFile calls(m_location.filePath(QStringLiteral("calls")));
    QVERIFY(calls.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString both = kP1 + QLatin1Char(' ') + kP12;
    QCOMPARE(lines, (QStringList{both, both, both}));
    calls.remove();
    QFile::remove(answers.fileName());
}

void TestPolling::errorStatusEndsTheStationsRound_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("tooBig") << 1 << 0
                            << QStringLiteral("Клиент не может поместить отклик в одно сообщение");
    QTest::newRow("noSuchName") << 2 << 1 << QStringLiteral("Несуществующая переменная");
    QTest::newRow("badValue") << 3 << 1 << QStringLiteral("Недопустимое значение");
    QTest::newRow("readOnly") << 4 << 1 << QStringLiteral("Параметр только для чтения");
    QTest::newRow("notWritable") << 17 << 1 << QStringLiteral("Параметр только для чтения");
    QTest::newRow("wrongType") << 7 << 3 << QStringLiteral("Неопознанная ошибка с индексом: 3");
}

void TestPolling::errorStatusEndsTheStationsRound()
{
    QFETCH(int, status);
    QFETCH(int, index);
    QFETCH(QString, text);
    const QString name = QStringLiteral("Станция с ошибкой");
    const QString map = QStringLiteral("Ошибки %1").arg(QTest::currentDataTag());
    QVERIFY(addMap(map, {station(name, Radio, kErr)}));
    auto win = open(map);
    QVERIFY(win);
    QVERIFY(m_sim.send(QStringLiteral("error %1 %2 %3").arg(kErr).arg(status).arg(index)));

    const qint32 before = win->a.requestCounter();
    monitoring(*win, true);
    QVERIFY(QTest::qWaitFor([&] { return m_f.logRows().size() == 2; }, 10000));
    // Its one request, answered.
    const qint32 asked = qint32(quint32(before) + 1);
    QCOMPARE(m_f.logRows().at(1), logRow(0, kErr, "0x004", 2, text));
    QCOMPARE(events(*win, 1),
             QStringList{event(name + QStringLiteral(" - ") + kErr, 0x004, 2, text)});
    // Nothing further is asked, the station stays unjudged and counts as silent next round.
    QCOMPARE(win->a.requestCounter(), asked);
    QCOMPARE(win->a.answered().at(0), quint8(0));
    QCOMPARE(state(*win, 0), quint8(1));
    QVERIFY(round(*win));
    QCOMPARE(win->a.history().at(0), quint16(6));
    QVERIFY(m_sim.send(QStringLiteral("error %1 0").arg(kErr)));
    monitoring(*win, false);
}

// The test plays the agent: a damaged datagram, answers from the wrong port, with a wrong
// request id, with another community, and a second copy of an answer already taken all change
// nothing; two stations on one address each take the answer to their own request.
void TestPolling::repliesAreCheckedBeforeTheyCount()
{
    QUdpSocket agent;
    QVERIFY2(agent.bind(QHostAddress(kFake), 161), qPrintable(agent.errorString()));
    QUdpSocket otherPort;
    QVERIFY(otherPort.bind(QHostAddress(kFake), 0));
    QUdpSocket agent2;
    QVERIFY2(agent2.bind(QHostAddress(kFake2), 161), qPrintable(agent2.errorString()));

    QVERIFY(
        addMap(QStringLiteral("Агент"), {station(QStringLiteral("Первый"), Single, kFake, 100),
                                         station(QStringLiteral("Второй"), Single, kFake, 300),
                                         station(QStringLiteral("Третий"), Single, kFake2, 500)}));
    auto win = open(QStringLiteral("Агент"));
    QVERIFY(win);
    monitoring(*win, true);

    // A request to each station on the shared address, with ids of their own (each asked again
    // while unanswered).
    QMap<qint32, QNetworkDatagram> requests;
    qint32 first = 0;
    qint32 second = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (agent.hasPendingDatagrams()) {
                const QNetworkDatagram d = agent.receiveDatagram();
                qint32 id = 0;
                QString oid;
                if (requestId(d.data(), &id, &oid) && oid == Status)
                    requests.insert(id, d);
            }
            const QVector<quint64> ids = win->a.lastRequestId();
            first = qint32(ids.at(0));
            second = qint32(ids.at(1));
            return first != 0 && second != 0 && requests.contains(first) &&
                   requests.contains(second);
        },
        10000));
    QVERIFY(first != second);
    const QNetworkDatagram toFirst = requests.value(first);
    auto answer = [&](QUdpSocket &from, const QByteArray &bytes) {
        QCOMPARE(from.writeDatagram(bytes, toFirst.senderAddress(), quint16(toFirst.senderPort())),
                 qint64(bytes.size()));
    };

    answer(agent, QByteArray::fromHex("3003020101"));           // cut short
    answer(agent, QByteArray::fromHex("30820fff020101040765")); // a length beyond the datagram
    answer(agent, response(first, Status, 5).left(20));         // a valid start, cut off
    answer(otherPort, response(first, Status, 5));              // not from port 161
    answer(agent, response(first + 1000, Status, 5));           // nobody's request
    answer(agent, response(first, Status, 5, QStringLiteral("public"))); // another community
    answer(agent, response(0, Status, 5)); // id 0: nothing outstanding
    // The answers that count: the first station faulty, the second working.
    answer(agent, response(second, Status, 0));
    answer(agent, response(first, Status, 5));
    QTRY_COMPARE(state(*win, 0), quint8(4));
    QTRY_COMPARE(state(*win, 1), quint8(3));
    QCOMPARE(win->a.currentValues().value(PollEvaluation::valueKey(0, 0)), qint64(5));
    const QStringList rows = m_f.logRows();
    QCOMPARE(rows.mid(1),
             QStringList{logRow(1, oidIdentity(kFake, Status, 5, Single), "0x401", 4)});

    // A second copy of the first station's answer, with another value: its request was answered.
    answer(agent, response(first, Status, 0));
    // The third station's answer comes after it on the same socket.
    QVERIFY(QTest::qWaitFor([&] { return agent2.hasPendingDatagrams(); }, 10000));
    const QNetworkDatagram toThird = agent2.receiveDatagram();
    qint32 third = 0;
    QVERIFY(requestId(toThird.data(), &third));
    agent2.writeDatagram(response(third, Status, 0), toThird.senderAddress(),
                         quint16(toThird.senderPort()));
    QTRY_COMPARE(state(*win, 2), quint8(3));
    QCOMPARE(state(*win, 0), quint8(4));
    QCOMPARE(m_f.logRows(), rows);
    monitoring(*win, false);
}

// A reply that comes after the next round has started, within the period, still counts: for the
// station whose request it answers, never for another one on another address, and an id that was
// never sent counts for nobody. The station is not judged silent meanwhile, even with one silent
// round to no link, and is asked again once its answer is in.
void TestPolling::lateReplyCountsForItsStationOnly()
{
    QUdpSocket agent;
    QVERIFY2(agent.bind(QHostAddress(kFake), 161), qPrintable(agent.errorString()));
    QUdpSocket agent2;
    QVERIFY2(agent2.bind(QHostAddress(kFake2), 161), qPrintable(agent2.errorString()));
    const QString map = QStringLiteral("Опоздание");
    QVERIFY(addMap(map, {station(QStringLiteral("Первый"), Single, kFake, 100),
                         station(QStringLiteral("Второй"), Single, kFake2, 300)}));
    auto win = open(map, 1);
    QVERIFY(win);
    // The requests that reached `socket` since the last look, by id.
    const auto requests = [](QUdpSocket &socket, int atLeast) {
        QMap<qint32, QNetworkDatagram> out;
        // The caller compares what came with what it waits for.
        (void)QTest::qWaitFor(
            [&] {
                while (socket.hasPendingDatagrams()) {
                    const QNetworkDatagram d = socket.receiveDatagram();
                    qint32 id = 0;
                    if (requestId(d.data(), &id))
                        out.insert(id, d);
                }
                return out.size() >= atLeast;
            },
            10000);
        return out;
    };
    monitoring(*win, true);
    const auto first = requests(agent, 1);
    QVERIFY(!first.isEmpty());
    const qint32 late = first.firstKey();
    const QNetworkDatagram lateRequest = first.first();
    auto second = requests(agent2, 1);
    QVERIFY(!second.isEmpty());
    agent2.writeDatagram(response(second.firstKey(), Status, 0), second.first().senderAddress(),
                         quint16(second.first().senderPort()));
    QTRY_COMPARE(win->a.answered().at(1), quint8(1));

    // The next round starts before the first station has answered, within the period.
    win->w.Timer_State_Event();
    // (A request unanswered for a while is asked again under a new id: any of them counts.)
    second = requests(agent2, 1);
    QVERIFY(!second.isEmpty());
    QCOMPARE(win->a.answered().at(1), quint8(0));
    QCOMPARE(state(*win, 0), quint8(1));
    QCOMPARE(win->a.history().at(0), quint16(1));
    const auto answer = [&](QUdpSocket &from, const QByteArray &bytes) {
        QCOMPARE(from.writeDatagram(bytes, lateRequest.senderAddress(),
                                    quint16(lateRequest.senderPort())),
                 qint64(bytes.size()));
    };
    answer(agent2, response(late, Status, 5));        // its id, from the other station
    answer(agent, response(late + 1000, Status, 5));  // an id never sent
    // The second station's answer, which comes after them, is taken once they have been read.
    agent2.writeDatagram(response(second.firstKey(), Status, 0), second.first().senderAddress(),
                         quint16(second.first().senderPort()));
    QTRY_COMPARE(win->a.answered().at(1), quint8(1));
    // They changed nothing; the first station was asked nothing but its question under way,
    // again.
    QCOMPARE(state(*win, 0), quint8(1));
    QCOMPARE(state(*win, 1), quint8(3));
    QCOMPARE(m_f.logRows(), QStringList{logRow(1, map, "0x107", 1)});
    const auto meanwhile = requests(agent, 0);
    const qint32 latest = meanwhile.isEmpty() ? late : meanwhile.lastKey();

    // Its own answer, to the first of its requests: the station is faulty, and asked again at
    // once, under an id it was never asked with.
    answer(agent, response(late, Status, 5));
    QTRY_COMPARE(state(*win, 0), quint8(4));
    QCOMPARE(m_f.logRows().mid(1),
             QStringList{logRow(1, oidIdentity(kFake, Status, 5, Single), "0x401", 4)});
    const auto again = requests(agent, 1);
    QVERIFY(!again.isEmpty());
    QVERIFY(quint32(again.firstKey()) > quint32(latest));
    QCOMPARE(win->a.history().at(0), quint16(1));
    monitoring(*win, false);
}

// A question left unanswered is asked again (here in the first round after switching on) under a
// new id. Its answers then come under both ids, besides one from a host nobody asked and a copy:
// the question counts once, so the next parameter is asked once, the station's values are taken
// once, and it is working with no row logged.
void TestPolling::answersToAQuestionAskedAgainCountOnce()
{
    QUdpSocket agent;
    QVERIFY2(agent.bind(QHostAddress(kFake2), 161), qPrintable(agent.errorString()));
    QUdpSocket stranger;
    QVERIFY2(stranger.bind(QHostAddress(kFake), 161), qPrintable(stranger.errorString()));
    const QString map = QStringLiteral("Повтор");
    QVERIFY(addMap(map, {station(QStringLiteral("Станция П"), Radio, kFake2)}));
    auto win = open(map, 1);
    QVERIFY(win);
    // Every request the agent hears, in order, by OID.
    QMap<QString, QList<qint32>> heard;
    QNetworkDatagram last;
    const auto listen = [&] {
        while (agent.hasPendingDatagrams()) {
            const QNetworkDatagram d = agent.receiveDatagram();
            qint32 id = 0;
            QString oid;
            if (requestId(d.data(), &id, &oid)) {
                heard[oid] << id;
                last = d;
            }
        }
    };
    const auto reply = [&](QUdpSocket &from, qint32 id, const QString &oid, qint64 value) {
        const QByteArray bytes = response(id, oid, value);
        QCOMPARE(from.writeDatagram(bytes, last.senderAddress(), quint16(last.senderPort())),
                 qint64(bytes.size()));
    };
    monitoring(*win, true);
    // The first request goes unanswered until it is asked again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            listen();
            return heard.value(Status).size() >= 2;
        },
        30000));
    const qint32 first = heard.value(Status).at(0);
    const qint32 again = heard.value(Status).at(1);
    QVERIFY(first != again);
    reply(stranger, again, Status, 5); // from a host nobody asked
    reply(agent, first, Status, 0);
    reply(agent, again, Status, 5);    // asked again, answered after the first answer
    reply(agent, first, Status, 5);    // a copy
    // Each further parameter is answered as soon as it is asked.
    const QList<QPair<QString, qint64>> rest{{AlarmWord, 15}, {Mode, 1}};
    for (const auto &parameter : rest) {
        QVERIFY(QTest::qWaitFor(
            [&] {
                listen();
                return !heard.value(parameter.first).isEmpty();
            },
            30000));
        reply(agent, heard.value(parameter.first).constFirst(), parameter.first, parameter.second);
    }
    QTRY_COMPARE(win->a.answered().at(0), quint8(1));
    listen();
    QCOMPARE(heard.value(AlarmWord).size(), 1);
    QCOMPARE(heard.value(Mode).size(), 1);
    QCOMPARE(state(*win, 0), quint8(3));
    QCOMPARE(win->a.paramPosition().at(0), quint64(3));
    QCOMPARE(win->a.currentValues().value(PollEvaluation::valueKey(0, 0)), qint64(0));
    QCOMPARE(m_f.logRows(), QStringList{logRow(1, map, "0x107", 1)});
    monitoring(*win, false);
}

// A schedule that fires while monitoring is on makes the next round ask the extended state
// parameters (where the type has any), and only that round.
void TestPolling::extendedRoundAsksTheExtendedParameters()
{
    QVERIFY(
        addMap(QStringLiteral("Расширенный"), {station(QStringLiteral("Станция Р"), Radio, kExt)}));
    auto win = open(QStringLiteral("Расширенный"));
    QVERIFY(win);

    // With monitoring off the schedule changes nothing.
    Registry::setValue(win->a.settings().group, QStringLiteral("MonAC"), QStringLiteral("2"));
    win->w.RVS_TAC_timeout();
    QCOMPARE(win->a.extendedRound(), quint8(0));
    QCOMPARE(win->a.settings().schedule, QStringLiteral("2"));

    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(3));
    const QStringList before = m_f.logRows();
    win->w.RVS_TAC_timeout();
    QCOMPARE(win->a.extendedRound(), quint8(1));

    // 0x30 under mask 0xF0; the display parameter follows as usual.
    QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 2").arg(kExt, Mode)));
    QVERIFY(round(*win, {0}));
    QCOMPARE(win->a.extendedRound(), quint8(2));
    QCOMPARE(win->a.paramCount().at(0), quint64(2));
    QCOMPARE(state(*win, 0), quint8(4));
    QCOMPARE(StationLabel::of(win->a.map()->Get_Stantion(0)->Get_Info_Item())->text(),
             QStringLiteral("резерв"));
    QCOMPARE(m_f.logRows().mid(before.size()),
             QStringList{logRow(1, oidIdentity(kExt, Extended, 0x30), "0x401", 4)});

    // The round after is a normal one again.
    QVERIFY(round(*win, {0}));
    QCOMPARE(win->a.extendedRound(), quint8(0));
    QCOMPARE(win->a.paramCount().at(0), quint64(3));
    QCOMPARE(state(*win, 0), quint8(3));
    Registry::setValue(win->a.settings().group, QStringLiteral("MonAC"), QString());
    monitoring(*win, false);
}

// Replies that come after their station was taken out of monitoring, or after monitoring was
// switched off, change nothing.
void TestPolling::lateRepliesChangeNothing()
{
    QVERIFY(addMap(QStringLiteral("Поздние"),
                   {station(QStringLiteral("Поздняя 1"), Radio, kLate1, 100),
                    station(QStringLiteral("Поздняя 2"), Radio, kLate2, 300),
                    station(QStringLiteral("Выключенная"), Radio, kA, 500, 1)}));
    auto win = open(QStringLiteral("Поздние"));
    QVERIFY(win);
    QCOMPARE(state(*win, 2), quint8(0));
    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(3));
    QTRY_COMPARE(state(*win, 1), quint8(3));
    QCOMPARE(state(*win, 2), quint8(0)); // excluded: never asked

    for (const QString &a : {kLate1, kLate2}) {
        QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 5").arg(a, Status)));
        QVERIFY(m_sim.send(QStringLiteral("hold %1 on").arg(a)));
    }
    const qint64 held1 = m_sim.counter(kLate1, "held");
    const qint64 held2 = m_sim.counter(kLate2, "held");
    QVERIFY(round(*win));
    QVERIFY(QTest::qWaitFor([&] { return m_sim.counter(kLate2, "held") > held2; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return m_sim.counter(kLate1, "held") > held1; }, 10000));
    const QStringList rows = m_f.logRows();

    // The second station is taken out of monitoring as the station menu does it.
    win->a.map()->Get_Stantion(1)->Set_State(0);
    QVERIFY(m_sim.send(QStringLiteral("hold %1 off").arg(kLate2)));
    monitoring(*win, false);
    QVERIFY(m_sim.send(QStringLiteral("hold %1 off").arg(kLate1)));
    // Both answers have reached the socket and were read from it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_sim.counter(kLate1, "held") == 0 && m_sim.counter(kLate2, "held") == 0 &&
                   !win->a.stationSocket()->hasPendingDatagrams();
        },
        10000));
    QCOMPARE(state(*win, 0), quint8(1));
    QCOMPARE(state(*win, 1), quint8(0));
    QCOMPARE(m_f.logRows(), rows + QStringList{logRow(1, QStringLiteral("Поздние"), "0x107", 0)});
    for (const QString &a : {kLate1, kLate2})
        QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 0").arg(a, Status)));
}

// A type whose parameters belong to no polled group: each round asks its first parameter, and
// any answer makes the station work; coming back from no link is told with "?".
void TestPolling::typeWithoutPolledParametersAsksItsFirst()
{
    const QString name = QStringLiteral("Шлюз");
    QVERIFY(addMap(QStringLiteral("Шлюзы"), {station(name, Bare, kBare)}));
    auto win = open(QStringLiteral("Шлюзы"), 1);
    QVERIFY(win);
    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(3));
    QCOMPARE(win->a.paramCount().at(0), quint64(0));
    QCOMPARE(m_f.logRows().size(), 1);

    QVERIFY(m_sim.send(QStringLiteral("silent %1 on").arg(kBare)));
    const qint64 silenced = m_sim.counter(kBare, "silenced");
    QVERIFY(round(*win));
    QVERIFY(silencedReaches(kBare, silenced + 1));
    QVERIFY(round(*win));
    QCOMPARE(state(*win, 0), quint8(2));
    // The round's request, which goes out on the poller's thread, meets the silent station.
    QVERIFY(silencedReaches(kBare, silenced + 2));
    QVERIFY(m_sim.send(QStringLiteral("silent %1 off").arg(kBare)));
    QVERIFY(round(*win, {0}));
    QCOMPARE(state(*win, 0), quint8(3));
    const QString id = kBare + QStringLiteral("?");
    QCOMPARE(m_f.logRows().mid(1),
             (QStringList{logRow(1, kBare, "0x401", 2), logRow(1, id, "0x401", 3)}));
    QCOMPARE(events(*win, 1),
             QStringList{event(name + QStringLiteral(" - ") + id, 0x401, 3, stateChange(name))});
    monitoring(*win, false);
}

void TestPolling::requestIdsRunRound_data()
{
    QTest::addColumn<qint32>("counter");
    QTest::addColumn<qint32>("first"); // the id of the round's first request
    QTest::newRow("past the largest")
        << std::numeric_limits<qint32>::max() << std::numeric_limits<qint32>::min();
    QTest::newRow("0 is never given") << qint32(-1) << qint32(1);
}

// The request counter runs round without a fault, and never asks with id 0 (which stands for
// "nothing outstanding"): the station's answers to every request still count.
void TestPolling::requestIdsRunRound()
{
    QFETCH(qint32, counter);
    QFETCH(qint32, first);
    const QString map = QStringLiteral("Счётчик %1").arg(QTest::currentDataTag());
    QVERIFY(addMap(map, {station(QStringLiteral("Станция Ч"), Radio, kWrap)}));
    auto win = open(map);
    QVERIFY(win);
    win->a.setRequestCounter(counter);
    monitoring(*win, true);
    QVERIFY(QTest::qWaitFor([&] { return win->a.answered().at(0) == 1; }, 10000));
    QCOMPARE(state(*win, 0), quint8(3));
    const qint64 asked = qint64(win->a.paramCount().at(0));
    QCOMPARE(win->a.requestCounter(), qint32(qint64(first) + asked - 1));
    monitoring(*win, false);
}

// Stations 0 and 256 of a big map keep their values apart: the first is faulty, the other works.
void TestPolling::moreThan256StationsKeepTheirValuesApart()
{
    QVERIFY(addWideMap(QStringLiteral("Большая")));
    QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 5").arg(wideAddress(0), Status)));
    auto win = open(QStringLiteral("Большая"));
    QVERIFY(win);
    monitoring(*win, true);
    for (int i = 0; i < kWideCount; ++i) {
        QVERIFY2(QTest::qWaitFor([&] { return win->a.answered().at(i) == 1; }, 10000),
                 qPrintable(QStringLiteral("station %1 answered=%2 stats %3")
                                .arg(i)
                                .arg(win->a.answered().at(i))
                                .arg(m_sim.command(
                                    "stats " + win->a.map()->Get_Stantion(i)->Get_IP1_Text()))));
    }
    QCOMPARE(state(*win, 0), quint8(4));
    QCOMPARE(state(*win, 256), quint8(3));
    QCOMPARE(state(*win, 257), quint8(3));
    QCOMPARE(win->a.currentValues().value(PollEvaluation::valueKey(0, 0)), qint64(5));
    QCOMPARE(win->a.currentValues().value(PollEvaluation::valueKey(0, 256)), qint64(0));
    QCOMPARE(m_f.logRows().mid(1),
             QStringList{logRow(1, oidIdentity(wideAddress(0), Status, 5, Single), "0x401", 4)});
    QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 0").arg(wideAddress(0), Status)));
    monitoring(*win, false);
}

// Each round starts its requests at another station, and ends them at another: a path that
// drops the tail of a burst (a slow link's full queue) drops other stations' requests each
// round, and no station loses its link for standing at the end of the map.
void TestPolling::roundOrderMovesEveryRound()
{
    QVERIFY(addWideMap(QStringLiteral("Порядок")));
    auto win = open(QStringLiteral("Порядок"));
    QVERIFY(win);
    monitoring(*win, true);
    // No question under way, and every walk's end shown (a station whose end the window has not
    // shown yet is asked once it is, after the round's others).
    const auto nothingUnderWay = [&] {
        const QVector<quint64> &ids = win->a.lastRequestId();
        return win->a.endsWaiting() == 0 &&
               std::all_of(ids.begin(), ids.end(), [](quint64 id) { return id == 0; });
    };
    QSet<int> firsts, lasts;
    for (int round = 0; round < 3; ++round) {
        QVERIFY(QTest::qWaitFor(nothingUnderWay, 10000));
        win->a.periodPassed();
        const QVector<quint64> before = win->a.roundRequestIds();
        win->w.Timer_State_Event();
        // The round's first requests, in the order of their ids, once each station had one.
        QVector<quint64> ids;
        QVERIFY(QTest::qWaitFor(
            [&] {
                ids = win->a.roundRequestIds();
                for (int i = 0; i < ids.size(); ++i) {
                    if (ids.at(i) == before.at(i))
                        return false;
                }
                return true;
            },
            10000));
        int first = -1, last = -1;
        for (int i = 0; i < ids.size(); ++i) {
            if (ids.at(i) == 0)
                continue;
            if (first < 0 || ids.at(i) < ids.at(first))
                first = i;
            if (last < 0 || ids.at(i) > ids.at(last))
                last = i;
        }
        QVERIFY(first >= 0);
        firsts << first;
        lasts << last;
    }
    QCOMPARE(firsts.size(), 3);
    QCOMPARE(lasts.size(), 3);
    monitoring(*win, false);
}

// The socket-error box waits for nobody: one at a time, saying the latest error, and the rounds
// go on under it.
void TestPolling::socketErrorBoxDoesNotStopPolling()
{
    QVERIFY(addMap(QStringLiteral("Сокет"), {station(QStringLiteral("Станция С"), Radio, kA)}));
    auto win = open(QStringLiteral("Сокет"));
    QVERIFY(win);
    win->w.SNMPSocketError(QAbstractSocket::NetworkError);
    win->w.SNMPSocketError(QAbstractSocket::DatagramTooLargeError);
    QList<QMessageBox *> boxes;
    for (QMessageBox *b : win->w.findChildren<QMessageBox *>()) {
        if (b->isVisible())
            boxes << b;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0)->windowTitle(), QStringLiteral("Ошибка сокета"));
    QCOMPARE(boxes.at(0)->text(), QStringLiteral("Код ошибки") +
                                      QString::number(int(QAbstractSocket::DatagramTooLargeError)));
    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(3));
    QVERIFY(boxes.at(0)->isVisible());
    boxes.at(0)->button(QMessageBox::Ok)->click();
    monitoring(*win, false);
}

// The poll timer runs the rounds by itself: an echo-judged station whose scanner is missing
// loses its link after N rounds.
void TestPolling::pollTimerDrivesTheRounds()
{
    QVERIFY(addMap(QStringLiteral("Таймер"), {station(QStringLiteral("Без эха"), Ping, kP1)}));
    auto win = open(QStringLiteral("Таймер"), 2);
    QVERIFY(win);
    QTemporaryDir empty;
    win->a.settings().location = empty.path();
    win->a.settings().pollPeriod = 50;
    QSignalSpy alarms(&win->w, &MainWindow::alarmSounded);
    monitoring(*win, true);
    QVERIFY(win->a.pollTimer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(state(*win, 0), quint8(2), 10000);
    QCOMPARE(alarms.size(), 1);
    monitoring(*win, false);
    QVERIFY(!win->a.pollTimer()->isActive());
}


// A faulty station whose reply carries its fault word in another syntax, without a value, or
// not at all is no answer: it never turns working on it; after the rounds of the settings it has
// no link, as a silent station.
void TestPolling::garbledFaultWordKeepsTheFault_data()
{
    QTest::addColumn<QString>("garble"); // the simulator's command
    QTest::addColumn<QString>("mend");
    QTest::newRow("a text") << QStringLiteral("set %1 %2 OCTET_STRING 0")
                            << QStringLiteral("set %1 %2 INTEGER 5");
    QTest::newRow("no value") << QStringLiteral("set %1 %2 NULL")
                              << QStringLiteral("set %1 %2 INTEGER 5");
    QTest::newRow("no binding") << QStringLiteral("omit %1 %2 on")
                                << QStringLiteral("omit %1 %2 off");
}

void TestPolling::garbledFaultWordKeepsTheFault()
{
    QFETCH(QString, garble);
    QFETCH(QString, mend);
    const QString map = QStringLiteral("Искажение ") + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(addMap(map, {station(QStringLiteral("Станция И"), Single, kGarbled)}));
    // The row leaves the simulated station answering whole, whether it passes or fails, so that
    // a failed row never garbles the rows after it.
    const auto mended = qScopeGuard([&] {
        m_sim.send(QStringLiteral("omit %1 %2 off").arg(kGarbled, Status));
        m_sim.send(QStringLiteral("set %1 %2 INTEGER 5").arg(kGarbled, Status));
    });
    auto win = open(map);
    QVERIFY(win);
    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(4));
    const QStringList faulty = m_f.logRows();

    QVERIFY(m_sim.send(garble.arg(kGarbled, Status)));
    for (int r = 1; r <= 4; ++r) {
        const qint64 answered = m_sim.counter(kGarbled, "answered");
        QVERIFY(round(*win));
        // The reply came and was handled: the station's round is over without its answer.
        QVERIFY(QTest::qWaitFor([&] { return m_sim.counter(kGarbled, "answered") > answered; },
                                10000));
        QVERIFY(QTest::qWaitFor([&] { return win->a.lastRequestId().at(0) == 0; }, 10000));
        QCOMPARE(win->a.answered().at(0), quint8(0));
        QCOMPARE(state(*win, 0), r < 4 ? quint8(4) : quint8(2));
    }
    QCOMPARE(m_f.logRows(), faulty + QStringList{logRow(1, kGarbled, "0x401", 2)});

    // Its fault word whole again: faulty, never working in between.
    QVERIFY(m_sim.send(mend.arg(kGarbled, Status)));
    QVERIFY(round(*win, {0}));
    QCOMPARE(state(*win, 0), quint8(4));
    for (const QString &row : m_f.logRows())
        QVERIFY2(!row.contains(QLatin1String("|0x401|3|")), qPrintable(row));
    monitoring(*win, false);
}

// A round that cannot ask every station within the period (258 stations through a receive buffer
// that holds a reply or two, a period of one second): the next round follows as soon as it has
// asked them all, the operator is told once in the events table and in the log, and every
// station keeps working, round after round.
void TestPolling::roundLongerThanThePeriodIsToldOnce()
{
    const QString map = QStringLiteral("Узкий буфер");
    QVERIFY(addWideMap(map));
    auto win = open(map);
    QVERIFY(win);
    win->a.receiveBuffer() = 1;
    win->a.settings().pollPeriod = 1000;
    monitoring(*win, true);
    // The rounds run by the poll timer.
    qint64 started = win->a.roundStartMs();
    int rounds = 1;
    const auto progress = [&] {
        qint64 answers = rounds;
        for (int i = 0; i < kWideCount; ++i)
            answers += win->a.answered().at(i);
        return answers;
    };
    // A round that fits the period after all (the rounds here take about as long as it) lets
    // the next one that outlasts it be told again: told once for each stretch of such rounds.
    bool told = false;
    int fittedAfterTold = 0;
    QVERIFY2(runEventsWhileProgress(
                 [&] {
                     if (win->a.roundStartMs() != started) {
                         started = win->a.roundStartMs();
                         ++rounds;
                     }
                     fittedAfterTold += told && !win->a.overrunTold();
                     told = win->a.overrunTold();
                     return rounds > 4;
                 },
                 progress, 60000),
             qPrintable(QStringLiteral("%1 rounds").arg(rounds)));
    // Each station answered each of the last three rounds within the period. What would tell
    // why one did not: the replies the socket dropped (each asked again, a few times at most).
    const quint64 drops =
        StationReplyReader::queueOf(int(win->a.stationSocket()->socketDescriptor())).drops;
    monitoring(*win, false);
    QStringList missed;
    for (int i = 0; i < kWideCount; ++i) {
        if (win->a.history().at(i) != 7)
            missed << QStringLiteral("%1:%2").arg(i).arg(win->a.history().at(i));
    }
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("station:history %1; replies dropped: %2")
                                              .arg(missed.join(QLatin1Char(' ')))
                                              .arg(drops)));
    QStringList overruns;
    for (const QString &row : m_f.logRows()) {
        QVERIFY2(!row.contains(QLatin1String("|0x401|2|")), qPrintable(row));
        if (row.contains(QLatin1String("|0x004|3|")))
            overruns << row;
    }
    const EventCatalogue::Texts t = EventCatalogue::describe(map, 0x004, 3, stationTypes());
    QStringList shown, comments;
    for (int r = 0; r < win->table.rowCount(); ++r) {
        const QString comment = win->table.text(r, 4);
        if (comment.startsWith(QStringLiteral("Круг опроса длится дольше периода опроса: ")) &&
            comment.endsWith(QStringLiteral(" с при периоде 1 с"))) {
            shown << QStringList{win->table.text(r, 0), win->table.text(r, 1),
                                 win->table.text(r, 2)}
                         .join(QLatin1Char('|'));
            comments << comment;
        }
    }
    const QString once = QStringList{t.object, t.event, t.value}.join(QLatin1Char('|'));
    QCOMPARE(shown, QStringList(QVector<QString>(1 + fittedAfterTold, once).toList()));
    QStringList logged;
    for (const QString &comment : comments)
        logged << logRow(0, map, "0x004", 3, comment);
    // The table shows the newest first, the log the oldest.
    overruns.sort();
    logged.sort();
    QCOMPARE(overruns, logged);
}

// Replies that come all at once into a socket whose buffer holds only a few are dropped by the
// kernel: the round sees its drop counter rise and asks those stations again, so every station
// answers within the round.
void TestPolling::repliesTheBufferDroppedAreAskedAgain()
{
    QVERIFY(addWideMap(QStringLiteral("Переполнение")));
    auto win = open(QStringLiteral("Переполнение"));
    QVERIFY(win);
    win->a.receiveBuffer() = 1; // the least the kernel grants: room for a reply or two
    // The stations keep their replies until every one has been asked, then send them together.
    const auto released = qScopeGuard([&] { m_sim.send(QStringLiteral("hold * off")); });
    QVERIFY(m_sim.send(QStringLiteral("hold * on")));
    monitoring(*win, true);
    QVERIFY(QTest::qWaitFor([&] { return m_sim.counter(QStringLiteral("*"), "held") >= kWideCount; },
                            60000));
    QVERIFY(m_sim.send(QStringLiteral("hold * off")));
    for (int i = 0; i < kWideCount; ++i) {
        QVERIFY2(QTest::qWaitFor([&] { return win->a.answered().at(i) == 1; }, 30000),
                 qPrintable(QStringLiteral("station %1 never answered").arg(i)));
        QCOMPARE(state(*win, i), quint8(3));
    }
    QVERIFY(StationReplyReader::queueOf(int(win->a.stationSocket()->socketDescriptor())).drops > 0);
    monitoring(*win, false);
}

// A station taken out of monitoring while it was asked, and taken in again, is judged by the
// rounds that ask it afterwards: the round after its inclusion finds it not asked and counts no
// silence against it, even with one silent round to no link.
void TestPolling::stationTakenIntoMonitoringIsJudgedOnceAsked()
{
    const QString map = QStringLiteral("Включение");
    QVERIFY(addMap(map, {station(QStringLiteral("Станция В"), Radio, kIncluded)}));
    auto win = open(map, 1);
    QVERIFY(win);
    const auto answering = qScopeGuard(
        [&] { m_sim.send(QStringLiteral("silent %1 off").arg(kIncluded)); });
    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(3));
    // Asked, and taken out of monitoring before it answers.
    QVERIFY(m_sim.send(QStringLiteral("silent %1 on").arg(kIncluded)));
    const qint64 silenced = m_sim.counter(kIncluded, "silenced");
    QVERIFY(round(*win));
    QVERIFY(silencedReaches(kIncluded, silenced + 1));
    QStantion *st = win->a.map()->Get_Stantion(0);
    win->w.En_Din_Monitoring_Stantion(st, false);
    QVERIFY(round(*win)); // out of monitoring: not asked
    QVERIFY(m_sim.send(QStringLiteral("silent %1 off").arg(kIncluded)));
    win->w.En_Din_Monitoring_Stantion(st, true);
    QCOMPARE(state(*win, 0), quint8(1));
    QVERIFY(round(*win, {0}));
    QCOMPARE(win->a.history().at(0), quint16(1));
    QCOMPARE(state(*win, 0), quint8(3));
    for (const QString &row : m_f.logRows())
        QVERIFY2(!row.contains(QLatin1String("|0x401|2|")), qPrintable(row));
    monitoring(*win, false);
}

// The reply reader tells what a datagram takes of the socket's buffer, the kernel's bookkeeping
// included (more than its own octets, and a small datagram no more than a few KiB), and reads
// every datagram while it measures.
void TestPolling::readerMeasuresWhatADatagramTakes()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    StationReplyReader reader;
    QCOMPARE(reader.datagramOctets(), qint64(0));
    QVERIFY(reader.start(int(receiver.socketDescriptor()), sender.localPort()));
    const QByteArray datagram(60, 'x');
    constexpr int Sent = 20;
    for (int i = 0; i < Sent; ++i)
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, receiver.localPort()),
                 qint64(datagram.size()));
    std::deque<StationReplyReader::Datagram> taken;
    QSignalSpy arrived(&reader, &StationReplyReader::arrived);
    while (taken.size() < size_t(Sent)) {
        reader.take(taken);
        if (taken.size() < size_t(Sent) && arrived.isEmpty())
            QVERIFY(arrived.wait(10000));
        arrived.clear();
    }
    QCOMPARE(taken.size(), size_t(Sent));
    QVERIFY2(reader.datagramOctets() > datagram.size() &&
                 reader.datagramOctets() <= 4 * RoundPacing::ReplyCost,
             qPrintable(QString::number(reader.datagramOctets())));
    reader.stop();
    // A new socket is measured anew.
    QVERIFY(reader.start(int(receiver.socketDescriptor()), sender.localPort()));
    QCOMPARE(reader.datagramOctets(), qint64(0));
    reader.stop();
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"

// Replies are read as they arrive while the round waits for them, not only by the 50 ms timer:
// with the timer stopped, a station's three requests, each sent after the previous reply, are
// all answered and the station gets its state.
void TestPolling::repliesAreReadAsTheyArrive()
{
    QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 5").arg(kA, Status)));
    QVERIFY(addMap(QStringLiteral("Без таймера"),
                   {station(QStringLiteral("Станция Т"), Radio, kA)}));
    auto win = open(QStringLiteral("Без таймера"));
    QVERIFY(win);
    win->a.socketTimer()->stop();
    monitoring(*win, true);
    QTRY_COMPARE(state(*win, 0), quint8(4));
    QCOMPARE(win->a.answered().at(0), quint8(1));
    QVERIFY(!win->a.socketTimer()->isActive());
    monitoring(*win, false);
    QVERIFY(m_sim.send(QStringLiteral("set %1 %2 INTEGER 0").arg(kA, Status)));
}
