#pragma once

#include "Scenario.h"
#include "StationModel.h"

#include <QObject>
#include <QUdpSocket>
#include <QVector>

#include <functional>
#include <memory>

namespace stationsim {

// One simulated station on its own address: its socket, its model and the replies it holds back.
class StationAgent : public QObject
{
    Q_OBJECT
public:
    StationAgent(const StationModel &model, quint16 port, QObject *parent = nullptr);

    // Binds the station's address and port for itself alone; false with a message when that
    // is impossible (address not on this host, port taken, no right to a port below 1024).
    bool bind(QString &error);
    // Handles every datagram waiting in the socket.
    void readPending();
    void apply(const Change &change);

    StationModel &model() { return m_model; }
    int heldCount() const { return m_held.size(); }

    // Where the verbose log goes (nothing when empty).
    std::function<void(const QString &)> log;

private:
    struct Held
    {
        QByteArray datagram;
        QHostAddress to;
        quint16 port = 0;
        bool fromWrongPort = false;
    };
    void send(const Held &reply);
    void releaseIfFree();

    StationModel m_model;
    quint16 m_port;
    QUdpSocket m_socket;
    QUdpSocket *m_otherPort = nullptr; // made when a reply must leave from a wrong port
    QVector<Held> m_held;
};

// Every station of a scenario in one process, and the control commands that change them while
// they run (one command per line, one answer line each; README.md lists them).
class StationSimulator : public QObject
{
    Q_OBJECT
public:
    explicit StationSimulator(QObject *parent = nullptr);
    ~StationSimulator() override;

    // Binds every station; false with a message naming the first address that failed.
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

    std::vector<std::unique_ptr<StationAgent>> m_agents;
    quint16 m_port = 161;
    bool m_verbose = false;
};

} // namespace stationsim
