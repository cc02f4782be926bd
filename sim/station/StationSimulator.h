#pragma once

#include "Scenario.h"
#include "StationModel.h"
#include "UdpPort.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <queue>

namespace stationsim {

// One datagram a station received or sent while its capture was on.
struct Captured
{
    quint64 sequence = 0; // order among the datagrams of every station
    qint64 atUs = 0;      // microseconds after the simulator started
    bool sent = false;
    QHostAddress from;
    quint16 fromPort = 0;
    QHostAddress to;
    quint16 toPort = 0;
    QByteArray octets;
};

// The time and order that every station's capture shares.
struct CaptureClock
{
    QElapsedTimer timer;
    quint64 next = 0;
};

// One simulated station on its own address: its socket, its model and the replies it holds back.
class StationAgent : public QObject
{
    Q_OBJECT
public:
    StationAgent(const StationModel &model, quint16 port, QObject *parent = nullptr);

    // Binds the station's address and port for itself alone; false with a message when that
    // is impossible (address not on this host, port taken, no right to a port below 1024).
    bool bind(QString &error);
    // Handles every datagram waiting in the socket (or hands it to `arrived`, when set).
    void readPending();
    // Handles one datagram that reached the station at `atNs` (on the capture clock).
    void handle(const QByteArray &data, const QHostAddress &sender, quint16 senderPort,
                qint64 atNs);
    void apply(const Change &change);

    StationModel &model() { return m_model; }
    int heldCount() const { return m_held.size(); }
    int delayedCount() const { return int(m_delayed.size()); }
    // Sends the delayed replies that are due at `nowMs` (on the capture clock).
    void sendDue(qint64 nowMs);
    UdpPort &socket() { return m_socket; }
    QVector<Captured> &captured() { return m_captured; }

    // Where the verbose log goes (nothing when empty).
    std::function<void(const QString &)> log;
    // The socket on port `port` of another address, for replies from a foreign sender; null
    // when that address cannot be bound (the reason is logged there).
    std::function<UdpPort *(const QHostAddress &)> foreignSocket;
    CaptureClock *clock = nullptr;
    // Asks to be called (sendDue) once the capture clock reaches the time given.
    std::function<void(qint64)> wakeAt;
    // Set while a path lies between the stations and their peers: datagrams read are handed
    // here with the kernel's arrival stamp (CLOCK_REALTIME), and replies leave through `depart`
    // (the socket, the reply, its peer, and when it left the station on the capture clock).
    std::function<void(StationAgent *, const QByteArray &, const QHostAddress &, quint16, qint64)>
        arrived;
    std::function<void(UdpPort *, const QByteArray &, const QHostAddress &, quint16, qint64)> depart;

private:
    struct Held
    {
        QByteArray datagram;
        QHostAddress to;
        quint16 port = 0;
        bool fromWrongPort = false;
        QHostAddress from;
    };
    // A reply that waits for its delay; it is held then if hold was on for its request.
    struct Delayed
    {
        qint64 dueMs = 0;
        bool hold = false;
        Held reply;
    };
    // Sends the reply, or holds it back behind the held ones.
    void deliver(const Held &reply, bool hold);
    void send(const Held &reply);
    void releaseIfFree();
    // Recorded at `atNs` on the capture clock (now when negative).
    void record(bool sent, const QHostAddress &from, quint16 fromPort, const QHostAddress &to,
                quint16 toPort, const QByteArray &octets, qint64 atNs = -1);

    StationModel m_model;
    quint16 m_port;
    UdpPort m_socket;
    std::unique_ptr<UdpPort> m_otherPort; // made when a reply must leave from a wrong port
    QVector<Held> m_held;
    // In the order they go: a station's replies never overtake each other, also when its delay
    // changes.
    std::deque<Delayed> m_delayed;
    QVector<Captured> m_captured;
    qint64 m_sendAtNs = -1; // when the reply being sent leaves the station; -1: now
};

// Every station of a scenario in one process, and the control commands that change them while
// they run (one command per line, one answer line each; README.md lists them).
class StationSimulator : public QObject
{
    Q_OBJECT
public:
    explicit StationSimulator(QObject *parent = nullptr);
    ~StationSimulator() override;

    // Binds every station in place of any running ones (on the port given); false with a
    // message naming the first address that failed, and then no station runs.
    bool start(const Scenario &scenario, quint16 port, QString &error);
    // Starts the clock of the scenario's changes by time.
    void startTimers(const Scenario &scenario);
    // Runs one control line and returns its answer line (empty for blank and comment lines).
    // Datagrams that arrived before the command are handled first, so a command never
    // overtakes a request that was sent before it.
    QString execute(const QString &line, bool *quit = nullptr);

    int stationCount() const { return m_agents.size(); }
    quint16 port() const { return m_port; }
    void setVerbose(bool on) { m_verbose = on; }

private:
    bool agentsFor(const QString &address, bool allowAll, QVector<StationAgent *> &agents,
                   QString &error) const;
    void logLine(const QString &text) const;
    UdpPort *foreignSocket(const QHostAddress &address);
    // Handles the datagrams of every station whose socket has some waiting, and only theirs.
    void readReady();
    QString captureLine(const QString &who, const QVector<StationAgent *> &agents) const;
    // The delayed replies' clock: `agent` has a reply due at `dueMs`.
    void wakeAt(StationAgent *agent, qint64 dueMs);
    void sendDue();
    // Moves what the path has carried to its far end by now, and waits for the next.
    void pathDue();
    void depart(UdpPort *socket, const QByteArray &datagram, const QHostAddress &to, quint16 port,
                qint64 atNs);
    QString pathLine() const;

    std::vector<std::unique_ptr<StationAgent>> m_agents;
    std::vector<std::unique_ptr<UdpPort>> m_foreign; // bound for replies of foreign senders
    // The stations' sockets in one readiness set, watched by one notifier: a wake-up costs what
    // the stations with datagrams cost, however many stations there are.
    int m_ready = -1;
    std::unique_ptr<QSocketNotifier> m_readyNotifier;
    CaptureClock m_clock;
    // Stations with a delayed reply, earliest first (a station may stand here more than once).
    using Due = std::pair<qint64, StationAgent *>;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> m_due;
    QTimer m_dueTimer;
    // The path between the stations and their peers (null: none), one link each way, and what
    // is on its way through it.
    std::unique_ptr<simpath::LinkPath> m_down; // to the stations
    std::unique_ptr<simpath::LinkPath> m_up;   // from the stations
    struct Arrival
    {
        qint64 atNs; // on the capture clock
        StationAgent *agent;
        QByteArray datagram;
        QHostAddress from;
        quint16 port;
    };
    std::vector<Arrival> m_arrivals; // read, not yet offered to the path
    std::deque<Arrival> m_toStations;
    struct Departure
    {
        qint64 atNs;
        UdpPort *socket;
        QByteArray datagram;
        QHostAddress to;
        quint16 port;
    };
    std::deque<Departure> m_toPeers;
    QTimer m_pathTimer;
    bool m_inPath = false;
    quint16 m_port = 161;
    bool m_verbose = false;
};

} // namespace stationsim
