#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EchoProbe.h"
#include "PollEvaluation.h"
#include "StationLabel.h"
#include "StationReplyReader.h"
#include "StationRequestBatch.h"

#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"
#include "snmp/ProSNMP.h"
#include "widgets/ExchangeQuestion.h"

#include <QApplication>
#include <QGraphicsTextItem>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSettings>
#include <QSound>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <deque>

using PollEvaluation::PollList;

namespace {

const QString kStateChange = QStringLiteral("Изменение состояния '");
// Requests that wait at most for the replies at hand to be handled.
constexpr size_t kLargestBatch = 64;
// The largest datagram UDP carries.
constexpr int kLargestDatagram = 65536;
// How often a station is asked again in one round because its reply may have been dropped, and
// how often each of its questions because its request or reply may have been lost on the way (a
// lossy link loses the second try as it lost the first, now and then).
constexpr int kMostAskedAgain = 3;
constexpr int kMostAskedUnanswered = 2;
// The longest the pace timer keeps the window's thread for the stations that fell silent.
constexpr qint64 LongestSliceMs = 50;

// The request ids of the station arrays are the 32-bit counter values, zero-extended.
quint64 requestKey(qint32 requestId)
{
    return quint64(quint32(requestId));
}

// The counter runs round after 2^32 requests, which a big map reaches within months. 0 would
// read as "nothing outstanding" and its answer be dropped, so it is never given.
qint32 nextRequestId(qint32 counter)
{
    const quint32 next = quint32(counter) + 1;
    return qint32(next == 0 ? 1 : next);
}

} // namespace

// ---- Polling rounds ----

void MainWindow::pollPeriodEnded()
{
    // A round that has not asked every station yet is followed by the next one as soon as it
    // has: the stations it still owes a request would otherwise be passed over.
    if (m_roundSending && m_monitoring && m_mapOpen) {
        if (m_pollTimer)
            m_pollTimer->stop();
        m_roundDue = true;
        return;
    }
    Timer_State_Event();
}

void MainWindow::replaceStationSocket()
{
    // The reader is made before the first socket, so that it is also destroyed before any
    // socket is closed; it stops reading a socket before that socket goes.
    if (!m_replyReader) {
        m_replyReader = new StationReplyReader(this);
        connect(m_replyReader, &StationReplyReader::arrived, this,
                &MainWindow::SNMPSocketReadyRead, Qt::QueuedConnection);
    }
    m_replyReader->stop();
    m_requestBatch.clear(); // asked on the old socket, whose answers nobody takes now
    m_pacing.clear();
    // The old socket may be the sender of the signal whose slot opened a box this runs under,
    // so it goes once control is back in the event loop.
    if (SNMP_Socket) {
        SNMP_Socket->disconnect(this);
        SNMP_Socket->deleteLater();
    }
    SNMP_Socket = new QUdpSocket(this);
    m_socketBound = SNMP_Socket->bind(QHostAddress(QHostAddress::AnyIPv4), m_roundPort);
    if (!m_socketBound)
        return;
    // Room for the answers that arrive while the window is busy elsewhere (painting, the
    // database). The kernel may grant less: the replies are read as they come.
    SNMP_Socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_receiveBuffer);
    m_pacing.start(
        SNMP_Socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt(),
        m_settings.pollPeriod, RoundPacing::clockMs());
    connect(SNMP_Socket, &QAbstractSocket::errorOccurred, this, &MainWindow::SNMPSocketError);
    m_replyReader->start(int(SNMP_Socket->socketDescriptor()), SNMP_Port);
}

void MainWindow::Timer_State_Event()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    m_roundDue = false;
    // A round only runs for an open map under monitoring: a timer left running by a map that was
    // closed meanwhile must not judge the stations of the next map while monitoring is off.
    if (!m_mapOpen || !m_map || !m_monitoring) {
        m_roundSending = false;
        if (m_echo)
            m_echo->endAll();
        return;
    }

    // The rounds keep the period's beat: the next one starts a period after this one, whatever
    // this one's stations take to answer (a round that has not asked every station by then is
    // followed by the next as soon as it has).
    const qint64 now = RoundPacing::clockMs();
    if (m_pollTimer) {
        m_pollTimer->setTimerType(Qt::PreciseTimer);
        m_pollTimer->start(m_settings.pollPeriod);
    }
    m_extendedRound = m_extendedRound == 1 ? 2 : 0;

    // The station socket lives as long as monitoring is on: a reply that comes within the
    // period is taken also after the round that asked for it has passed, and the request ids
    // tell a late reply from a current one. A socket that could not be bound is tried again.
    if (!SNMP_Socket || !m_socketBound)
        replaceStationSocket();
    // The first requests the last round could not send yet are this round's now; what waits to
    // be asked again stays.
    m_waitingStations.erase(std::remove_if(m_waitingStations.begin(), m_waitingStations.end(),
                                           [](const WaitingStation &w) { return w.requestId == 0; }),
                            m_waitingStations.end());
    m_askedAgain.clear();
    m_askedUnanswered.clear();
    m_pacing.newRound();
    for (auto &lists : m_pollLists)
        lists.clear(); // the types may have changed since the last round
    m_statePictures.clear();
    // The last round asked every station within the period.
    if (!m_roundSending && m_lastAskingMs <= m_settings.pollPeriod)
        m_overrunTold = false;
    m_roundStartMs = now;
    m_lastSendMs = now;

    // The answers echosweep has printed since the last round.
    slotDataOnStdout();

    QStringList echoAddresses;
    const bool extended = m_extendedRound == 2;
    const int count = qMin(m_map->Stantion_Count(), m_history.size());
    const quint16 mask = m_settings.silentMask;
    if (m_asked.size() < count)
        m_asked.resize(count); // stations not asked yet
    while (m_heard.size() < count)
        m_heard.append(2);
    const size_t firstNew = m_waitingStations.size();
    for (int i = 0; i < count; ++i) {
        QStantion &station = *m_map->Get_Stantion(i);
        StationPrototype *type = prototypeOf(station);
        const bool asked = m_asked[i];
        m_asked[i] = 0;
        if (station.Get_State() == 0 || !type) {
            // Taken out of monitoring: what it was asked is answered for nobody.
            endWalk(i, false);
            continue;
        }
        const QString address = station.Get_IP1_Text();

        if (type->Parameter_Count() == 0) {
            // Judged by echo alone.
            if (m_answered[i]) {
                m_answered[i] = 0;
            } else if (m_echo && m_echo->answered(address)) {
                m_history[i] = quint16((m_history[i] * 2 + 1) & mask);
                if (station.Get_State() != 3) {
                    stationStateEvent(
                        station, 1, address + QStringLiteral("?pro=") + type->Get_Name(), 0x401, 3);
                    showStationState(i, 3, false);
                }
            } else if (station.Get_State() != 2) {
                m_history[i] = quint16((m_history[i] * 2) & mask);
                if (m_history[i] == 0) {
                    stationStateEvent(station, 1, address, 0x401, 2);
                    showStationState(i, 2, true);
                }
            }
            echoAddresses << address;
            continue;
        }

        // A station still answering the questions of an earlier round (its replies take most of
        // a period, or it has many parameters) is judged when that ends, and asked again then:
        // it is not silent for being slow, and it waits for nobody else.
        if (m_lastRequestId[i] != 0) {
            m_owed[i] = 1;
            continue;
        }
        if (m_answered[i])
            judgeStation(i, station, *type, true);
        else if (asked)
            judgeStation(i, station, *type, false);
        // A station that was not asked in the last round (taken into monitoring during it) has
        // said nothing either way: it is judged by the rounds that ask it.
        startWalk(i, *type, extended);
    }
    // Each round starts its requests at another station, far from the last round's start: a
    // path that drops the tail of a burst then drops other stations' requests each round, and
    // no station loses its link for standing at the end of the map.
    const size_t asking = m_waitingStations.size() - firstNew;
    if (asking > 1) {
        ++m_roundSerial;
        const size_t shift = size_t(quint64(m_roundSerial) * quint64(asking) * 5 / 8 % asking);
        std::rotate(m_waitingStations.begin() + qint64(firstNew),
                    m_waitingStations.begin() + qint64(firstNew + shift), m_waitingStations.end());
    }
    m_roundSending = true;
    askWaitingStations();

    Start_Ping_Check(echoAddresses, false);
}

void MainWindow::judgeStation(int index, QStantion &station, StationPrototype &type, bool answered)
{
    const quint16 mask = m_settings.silentMask;
    m_answered[index] = 0;
    if (answered) {
        m_history[index] = quint16((m_history[index] * 2 + 1) & mask);
        return;
    }
    if (station.Get_State() != 2) {
        m_history[index] = quint16((m_history[index] * 2) & mask);
        if (m_history[index] == 0) {
            stationStateEvent(station, 1, station.Get_IP1_Text(), 0x401, 2);
            showStationState(index, 2, true);
        }
    }
    setStationPicture(station, type);
}

void MainWindow::startWalk(int index, const StationPrototype &type, bool extended)
{
    m_walkExtended[index] = extended ? 1 : 0;
    m_paramCount[index] = quint64(pollListOf(type, extended)->count());
    m_answered[index] = 0;
    m_paramPosition[index] = 0;
    m_owed[index] = 0;
    m_waitingStations.push_back({index, 0});
}

void MainWindow::endWalk(int index, bool answered)
{
    if (index >= m_lastRequestId.size())
        return;
    const bool underWay = m_lastRequestId[index] != 0;
    m_lastRequestId[index] = 0;
    if (underWay && index < m_heard.size())
        m_heard[index] = answered ? 1 : 0;
    ++m_askSerial[index]; // its requests are answered for nobody now
    if (!underWay || !m_owed[index] || !m_map || index >= m_map->Stantion_Count())
        return;
    // The round that passed it over judges it now, and asks it.
    QStantion &station = *m_map->Get_Stantion(index);
    StationPrototype *type = prototypeOf(station);
    if (!type || station.Get_State() == 0) {
        m_owed[index] = 0;
        return;
    }
    judgeStation(index, station, *type, answered);
    startWalk(index, *type, m_extendedRound == 2);
}

bool MainWindow::expireWalks(qint64 nowMs, qint64 sliceMs)
{
    const qint64 wait = m_settings.pollPeriod;
    const qint64 until = sliceMs >= 0 ? RoundPacing::clockMs() + sliceMs : -1;
    while (!m_awaited.empty() && nowMs - m_awaited.front().sentMs >= wait) {
        // A part of the network fallen silent at once is told in slices: the window answers
        // between them.
        if (until >= 0 && RoundPacing::clockMs() >= until)
            return false;
        const Awaited a = m_awaited.front();
        m_awaited.pop_front();
        const auto it = m_requestOwner.constFind(a.requestId);
        if (it != m_requestOwner.constEnd() && it->serial == a.serial)
            m_requestOwner.erase(it);
        // The station's question has waited a whole period unanswered (a request asked again
        // for it waits no longer than the first): it is silent.
        const int i = a.station;
        if (i < m_askSerial.size() && m_askSerial[i] == a.serial && m_lastRequestId[i] != 0 &&
            nowMs - m_askedAtMs[i] >= wait)
            endWalk(i, false);
    }
    return true;
}

qint32 MainWindow::takeRequestId()
{
    SNMP_Request_Counter = nextRequestId(SNMP_Request_Counter);
    return SNMP_Request_Counter;
}

void MainWindow::askWaitingStations()
{
    if (m_waitingStations.empty()) {
        roundSent();
        schedulePace();
        return;
    }
    const qint64 now = RoundPacing::clockMs();
    // Without a bound socket no reply is read, so nothing could be lost: all go at once.
    int room = m_socketBound ? m_pacing.room(now, socketQueue(now)) : int(m_waitingStations.size());
    // Whatever holds the replies unread, the round goes on: a request at least every while.
    if (room <= 0 && now - m_lastSendMs >= RoundPacing::LongestPauseMs)
        room = 1;
    const BatchedSends batched(*this);
    bool asked = false;
    while (!m_waitingStations.empty() && room > 0) {
        const WaitingStation waiting = m_waitingStations.front();
        m_waitingStations.pop_front();
        const int i = waiting.station;
        if (!m_map || i >= m_map->Stantion_Count() || i >= m_lastRequestId.size() ||
            i >= m_asked.size())
            continue;
        // Asked again only while the request it replaces is still the station's latest; asked
        // first only while no question of it is under way.
        if (m_lastRequestId[i] != waiting.requestId)
            continue;
        QStantion &station = *m_map->Get_Stantion(i);
        StationPrototype *type = prototypeOf(station);
        if (station.Get_State() == 0 || !type)
            continue;
        const auto list = pollListOf(*type, m_walkExtended[i]);
        const quint64 position = m_paramPosition[i];
        askStationParameter(i,
                            position < quint64(list->count()) ? list->at(int(position))
                                                              : type->Copy_Parameter(QString()),
                            waiting.requestId != 0 && !waiting.next);
        m_asked[i] = 1;
        m_lastSendMs = now;
        --room;
        asked = true;
    }
    if (asked && m_socketBound)
        connect(SNMP_Socket, &QUdpSocket::readyRead, this, &MainWindow::SNMPSocketReadyRead,
                Qt::UniqueConnection);
    if (m_waitingStations.empty())
        roundSent();
    schedulePace();
}

qint64 MainWindow::socketQueue(qint64 nowMs)
{
    if (!SNMP_Socket || !m_socketBound)
        return 0;
    const StationReplyReader::Queue queue =
        StationReplyReader::queueOf(int(SNMP_Socket->socketDescriptor()));
    m_pacing.dropCount(queue.drops, nowMs);
    return queue.waitingOctets;
}

void MainWindow::schedulePace()
{
    if (!m_monitoring || !m_mapOpen)
        return;
    const qint64 now = RoundPacing::clockMs();
    qint64 next = m_pacing.lostWaiting() ? now : m_pacing.nextOverdue();
    if (!m_awaited.empty()) {
        const qint64 expiry = m_awaited.front().sentMs + m_settings.pollPeriod;
        next = next >= 0 ? qMin(next, expiry) : expiry;
    }
    if (!m_waitingStations.empty()) {
        // More may go once the oldest request of the burst leaves it, or once the reader has
        // taken the replies that wait (each reply taken looks again, too).
        const qint64 room = m_pacing.nextRoom(now);
        const qint64 soon = room >= 0 ? room : now + RoundPacing::ShortestBurstMs;
        next = next >= 0 ? qMin(next, soon) : soon;
    }
    if (next < 0)
        return;
    if (!m_paceTimer) {
        m_paceTimer = new QTimer(this);
        m_paceTimer->setSingleShot(true);
        m_paceTimer->setTimerType(Qt::PreciseTimer);
        connect(m_paceTimer, &QTimer::timeout, this, &MainWindow::paceRound);
    }
    // Set again only when it is to come sooner: every reply taken looks here.
    next = qBound<qint64>(now + 1, next + 1, now + RoundPacing::LongestPauseMs);
    if (m_paceTimer->isActive() && m_paceDueMs <= next)
        return;
    m_paceDueMs = next;
    m_paceTimer->start(int(next - now));
}

void MainWindow::paceRound()
{
    if (!m_mapOpen || !m_map || !m_monitoring)
        return;
    // A reply that reached the socket in time counts, also when it waits there unhandled.
    SNMPSocketReadyRead();
    const qint64 now = RoundPacing::clockMs();
    socketQueue(now); // drops seen before the requests they may have hit are given up
    QVector<quint32> unanswered;
    const QVector<quint32> dropped = m_pacing.overdue(now, &unanswered);
    // A reply the full buffer may have dropped: the station is asked again (a few times at
    // most, as a silent station's request is among them). A station that answered its last
    // question (or was not asked before) and is unanswered now may have lost its request or
    // reply on the way: it is asked again too, twice at most, apart from the drops.
    for (const bool mayBeDropped : {true, false}) {
        for (const quint32 id : mayBeDropped ? dropped : unanswered) {
            const auto owner = m_requestOwner.constFind(id);
            if (owner == m_requestOwner.constEnd())
                continue;
            const int i = owner->station;
            if (i < 0 || i >= m_lastRequestId.size() || m_lastRequestId[i] != id)
                continue;
            int &again = mayBeDropped ? m_askedAgain[i] : m_askedUnanswered[i];
            if (again >= (mayBeDropped ? kMostAskedAgain : kMostAskedUnanswered))
                continue;
            ++again;
            m_waitingStations.push_front({i, id});
        }
    }
    expireWalks(now, LongestSliceMs);
    askWaitingStations();
}

void MainWindow::roundSent()
{
    if (!m_roundSending)
        return;
    m_roundSending = false;
    const qint64 now = RoundPacing::clockMs();
    m_lastAskingMs = now - m_roundStartMs;
    if (!m_roundDue)
        return;
    // The period ended before the round had asked every station: the next round follows at
    // once. The operator is told once, until a round fits again; its stations are judged by what
    // they answered, never by the time the round took.
    if (!m_overrunTold && m_map) {
        m_overrunTold = true;
        const QString text =
            QStringLiteral("Круг опроса длится дольше периода опроса: %1 с при периоде %2 с")
                .arg((m_lastAskingMs + 999) / 1000)
                .arg((m_settings.pollPeriod + 999) / 1000);
        // Every event the table shows is in the log as well.
        if (m_logger)
            m_logger->Post_Event(0, m_map->Get_Name(), 0x004, 3, text);
        Add_Event(0, m_map->Get_Name(), 0x004, 3, text);
    }
    if (m_pollTimer)
        m_pollTimer->start(0);
}

void MainWindow::askStationParameter(int index, const OIDPrototipe &parameter, bool again)
{
    const qint32 id = takeRequestId();
    const qint64 now = RoundPacing::clockMs();
    if (!again) {
        // A new question: answers to the station's earlier ones count no more. It may be asked
        // again as often as the last one: a lossy link loses each parameter's request alike,
        // and a count for the whole walk left a station of four parameters without its values
        // three times as often.
        ++m_askSerial[index];
        m_askedAtMs[index] = now;
        m_askedUnanswered.remove(index);
    }
    m_lastRequestId[index] = quint64(quint32(id));
    m_requestOwner.insert(quint32(id), {index, m_askSerial[index]});
    m_awaited.push_back({quint32(id), index, m_askSerial[index], now});
    // A station that answered its last question (or this one's earlier parameters) probes the
    // path. A request asked again is asked again when unanswered (within its count), but tells
    // nothing more of the path's rate. A station not heard from since monitoring began is no
    // probe: it may be silent, and a silent station is asked once a round.
    using Probe = RoundPacing::Probe;
    Probe probe = Probe::None;
    if (again)
        probe = Probe::Unknown;
    else if (m_paramPosition[index] > 0 || (index < m_heard.size() && m_heard[index] == 1))
        probe = Probe::Answered;
    m_pacing.sent(quint32(id), now, probe);
    m_requestBatch.add(ProSNMP::Build_Get_Request(PollEvaluation::askedOid(parameter),
                                                  parameter.Get_Community(), id, 1),
                       m_map->Get_Stantion(index)->Get_IP1(), SNMP_Port);
    if (m_batchingSends == 0)
        sendBatchedRequests();
}

void MainWindow::sendBatchedRequests()
{
    m_requestBatch.send(SNMP_Socket);
}

MainWindow::BatchedSends::BatchedSends(MainWindow &window) : m_window(window)
{
    ++m_window.m_batchingSends;
}

MainWindow::BatchedSends::~BatchedSends()
{
    if (--m_window.m_batchingSends == 0)
        m_window.sendBatchedRequests();
}

void MainWindow::Change_State_Monitoring(bool on)
{
    if (!m_mapOpen || !m_map)
        return;
    m_monitoring = on;
    const int count = qMin(m_map->Stantion_Count(), m_history.size());

    forgetRequests();
    if (on) {
        for (int i = 0; i < count; ++i) {
            m_answered[i] = 1;
            m_paramPosition[i] = 0;
            m_paramCount[i] = 0;
            m_history[i] = m_settings.silentMask;
        }
        m_asked.fill(0, count);
        m_heard.fill(2, count);
        m_overrunTold = false;
        m_roundSending = false;
        m_lastAskingMs = 0;
        // A fresh socket with the receive buffer of the moment; what the last one still held
        // was asked before monitoring went off.
        replaceStationSocket();
        logEvent(1, m_map->Get_Name(), 0x107, 1, QString());
        Add_Event(1, m_map->Get_Name(), 0x107, 1, QStringLiteral("Вкл. мониторинг карты"));
        for (int i = 0; i < m_map->Stantion_Count(); ++i) {
            const QStantion *station = m_map->Get_Stantion(i);
            if (station->Get_State() > 0 && station->Get_Pixmap_Item() &&
                station->Get_Pixmap_Item()->isSelected()) {
                on_lstRVS_itemSelectionChanged();
                break;
            }
        }
        // The round starts the poll timer.
        Timer_State_Event();
        return;
    }

    if (m_echo && !m_echo->finished())
        slotProcFinished();
    if (m_pollTimer)
        m_pollTimer->stop();
    m_pacing.clear();
    m_roundSending = false;
    m_roundDue = false;
    if (m_paceTimer)
        m_paceTimer->stop();
    logEvent(1, m_map->Get_Name(), 0x107, 0, QString());
    Add_Event(1, m_map->Get_Name(), 0x107, 0, QStringLiteral("Выкл. мониторинг карты"));
    for (int i = 0; i < m_map->Stantion_Count(); ++i) {
        QStantion &station = *m_map->Get_Stantion(i);
        if (station.Get_Dis_Monitor() != 0 || !prototypeOf(station))
            continue;
        if (station.Get_State() > 0)
            showStationState(i, 1, false);
        if (station.Get_Info_Item())
            StationLabel::setText(station.Get_Info_Item(), QString());
    }
}

// ---- Extended rounds ----

void MainWindow::RVS_TAC_timeout()
{
    if (m_tacTimer)
        m_tacTimer->stop();
    const auto group = Registry::openGroup(m_settings.group);
    m_settings.schedule = group->value(QStringLiteral("MonAC")).toString();
    if (m_mapOpen && m_monitoring)
        m_extendedRound = 1;
    const qint64 delay = Start_TAC_Timer();
    if (delay > 0 && m_tacTimer)
        m_tacTimer->start(int(delay));
}

qint64 MainWindow::Start_TAC_Timer()
{
    return PollEvaluation::extendedRoundDelay(m_settings.schedule, QTime::currentTime());
}

// ---- Echo probe ----

void MainWindow::Start_Ping_Check(const QStringList &addresses, bool wait)
{
    if (!m_echo) {
        if (addresses.isEmpty())
            return;
        m_echo = new EchoProbe(this);
    }
    m_echo->start(InstallPaths::program(m_settings.location, QStringLiteral("echosweep")),
                  addresses, m_settings.location);
    while (wait && !m_echo->finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MainWindow::slotDataOnStdout()
{
    if (m_echo)
        m_echo->readOutput();
}

void MainWindow::slotProcFinished()
{
    if (m_echo)
        m_echo->endAll();
}

// ---- SNMP replies ----

void MainWindow::p_SNMP_Timer_Event()
{
    if (m_snmpTimer)
        m_snmpTimer->stop();
    SNMPSocketReadyRead();
    if (m_snmpTimer)
        m_snmpTimer->start(m_snmpInterval);
}

void MainWindow::SNMPSocketReadyRead()
{
    if (!SNMP_Socket)
        return;
    // The socket-error box belongs to the round's start only. The socket stays connected to
    // this handler while anyone waits for a reply: read only every 50 ms, a big map's replies
    // would overrun the socket's buffer and be lost.
    disconnect(SNMP_Socket, &QAbstractSocket::errorOccurred, this, &MainWindow::SNMPSocketError);
    if (!m_socketBound) {
        SNMP_Socket->disconnect(this);
        return;
    }

    // The parameter window's retry box runs an event loop of its own, in which a round may
    // replace the socket and this handler run again: reading stops with the socket it started
    // on, and each run works off a queue of its own. The datagram buffer is shared: it is
    // copied out before anything else runs.
    const QPointer<QUdpSocket> socket = SNMP_Socket;
    static char buffer[kLargestDatagram];
    using Datagram = StationReplyReader::Datagram;
    std::deque<Datagram> queue;
    // What waits moves to the queue: what the round's reader has read, or, from a socket that no
    // reader reads, what waits in the socket, one system call per datagram (the one that finds
    // none ends it). Handling a reply asks the station's next parameter, so the replies keep
    // coming while the queue is worked off: the queue is refilled after each reply.
    const bool readerReads = m_replyReader && m_replyReader->running();
    auto drain = [&] {
        if (readerReads) {
            if (socket && socket == SNMP_Socket)
                m_replyReader->take(queue);
            return;
        }
        while (socket && socket == SNMP_Socket) {
            QHostAddress from;
            quint16 port = 0;
            const qint64 size = socket->readDatagram(buffer, sizeof buffer, &from, &port);
            if (size < 0)
                return;
            if (port != SNMP_Port)
                continue;
            bool ipv4 = false;
            const quint32 sender = from.toIPv4Address(&ipv4);
            if (!ipv4)
                continue;
            // The map holds addresses with the first octet in the lowest byte.
            queue.push_back(
                {QByteArray(buffer, int(size)), qbswap(sender), RoundPacing::clockMs(), 0});
        }
    };
    // The next requests the replies call for go out together once the replies at hand are
    // handled, before the handler looks for more.
    const BatchedSends batched(*this);
    drain();
    if (readerReads)
        m_pacing.replySize(m_replyReader->datagramOctets());
    // Replies the buffer dropped meanwhile are asked for again.
    socketQueue(RoundPacing::clockMs());
    while (!queue.empty() && socket && socket == SNMP_Socket) {
        const Datagram d = std::move(queue.front());
        queue.pop_front();
        // Told as of the reader's taking it: the window may come to a lump of them long after,
        // and timed by its own clock they would seem to have reached the socket bunched.
        m_pacing.unread(d.unreadMs, d.arrivedMs + d.unreadMs);
        m_replyArrivedMs = d.arrivedMs;
        takeStationDatagram(d.octets, d.sender);
        m_replyArrivedMs = -1;
        askWaitingStations();
        if (queue.empty() || m_requestBatch.size() >= kLargestBatch)
            sendBatchedRequests();
        drain();
    }
    if (socket && socket == SNMP_Socket && !awaitingReplies())
        disconnect(socket, &QUdpSocket::readyRead, this, &MainWindow::SNMPSocketReadyRead);
    if (socket && socket == SNMP_Socket)
        schedulePace();
}

bool MainWindow::awaitingReplies() const
{
    return !m_requestOwner.isEmpty() || !m_waitingStations.empty() || MenuForm_Request_Id != 0;
}

void MainWindow::forgetRequests()
{
    // No station takes a reply to what it was asked before.
    m_requestOwner.clear();
    m_awaited.clear();
    m_waitingStations.clear();
    m_lastRequestId.fill(0);
    m_owed.fill(0);
    for (quint32 &serial : m_askSerial)
        ++serial;
}

int MainWindow::requestOwner(quint32 requestId, quint32 sender) const
{
    // A station takes the answer to a question it still waits for (the request asked, or one
    // asked again for it), from its own address, and only while it is monitored: a reply after
    // its question was answered or waited a whole period, after it was taken out of monitoring
    // or after monitoring was switched off changes nothing.
    if (requestId == 0 || !m_monitoring)
        return -1;
    const auto it = m_requestOwner.constFind(requestId);
    if (it == m_requestOwner.constEnd())
        return -1;
    const int index = it->station;
    if (index >= m_lastRequestId.size() || index >= m_map->Stantion_Count() ||
        m_lastRequestId[index] == 0 || m_askSerial[index] != it->serial)
        return -1;
    const QStantion &station = *m_map->Get_Stantion(index);
    if (station.Get_IP1() != sender || station.Get_State() == 0)
        return -1;
    return index;
}

bool MainWindow::takeStationDatagram(const QByteArray &datagram, quint32 sender)
{
    if (!m_mapOpen || !m_map)
        return false;
    qint32 id = 0;
    if (!ProSNMP::Peek_Request_Id(datagram, id))
        return false; // no reply that anyone could take

    // Request ids are never given twice, so at most one station waits for this one.
    const int owner = requestOwner(quint32(id), sender);
    if (owner >= 0) {
        if (StationPrototype *type = prototypeOf(*m_map->Get_Stantion(owner))) {
            ProSNMP reply;
            const int result = reply.Parse_Get_Response(datagram, *type, 1);
            if (reply.Get_Error_Status() == 0 && result > 0)
                return false;
            // It tells how long the station's replies take.
            m_pacing.replied(quint32(id),
                             m_replyArrivedMs >= 0 ? m_replyArrivedMs : RoundPacing::clockMs());
            if (reply.Get_Error_Status() != 0) {
                snmpErrorStatus(owner, reply, true, false);
                return true;
            }
            stationReply(owner, *type, reply);
            return true;
        }
    }
    if (MenuForm_Request_Id == 0 || requestKey(id) != requestKey(MenuForm_Request_Id))
        return false;

    // The parameter window takes only its own station's answers.
    QStantion *station = menuFormStation();
    if (!station || station->Get_IP1() != sender)
        return false;
    StationPrototype *type = prototypeOf(*station);
    if (!type)
        return false;
    ProSNMP reply;
    const int result = reply.Parse_Get_Response(datagram, *type, 1);
    if (reply.Get_Error_Status() != 0) {
        snmpErrorStatus(m_menuFormStation, reply, false, true);
        return true;
    }
    if (result > 0)
        return false;
    const bool setMode = MenuForm_Set_Mode;
    const int position = setMode ? MenuForm_Set_Index : MenuForm_Index;
    if (position >= 0 && position < MenuForm_Params.size() &&
        reply.Get_Community() == MenuForm_Params.at(position).Get_Community()) {
        Apply_SNMP_MenuForm_Packet(&reply);
        return true;
    }
    return false;
}

void MainWindow::snmpErrorStatus(int index, ProSNMP &reply, bool forStation, bool forWindow)
{
    QStantion &station = *m_map->Get_Stantion(index);
    const QString text =
        PollEvaluation::errorStatusText(reply.Get_Error_Status(), reply.Get_Error_Index());
    const QString address = station.Get_IP1_Text();
    // Handed to the log's own thread: a reply never waits for the database.
    if (m_logger)
        m_logger->Post_Event(0, address, 0x004, 2, text);
    Add_Event(0, station.Get_Name() + QStringLiteral(" - ") + address, 0x004, 2, text);

    if (forStation) {
        // The station's question ends here unanswered: it counts as silent.
        endWalk(index, false);
    }
    if (!forWindow)
        return;

    if (MenuForm_Timer)
        MenuForm_Timer->stop();
    // A refused write is reported as what it is, whatever the operator answers.
    if (MenuForm_Set_Mode && m_menuFormWriting) {
        m_menuFormWriting = false;
        reportMenuFormWrite(3, text);
    }
    if (MenuForm_Skip_All) {
        if (MenuForm_Set_Mode) {
            menuFormNotSet(text);
            Break_SET_Message_MenuForm();
        }
        MenuForm_Answered = true;
        MenuFormTimer_Event();
        return;
    }
    const int position = MenuForm_Set_Mode ? MenuForm_Set_Index : MenuForm_Index;
    QString name;
    if (position >= 0 && position < MenuForm_Params.size()) {
        const OIDPrototipe &parameter = MenuForm_Params.at(position);
        name = parameter.Get_Text(parameter.Get_Key() + 1);
    }
    // Asked without a modal loop: this runs inside the station socket's reader, and a box that
    // waited here would stop the polling of the whole map until it is answered.
    ExchangeQuestion::askLater(
        this, QStringLiteral("Ошибка snmp сообщения"),
        QStringLiteral("Параметры:") + QStringLiteral(" [") + name + QStringLiteral("]"), text,
        [this, text](int answer) {
        switch (answer) {
        case QMessageBox::Retry:
            MenuForm_Answered = false;
            MenuFormTimer_Event();
            break;
        case QMessageBox::Ignore:
            if (MenuForm_Set_Mode) {
                menuFormNotSet(text);
                Break_SET_Message_MenuForm();
            }
            MenuForm_Answered = true;
            MenuFormTimer_Event();
            break;
        case QMessageBox::YesToAll:
            if (MenuForm_Set_Mode) {
                menuFormNotSet(text);
                Break_SET_Message_MenuForm();
            }
            MenuForm_Skip_All = true;
            MenuForm_Answered = true;
            MenuFormTimer_Event();
            break;
        case QMessageBox::Abort:
            if (!MenuForm_Set_Mode)
                Close_MenuForm_Form();
            break;
        default:
            break;
        }
    });
}

void MainWindow::stationReply(int index, StationPrototype &type, ProSNMP &reply)
{
    QStantion &station = *m_map->Get_Stantion(index);
    // The list the station's question was asked from, also when a later round runs by now.
    const auto lists = pollListOf(type, m_walkExtended[index]);
    const PollList &list = *lists;

    if (list.count() == 0) {
        // The round asked the type's first parameter: any answer means the station works.
        if (station.Get_State() == 4 || station.Get_State() == 2)
            stationStateEvent(station, 1, station.Get_IP1_Text() + QStringLiteral("?"), 0x401, 3);
        m_answered[index] = 1;
        showStationState(index, 3, false);
        endWalk(index, true);
        return;
    }

    const quint64 position = m_paramPosition[index];
    if (position >= quint64(list.count())) {
        endWalk(index, false);
        return;
    }
    const OIDPrototipe &parameter = list.at(int(position));
    if (reply.Get_Community() != parameter.Get_Community())
        return;

    const quint64 key = PollEvaluation::valueKey(position, index);
    qint64 number = 0;
    switch (PollEvaluation::replyValue(reply, parameter, &number)) {
    case PollEvaluation::ReplyValue::NoAnswer:
        // The station's question ends here, its state as it was; it counts as silent, as a
        // station that does not answer does.
        endWalk(index, false);
        return;
    case PollEvaluation::ReplyValue::Text:
        // Texts carry no number: the table keeps what it had.
        break;
    case PollEvaluation::ReplyValue::Number:
        m_currentValues.insert(key, number);
        break;
    }

    m_paramPosition[index] = position + 1;
    if (position + 1 < quint64(list.count())) {
        // Each reply asks for the next parameter at once, but not faster than a path that was
        // overrun carries: the replies come in lumps whenever the window was busy, and a lump
        // of requests answering them overran the path's queue at a rate it carried with ease.
        // Held back, the station's question is a new one all the same: a late reply to its
        // last one counts no more.
        if (!m_pacing.pathAllows(RoundPacing::clockMs())) {
            ++m_askSerial[index];
            m_waitingStations.push_front({index, quint32(m_lastRequestId[index]), true});
            return;
        }
        askStationParameter(index, list.at(int(position + 1)));
        return;
    }
    evaluateStation(index, type, list);
    endWalk(index, true);
}

std::shared_ptr<const PollList> MainWindow::pollListOf(const StationPrototype &type, bool extended)
{
    auto &lists = m_pollLists[extended ? 1 : 0];
    auto it = lists.constFind(&type);
    if (it != lists.constEnd())
        return it.value();
    auto list = std::make_shared<const PollList>(PollList::of(type, extended));
    lists.insert(&type, list);
    return list;
}

void MainWindow::evaluateStation(int index, StationPrototype &type, const PollList &list)
{
    QStantion &station = *m_map->Get_Stantion(index);
    const PollEvaluation::Evaluation result =
        PollEvaluation::evaluate(list, index, station.Get_State(), station.Get_IP1_Text(),
                                 type.Get_Name(), m_currentValues, m_previousValues);

    for (const PollEvaluation::StateEntry &entry : result.entries) {
        stationStateEvent(station, 1, entry.identity, 0x401, entry.value);
        if (entry.alarm)
            Play_Alarm_Sound();
    }
    showStationState(index, result.faulty ? 4 : 3, false);
    m_answered[index] = 1;

    QGraphicsItem *info = station.Get_Info_Item();
    MyPixmapItem *picture = station.Get_Pixmap_Item();
    if (result.hasDisplay && info) {
        StationLabel::setText(info, result.info);
        if (picture) {
            const QRectF box = picture->boundingRect();
            const QRectF infoBox = info->boundingRect();
            const QPointF at = picture->scenePos();
            info->setPos(at.x() + box.width() / 2 - infoBox.width() / 2,
                         at.y() + box.height() - infoBox.height());
        }
    }
}

// ---- Station states ----

void MainWindow::stationStateEvent(QStantion &station, uint type_obj, const QString &identity,
                                   uint num_event, quint64 value)
{
    // Handed to the log's own thread: the round never waits for the database, and a row that
    // the server cannot take now waits there with the time of the change.
    if (m_logger)
        m_logger->Post_Event(type_obj, identity, num_event, value, QString());
    Add_Event(type_obj, station.Get_Name() + QStringLiteral(" - ") + identity, num_event, value,
              kStateChange + station.Get_Name() + QStringLiteral("'"));
}

void MainWindow::showStationState(int index, quint8 state, bool alarm)
{
    QStantion &station = *m_map->Get_Stantion(index);
    const bool changed = station.Get_State() != state;
    if (changed)
        station.Set_State(state);
    if (alarm)
        Play_Alarm_Sound();
    if (station.Get_Pixmap_Item() && station.Get_Pixmap_Item()->isSelected())
        on_lstRVS_itemSelectionChanged();
    // The picture shows the state: an unchanged state already has its picture.
    if (!changed)
        return;
    if (StationPrototype *type = prototypeOf(station))
        setStationPicture(station, *type);
}

void MainWindow::setStationPicture(QStantion &station, StationPrototype &type)
{
    MyPixmapItem *item = station.Get_Pixmap_Item();
    if (!item)
        return;
    // Scaled once per type and state: a big map's first round changes every station's picture.
    item->setPixmap(m_statePictures.get(type, station.Get_State()));
}

void MainWindow::Play_Alarm_Sound()
{
    switch (m_settings.soundMode) {
    case 1:
        QApplication::beep();
        break;
    case 2:
        if (m_alarmSound) {
            if (!m_alarmSound->isFinished())
                m_alarmSound->stop();
            m_alarmSound->play();
        }
        break;
    default:
        break;
    }
    emit alarmSounded();
}

// The box does not wait for the operator: polling goes on under it, and while it is open
// further socket errors are not stacked on top of it.
void MainWindow::SNMPSocketError(QAbstractSocket::SocketError error)
{
    m_socketErrorBox.show(QMessageBox::Warning, QStringLiteral("Ошибка сокета"),
                          QStringLiteral("Код ошибки") + QString::number(int(error)));
}
