#include "RepeaterSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTextStream>

// repeatersim [--address A] [--mode M] [--late MS] [--foreign-address B] [--config FILE]
//             [--follow-address]
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers a repeater's configuration reads and writes on UDP 4000."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption mode(
        QStringLiteral("mode"),
        QStringLiteral("normal, silent, late, wrong-kind, short or foreign (normal)."),
        QStringLiteral("mode"), QStringLiteral("normal"));
    const QCommandLineOption late(QStringLiteral("late"),
                                  QStringLiteral("Delay of late answers in ms (200)."),
                                  QStringLiteral("ms"), QStringLiteral("200"));
    const QCommandLineOption foreign(QStringLiteral("foreign-address"),
                                     QStringLiteral("Address that foreign answers leave from."),
                                     QStringLiteral("address"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("The 52-byte configuration it holds at its start (a .CT840D72 file; "
                       "default: a sample unlike relaysetup's defaults)."),
        QStringLiteral("file"));
    const QCommandLineOption follow(
        QStringLiteral("follow-address"),
        QStringLiteral("Answer nothing more once a write gives it another own address than the "
                       "one it listens on, as a repeater on the network would."));
    parser.addOptions({address, mode, late, foreign, config, follow});
    parser.process(app);

    const QMap<QString, RepeaterSimulator::Mode> modes{
        {QStringLiteral("normal"), RepeaterSimulator::Mode::Normal},
        {QStringLiteral("silent"), RepeaterSimulator::Mode::Silent},
        {QStringLiteral("late"), RepeaterSimulator::Mode::Late},
        {QStringLiteral("wrong-kind"), RepeaterSimulator::Mode::WrongKind},
        {QStringLiteral("short"), RepeaterSimulator::Mode::Short},
        {QStringLiteral("foreign"), RepeaterSimulator::Mode::Foreign}};
    QTextStream err(stderr);
    if (!modes.contains(parser.value(mode))) {
        err << "repeatersim: unknown mode " << parser.value(mode) << '\n';
        return 1;
    }
    RepeaterSimulator repeater;
    repeater.setMode(modes.value(parser.value(mode)));
    repeater.setLateDelay(parser.value(late).toInt());
    repeater.setFollowsAddress(parser.isSet(follow));
    if (parser.isSet(config)) {
        QFile file(parser.value(config));
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened ? file.read(RepeaterSimulator::kSize + 1) : QByteArray();
        if (!opened || bytes.size() != RepeaterSimulator::kSize ||
            !repeater.setConfiguration(bytes)) {
            err << "repeatersim: " << file.fileName()
                << (opened ? QStringLiteral(" is no configuration of %1 bytes")
                                 .arg(RepeaterSimulator::kSize)
                           : QStringLiteral(": ") + file.errorString())
                << '\n';
            return 1;
        }
    }

    QString error;
    const QHostAddress where(parser.value(address));
    if (where.isNull() || !repeater.listen(where, RepeaterSimulator::kPort, &error)) {
        err << "repeatersim: "
            << (where.isNull() ? QStringLiteral("bad address ") + parser.value(address) : error)
            << '\n';
        return 1;
    }
    if (parser.isSet(foreign) &&
        !repeater.listenForeign(QHostAddress(parser.value(foreign)), &error)) {
        err << "repeatersim: " << error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    out << "repeatersim: listening on " << where.toString() << ':' << RepeaterSimulator::kPort
        << '\n';
    out.flush();
    QObject::connect(&repeater, &RepeaterSimulator::requestReceived,
                     [&out](const RepeaterSimulator::Capture &c) {
                         out << "request from " << c.from.toString() << ':' << c.port << ' '
                             << c.bytes.toHex(' ') << '\n';
                         out.flush();
                     });
    return app.exec();
}
