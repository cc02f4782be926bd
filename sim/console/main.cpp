#include "ConsoleSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// consolesim [--address A] [--port P] [--page TEXT]... [--wrong-sequence] [--silent]
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers a console's state text requests (\"PS\" D2/D3) on UDP."));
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
    parser.addOptions({address, port, page, wrong, silent});
    parser.process(app);

    QStringList pages = parser.values(page);
    if (pages.isEmpty())
        pages = QStringList{QStringLiteral("ПС-4 №17: исправен\r\n"),
                            QStringLiteral("Линия 1: в работе\r\n"),
                            QStringLiteral("Линия 2: свободна\r\n")};
    ConsoleSimulator console;
    console.setPages(pages);
    console.setSequenceOffset(parser.isSet(wrong) ? 1 : 0);
    console.setSilent(parser.isSet(silent));

    QTextStream out(stdout);
    QString error;
    const QHostAddress where(parser.value(address));
    if (where.isNull() || !console.listen(where, quint16(parser.value(port).toUInt()), &error)) {
        QTextStream(stderr) << "consolesim: "
                            << (where.isNull()
                                    ? QStringLiteral("bad address ") + parser.value(address)
                                    : error)
                            << '\n';
        return 1;
    }
    out << "consolesim: listening on " << where.toString() << ':' << parser.value(port) << '\n';
    out.flush();
    QObject::connect(&console, &ConsoleSimulator::requestReceived, [&out](int sequence) {
        out << "request " << sequence << '\n';
        out.flush();
    });
    return app.exec();
}
