#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EchoProbe.h"
#include "PollEvaluation.h"
#include "StationLabel.h"
#include "StationReplyReader.h"
#include "StationPoller.h"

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
// The largest datagram UDP carries.
constexpr int kLargestDatagram = 65536;

// The request ids of the station arrays are the 32-bit counter values, zero-extended.
quint64 requestKey(qint32 requestId)
{
    return quint64(quint32(requestId));
}

} // namespace

// ---- Polling rounds ----

StationPoller *MainWindow::poller()
{
    // Made before the first round's socket, so that it is also destroyed before any socket is
    // closed; it stops using a socket before that socket goes.
    if (!m_poller) {
        m_poller = new StationPoller(this);
        connect(m_poller, &StationPoller::ready, this, &MainWindow::SNMPSocketReadyRead,
                Qt::QueuedConnection);
    }
    return m_poller;
}

void MainWindow::pollPeriodEnded()
{
    // A round that has not asked every station by the end of its period says so, and the next
    // round begins now with the stations it left out: none goes unasked for two periods while
    // the network carries the load, and the rounds keep the period's beat.
    if (m_monitoring && m_mapOpen && m_poller && m_poller->roundSending()) {
        m_roundOverran = true;
        tellOverrun();
    }
    Timer_State_Event();
}

void MainWindow::tellOverrun()
{
    if (m_overrunTold || !m_map || !m_poller)
        return;
    m_overrunTold = true;
    // What the whole round would take at the pace its first requests went out so far.
    int sent = 0, all = 0;
    m_poller->roundProgress(&sent, &all);
    const qint64 elapsed = qMax<qint64>(RoundPacing::clockMs() - m_roundStartMs, 1);
    const qint64 whole = qMax<qint64>(elapsed * qMax(all, 1) / qMax(sent, 1), elapsed);
    const QString text = QStringLiteral("Круг опроса длится дольше периода опроса: %1 с при периоде %2 с")
                             .arg((whole + 999) / 1000)
                             .arg((m_settings.pollPeriod + 999) / 1000);
    // Every event the table shows is in the log as well.
    if (m_logger)
        m_logger->Post_Event(0, m_map->Get_Name(), 0x004, 3, text);
    Add_Event(0, m_map->Get_Name(), 0x004, 3, text);
}

void MainWindow::replaceStationSocket()
{
    StationPoller *asking = poller();
    asking->stop();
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
    // Room for the answers that arrive while the poller is kept from its processor. The kernel
    // may grant less: the replies are read as they come.
    SNMP_Socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_receiveBuffer);
    connect(SNMP_Socket, &QAbstractSocket::errorOccurred, this, &MainWindow::SNMPSocketError);
    asking->start(
        int(SNMP_Socket->socketDescriptor()), SNMP_Port,
        SNMP_Socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt(),
        m_settings.pollPeriod);
}

void MainWindow::Timer_State_Event()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    const bool overran = m_roundOverran;
    m_roundOverran = false;
    // A round only runs for an open map under monitoring: a timer left running by a map that was
    // closed meanwhile must not judge the stations of the next map while monitoring is off.
    if (!m_mapOpen || !m_map || !m_monitoring) {
        if (m_echo)
            m_echo->endAll();
        return;
    }

    // The rounds keep the period's beat: the next one starts a period after this one, whatever
    // this one's stations take to answer.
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
    // The walks that ended so far are judged by this round, a slice of them: a station whose
    // end is still to be shown counts as still asked, and is judged and asked again once it is
    // (a part of the network falling silent at once ends thousands of walks together).
    takePollerEnds(EndsSliceMs);
    // The stations the last round could not ask yet are asked first now; they said nothing
    // either way, and are not judged.
    const int count = qMin(m_map->Stantion_Count(), m_history.size());
    const QVector<int> leftOut = poller()->beginRound(m_settings.pollPeriod);
    QVector<quint8> first(count, 0);
    for (const int i : leftOut) {
        if (i < count) {
            m_walking[i] = 0;
            m_asked[i] = 0;
            ++m_askSerial[i];
            first[i] = 1;
        }
    }
    for (auto &lists : m_pollLists)
        lists.clear(); // the types may have changed since the last round
    m_roundTypes.clear();
    m_statePictures.clear();
    // The operator hears of rounds that outlast the period again once one has fitted.
    if (!overran)
        m_overrunTold = false;
    m_roundStartMs = now;

    // The answers echosweep has printed since the last round.
    slotDataOnStdout();

    QStringList echoAddresses;
    const bool extended = m_extendedRound == 2;
    const quint16 mask = m_settings.silentMask;
    std::vector<StationPoller::Walk> firstWalks, walks;
    for (int i = 0; i < count; ++i) {
        QStantion &station = *m_map->Get_Stantion(i);
        StationPrototype *type = prototypeOf(station);
        const bool asked = m_asked[i];
        m_asked[i] = 0;
        if (station.Get_State() == 0 || !type) {
            // Taken out of monitoring: what it was asked is answered for nobody.
            forgetWalk(i);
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
        if (m_walking[i]) {
            m_owed[i] = 1;
            continue;
        }
        if (m_answered[i])
            judgeStation(i, station, *type, true);
        else if (asked)
            judgeStation(i, station, *type, false);
        // A station that was not asked in the last round (taken into monitoring during it, or
        // left out by a round that could not ask every station) has said nothing either way: it
        // is judged by the rounds that ask it.
        (first[i] ? firstWalks : walks).push_back(startWalk(i, station, *type, extended));
    }
    const size_t leftOutWalks = firstWalks.size();
    firstWalks.insert(firstWalks.end(), std::make_move_iterator(walks.begin()),
                      std::make_move_iterator(walks.end()));
    poller()->ask(std::move(firstWalks), leftOutWalks, true);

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

StationPoller::Walk MainWindow::startWalk(int index, const QStantion &station,
                                          const StationPrototype &type, bool extended)
{
    const auto list = pollListOf(type, extended);
    m_paramCount[index] = quint64(list->count());
    m_answered[index] = 0;
    m_paramPosition[index] = 0;
    m_owed[index] = 0;
    m_walking[index] = 1;
    m_asked[index] = 1;
    ++m_askSerial[index];
    // The poller works on a copy of the type of its own: the window may load the types anew.
    auto &copy = m_roundTypes[&type];
    if (!copy)
        copy = std::make_shared<const StationPrototype>(type);
    StationPoller::Walk walk;
    walk.station = index;
    walk.address = station.Get_IP1();
    walk.ticket = m_askSerial[index];
    walk.type = copy;
    walk.list = list;
    return walk;
}

void MainWindow::forgetWalk(int index)
{
    if (index >= m_walking.size())
        return;
    if (m_poller)
        m_poller->forget(index);
    m_walking[index] = 0;
    m_owed[index] = 0;
    ++m_askSerial[index];
}

void MainWindow::takePollerEnds(qint64 sliceMs)
{
    if (m_poller)
        m_poller->takeEnds(m_ends);
    const qint64 until = sliceMs >= 0 ? RoundPacing::clockMs() + sliceMs : -1;
    // A part of the network answering or falling silent at once is shown in slices: the window
    // answers between them.
    while (!m_ends.empty()) {
        if (until >= 0 && RoundPacing::clockMs() >= until) {
            if (!m_endsPosted) {
                m_endsPosted = true;
                QTimer::singleShot(0, this, [this] {
                    m_endsPosted = false;
                    takePollerEnds(EndsSliceMs);
                });
            }
            return;
        }
        const StationPoller::End end = std::move(m_ends.front());
        m_ends.pop_front();
        walkEnded(end);
    }
}

void MainWindow::walkEnded(const StationPoller::End &end)
{
    const int i = end.station;
    // A walk ended for a station since forgotten (taken out of monitoring, monitoring switched,
    // the map closed) changes nothing.
    if (!m_mapOpen || !m_map || !m_monitoring || i < 0 || i >= m_walking.size() ||
        i >= m_map->Stantion_Count() || !m_walking[i] || m_askSerial[i] != end.ticket)
        return;
    m_walking[i] = 0;
    QStantion &station = *m_map->Get_Stantion(i);
    StationPrototype *type = prototypeOf(station);
    if (!type || station.Get_State() == 0) {
        m_owed[i] = 0;
        return;
    }
    for (const auto &value : end.values)
        m_currentValues.insert(PollEvaluation::valueKey(value.first, i), value.second);
    m_paramPosition[i] = end.position;
    switch (end.kind) {
    case StationPoller::End::Answered:
        if (!end.list || end.list->count() == 0) {
            // The round asked the type's first parameter: any answer means the station works.
            if (station.Get_State() == 4 || station.Get_State() == 2)
                stationStateEvent(station, 1, station.Get_IP1_Text() + QStringLiteral("?"), 0x401,
                                  3);
            m_answered[i] = 1;
            showStationState(i, 3, false);
        } else {
            evaluateStation(i, *type, *end.list);
        }
        break;
    case StationPoller::End::ErrorStatus:
        // The station's question ends here unanswered: it counts as silent.
        reportErrorStatus(i, end.errorStatus, end.errorIndex);
        break;
    case StationPoller::End::Silent:
        break;
    }
    if (!m_owed[i])
        return;
    // The round that passed it over judges it now, and asks it.
    m_owed[i] = 0;
    judgeStation(i, station, *type, end.kind == StationPoller::End::Answered);
    std::vector<StationPoller::Walk> walk;
    walk.push_back(startWalk(i, station, *type, m_extendedRound == 2));
    poller()->ask(std::move(walk));
}

qint32 MainWindow::takeRequestId()
{
    SNMP_Request_Counter = poller()->takeRequestId();
    return SNMP_Request_Counter;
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
        m_overrunTold = false;
        m_roundOverran = false;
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
    m_roundOverran = false;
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
    // The socket-error box belongs to the round's start only.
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
    using Datagram = StationReplyReader::Datagram;
    std::deque<Datagram> queue;
    if (m_poller && m_poller->running()) {
        // What the poller took for nobody of its own: the parameter window's replies.
        m_poller->takeOthers(queue);
    } else {
        // A socket no poller reads (before the first round): one system call per datagram, the
        // one that finds none ends it.
        static char buffer[kLargestDatagram];
        while (socket) {
            QHostAddress from;
            quint16 port = 0;
            const qint64 size = socket->readDatagram(buffer, sizeof buffer, &from, &port);
            if (size < 0)
                break;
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
    }
    while (!queue.empty() && socket && socket == SNMP_Socket) {
        const Datagram d = std::move(queue.front());
        queue.pop_front();
        takeStationDatagram(d.octets, d.sender);
    }
    if (!socket || socket != SNMP_Socket)
        return;
    // How the stations' walks ended, a slice at a time.
    takePollerEnds(EndsSliceMs);
    if (!awaitingReplies())
        disconnect(socket, &QUdpSocket::readyRead, this, &MainWindow::SNMPSocketReadyRead);
}

bool MainWindow::awaitingReplies() const
{
    // The rounds' replies are read by the poller, which tells when walks end.
    return MenuForm_Request_Id != 0;
}

void MainWindow::forgetRequests()
{
    // No station takes a reply to what it was asked before.
    if (m_poller)
        m_poller->forgetAll();
    m_ends.clear();
    m_walking.fill(0);
    m_owed.fill(0);
    for (quint32 &serial : m_askSerial)
        ++serial;
}

bool MainWindow::takeStationDatagram(const QByteArray &datagram, quint32 sender)
{
    if (!m_mapOpen || !m_map)
        return false;
    qint32 id = 0;
    if (!ProSNMP::Peek_Request_Id(datagram, id))
        return false; // no reply that anyone could take
    // The stations' replies are the poller's; what comes here is the parameter window's or
    // nobody's.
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
        snmpErrorStatus(m_menuFormStation, reply);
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

QString MainWindow::reportErrorStatus(int index, qint32 errorStatus, qint32 errorIndex)
{
    QStantion &station = *m_map->Get_Stantion(index);
    const QString text = PollEvaluation::errorStatusText(errorStatus, errorIndex);
    const QString address = station.Get_IP1_Text();
    // Handed to the log's own thread: a reply never waits for the database.
    if (m_logger)
        m_logger->Post_Event(0, address, 0x004, 2, text);
    Add_Event(0, station.Get_Name() + QStringLiteral(" - ") + address, 0x004, 2, text);
    return text;
}

void MainWindow::snmpErrorStatus(int index, ProSNMP &reply)
{
    const QString text = reportErrorStatus(index, reply.Get_Error_Status(), reply.Get_Error_Index());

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
