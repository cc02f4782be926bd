#include "StationSimulator.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/epoll.h>
#include <unistd.h>

namespace stationsim {

StationAgent::StationAgent(const StationModel &model, quint16 port, QObject *parent)
    : QObject(parent), m_model(model), m_port(port)
{
}

bool StationAgent::bind(QString &error)
{
    if (m_socket.bind(m_model.address, m_port))
        return true;
    error = QString("cannot bind %1:%2: %3")
                .arg(m_model.address.toString())
                .arg(m_port)
                .arg(m_socket.errorString());
    if (m_socket.accessDenied() && m_port < 1024)
        error += QString(" (port %1 needs root; --port chooses another)").arg(m_port);
    return false;
}

void StationAgent::readPending()
{
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
    qint64 stampNs = 0;
    while (m_socket.receive(data, sender, senderPort, &stampNs)) {
        if (arrived) {
            arrived(this, data, sender, senderPort, stampNs);
        } else if (clock) {
            // At its arrival, by the kernel's stamp: a simulator kept from its processor reads
            // late, and a station's delay counted from the reading made it answer later than it
            // was told to.
            const qint64 nowNs = clock->timer.nsecsElapsed();
            timespec wall{};
            ::clock_gettime(CLOCK_REALTIME, &wall);
            const qint64 wallNs = qint64(wall.tv_sec) * 1000000000 + wall.tv_nsec;
            handle(data, sender, senderPort,
                   stampNs > 0 ? nowNs - std::clamp<qint64>(wallNs - stampNs, 0, nowNs) : nowNs);
        } else {
            handle(data, sender, senderPort, 0);
        }
    }
}

void StationAgent::handle(const QByteArray &data, const QHostAddress &sender, quint16 senderPort,
                          qint64 atNs)
{
    if (m_model.behaviour.capture)
        record(false, sender, senderPort, m_model.address, m_port, data, clock ? atNs : -1);
    const Reply r = m_model.handle(data);
    if (log)
        log(QString("%1: %2 (%3 octets from %4:%5)")
                .arg(m_model.address.toString(), r.summary)
                .arg(data.size())
                .arg(sender.toString())
                .arg(senderPort));
    if (r.outcome == Reply::Send) {
        const Held reply{r.datagram, sender, senderPort, r.fromWrongPort, r.from};
        if ((r.delayMs > 0 || !m_delayed.empty()) && clock && wakeAt) {
            const qint64 due = atNs / 1000000 + r.delayMs;
            m_delayed.push_back(
                {m_delayed.empty() ? due : std::max(due, m_delayed.back().dueMs), r.hold, reply});
            wakeAt(m_delayed.back().dueMs);
        } else {
            m_sendAtNs = atNs;
            deliver(reply, r.hold);
            m_sendAtNs = -1;
        }
    }
    releaseIfFree();
}

void StationAgent::deliver(const Held &reply, bool hold)
{
    if (hold || !m_held.isEmpty())
        m_held.append(reply);
    else
        send(reply);
}

void StationAgent::sendDue(qint64 nowMs)
{
    while (!m_delayed.empty() && m_delayed.front().dueMs <= nowMs) {
        const Delayed d = std::move(m_delayed.front());
        m_delayed.pop_front();
        m_sendAtNs = d.dueMs * 1000000;
        deliver(d.reply, d.hold);
        m_sendAtNs = -1;
    }
    releaseIfFree();
}

void StationAgent::apply(const Change &change)
{
    m_model.apply(change);
    releaseIfFree();
}

void StationAgent::releaseIfFree()
{
    if (m_model.behaviour.hold)
        return;
    const QVector<Held> held = std::exchange(m_held, {});
    for (const Held &h : held)
        send(h);
}

void StationAgent::record(bool sent, const QHostAddress &from, quint16 fromPort,
                          const QHostAddress &to, quint16 toPort, const QByteArray &octets,
                          qint64 atNs)
{
    Captured c;
    if (clock) {
        c.sequence = clock->next++;
        c.atUs = (atNs >= 0 ? atNs : clock->timer.nsecsElapsed()) / 1000;
    }
    c.sent = sent;
    c.from = from;
    c.fromPort = fromPort;
    c.to = to;
    c.toPort = toPort;
    c.octets = octets;
    m_captured.append(c);
}

void StationAgent::send(const Held &reply)
{
    UdpPort *socket = &m_socket;
    if (!reply.from.isNull() && reply.from != m_model.address) {
        // Another address of the host, on the stations' port: the reply of a foreign sender.
        socket = foreignSocket ? foreignSocket(reply.from) : nullptr;
        if (!socket)
            return;
    } else if (reply.fromWrongPort) {
        if (!m_otherPort) {
            auto other = std::make_unique<UdpPort>();
            if (!other->bind(m_model.address, 0)) {
                std::fprintf(stderr, "stationsim: %s: no second port for wrong-port replies: %s\n",
                             qPrintable(m_model.address.toString()),
                             qPrintable(other->errorString()));
                return;
            }
            m_otherPort = std::move(other);
        }
        socket = m_otherPort.get();
    }
    if (depart) {
        // Through the path: it may still lose the reply, as a network does.
        depart(socket, reply.datagram, reply.to, reply.port, m_sendAtNs);
        ++m_model.counters.answered;
        if (m_model.behaviour.capture)
            record(true, socket->localAddress(), socket->localPort(), reply.to, reply.port,
                   reply.datagram);
    } else if (socket->send(reply.datagram, reply.to, reply.port)) {
        ++m_model.counters.answered;
        if (m_model.behaviour.capture)
            record(true, socket->localAddress(), socket->localPort(), reply.to, reply.port,
                   reply.datagram);
    } else if (log)
        log(QString("%1: reply not sent: %2")
                .arg(m_model.address.toString(), socket->errorString()));
}

StationSimulator::StationSimulator(QObject *parent) : QObject(parent)
{
    m_dueTimer.setSingleShot(true);
    m_dueTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dueTimer, &QTimer::timeout, this, &StationSimulator::sendDue);
    m_pathTimer.setSingleShot(true);
    m_pathTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pathTimer, &QTimer::timeout, this, &StationSimulator::pathDue);
}

void StationSimulator::depart(UdpPort *socket, const QByteArray &datagram, const QHostAddress &to,
                              quint16 port, qint64 atNs)
{
    const qint64 now = m_clock.timer.nsecsElapsed();
    const qint64 leaves = m_up->offer(datagram.size(), atNs >= 0 ? std::min(atNs, now) : now);
    if (leaves < 0)
        return;
    m_toPeers.push_back({leaves, socket, datagram, to, port});
    if (!m_inPath)
        pathDue();
}

void StationSimulator::pathDue()
{
    if (m_inPath)
        return;
    m_inPath = true;
    for (;;) {
        const qint64 now = m_clock.timer.nsecsElapsed();
        const bool toStation =
            !m_toStations.empty() && m_toStations.front().atNs <= now &&
            (m_toPeers.empty() || m_toStations.front().atNs <= m_toPeers.front().atNs);
        if (toStation) {
            const Arrival a = std::move(m_toStations.front());
            m_toStations.pop_front();
            a.agent->handle(a.datagram, a.from, a.port, a.atNs);
            continue;
        }
        if (!m_toPeers.empty() && m_toPeers.front().atNs <= now) {
            const Departure d = std::move(m_toPeers.front());
            m_toPeers.pop_front();
            if (!d.socket->send(d.datagram, d.to, d.port))
                logLine(QString("%1: reply not sent: %2")
                            .arg(d.socket->localAddress().toString(), d.socket->errorString()));
            continue;
        }
        qint64 next = -1;
        if (!m_toStations.empty())
            next = m_toStations.front().atNs;
        if (!m_toPeers.empty())
            next = next < 0 ? m_toPeers.front().atNs : std::min(next, m_toPeers.front().atNs);
        if (next >= 0)
            m_pathTimer.start(int(std::max<qint64>(0, (next - now + 999999) / 1000000)));
        break;
    }
    m_inPath = false;
}

QString StationSimulator::pathLine() const
{
    if (!m_down)
        return QString("path none");
    const auto link = [](const simpath::LinkPath &l) {
        return QString("carried=%1 queuedrops=%2 lossdrops=%3")
            .arg(l.carried())
            .arg(l.queueDrops())
            .arg(l.lossDrops());
    };
    return QString("path down %1 up %2").arg(link(*m_down), link(*m_up));
}

void StationSimulator::wakeAt(StationAgent *agent, qint64 dueMs)
{
    const bool sooner = m_due.empty() || dueMs < m_due.top().first;
    m_due.push({dueMs, agent});
    if (sooner)
        m_dueTimer.start(int(std::max<qint64>(0, dueMs - m_clock.timer.elapsed())));
}

void StationSimulator::sendDue()
{
    const qint64 now = m_clock.timer.elapsed();
    while (!m_due.empty() && m_due.top().first <= now) {
        StationAgent *agent = m_due.top().second;
        m_due.pop();
        agent->sendDue(now);
    }
    if (!m_due.empty())
        m_dueTimer.start(int(std::max<qint64>(0, m_due.top().first - now)));
}

StationSimulator::~StationSimulator()
{
    m_readyNotifier.reset();
    if (m_ready >= 0)
        ::close(m_ready);
}

void StationSimulator::logLine(const QString &text) const
{
    if (m_verbose)
        std::fprintf(stderr, "stationsim: %s\n", qPrintable(text));
}

bool StationSimulator::start(const Scenario &scenario, quint16 port, QString &error)
{
    m_port = port;
    m_readyNotifier.reset();
    if (m_ready >= 0)
        ::close(m_ready);
    m_dueTimer.stop();
    m_due = decltype(m_due)();
    m_pathTimer.stop();
    m_arrivals.clear();
    m_toStations.clear();
    m_toPeers.clear();
    m_down.reset();
    m_up.reset();
    if (scenario.path.active()) {
        simpath::LinkPath::Settings up = scenario.path;
        up.seed = scenario.path.seed + 1;
        m_down = std::make_unique<simpath::LinkPath>(scenario.path);
        m_up = std::make_unique<simpath::LinkPath>(up);
    }
    m_agents.clear();
    m_ready = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_ready < 0) {
        error = QString("no readiness set for the stations: %1").arg(std::strerror(errno));
        return false;
    }
    for (const StationModel &model : scenario.stations) {
        auto agent = std::make_unique<StationAgent>(model, port);
        if (!agent->bind(error)) {
            m_agents.clear();
            return false;
        }
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.ptr = agent.get();
        if (::epoll_ctl(m_ready, EPOLL_CTL_ADD, agent->socket().descriptor(), &watch) != 0) {
            error = QString("cannot watch %1: %2")
                        .arg(model.address.toString(), std::strerror(errno));
            m_agents.clear();
            return false;
        }
        agent->log = [this](const QString &text) { logLine(text); };
        agent->foreignSocket = [this](const QHostAddress &a) { return foreignSocket(a); };
        agent->clock = &m_clock;
        StationAgent *const own = agent.get();
        agent->wakeAt = [this, own](qint64 dueMs) { wakeAt(own, dueMs); };
        if (m_down) {
            agent->arrived = [this](StationAgent *a, const QByteArray &d, const QHostAddress &from,
                                    quint16 port, qint64 stampNs) {
                m_arrivals.push_back({stampNs, a, d, from, port});
            };
            agent->depart = [this](UdpPort *socket, const QByteArray &d, const QHostAddress &to,
                                   quint16 port, qint64 atNs) { depart(socket, d, to, port, atNs); };
        }
        m_agents.push_back(std::move(agent));
    }
    m_readyNotifier = std::make_unique<QSocketNotifier>(m_ready, QSocketNotifier::Read);
    connect(m_readyNotifier.get(), &QSocketNotifier::activated, this,
            &StationSimulator::readReady);
    m_clock.timer.start();
    return true;
}

void StationSimulator::readReady()
{
    constexpr int kBatch = 256;
    epoll_event ready[kBatch];
    for (;;) {
        const int n = ::epoll_wait(m_ready, ready, kBatch, 0);
        for (int i = 0; i < n; ++i)
            static_cast<StationAgent *>(ready[i].data.ptr)->readPending();
        if (n < kBatch)
            break;
    }
    if (!m_down || m_arrivals.empty())
        return;
    // Into the path in the order the datagrams reached the host, whichever station's socket was
    // read first, each at its arrival time on the capture clock.
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    const qint64 wallNs = qint64(wall.tv_sec) * 1000000000 + wall.tv_nsec;
    const qint64 now = m_clock.timer.nsecsElapsed();
    for (Arrival &a : m_arrivals)
        a.atNs = a.atNs > 0 ? now - std::clamp<qint64>(wallNs - a.atNs, 0, 60000000000LL) : now;
    std::stable_sort(m_arrivals.begin(), m_arrivals.end(),
                     [](const Arrival &x, const Arrival &y) { return x.atNs < y.atNs; });
    for (Arrival &a : m_arrivals) {
        const qint64 reaches = m_down->offer(a.datagram.size(), a.atNs);
        if (reaches < 0)
            continue;
        a.atNs = reaches;
        m_toStations.push_back(std::move(a));
    }
    m_arrivals.clear();
    pathDue();
}

UdpPort *StationSimulator::foreignSocket(const QHostAddress &address)
{
    for (const auto &a : m_agents)
        if (a->model().address == address)
            return &a->socket();
    for (const auto &s : m_foreign)
        if (s->localAddress() == address)
            return s.get();
    auto socket = std::make_unique<UdpPort>();
    if (!socket->bind(address, m_port)) {
        std::fprintf(stderr, "stationsim: cannot bind %s:%u for replies from there: %s\n",
                     qPrintable(address.toString()), unsigned(m_port),
                     qPrintable(socket->errorString()));
        return nullptr;
    }
    m_foreign.push_back(std::move(socket));
    return m_foreign.back().get();
}

QString StationSimulator::captureLine(const QString &who,
                                      const QVector<StationAgent *> &agents) const
{
    QVector<const Captured *> all;
    for (StationAgent *a : agents)
        for (const Captured &c : a->captured())
            all.append(&c);
    std::sort(all.begin(), all.end(),
              [](const Captured *x, const Captured *y) { return x->sequence < y->sequence; });
    QString line = QString("capture %1 %2").arg(who).arg(all.size());
    for (const Captured *c : all)
        line += QString(" %1.%2,%3,%4:%5,%6:%7,%8")
                    .arg(c->atUs / 1000)
                    .arg(c->atUs % 1000, 3, 10, QChar('0'))
                    .arg(c->sent ? "out" : "in")
                    .arg(c->from.toString())
                    .arg(c->fromPort)
                    .arg(c->to.toString())
                    .arg(c->toPort)
                    .arg(QString::fromLatin1(c->octets.toHex()));
    return line;
}

void StationSimulator::startTimers(const Scenario &scenario)
{
    for (size_t i = 0; i < m_agents.size() && i < size_t(scenario.timedChanges.size()); ++i) {
        StationAgent *agent = m_agents[i].get();
        for (const Change &change : scenario.timedChanges[int(i)]) {
            QTimer::singleShot(int(change.atMs), agent, [this, agent, change]() {
                readReady();
                agent->apply(change);
                logLine(QString("%1: change at %2 ms applied")
                            .arg(agent->model().address.toString())
                            .arg(change.atMs));
            });
        }
    }
}

bool StationSimulator::agentsFor(const QString &address, bool allowAll,
                                 QVector<StationAgent *> &agents, QString &error) const
{
    agents.clear();
    if (address == "*" && allowAll) {
        for (const auto &a : m_agents)
            agents.append(a.get());
        return true;
    }
    const QHostAddress wanted(address);
    if (!wanted.isNull()) {
        for (const auto &a : m_agents) {
            if (a->model().address == wanted) {
                agents.append(a.get());
                return true;
            }
        }
    }
    error = QString("no station %1").arg(address);
    return false;
}

namespace {

// Takes the next blank-separated word off the front of rest.
QString takeWord(QString &rest)
{
    int i = 0;
    while (i < rest.size() && rest[i] == ' ')
        ++i;
    int j = i;
    while (j < rest.size() && rest[j] != ' ')
        ++j;
    const QString word = rest.mid(i, j - i);
    rest = rest.mid(j);
    return word;
}

// What follows a word: the text after the one blank that separates it, kept as it is.
QString takeRest(QString &rest)
{
    const QString text = rest.startsWith(' ') ? rest.mid(1) : rest;
    rest.clear();
    return text;
}

bool onOff(const QString &word, bool &on)
{
    if (word == "on" || word == "off") {
        on = word == "on";
        return true;
    }
    return false;
}

} // namespace

QString StationSimulator::execute(const QString &input, bool *quit)
{
    QString line = input;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
        return QString();
    readReady();

    QString rest = line;
    const QString verb = takeWord(rest);
    const QString ok = "ok " + line.trimmed();
    QString error;
    QVector<StationAgent *> agents;

    auto stationWord = [&](bool allowAll) {
        return agentsFor(takeWord(rest), allowAll, agents, error);
    };
    auto oidWord = [&](QString &oid) {
        const QString word = takeWord(rest);
        if (canonicalOid(word, oid))
            return true;
        error = QString("\"%1\" is not an OID").arg(word);
        return false;
    };
    auto noMore = [&]() {
        if (rest.trimmed().isEmpty())
            return true;
        error = QString("unexpected \"%1\"").arg(rest.trimmed());
        return false;
    };
    auto applyAll = [&](const Change &change) {
        for (StationAgent *a : agents)
            a->apply(change);
        return ok;
    };

    if (verb == "quit") {
        if (quit)
            *quit = true;
        return ok;
    }
    if (verb == "load") {
        // The new stations take the old ones' place as a fresh start would: nothing of the
        // old scenario (values, behaviour, counters, held replies, captures, changes to come)
        // reaches a test that loads another. A file that cannot be read changes nothing.
        const QString path = takeRest(rest);
        Scenario scenario;
        if (!scenario.loadFile(path, error))
            return "error " + error;
        // A foreign sender's address may be a station of the new scenario.
        m_foreign.clear();
        if (!start(scenario, m_port, error))
            return "error " + error;
        startTimers(scenario);
        logLine(QString("%1 station(s) of %2 loaded").arg(stationCount()).arg(path));
        return ok;
    }
    if (verb == "set") {
        QString oid;
        if (!stationWord(true) || !oidWord(oid))
            return "error " + error;
        const QString syntax = takeWord(rest);
        Change change;
        if (!SimValue::parse(syntax, takeRest(rest), change.values[oid].value, error))
            return "error " + error;
        // A value set at run time keeps the OID's read-only mark and the syntaxes it is written in.
        for (StationAgent *a : agents) {
            Change own = change;
            own.values[oid].readOnly = a->model().values.value(oid).readOnly;
            own.values[oid].writableAs = a->model().values.value(oid).writableAs;
            a->apply(own);
        }
        return ok;
    }
    if (verb == "unset") {
        Change change;
        QString oid;
        if (!stationWord(true) || !oidWord(oid) || !noMore())
            return "error " + error;
        change.removed << oid;
        return applyAll(change);
    }
    if (verb == "oiderror") {
        QString oid;
        if (!stationWord(true) || !oidWord(oid))
            return "error " + error;
        bool valid = false;
        const int status = takeWord(rest).toInt(&valid);
        if (!valid || status < 1 || status > 255 || !noMore())
            return "error oiderror wants an error-status from 1 to 255";
        Change change;
        change.values[oid].errorStatus = status;
        return applyAll(change);
    }
    if (verb == "error") {
        if (!stationWord(true))
            return "error " + error;
        bool valid = false;
        const int status = takeWord(rest).toInt(&valid);
        const QString indexWord = takeWord(rest);
        bool indexValid = true;
        const int index = indexWord.isEmpty() ? 0 : indexWord.toInt(&indexValid);
        if (!valid || status < 0 || status > 255 || !indexValid || index < 0 || !noMore())
            return "error error wants an error-status from 0 to 255 and an optional index";
        Change change;
        change.errorStatus = status;
        change.errorIndex = index;
        return applyAll(change);
    }
    if (verb == "silent" || verb == "wrongport" || verb == "wrongid" || verb == "hold") {
        if (!stationWord(true))
            return "error " + error;
        bool on = false;
        if (!onOff(takeWord(rest), on) || !noMore())
            return QString("error %1 wants on or off").arg(verb);
        Change change;
        (verb == "silent"      ? change.silent
         : verb == "wrongport" ? change.wrongSourcePort
         : verb == "wrongid"   ? change.wrongRequestId
                               : change.hold) = on;
        return applyAll(change);
    }
    if (verb == "delay") {
        if (!stationWord(true))
            return "error " + error;
        bool valid = false;
        const int ms = takeWord(rest).toInt(&valid);
        if (!valid || ms < 0 || ms > kLongestDelayMs || !noMore())
            return QString("error delay wants milliseconds from 0 to %1").arg(kLongestDelayMs);
        Change change;
        change.delayMs = ms;
        return applyAll(change);
    }
    if (verb == "errornull") {
        if (!stationWord(true))
            return "error " + error;
        bool on = false;
        if (!onOff(takeWord(rest), on) || !noMore())
            return "error errornull wants on or off";
        Change change;
        change.errorNull = on;
        return applyAll(change);
    }
    if (verb == "setanswer") {
        QString oid;
        if (!stationWord(true) || !oidWord(oid))
            return "error " + error;
        const QString syntax = takeWord(rest);
        Change change;
        if (syntax == "off" && noMore()) {
            change.setAnswers.insert(oid, std::nullopt);
        } else {
            SimValue answer;
            if (!SimValue::parse(syntax, takeRest(rest), answer, error))
                return "error " + error;
            change.setAnswers.insert(oid, answer);
        }
        return applyAll(change);
    }
    if (verb == "omit") {
        QString oid;
        if (!stationWord(true) || !oidWord(oid))
            return "error " + error;
        bool on = false;
        if (!onOff(takeWord(rest), on) || !noMore())
            return "error omit wants on or off";
        for (StationAgent *a : agents) {
            Change own;
            own.omitted = a->model().behaviour.omitted;
            if (on)
                own.omitted->insert(oid);
            else
                own.omitted->remove(oid);
            a->apply(own);
        }
        return ok;
    }
    if (verb == "replycommunity") {
        if (!stationWord(true))
            return "error " + error;
        Change change;
        const QString text = takeRest(rest);
        if (text == "off")
            change.replyCommunity = std::optional<QByteArray>();
        else
            change.replyCommunity = std::optional<QByteArray>(text.toLatin1());
        return applyAll(change);
    }
    if (verb == "flood") {
        // Datagrams nobody asked for, from `from` on the stations' port, through the path when
        // there is one: another host's traffic, or replies to requests long answered.
        const QString fromWord = takeWord(rest);
        const QString toWord = takeWord(rest);
        const QString countWord = takeWord(rest);
        const QString hex = takeWord(rest);
        if (!noMore())
            return "error " + error;
        bool valid = false;
        const QHostAddress from(fromWord);
        from.toIPv4Address(&valid);
        const int colon = toWord.lastIndexOf(':');
        const QHostAddress to(toWord.left(colon));
        bool toValid = false;
        to.toIPv4Address(&toValid);
        bool portValid = false;
        const uint port = toWord.mid(colon + 1).toUInt(&portValid);
        bool countValid = false;
        const int count = countWord.toInt(&countValid);
        const QByteArray datagram = QByteArray::fromHex(hex.toLatin1());
        if (!valid || fromWord.count('.') != 3)
            return QString("error \"%1\" is not a dotted IPv4 address").arg(fromWord);
        if (colon < 0 || !toValid || !portValid || port == 0 || port > 65535)
            return QString("error \"%1\" is not an address:port").arg(toWord);
        if (!countValid || count < 1 || count > 1000000)
            return QString("error \"%1\" is not a count from 1 to 1000000").arg(countWord);
        if (datagram.isEmpty() || datagram.toHex() != hex.toLatin1().toLower())
            return QString("error \"%1\" is not hex octets").arg(hex);
        UdpPort *socket = foreignSocket(from);
        if (!socket)
            return QString("error cannot send from %1").arg(fromWord);
        for (int i = 0; i < count; ++i) {
            if (m_up)
                depart(socket, datagram, to, quint16(port), -1);
            else
                socket->send(datagram, to, quint16(port));
        }
        return ok;
    }
    if (verb == "replyfrom") {
        if (!stationWord(true))
            return "error " + error;
        const QString word = takeWord(rest);
        if (!noMore())
            return "error " + error;
        Change change;
        if (word == "off") {
            change.replyFrom = QHostAddress();
        } else {
            bool valid = false;
            const QHostAddress from(word);
            from.toIPv4Address(&valid);
            if (!valid || word.count('.') != 3)
                return QString("error \"%1\" is not a dotted IPv4 address").arg(word);
            change.replyFrom = from;
        }
        return applyAll(change);
    }
    if (verb == "capture") {
        if (!stationWord(true))
            return "error " + error;
        const QString who =
            agents.size() == 1 ? agents.first()->model().address.toString() : QString("*");
        const QString word = takeWord(rest);
        if (!noMore())
            return "error " + error;
        if (word.isEmpty() || word == "take") {
            const QString line = captureLine(who, agents);
            if (word == "take")
                for (StationAgent *a : agents)
                    a->captured().clear();
            return line;
        }
        if (word == "clear") {
            for (StationAgent *a : agents)
                a->captured().clear();
            return ok;
        }
        bool on = false;
        if (!onOff(word, on))
            return "error capture wants on, off, clear, take or nothing";
        Change change;
        change.capture = on;
        return applyAll(change);
    }
    if (verb == "community") {
        if (!stationWord(true))
            return "error " + error;
        Change change;
        change.community = takeRest(rest).toLatin1();
        return applyAll(change);
    }
    if (verb == "get") {
        QString oid;
        if (!stationWord(false) || !oidWord(oid) || !noMore())
            return "error " + error;
        const StationModel &m = agents.first()->model();
        const QString head = QString("value %1 %2 ").arg(m.address.toString(), oid);
        const auto it = m.values.constFind(oid);
        if (it == m.values.constEnd())
            return head + "noSuchObject";
        if (it->errorStatus > 0)
            return head + "error " + QString::number(it->errorStatus);
        const QString text = it->value.text();
        return head + it->value.syntaxName() + (text.isEmpty() ? QString() : " " + text);
    }
    if (verb == "path") {
        if (!noMore())
            return "error " + error;
        return pathLine();
    }
    if (verb == "stats") {
        if (!stationWord(true) || !noMore())
            return "error " + error;
        Counters sum;
        int held = 0;
        int delayed = 0;
        for (StationAgent *a : agents) {
            const Counters &c = a->model().counters;
            sum.received += c.received;
            sum.malformed += c.malformed;
            sum.wrongCommunity += c.wrongCommunity;
            sum.requests += c.requests;
            sum.silenced += c.silenced;
            sum.answered += c.answered;
            held += a->heldCount();
            delayed += a->delayedCount();
        }
        const QString who = agents.size() == 1 ? agents.first()->model().address.toString() : "*";
        return QString("stats %1 received=%2 requests=%3 answered=%4 silenced=%5 "
                       "wrongcommunity=%6 malformed=%7 held=%8 delayed=%9")
            .arg(who)
            .arg(sum.received)
            .arg(sum.requests)
            .arg(sum.answered)
            .arg(sum.silenced)
            .arg(sum.wrongCommunity)
            .arg(sum.malformed)
            .arg(held)
            .arg(delayed);
    }
    return QString("error unknown command \"%1\"").arg(verb);
}

} // namespace stationsim
