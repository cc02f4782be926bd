// stationsim: SNMPv2c agents standing in for the radio stations, for tests and the demo.
#include "Scenario.h"
#include "StationSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// One socket per station: a large scenario needs more descriptors than the usual soft limit.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("stationsim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulated radio stations: SNMPv2c agents on 127.x.y.z, one address per station, that "
        "answer from a scenario file and take control commands on standard input.");
    parser.addHelpOption();
    const QCommandLineOption portOption(
        "port", "UDP port of every station (default: the scenario's, else 161).", "port");
    const QCommandLineOption verboseOption("verbose", "Log every datagram on standard error.");
    const QCommandLineOption quitOnEofOption(
        "quit-on-eof", "End when standard input ends (for a controlling program).");
    parser.addOptions({portOption, verboseOption, quitOnEofOption});
    parser.addPositionalArgument("scenario", "The scenario file (JSON).");
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        std::fprintf(stderr, "stationsim: give one scenario file (--help tells more)\n");
        return 1;
    }
    stationsim::Scenario scenario;
    QString error;
    if (!scenario.loadFile(files.first(), error)) {
        std::fprintf(stderr, "stationsim: %s\n", qPrintable(error));
        return 1;
    }
    int port = scenario.port >= 0 ? scenario.port : 161;
    if (parser.isSet(portOption)) {
        bool ok = false;
        port = parser.value(portOption).toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            std::fprintf(stderr, "stationsim: --port wants a number from 1 to 65535\n");
            return 1;
        }
    }

    raiseDescriptorLimit();
    stationsim::StationSimulator simulator;
    simulator.setVerbose(parser.isSet(verboseOption));
    if (!simulator.start(scenario, static_cast<quint16>(port), error)) {
        std::fprintf(stderr, "stationsim: %s\n", qPrintable(error));
        return 2;
    }
    simulator.startTimers(scenario);

    const bool quitOnEof = parser.isSet(quitOnEofOption);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // Without a controlling program the stations go on answering.
            input.setEnabled(false);
            if (quitOnEof)
                app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            bool quit = false;
            const QString answer = simulator.execute(line, &quit);
            if (!answer.isEmpty())
                printLine(answer);
            if (quit) {
                app.quit();
                return;
            }
        }
    });

    printLine(QString("ready port=%1 stations=%2").arg(port).arg(simulator.stationCount()));
    return app.exec();
}
