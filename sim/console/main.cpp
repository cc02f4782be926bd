#include "ConsoleDevice.h"
#include "ConsoleSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// consolesim [--address A] [--port P] [--page TEXT]... [--wrong-sequence] [--silent]
//            [--serial] [--image FILE] [--bad-digest] [--refuse-write] [--framed-only|--raw-only]
//
// One console: its state pages and its configuration image on UDP (port 17476 carries both),
// and with --serial the image also on the master end of a pseudo-terminal whose slave it names
// (point ZELKON_COM1 at it).
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A dispatcher console: state text requests (\"PS\" D2/D3) and its configuration image "
        "(\"PS\" 09) on UDP, and the image on a pseudo-terminal with --serial."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("UDP port (17476)."),
                                  QStringLiteral("port"), QString::number(ConsoleSimulator::kPort));
    const QCommandLineOption page(QStringLiteral("page"),
                                  QStringLiteral("One page of the state text; repeat for more."),
                                  QStringLiteral("text"));
    const QCommandLineOption wrong(QStringLiteral("wrong-sequence"),
                                   QStringLiteral("Answer with a sequence byte one too high."));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Record requests, answer none."));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("Also serve the image on a pseudo-terminal and print its slave's name."));
    const QCommandLineOption imageFile(
        QStringLiteral("image"),
        QStringLiteral("The 2304-byte configuration image to serve (default: one that holds the "
                       "console's own address and a /24 mask)."),
        QStringLiteral("file"));
    const QCommandLineOption badDigest(QStringLiteral("bad-digest"),
                                       QStringLiteral("Send the image with a damaged digest."));
    const QCommandLineOption refuse(QStringLiteral("refuse-write"),
                                    QStringLiteral("Refuse every write (09 3F 01)."));
    const QCommandLineOption framedOnly(
        QStringLiteral("framed-only"),
        QStringLiteral("On the serial line, answer framed requests only."));
    const QCommandLineOption rawOnly(QStringLiteral("raw-only"),
                                     QStringLiteral("On the serial line, answer raw requests only."));
    const QCommandLineOption user(
        QStringLiteral("user"),
        QStringLiteral("A user of the network write and the password block: its number (0 = "
                       "MASTER, 1 to 11 administrators), name and password as the on-screen "
                       "keyboard's key codes in hex, e.g. 0:MASTER:8182838485868788; repeat "
                       "for more."),
        QStringLiteral("n:name:codes"));
    parser.addOptions({address, port, page, wrong, silent, serial, imageFile, badDigest, refuse,
                       framedOnly, rawOnly, user});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList pages = parser.values(page);
    if (pages.isEmpty())
        pages = QStringList{QStringLiteral("ПС-4 №17: исправен\r\n"),
                            QStringLiteral("Линия 1: в работе\r\n"),
                            QStringLiteral("Линия 2: свободна\r\n")};
    ConsoleSimulator console;
    console.setPages(pages);
    console.setSequenceOffset(parser.isSet(wrong) ? 1 : 0);
    console.setSilent(parser.isSet(silent));

    ConsoleDevice device;
    const QHostAddress where(parser.value(address));
    device.image = ConsoleDevice::imageAt(where);
    if (parser.isSet(imageFile)) {
        QFile file(parser.value(imageFile));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "consolesim: cannot read " << file.fileName() << ": " << file.errorString()
                << '\n';
            return 1;
        }
        const QByteArray bytes = file.read(ConsoleDevice::kImageSize + 1);
        if (bytes.size() != ConsoleDevice::kImageSize) {
            err << "consolesim: " << file.fileName() << " holds " << bytes.size()
                << " bytes, an image has " << ConsoleDevice::kImageSize << '\n';
            return 1;
        }
        device.image = bytes;
    }
    for (const QString &entry : parser.values(user)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        bool ok = false;
        const int n = parts.value(0).toInt(&ok);
        const QByteArray codes = QByteArray::fromHex(parts.value(2).toLatin1());
        if (parts.size() != 3 || !ok || n < 0 || n > 11 || codes.isEmpty() ||
            codes.toHex() != parts.at(2).toLatin1().toLower()) {
            err << "consolesim: --user " << entry << ": give n:name:codes (n 0 to 11, codes "
                << "in hex)\n";
            return 1;
        }
        device.setUser(n, parts.at(1), codes);
    }
    device.silent = parser.isSet(silent);
    device.badDigest = parser.isSet(badDigest);
    device.refuseWrite = parser.isSet(refuse);
    if (parser.isSet(framedOnly))
        device.answers = ConsoleDevice::Framing::FramedOnly;
    else if (parser.isSet(rawOnly))
        device.answers = ConsoleDevice::Framing::RawOnly;
    device.otherDatagram = [&console](const QByteArray &datagram) {
        return console.answer(datagram);
    };

    QString error;
    const quint16 udpPort = quint16(parser.value(port).toUInt());
    if (where.isNull() || !device.listenUdp(where, &error, udpPort)) {
        err << "consolesim: "
            << (where.isNull() ? QStringLiteral("bad address ") + parser.value(address) : error)
            << '\n';
        return 1;
    }
    out << "consolesim: listening on " << where.toString() << ':' << udpPort << '\n';
    if (parser.isSet(serial)) {
        QString slave;
        if (!device.openSerial(&slave, &error)) {
            err << "consolesim: " << error << '\n';
            return 1;
        }
        out << "consolesim: serial console on " << slave << " (set ZELKON_COM1=" << slave
            << ")\n";
    }
    out.flush();
    QObject::connect(&console, &ConsoleSimulator::requestReceived, [&out](int sequence) {
        out << "request " << sequence << '\n';
        out.flush();
    });
    QObject::connect(&device, &ConsoleDevice::payloadReceived,
                     [&out](const QByteArray &payload, bool raw) {
                         out << "payload " << payload.left(4).toHex(' ')
                             << (raw ? " (raw)" : "") << '\n';
                         out.flush();
                     });
    return app.exec();
}
