#pragma once

#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

// Station types and hand-made SNMP datagrams for the polling tests and the polling benchmark.
// The datagrams come from byte templates of their own, never from the suite's codec, so a fault
// that the codec makes the same way in both directions cannot hide.
namespace PollFixture {

const QString Community = QStringLiteral("kestrel");

// The OIDs of the polled station type.
const QString Status = QStringLiteral("1.3.6.1.4.1.99.1.0");    // state, mask 0x0F, flag 1
const QString AlarmWord = QStringLiteral("1.3.6.1.4.1.99.2.0"); // state, mask 0x0F, flag 0
const QString Mode = QStringLiteral("1.3.6.1.4.1.99.3.0"); // display: 1 "основной", 2 "резерв"
const QString Extended = QStringLiteral("1.3.6.1.4.1.99.7.0"); // extended state, mask 0xF0

// Station types: 3 polled by SNMP (the OIDs above), 7 polled for Status alone, 5 whose only
// parameter belongs to a page of the parameter window, 200 judged by echo.
enum Type { Radio = 3, Bare = 5, Single = 7, Ping = 200 };
QString typeName(int type);
// Pictures differ in size by state, so the shown picture tells the state.
QSize pictureSize(int state);
QVector<StationPrototype> stationTypes();
// A type of `states` state parameters, 1.3.6.1.4.1.98.<n>.0, each with mask 0x0F and flag 1.
StationPrototype benchType(int number, int states);

// A station's map word from dotted text (first octet in the lowest byte).
quint32 word(const QString &address);
// Station i of a test's big map: the addresses of its block one after another from 127.x.0.1.
QString gridAddress(int i);

// A GetResponse (SNMPv2c) with one INTEGER binding and the given error-status and index.
QByteArray response(qint32 requestId, const QString &oid, qint64 value,
                    const QString &community = Community, int errorStatus = 0, int errorIndex = 0);
// The request-id of a GetRequest, and its first OID and its community when asked for; false when
// the datagram is no GetRequest.
bool requestId(const QByteArray &request, qint32 *id, QString *oid = nullptr,
               QString *community = nullptr);
// A GetRequest (SNMPv2c) of one OID.
QByteArray getRequest(qint32 requestId, const QString &oid, const QString &community = Community);

// One round of the unpaced UDP floor: the least time the monitor's round could take through a
// socket like its own. Plain request/reply pairs in the monitor's shape (each station asked its
// OIDs one after another, each after the previous reply), every station asked at once without
// pacing and the replies read between sends, with no SNMP work beyond matching a reply's sender.
// Its time is worth comparing with only when it lost nothing: a floor that lost replies ended
// its round sooner for it.
struct FloorRound
{
    double lastReplyMs = 0; // from the first request to the last reply
    qint64 values = 0;      // replies taken
    int buffer = 0;         // the socket's receive buffer as SO_RCVBUF reports it
};
// Asks `addresses` (port 161) for `oids` through a socket asked for `bufferAsk` octets of receive
// buffer; the round ends when every station answered every OID or `quietMs` passed without a
// reply. False, with the reason in *error, when the socket could not be had.
bool floorRound(const QStringList &addresses, const QStringList &oids, int bufferAsk, int quietMs,
                FloorRound *out, QString *error);

// A stock kernel's receive buffer, as SO_RCVBUF reports it: net.core.rmem_max (208 KiB). The
// polling tests hold the round's socket to it by asking for half (the kernel doubles what is
// asked, for its own bookkeeping), whatever the machine's own limit.
constexpr int StockReceiveBuffer = 212992;

// Gives up the right to real-time priority, as an operator's account has it: the reply reader
// then competes with every other thread for a processor. False when it could not be given up.
bool dropRealTimeRight();

// Gives the process `pid` (a simulator) and its threads a priority above ordinary work (nice
// -10), as a network that does not share the monitor's processors. Beside a busy loop per CPU a
// simulator at the test's own priority was kept from its processor for long enough that its
// stations answered after their period, and were rightly taken for silent: that tells of the
// machine, not of the monitor, which keeps its own priority. False when it could not be given.
bool keepOnTime(qint64 pid);

// Stops this whole process for `ms`, as a loaded machine's scheduler or a paused virtual machine
// may: a child process stops it, waits and lets it go on. Returns once it goes on; false when no
// child could be made.
bool stopFor(int ms);

// What a station heard of the monitor, from the datagrams the simulator captured for it (any
// list of records with `sent` and `atMs`): the requests, and the longest pause between two.
struct RequestPauses
{
    int requests = 0;
    double longestPauseMs = 0;
};
template <typename Datagrams> RequestPauses requestPauses(const Datagrams &captured)
{
    RequestPauses out;
    double last = -1;
    for (const auto &d : captured) {
        if (d.sent)
            continue;
        ++out.requests;
        if (last >= 0)
            out.longestPauseMs = qMax(out.longestPauseMs, d.atMs - last);
        last = d.atMs;
    }
    return out;
}

// How long a station took to answer each request it answered, from the datagrams the simulator
// captured for it (any list of records with `sent`, `atMs` and `octets`): from the request's
// arrival to its reply's leaving, matched by request-id.
using ReplyTimes = QVector<double>;
template <typename Datagrams> ReplyTimes replyTimes(const Datagrams &captured)
{
    ReplyTimes out;
    QVector<QPair<qint32, double>> asked;
    for (const auto &d : captured) {
        QByteArray pdu = d.octets;
        // A reply's request-id is read as a request's: its tag made a request's.
        const int at = pdu.indexOf(char(0xA2));
        if (d.sent && at > 0)
            pdu[at] = char(0xA0);
        qint32 id = 0;
        if (!requestId(pdu, &id))
            continue;
        if (!d.sent) {
            asked.append({id, d.atMs});
            continue;
        }
        for (const auto &a : asked) {
            if (a.first == id) {
                out << d.atMs - a.second;
                break;
            }
        }
    }
    return out;
}

// Runs the event loop until `done` holds or `timeoutMs` have passed; true when it holds. Unlike
// QTest::qWaitFor it never sleeps between its passes over the events, as the monitor's own event
// loop does not: replies that came meanwhile would wait, and overrun the socket's buffer.
bool runEventsUntil(const std::function<bool()> &done, int timeoutMs);
// The same for work without a time limit of its own: it runs while `progress` (a count that
// grows as the work goes on) keeps changing, and gives up when it stayed put for `stalledMs`.
bool runEventsWhileProgress(const std::function<bool()> &done,
                            const std::function<qint64()> &progress, int stalledMs);

} // namespace PollFixture
