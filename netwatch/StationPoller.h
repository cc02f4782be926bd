#pragma once

#include "PollEvaluation.h"
#include "RoundPacing.h"
#include "StationReplyReader.h"
#include "StationRequestBatch.h"

#include <QHash>
#include <QObject>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ProSNMP;

// Asks the stations of a round and takes their replies on a thread of its own, at the pacing's
// rate, whatever the window's thread does: a window kept from its processor for seconds (a busy
// machine, a long paint, a burst of events to show) kept a round's requests from going out, and
// its replies from asking the next parameters, for as long; over a slow link a round then asked
// only a part of its stations within the period. The window hands over a station's questions of
// a round (its "walk": the poll list, one request after the other) and gets back how each walk
// ended: answered with the values taken, silent, or an agent's error. Everything else (the
// request ids, the pacing, the questions asked again, the questions that waited a whole period)
// stays here.
//
// Every question whose request or reply may have been lost is asked again: the requests whose
// replies the socket's buffer may have dropped (a few times a station a round), and every
// question unanswered within the wait for a reply, whoever its station (MostAskedUnanswered times
// a question). The path's rate is told by the probes alone (RoundPacing).
//
// Datagrams that answer none of its requests go to the window, which may be waiting for them
// (the parameter window's requests share the socket and the request counter).
//
// The window's calls lock what the thread works on for a moment; the thread works in short
// stretches and never waits for the window.
class StationPoller : public QObject
{
    Q_OBJECT

public:
    // How often a station is asked again in one round because its reply may have been dropped
    // by our buffer, and how often each of its questions because its request or reply may have
    // been lost on the way (a lossy link loses the second try as it lost the first, now and then).
    static constexpr int MostAskedAgain = 3;
    static constexpr int MostAskedUnanswered = RoundPacing::AskedAgainInPeriod;

    // A station's questions of a round.
    struct Walk
    {
        int station = -1;
        quint32 address = 0; // first octet in the lowest byte, as the map holds addresses
        quint32 ticket = 0;  // the window's number of the walk, given back with its end
        std::shared_ptr<const StationPrototype> type;
        // Empty: the type's first parameter is asked, and any answer ends the walk answered.
        std::shared_ptr<const PollEvaluation::PollList> list;
    };
    // How a walk ended.
    struct End
    {
        enum Kind : quint8 { Answered, Silent, ErrorStatus };
        int station = -1;
        quint32 ticket = 0;
        Kind kind = Silent;
        std::shared_ptr<const PollEvaluation::PollList> list;
        // The numbers taken, by position in the poll list, and how far the walk came.
        QVector<QPair<quint64, qint64>> values;
        quint64 position = 0;
        qint32 errorStatus = 0;
        qint32 errorIndex = 0;
    };
    // What the pacing saw, for the tests and the benchmark.
    class Figures
    {
    public:
        int capacity() const { return m_capacity; }
        int underWay() const { return m_underWay; }
        int slowings() const { return m_slowings; }
        int slowingsUndone() const { return m_undone; }
        double pathRate() const { return m_pathRate; }
        quint64 lostProbes() const { return m_lostProbes; }
        qint64 mostRoom() const { return m_mostRoom; }
        qint64 marginOctets() const { return m_margin; }
        qint64 replyOctets() const { return m_replyOctets; }
        // The burst time when the figures were taken.
        qint64 burstMs() const { return m_burstMs; }

    private:
        friend class StationPoller;
        int m_capacity = 0;
        int m_underWay = 0;
        int m_slowings = 0;
        int m_undone = 0;
        double m_pathRate = 0;
        quint64 m_lostProbes = 0;
        qint64 m_mostRoom = 0;
        qint64 m_margin = 0;
        qint64 m_replyOctets = 0;
        qint64 m_burstMs = 0;
    };

    explicit StationPoller(QObject *parent = nullptr);
    ~StationPoller() override;

    // Starts asking through the socket `descriptor` (bound, IPv4, its receive buffer
    // `bufferOctets` as SO_RCVBUF reports it), whose replies come from `port`; a question is
    // awaited `periodMs` at most. What was under way on an earlier socket is forgotten. False
    // when the threads cannot run.
    bool start(int descriptor, quint16 port, int bufferOctets, qint64 periodMs);
    // Stops asking and reading (before the socket is closed); everything under way is forgotten.
    void stop();
    bool running() const;

    // Every walk under way ends without an end told (monitoring switched, the map closed).
    void forgetAll();
    // The walk of `station` ends without an end told (it was taken out of monitoring).
    void forget(int station);
    // A new round: the stations whose first request of the last round never went out are given
    // back (their walks end untold; they were not asked), in the order they waited; the counts of
    // questions asked again start afresh.
    QVector<int> beginRound(qint64 periodMs);
    // Asks `walks` after what waits already: the first `leftOut` in their order (the stations
    // the last round left out), the rest from a place that moves every round. `ofRound`: they
    // are the round's own, handed over at its start (not a station whose walk of an earlier
    // round ended since).
    void ask(std::vector<Walk> walks, size_t leftOut = 0, bool ofRound = false);
    // Whether the round's own first requests still wait to go out; of those, the ones that went
    // (or were passed over) and all.
    bool roundSending() const;
    void roundProgress(int *sent, int *all) const;
    // The walks that ended, and the datagrams that answered none of the poller's requests.
    void takeEnds(std::deque<End> &out);
    void takeOthers(std::deque<StationReplyReader::Datagram> &out);
    size_t endsWaiting() const;
    // Ends as silent the walks whose question has waited a whole period at `nowMs`.
    void expire(qint64 nowMs);

    // The request counter, shared with the parameter window: the next id (never 0).
    qint32 takeRequestId();
    qint32 requestCounter() const { return qint32(m_counter.load()); }
    void setRequestCounter(qint32 counter) { m_counter = quint32(counter); }

    // The latest request id of each station's question under way (0: none), and each station's
    // first request id of the latest round it was asked in.
    QVector<quint64> lastRequestIds(int stations) const;
    QVector<quint64> roundRequestIds(int stations) const;
    // The number of the round each station's latest first request went out in (beginRound()
    // numbers the rounds from 1; 0: never asked), and of the current round.
    QVector<quint32> askedRounds(int stations, quint32 *current) const;
    Figures figures() const;
    StationReplyReader *reader() const { return m_reader; }

signals:
    // Sent once after walks ended or other datagrams came that the window has not taken yet.
    void ready();

private:
    struct Station
    {
        quint32 address = 0;
        quint32 ticket = 0;
        quint32 serial = 0;      // numbers the question under way: earlier requests answer nothing
        quint32 lastRequest = 0; // 0: no question under way
        quint32 roundRequest = 0;
        quint32 askedRound = 0;
        quint64 position = 0;
        qint64 askedAtMs = 0;
        quint8 heard = 2; // answered its last question: 0 no, 1 yes, 2 not asked yet
        quint8 askedAgain = 0;
        quint8 askedUnanswered = 0;
        std::shared_ptr<const StationPrototype> type;
        std::shared_ptr<const PollEvaluation::PollList> list;
        QVector<QPair<quint64, qint64>> values;
    };
    struct Owner
    {
        int station;
        quint32 serial;
    };
    struct Awaited
    {
        quint32 requestId;
        int station;
        quint32 serial;
        qint64 sentMs;
    };
    // A station whose request waits for the pacing: its round's first one (request id 0), the
    // one asked again in place of `requestId`, or (with `next`) the next parameter after
    // `requestId` was answered, held back by the path's rate.
    struct Waiting
    {
        int station;
        quint32 requestId;
        bool next = false;
        bool ofRound = false; // a first request handed over at the round's start
    };

    void run();
    // Works off what there is to do now; returns when the thread is next due (-1: when woken).
    qint64 work(std::unique_lock<std::mutex> &hold);
    void handle(const StationReplyReader::Datagram &d, qint64 nowMs);
    void reply(int index, ProSNMP &reply);
    QVector<quint64> perStation(int stations, quint32 Station::*field) const;
    void askParameter(int index, bool again, qint64 nowMs);
    void askWaiting(qint64 nowMs);
    void reaskOverdue(qint64 nowMs);
    void endWalk(int index, End::Kind kind, qint32 errorStatus = 0, qint32 errorIndex = 0);
    void forgetLocked(int index);
    void expireLocked(qint64 nowMs);
    void flush();
    qint64 socketQueue(qint64 nowMs);
    void wake();
    void tell();
    bool stationKnown(int index) const { return index >= 0 && index < int(m_stations.size()); }

    mutable std::mutex m_lock;
    std::thread m_thread;
    // The poller sleeps under a lock of its own, which wake() takes for a moment only.
    std::mutex m_sleepLock;
    std::condition_variable m_wakeUp;
    bool m_stop = false;
    bool m_poked = false;
    std::atomic<bool> m_told{false};
    std::atomic<quint32> m_counter{0};

    StationReplyReader *m_reader = nullptr;
    int m_descriptor = -1;
    quint16 m_port = 161;
    qint64 m_periodMs = 28000;
    StationRequestBatch m_batch;
    RoundPacing m_pacing;
    std::vector<Station> m_stations;
    QHash<quint32, Owner> m_owners;
    std::deque<Awaited> m_awaited;
    std::deque<Waiting> m_waiting;
    std::deque<StationReplyReader::Datagram> m_read;
    std::deque<End> m_ends;
    std::deque<StationReplyReader::Datagram> m_others;
    quint32 m_roundSerial = 0;
    quint32 m_roundNumber = 0;
    bool m_roundSending = false;
    int m_roundFirsts = 0; // first requests of the round, and those of them sent
    int m_roundFirstsSent = 0;
    qint64 m_lastSendMs = 0;
};
