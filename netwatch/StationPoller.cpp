#include "StationPoller.h"

#include "snmp/ProSNMP.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>

namespace {

// Requests that wait at most for the replies at hand to be handled, and the replies handled in
// one stretch before the window may look in.
constexpr size_t kLargestBatch = 64;
constexpr size_t kRepliesAtOnce = 64;

// The counter runs round after 2^32 requests, which a big map reaches within months. 0 would
// read as "nothing outstanding" and its answer be dropped, so it is never given.
quint32 nextRequestId(quint32 counter)
{
    const quint32 next = counter + 1;
    return next == 0 ? 1 : next;
}

} // namespace

StationPoller::StationPoller(QObject *parent) : QObject(parent)
{
    m_reader = new StationReplyReader(this);
    m_reader->setNotify([this] { wake(); });
}

StationPoller::~StationPoller()
{
    stop();
    {
        std::lock_guard<std::mutex> hold(m_sleepLock);
        m_stop = true;
    }
    m_wakeUp.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool StationPoller::start(int descriptor, quint16 port, int bufferOctets, qint64 periodMs)
{
    stop();
    std::unique_lock<std::mutex> hold(m_lock);
    m_descriptor = descriptor;
    m_port = port;
    m_periodMs = periodMs;
    m_pacing.start(bufferOctets, periodMs, RoundPacing::clockMs());
    hold.unlock();
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&StationPoller::run, this);
        } catch (const std::system_error &) {
            return false;
        }
    }
    if (!m_reader->start(descriptor, port))
        return false;
    wake();
    return true;
}

void StationPoller::stop()
{
    m_reader->stop();
    std::lock_guard<std::mutex> hold(m_lock);
    m_descriptor = -1;
    m_batch.clear(); // asked on the old socket, whose answers nobody takes now
    m_read.clear();
    m_pacing.clear();
    for (size_t i = 0; i < m_stations.size(); ++i)
        forgetLocked(int(i));
    m_owners.clear();
    m_awaited.clear();
    m_waiting.clear();
    m_roundSending = false;
}

bool StationPoller::running() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_descriptor >= 0;
}

void StationPoller::forgetAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_stations.size(); ++i) {
        forgetLocked(int(i));
        m_stations[i].heard = 2;
    }
    m_owners.clear();
    m_awaited.clear();
    m_waiting.clear();
    m_ends.clear();
    m_roundSending = false;
}

void StationPoller::forget(int station)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!stationKnown(station))
        return;
    forgetLocked(station);
    // Its ends not yet taken are answered for nobody either.
    m_ends.erase(std::remove_if(m_ends.begin(), m_ends.end(),
                                [station](const End &e) { return e.station == station; }),
                 m_ends.end());
}

void StationPoller::forgetLocked(int index)
{
    Station &s = m_stations[size_t(index)];
    s.lastRequest = 0;
    ++s.serial; // its requests are answered for nobody now
    s.values.clear();
    s.type.reset();
    s.list.reset();
}

QVector<int> StationPoller::beginRound(qint64 periodMs)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_periodMs = periodMs;
    // The first requests the last round could not send: given back, to be asked first.
    QVector<int> leftOut;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->requestId == 0 && !it->next) {
            if (stationKnown(it->station) && m_stations[size_t(it->station)].lastRequest == 0) {
                leftOut << it->station;
                forgetLocked(it->station);
            }
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (Station &s : m_stations) {
        s.askedAgain = 0;
        s.askedUnanswered = 0;
    }
    m_pacing.newRound();
    ++m_roundNumber;
    m_roundFirsts = 0;
    m_roundFirstsSent = 0;
    m_roundSending = false;
    return leftOut;
}

void StationPoller::ask(std::vector<Walk> walks, size_t leftOut, bool ofRound)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const size_t first = m_waiting.size();
        for (Walk &w : walks) {
            if (w.station < 0)
                continue;
            if (size_t(w.station) >= m_stations.size())
                m_stations.resize(size_t(w.station) + 1);
            Station &s = m_stations[size_t(w.station)];
            forgetLocked(w.station);
            s.address = w.address;
            s.ticket = w.ticket;
            s.type = std::move(w.type);
            s.list = std::move(w.list);
            s.position = 0;
            s.askedUnanswered = 0;
            m_waiting.push_back({w.station, 0, false, ofRound});
        }
        // Each round starts its requests at another station, far from the last round's start: a
        // path that drops the tail of a burst then drops other stations' requests each round, and
        // no station loses its link for standing at the end of the map. The stations the last
        // round left out go first, in their order.
        const size_t rest = first + std::min(leftOut, m_waiting.size() - first);
        const size_t moving = m_waiting.size() - rest;
        if (leftOut < walks.size() && walks.size() > 1 && moving > 1) {
            ++m_roundSerial;
            const size_t shift = size_t(quint64(m_roundSerial) * quint64(moving) * 5 / 8 % moving);
            std::rotate(m_waiting.begin() + qint64(rest), m_waiting.begin() + qint64(rest + shift),
                        m_waiting.end());
        }
        if (ofRound) {
            m_roundFirsts += int(m_waiting.size() - first);
            m_roundSending = m_roundFirstsSent < m_roundFirsts;
        }
    }
    wake();
}

bool StationPoller::roundSending() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_roundSending;
}

void StationPoller::roundProgress(int *sent, int *all) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    *sent = m_roundFirstsSent;
    *all = m_roundFirsts;
}

void StationPoller::takeEnds(std::deque<End> &out)
{
    m_told = false;
    std::lock_guard<std::mutex> hold(m_lock);
    for (End &e : m_ends)
        out.push_back(std::move(e));
    m_ends.clear();
}

size_t StationPoller::endsWaiting() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ends.size();
}

void StationPoller::takeOthers(std::deque<StationReplyReader::Datagram> &out)
{
    m_told = false;
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto &d : m_others)
        out.push_back(std::move(d));
    m_others.clear();
}

void StationPoller::expire(qint64 nowMs)
{
    std::lock_guard<std::mutex> hold(m_lock);
    expireLocked(nowMs);
}

void StationPoller::expireLocked(qint64 nowMs)
{
    while (!m_awaited.empty() && nowMs - m_awaited.front().sentMs >= m_periodMs) {
        const Awaited a = m_awaited.front();
        m_awaited.pop_front();
        const auto it = m_owners.constFind(a.requestId);
        if (it != m_owners.constEnd() && it->serial == a.serial)
            m_owners.erase(it);
        // The station's question has waited a whole period unanswered (a request asked again
        // for it waits no longer than the first): it is silent.
        if (!stationKnown(a.station))
            continue;
        const Station &s = m_stations[size_t(a.station)];
        if (s.serial == a.serial && s.lastRequest != 0 && nowMs - s.askedAtMs >= m_periodMs)
            endWalk(a.station, End::Silent);
    }
}

qint32 StationPoller::takeRequestId()
{
    quint32 current = m_counter.load();
    while (!m_counter.compare_exchange_weak(current, nextRequestId(current))) {
    }
    return qint32(nextRequestId(current));
}

QVector<quint64> StationPoller::perStation(int stations, quint32 Station::*field) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    QVector<quint64> out(stations, 0);
    for (int i = 0; i < stations && size_t(i) < m_stations.size(); ++i)
        out[i] = m_stations[size_t(i)].*field;
    return out;
}

QVector<quint64> StationPoller::lastRequestIds(int stations) const
{
    return perStation(stations, &Station::lastRequest);
}

QVector<quint64> StationPoller::roundRequestIds(int stations) const
{
    return perStation(stations, &Station::roundRequest);
}

QVector<quint32> StationPoller::askedRounds(int stations, quint32 *current) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    QVector<quint32> out(stations, 0);
    for (int i = 0; i < stations && size_t(i) < m_stations.size(); ++i)
        out[i] = m_stations[size_t(i)].askedRound;
    *current = m_roundNumber;
    return out;
}

StationPoller::Figures StationPoller::figures() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    Figures f;
    f.m_capacity = m_pacing.capacity();
    f.m_underWay = m_pacing.underWay();
    f.m_slowings = m_pacing.slowings();
    f.m_undone = m_pacing.slowingsUndone();
    f.m_pathRate = m_pacing.pathRate();
    f.m_lostProbes = m_pacing.lostProbes();
    f.m_mostRoom = m_pacing.mostRoom();
    f.m_margin = m_pacing.marginOctets();
    f.m_replyOctets = m_pacing.replyOctets();
    f.m_burstMs = m_pacing.burstMs(RoundPacing::clockMs());
    return f;
}

void StationPoller::tell()
{
    if (!m_told.exchange(true))
        emit ready();
}

void StationPoller::wake()
{
    // Never under the lock of the poller's work: the reader, which calls this, must not wait for
    // the poller's stretch of work to get back to its socket.
    {
        std::lock_guard<std::mutex> hold(m_sleepLock);
        m_poked = true;
    }
    m_wakeUp.notify_one();
}

void StationPoller::run()
{
    for (;;) {
        qint64 due = -1;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_descriptor >= 0)
                due = work(hold);
        }
        std::unique_lock<std::mutex> sleep(m_sleepLock);
        if (m_stop)
            return;
        const auto woken = [this] { return m_stop || m_poked; };
        if (due < 0)
            m_wakeUp.wait(sleep, woken);
        else
            m_wakeUp.wait_for(
                sleep, std::chrono::milliseconds(std::max<qint64>(0, due - RoundPacing::clockMs())),
                woken);
        m_poked = false;
        if (m_stop)
            return;
    }
}

qint64 StationPoller::socketQueue(qint64 nowMs)
{
    if (m_descriptor < 0)
        return 0;
    const StationReplyReader::Queue queue = StationReplyReader::queueOf(m_descriptor);
    m_pacing.dropCount(queue.drops, nowMs);
    return queue.waitingOctets;
}

void StationPoller::flush()
{
    if (!m_batch.empty())
        m_batch.send(m_descriptor);
}

qint64 StationPoller::work(std::unique_lock<std::mutex> &hold)
{
    // The replies at hand, a stretch at a time: the window's calls get in between.
    for (;;) {
        if (m_read.empty())
            m_reader->take(m_read);
        if (m_read.empty())
            break;
        m_pacing.replySize(m_reader->datagramOctets());
        // Replies the buffer dropped meanwhile are asked for again.
        socketQueue(RoundPacing::clockMs());
        for (size_t n = 0; n < kRepliesAtOnce && !m_read.empty(); ++n) {
            const StationReplyReader::Datagram d = std::move(m_read.front());
            m_read.pop_front();
            // Told as of the reader's taking it.
            m_pacing.unread(d.unreadMs, d.arrivedMs + d.unreadMs);
            handle(d, d.arrivedMs);
            if (m_batch.size() >= kLargestBatch)
                flush();
        }
        askWaiting(RoundPacing::clockMs());
        flush();
        if (!m_ends.empty() || !m_others.empty())
            tell();
        hold.unlock();
        hold.lock();
        if (m_descriptor < 0)
            return -1;
    }
    const qint64 now = RoundPacing::clockMs();
    socketQueue(now); // drops seen before the requests they may have hit are given up
    reaskOverdue(now);
    expireLocked(now);
    askWaiting(now);
    flush();
    if (!m_ends.empty() || !m_others.empty())
        tell();

    // When to look again: a request gets overdue, a question waited a whole period, more may go.
    qint64 next = m_pacing.lostWaiting() ? now : m_pacing.nextOverdue();
    if (!m_awaited.empty()) {
        const qint64 expiry = m_awaited.front().sentMs + m_periodMs;
        next = next >= 0 ? std::min(next, expiry) : expiry;
    }
    if (!m_waiting.empty()) {
        const qint64 room = m_pacing.nextRoom(now);
        const qint64 soon = room >= 0 ? room : now + RoundPacing::ShortestBurstMs;
        next = next >= 0 ? std::min(next, soon) : soon;
    }
    if (next < 0)
        return -1;
    return std::clamp(next + 1, now + 1, now + RoundPacing::LongestPauseMs);
}

void StationPoller::handle(const StationReplyReader::Datagram &d, qint64 nowMs)
{
    qint32 id = 0;
    if (!ProSNMP::Peek_Request_Id(d.octets, id) || id == 0)
        return; // no reply that anyone could take
    // Request ids are never given twice, so at most one station waits for this one: a station
    // takes the answer to a question it still waits for (the request asked, or one asked again
    // for it), from its own address. A reply after its question was answered, or waited a whole
    // period, or after the station was taken out of monitoring, changes nothing.
    const auto it = m_owners.constFind(quint32(id));
    if (it == m_owners.constEnd()) {
        // Maybe the parameter window's; a flood of foreign datagrams is held to a bound.
        if (m_others.size() < StationReplyReader::MaxWaiting)
            m_others.push_back(d);
        return;
    }
    const int index = it->station;
    if (!stationKnown(index))
        return;
    Station &s = m_stations[size_t(index)];
    if (s.lastRequest == 0 || s.serial != it->serial || s.address != d.sender || !s.type)
        return;
    ProSNMP message;
    const int result = message.Parse_Get_Response(d.octets, *s.type, 1);
    if (message.Get_Error_Status() == 0 && result > 0)
        return; // undecodable: no answer
    // It tells how long the station's replies take; the question ends here, so a copy of this
    // reply, or the reply to a request asked again for it, counts for nothing more.
    m_pacing.replied(quint32(id), nowMs);
    if (message.Get_Error_Status() != 0) {
        endWalk(index, End::ErrorStatus, message.Get_Error_Status(), message.Get_Error_Index());
        return;
    }
    reply(index, message);
}

void StationPoller::reply(int index, ProSNMP &message)
{
    Station &s = m_stations[size_t(index)];
    const PollEvaluation::PollList *list = s.list.get();
    if (!list || list->count() == 0) {
        // The round asked the type's first parameter: any answer means the station works.
        endWalk(index, End::Answered);
        return;
    }
    const quint64 position = s.position;
    if (position >= quint64(list->count())) {
        endWalk(index, End::Silent);
        return;
    }
    const OIDPrototipe &parameter = list->at(int(position));
    if (message.Get_Community() != parameter.Get_Community())
        return;
    qint64 number = 0;
    switch (PollEvaluation::replyValue(message, parameter, &number)) {
    case PollEvaluation::ReplyValue::NoAnswer:
        // The station's question ends here, its state as it was; it counts as silent, as a
        // station that does not answer does.
        endWalk(index, End::Silent);
        return;
    case PollEvaluation::ReplyValue::Text:
        break; // texts carry no number: the table keeps what it had
    case PollEvaluation::ReplyValue::Number:
        s.values.append({position, number});
        break;
    }
    s.position = position + 1;
    if (s.position >= quint64(list->count())) {
        endWalk(index, End::Answered);
        return;
    }
    // Each reply asks for the next parameter at once, but not faster than a path that was
    // overrun carries: replies come in lumps, and a lump of requests answering them overran the
    // path's queue at a rate it carried with ease. Held back, the station's question is a new
    // one all the same: a late reply to its last one counts no more.
    // The path's rate binds as of now: the reply may have waited a while before it was taken,
    // and judged by its arrival a lump of them went out at once, far above the rate.
    const qint64 now = RoundPacing::clockMs();
    if (!m_pacing.pathAllows(now)) {
        ++s.serial;
        m_waiting.push_front({index, s.lastRequest, true});
        return;
    }
    askParameter(index, false, now);
}

void StationPoller::askParameter(int index, bool again, qint64 nowMs)
{
    Station &s = m_stations[size_t(index)];
    const quint32 id = quint32(takeRequestId());
    if (!again) {
        // A new question: answers to the station's earlier ones count no more. It may be asked
        // again as often as the last one: a lossy link loses each parameter's request alike,
        // and a count for the whole walk left a station of four parameters without its values
        // three times as often.
        ++s.serial;
        s.askedAtMs = nowMs;
        s.askedUnanswered = 0;
    }
    if (s.position == 0 && !again) {
        s.roundRequest = id;
        s.askedRound = m_roundNumber;
    }
    s.lastRequest = id;
    m_owners.insert(id, {index, s.serial});
    m_awaited.push_back({id, index, s.serial, nowMs});
    // A station that answered its last question (or this one's earlier parameters) probes the
    // path. A request asked again tells nothing more of the path's rate. A station not heard
    // from since monitoring began, or silent in its last question, is no probe: it may be
    // silent; one silent in its last question is counted as such, asked again or not (its
    // requests take the path's room and likely bring nothing).
    using Probe = RoundPacing::Probe;
    Probe probe = Probe::None;
    if (s.position == 0 && s.heard == 0)
        probe = Probe::Silent;
    else if (again)
        probe = Probe::Unknown;
    else if (s.position > 0 || s.heard == 1)
        probe = Probe::Answered;
    m_pacing.sent(id, nowMs, probe);
    const PollEvaluation::PollList *list = s.list.get();
    const OIDPrototipe parameter = list && s.position < quint64(list->count())
                                       ? list->at(int(s.position))
                                       : s.type->Copy_Parameter(QString());
    m_batch.add(ProSNMP::Build_Get_Request(PollEvaluation::askedOid(parameter),
                                           parameter.Get_Community(), qint32(id), 1),
                s.address, m_port);
}

void StationPoller::askWaiting(qint64 nowMs)
{
    if (m_waiting.empty())
        return;
    int room = m_pacing.room(nowMs, socketQueue(nowMs));
    // Whatever holds the replies unread, the round goes on: a request at least every while.
    if (room <= 0 && nowMs - m_lastSendMs >= RoundPacing::LongestPauseMs)
        room = 1;
    while (!m_waiting.empty() && room > 0) {
        const Waiting waiting = m_waiting.front();
        m_waiting.pop_front();
        if (waiting.ofRound && ++m_roundFirstsSent >= m_roundFirsts)
            m_roundSending = false;
        const int i = waiting.station;
        if (!stationKnown(i))
            continue;
        Station &s = m_stations[size_t(i)];
        // Asked again only while the request it replaces is still the station's latest; asked
        // first only while no question of it is under way.
        if (s.lastRequest != waiting.requestId || !s.type)
            continue;
        askParameter(i, waiting.requestId != 0 && !waiting.next, nowMs);
        m_lastSendMs = nowMs;
        --room;
        if (m_batch.size() >= kLargestBatch)
            flush();
    }
}

void StationPoller::reaskOverdue(qint64 nowMs)
{
    QVector<quint32> unanswered;
    const QVector<quint32> dropped = m_pacing.overdue(nowMs, &unanswered);
    // A reply the full buffer may have dropped: the station is asked again (a few times at
    // most, as a silent station's request is among them). A question unanswered within the wait
    // may have lost its request or reply on the way, whoever its station: it is asked again
    // too, MostAskedUnanswered times at most, apart from the drops.
    for (const bool mayBeDropped : {true, false}) {
        for (const quint32 id : mayBeDropped ? dropped : unanswered) {
            const auto owner = m_owners.constFind(id);
            if (owner == m_owners.constEnd() || !stationKnown(owner->station))
                continue;
            Station &s = m_stations[size_t(owner->station)];
            if (s.lastRequest != id || s.serial != owner->serial)
                continue;
            quint8 &again = mayBeDropped ? s.askedAgain : s.askedUnanswered;
            if (again >= (mayBeDropped ? MostAskedAgain : MostAskedUnanswered))
                continue;
            ++again;
            // A station that answered lately goes first; one silent lately goes after what waits
            // (the round's first requests among it): thousands of silent stations asked again
            // ahead of the round held up the stations that answer.
            if (mayBeDropped || s.heard == 1 || s.position > 0)
                m_waiting.push_front({owner->station, id});
            else
                m_waiting.push_back({owner->station, id});
        }
    }
}

void StationPoller::endWalk(int index, End::Kind kind, qint32 errorStatus, qint32 errorIndex)
{
    Station &s = m_stations[size_t(index)];
    if (s.lastRequest == 0)
        return;
    End e;
    e.station = index;
    e.ticket = s.ticket;
    e.kind = kind;
    e.list = s.list;
    e.values = std::move(s.values);
    e.position = s.position;
    e.errorStatus = errorStatus;
    e.errorIndex = errorIndex;
    s.heard = kind == End::Answered ? 1 : 0;
    forgetLocked(index);
    m_ends.push_back(std::move(e));
}
