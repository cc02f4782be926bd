// The configurator's exchange with a simulated station on 127.199.0.1:161 (run as root, as the
// tests are): the wall time of reading a form of 1000 parameters (three GetRequests) and of
// writing 400 marked ones (one SetRequest and its confirmation), and, without the socket, the
// time of applying a 400-binding read reply and of confirming a 400-binding write reply against
// the form of 1000 parameters (the confirmation includes showing the values in the form).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/stationsetup-exchange/bench_stationsetup_exchange
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "snmp/ProSNMP.h"
#include "widgets/QDigitLine.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "station/driver/StationSimProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {
const int Parameters = 1000;
const int Written = 400;
const int Rounds = 5;
const int PerGroup = 250; // a page holds at most 256 rows
const QString Address = QStringLiteral("127.199.0.1");

QString oid(int n)
{
    return QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n);
}

StationPrototype stationType()
{
    StationPrototype t;
    t.Set_Type_Number(12);
    t.Set_Name(QStringLiteral("РС-46М"));
    for (int g = 1; g <= Parameters / PerGroup; ++g) {
        t.Set_Group_Name(g, QStringLiteral("Группа %1").arg(g));
        t.Set_Group_Purpose(g, 4);
    }
    for (int n = 1; n <= Parameters; ++n) {
        OIDPrototipe p;
        p.Set_OID(oid(n));
        p.Set_Key(0xFFFF);
        p.Set_Type(6);
        p.Add_Text(0x10000, QStringLiteral("Параметр %1").arg(n));
        p.Set_Group(1 + (n - 1) / PerGroup);
        t.Add_Parameter(p);
    }
    return t;
}

// A SetRequest turned into the GetResponse that repeats it: only the PDU's tag differs.
QByteArray asResponse(QByteArray message)
{
    int at = 1;
    at += (quint8(message.at(at)) & 0x80) ? 1 + (quint8(message.at(at)) & 0x7F) : 1; // sequence
    at += 3;                                           // version
    at += 2 + quint8(message.at(at + 1));              // community
    if (at < message.size() && quint8(message.at(at)) == 0xA3)
        message[at] = char(0xA2);
    return message;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FreshRegistry registry;
    {
        QFile f(registry.next());
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("[Zelkon]\nLocation=/tmp\niphost=0.0.0.0\n");
    }
    QString values;
    for (int n = 1; n <= Parameters; ++n)
        values += QStringLiteral("%1\"%2\": {\"type\": \"UInteger32\", \"value\": %3}")
                      .arg(n == 1 ? "" : ", ", oid(n))
                      .arg(n);
    stationsim::StationSimProcess sim;
    if (!sim.start(QStringLiteral("{\"stations\": [{\"address\": \"%1\", \"capture\": true, "
                                  "\"values\": {%2}}]}")
                       .arg(Address, values)
                       .toUtf8())) {
        std::fprintf(stderr, "bench_stationsetup_exchange: %s\n", qPrintable(sim.errorText()));
        return 1;
    }

    MainWindow w;
    MainWindowTestAccess a(w);
    if (!ModalAnswerer::escapeUntil([&a] { return a.startupRan(); }))
        return 1;
    const StationPrototype type = stationType();
    a.prototypes() = {type};
    w.findChild<QComboBox *>(QStringLiteral("comboTypeRVS"))->addItem(type.Get_Name());
    a.prepareExchange();
    a.setStation(QString(), 10000, 3);
    w.findChild<QLineEdit *>(QStringLiteral("edtIP"))->setText(Address);

    ModalAnswerer answerer;
    answerer.answerWith([](QWidget *) {}); // the progress dialog stays
    QElapsedTimer timer;
    timer.start();
    w.findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
    const qint64 readNs = timer.nsecsElapsed();
    const int read = a.values().size();

    const auto markWritten = [&a] {
        for (int n = 0; n < Written; ++n) {
            const quint64 key = a.keys().at(n);
            qobject_cast<QDigitLine *>(a.widgets().value(key))->Set_Value(5000 + n);
            a.marks().value(key)->setText(QStringLiteral("*"));
        }
    };
    markWritten();
    const int boxes = answerer.seen().size();
    timer.start();
    w.Event_Conf_Apply();
    const bool ended = answerer.waitHandled(boxes + 1, 60000);
    const qint64 writeNs = timer.nsecsElapsed();
    QVector<stationsim::StationSimProcess::Datagram> got;
    sim.capture(Address, got);
    QByteArray setRequest;
    for (const auto &d : got) {
        if (!d.sent)
            setRequest = d.octets;
    }

    // The application alone: the engine's step that a reply starts is not run.
    QObject::disconnect(&w, &MainWindow::TimerEvenReadMessage, nullptr, nullptr);
    ProSNMP reply;
    const int parsed = reply.Parse_Get_Response(asResponse(setRequest), type, 1);
    QStringList requested;
    for (int n = 1; n <= Written; ++n)
        requested << oid(n);
    a.setStation(QString(), 10000, 3); // nothing leaves from here on
    qint64 applyNs = 0;
    qint64 confirmNs = 0;
    for (int r = 0; r < Rounds; ++r) {
        a.setWriteMode(false);
        a.unread() = requested;
        a.unread() << oid(Parameters); // the read goes on after this reply
        timer.start();
        a.applyReply(reply);
        applyNs += timer.nsecsElapsed();

        markWritten();
        w.Event_Conf_Apply();
        w.ConfTimerEvent(); // builds the SetRequest's stores as a write does
        a.exchangeTimer()->stop();
        timer.start();
        a.applyReply(reply);
        confirmNs += timer.nsecsElapsed();
    }
    int stillMarked = 0;
    for (QLabel *mark : a.marks())
        stillMarked += mark->text() == QStringLiteral("*");

    std::printf("bench_stationsetup_exchange: %d parameters read (%d values), %d written "
                "(write %s), reply of %d bindings (parse %d), mean of %d rounds\n",
                Parameters, read, Written, ended ? "ended" : "DID NOT END", reply.Get_Count(),
                parsed, Rounds);
    std::printf("%-52s %9.2f ms\n", "read of the whole form from stationsim, wall", ms(readNs));
    std::printf("%-52s %9.2f ms\n", "write of 400 marked, confirmed, wall", ms(writeNs));
    std::printf("%-52s %9.2f ms\n", "Apply_Response_Values, read reply of 400", ms(applyNs) / Rounds);
    std::printf("%-52s %9.2f ms\n", "Apply_Response_Values, write reply of 400", ms(confirmNs) / Rounds);
    std::printf("marks left after the confirmations: %d\n", stillMarked);
    return 0;
}
