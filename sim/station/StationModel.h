#pragma once

#include "SimValue.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace stationsim {

// One OID of a station: a value, or an error-status that every request naming it gets.
struct OidEntry
{
    SimValue value;
    int errorStatus = 0; // above 0: requests naming this OID get this error-status
    bool readOnly = false;
    // Further syntaxes a SetRequest may write this OID in, as agents take an INTEGER for an
    // unsigned object: the number is kept in the OID's own syntax.
    QSet<quint8> writableAs;
};

// The longest reply delay a station takes: ten minutes.
constexpr int kLongestDelayMs = 600000;

// How a station treats requests at the moment.
struct Behaviour
{
    QByteArray community = "kestrel";
    bool silent = false;          // valid requests get no answer
    int errorStatus = 0;          // above 0: every reply carries this error-status ...
    int errorIndex = 0;           // ... and this error-index
    bool wrongSourcePort = false; // replies leave from another port of the station's address
    bool wrongRequestId = false;  // replies carry the request-id with every bit inverted
    bool hold = false;            // replies are kept back until hold is switched off
    // A SetRequest that writes one of these OIDs is answered with the value given here, while
    // the station keeps the value it has (a write that the station turns into another value).
    QMap<QString, SimValue> setAnswers;
    QSet<QString> omitted;                    // GetResponses leave out these OIDs' bindings
    bool errorNull = false;                   // error replies carry NULL in every binding
    std::optional<QByteArray> replyCommunity; // replies carry this instead of the request's
    QHostAddress replyFrom;                   // not null: replies leave from this address
    bool capture = false;                     // datagrams are recorded (StationAgent)
    int delayMs = 0; // replies leave this long after the request was read (a slow radio link)
};

// A change of a station's values or behaviour: from a scenario (at a time or after a number of
// requests) or from a control command. Fields that are not set stay as they are.
struct Change
{
    QMap<QString, OidEntry> values;
    QStringList removed;
    std::optional<QByteArray> community;
    std::optional<bool> silent;
    std::optional<int> errorStatus;
    std::optional<int> errorIndex;
    std::optional<bool> wrongSourcePort;
    std::optional<bool> wrongRequestId;
    std::optional<bool> hold;
    QMap<QString, std::optional<SimValue>> setAnswers; // an empty one takes the OID's away
    std::optional<QSet<QString>> omitted;              // replaces the whole set
    std::optional<bool> errorNull;
    std::optional<std::optional<QByteArray>> replyCommunity; // an empty one: the request's
    std::optional<QHostAddress> replyFrom;                   // a null one: the station's own
    std::optional<bool> capture;
    std::optional<int> delayMs;

    qint64 atMs = -1;          // scenario: this long after the simulator is ready
    qint64 afterRequests = -1; // scenario: once the station has had this many requests
};

struct Counters
{
    quint64 received = 0;       // datagrams of any kind
    quint64 malformed = 0;      // not an SNMPv2c GetRequest or SetRequest, or damaged
    quint64 wrongCommunity = 0; // valid requests with another community, ignored
    quint64 requests = 0;       // valid requests with the station's community
    quint64 silenced = 0;       // of those, left unanswered because the station was silent
    quint64 answered = 0;       // replies sent
};

// What to do with one received datagram.
struct Reply
{
    enum Outcome { Send, Malformed, WrongCommunity, Silenced };
    Outcome outcome = Malformed;
    QByteArray datagram;
    // The behaviour that was in force for this request; a change that the request itself
    // triggers only applies to the next one.
    bool fromWrongPort = false;
    QHostAddress from; // null: the station's own address
    bool hold = false;
    int delayMs = 0;
    QString summary; // one line for the verbose log
};

// The data and the request handling of one simulated station, without its sockets.
class StationModel
{
public:
    QHostAddress address;
    Behaviour behaviour;
    QMap<QString, OidEntry> values;
    QVector<Change> changesAfterRequests; // applied in order once their count is reached
    Counters counters;

    // Reads one datagram and builds the answer. Never reads outside the datagram.
    Reply handle(const QByteArray &datagram);
    void apply(const Change &change);

    // The largest reply a UDP datagram can carry; larger answers become tooBig.
    static constexpr int kMaxReply = 65507;
};

// Normalises an OID text for lookups (no leading '.'); false when it is not an OID.
bool canonicalOid(const QString &text, QString &oid);

} // namespace stationsim
