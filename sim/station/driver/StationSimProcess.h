#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

namespace stationsim {

// Starts the stationsim program with a scenario and talks to it through its control commands,
// for tests and fixtures of other programs. Every wait is for the simulator's answer line (never
// a sleep) and is bounded. The simulator ends with this object, and also when the test process
// dies, since it is started with --quit-on-eof.
class StationSimProcess
{
public:
    StationSimProcess();
    ~StationSimProcess();
    StationSimProcess(const StationSimProcess &) = delete;
    StationSimProcess &operator=(const StationSimProcess &) = delete;

    // The built stationsim program.
    static QString program();

    // Writes the scenario to a temporary file, starts the simulator and waits for its "ready"
    // line. False when it did not get ready; errorText() then holds why (its own message).
    bool start(const QByteArray &scenarioJson, const QStringList &arguments = {},
               int timeoutMs = 30000);
    bool startFile(const QString &scenarioPath, const QStringList &arguments = {},
                   int timeoutMs = 30000);

    // Puts the stations of this scenario in place of the running ones (the command "load"), as
    // a fresh start would leave them but without the cost of starting a process, so that a
    // test case can keep one simulator and give each test a scenario of its own. Starts the
    // simulator (without further arguments) when it is not running. False when the scenario
    // could not be loaded; errorText() then holds why.
    bool load(const QByteArray &scenarioJson, int timeoutMs = 30000);

    // Sends one command line and returns the simulator's answer line; empty (and errorText()
    // set) when no answer came.
    QString command(const QString &line, int timeoutMs = 10000);
    // command() for commands that change something: true when the answer begins with "ok".
    bool send(const QString &line, int timeoutMs = 10000);
    // The counter "name" of the line "stats <address>" (received, requests, answered, silenced,
    // wrongcommunity, malformed, held, delayed); -1 when it cannot be read.
    qint64 counter(const QString &address, const QString &name, int timeoutMs = 10000);

    // One datagram that a station received or sent.
    struct Datagram
    {
        double atMs = 0; // after the simulator started
        bool sent = false;
        QHostAddress from;
        quint16 fromPort = 0;
        QHostAddress to;
        quint16 toPort = 0;
        QByteArray octets;
    };
    // The capture of the station `address` (or of every station, "*"): what it received and
    // sent, in order, since "capture <address> on" or the last clearing. With `clear` the
    // capture starts afresh in the same step ("take"), so nothing falls between. False (errorText() set) when the answer cannot
    // be read.
    bool capture(const QString &address, QVector<Datagram> &datagrams, bool clear = false,
                 int timeoutMs = 10000);

    // Asks the simulator to quit and waits for it; kills it when it does not end. Returns its
    // exit code (-1 when it had to be killed or was not running).
    int stop(int timeoutMs = 10000);

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    QString readyLine() const { return m_readyLine; }
    // What went wrong last, followed by what the simulator wrote on standard error.
    QString errorText();
    QProcess &process() { return m_process; }

private:
    bool writeScenario(const QByteArray &scenarioJson, QString &path);
    bool readLine(QString &line, int timeoutMs);

    QProcess m_process;
    QTemporaryDir m_dir;
    QByteArray m_out;
    QByteArray m_err;
    QString m_readyLine;
    QString m_error;
};

} // namespace stationsim
