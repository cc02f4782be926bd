#pragma once

#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"

#include <QMap>
#include <QString>
#include <QTime>
#include <QVector>

class ProSNMP;

// What the polling round asks a station and how the answers become its state: the poll list,
// the values kept per station, the evaluation against the fault masks with its log entries, the
// info label of the display parameters, the texts of an agent's error-status and the delay of
// the next extended round. No window, socket or database here.
namespace PollEvaluation {

// The questions of one station in one round: the state parameters (evaluated against their fault
// masks) followed by the display parameters (shown in the station's info label).
struct PollList
{
    QVector<OIDPrototipe> state;
    QVector<OIDPrototipe> display;

    // An extended round asks the type's extended state parameters where the type has any.
    static PollList of(const StationPrototype &type, bool extendedRound);

    int count() const { return state.size() + display.size(); }
    // The parameter at a position of the whole list (state parameters first).
    const OIDPrototipe &at(int position) const;
};

// The OID asked for a parameter: its own, or the one its attribute 10 names as "0:<oid>".
QString askedOid(const OIDPrototipe &parameter);

// What a station's reply says of the parameter it was asked: a number, a text that the tables
// keep no number of (type codes 48, 50, 51), or no answer for it at all: no binding, another OID,
// a NULL or a value of another syntax than the parameter's. A station's state never changes on
// no answer: taken as 0, a garbled fault word would tell of a recovery.
enum class ReplyValue { Number, Text, NoAnswer };
ReplyValue replyValue(ProSNMP &reply, const OIDPrototipe &parameter, qint64 *number);

// The operator's text for an agent's error-status (with the error-index where no text fits).
QString errorStatusText(qint32 errorStatus, qint32 errorIndex);

// Milliseconds from `now` until the next extended round of the MonAC schedule: "HH:mm:ss" once a
// day, a number n every n hours; 0 when none is due (empty text, no positive number of hours,
// a time of day that does not read). The delay never exceeds what a timer can hold.
qint64 extendedRoundDelay(const QString &schedule, const QTime &now);

// The key of the value tables for a position of a station's poll list. The whole station index
// enters it, so stations of a map of any size keep their values apart.
inline quint64 valueKey(quint64 position, int station)
{
    return (position << 32) | quint32(station);
}

using ValueTable = QMap<quint64, qint64>;

// One change of state to log and show: the log's object identity ("address?oid=... val=...
// pro=..."), the new state (3 working, 4 faulty) and whether the alarm sounds.
struct StateEntry
{
    QString identity;
    quint64 value = 0;
    bool alarm = false;

    bool operator==(const StateEntry &o) const
    {
        return identity == o.identity && value == o.value && alarm == o.alarm;
    }
};

struct Evaluation
{
    bool faulty = false;
    QVector<StateEntry> entries;
    bool hasDisplay = false; // the info label is to be set to `info`
    QString info;
};

// Evaluates a station that has answered its whole poll list: every state parameter against its
// fault mask (logging what changed against the values of the last evaluation, `stateBefore`
// being the station's state before it), every display parameter into the info label. The
// previous values of the station's state parameters become the current ones.
Evaluation evaluate(const PollList &list, int station, quint8 stateBefore, const QString &address,
                    const QString &typeName, const ValueTable &current, ValueTable &previous);

} // namespace PollEvaluation
