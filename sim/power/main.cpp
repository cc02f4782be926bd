#include "PowerStation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// powersim [--address A] [--silent N]... [--regulation right|wrong|none]
//          [--write held|altered|none] [--read-length L] [--from slot|3005|other]
//          [--other-address B]
//
// One station's power control on UDP 3001 to 3004; prints every datagram it receives.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A station's power control: reads, regulations "
                                                    "and writes of four slots on UDP 3001-3004."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("A slot (1-4) that answers nothing; repeat."),
                                    QStringLiteral("slot"));
    const QCommandLineOption regulation(QStringLiteral("regulation"),
                                        QStringLiteral("Regulation echoes: right, wrong or none."),
                                        QStringLiteral("echo"), QStringLiteral("right"));
    const QCommandLineOption write(QStringLiteral("write"),
                                   QStringLiteral("Write echoes: held, altered or none."),
                                   QStringLiteral("echo"), QStringLiteral("held"));
    const QCommandLineOption length(QStringLiteral("read-length"),
                                    QStringLiteral("Length of read answers (19)."),
                                    QStringLiteral("bytes"), QStringLiteral("19"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("Answers leave from: slot, 3005 or other."),
                                  QStringLiteral("source"), QStringLiteral("slot"));
    const QCommandLineOption other(QStringLiteral("other-address"),
                                   QStringLiteral("The other address that --from other uses."),
                                   QStringLiteral("address"));
    parser.addOptions({address, silent, regulation, write, length, from, other});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    PowerStation station;
    for (const QString &s : parser.values(silent)) {
        const int slot = s.toInt();
        if (slot < 1 || slot > PowerStation::kSlots) {
            err << "powersim: no slot " << s << " (1 to 4)\n";
            return 1;
        }
        station.setSilent(slot, true);
    }
    const QString reg = parser.value(regulation);
    const QString wr = parser.value(write);
    const QString src = parser.value(from);
    bool lengthOk = false;
    const int readLength = parser.value(length).toInt(&lengthOk);
    if (!QStringList{"right", "wrong", "none"}.contains(reg) ||
        !QStringList{"held", "altered", "none"}.contains(wr) ||
        !QStringList{"slot", "3005", "other"}.contains(src) || !lengthOk || readLength < 0 ||
        readLength > 1024) {
        err << "powersim: unknown choice; see --help\n";
        return 1;
    }
    station.setRegulationEcho(reg == "right"   ? PowerStation::RegulationEcho::Right
                              : reg == "wrong" ? PowerStation::RegulationEcho::Wrong
                                               : PowerStation::RegulationEcho::None);
    station.setWriteEcho(wr == "held"      ? PowerStation::WriteEcho::Held
                         : wr == "altered" ? PowerStation::WriteEcho::Altered
                                           : PowerStation::WriteEcho::None);
    station.setReadAnswerLength(readLength);

    QString error;
    const QHostAddress where(parser.value(address));
    if (where.isNull()) {
        err << "powersim: bad address " << parser.value(address) << '\n';
        return 1;
    }
    if (!station.listen(where, &error)) {
        err << error << '\n';
        return 1;
    }
    if (src == "other") {
        const QHostAddress otherAddress(parser.value(other));
        if (otherAddress.isNull() || !station.listenOther(otherAddress, &error)) {
            err << (otherAddress.isNull() ? QStringLiteral("powersim: --from other needs "
                                                           "--other-address")
                                          : error)
                << '\n';
            return 1;
        }
    }
    station.setSource(src == "slot"   ? PowerStation::Source::SlotPort
                      : src == "3005" ? PowerStation::Source::Port3005
                                      : PowerStation::Source::OtherAddress);
    out << "powersim: listening on " << where.toString() << ":3001-3004\n";
    out.flush();
    QObject::connect(&station, &PowerStation::received, [&out](const PowerStation::Capture &c) {
        out << c.msecs << " ms slot " << c.slot << " from " << c.from.toString() << ':'
            << c.sourcePort << ' ' << c.bytes.toHex(' ') << '\n';
        out.flush();
    });
    return app.exec();
}
