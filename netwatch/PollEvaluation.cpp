#include "PollEvaluation.h"

#include "account/SettingsWords.h"
#include "snmp/ProSNMP.h"

#include <QStringList>
#include <limits>

namespace PollEvaluation {

PollList PollList::of(const StationPrototype &type, bool extendedRound)
{
    PollList list;
    if (extendedRound)
        type.Parameters_Of_Purpose(StationPrototype::PurposeExtendedState, list.state);
    if (list.state.isEmpty())
        type.Parameters_Of_Purpose(StationPrototype::PurposeState, list.state);
    type.Parameters_Of_Purpose(StationPrototype::PurposeDisplay, list.display);
    return list;
}

const OIDPrototipe &PollList::at(int position) const
{
    return position < state.size() ? state.at(position) : display.at(position - state.size());
}

QString askedOid(const OIDPrototipe &parameter)
{
    const qint64 attribute = parameter.Get_Key() + 10;
    if (parameter.Has_Text(attribute)) {
        const QStringList parts = parameter.Get_Text(attribute).split(QLatin1Char(':'));
        if (parts.size() >= 2 && parts.at(0) == QLatin1String("0"))
            return parts.at(1);
    }
    return parameter.Get_OID();
}

ReplyValue replyValue(ProSNMP &reply, const OIDPrototipe &parameter, qint64 *number)
{
    if (reply.Get_Count() < 1 || reply.Get_Oid(0) != askedOid(parameter) || !reply.Holds_Value(0))
        return ReplyValue::NoAnswer;
    switch (parameter.Get_Type()) {
    case 1:
        *number = reply.Get_Int_T1(0);
        break;
    case 13:
        *number = reply.Get_Int_T13(0);
        break;
    case 17:
        *number = reply.Get_UInt32_T17(0);
        break;
    case 18:
        *number = reply.Get_Counter32_T18(0);
        break;
    case 19:
        *number = reply.Get_Gauge32_T19(0);
        break;
    case 20:
        *number = qint64(reply.Get_Counter64_T20(0));
        break;
    case 21:
        *number = qint64(reply.Get_TimeTicks_T21(0));
        break;
    case 48:
    case 50:
    case 51:
        return ReplyValue::Text;
    default:
        *number = 0;
        break;
    }
    return ReplyValue::Number;
}

QString errorStatusText(qint32 errorStatus, qint32 errorIndex)
{
    switch (errorStatus) {
    case 1:
        return QStringLiteral("Клиент не может поместить отклик в одно сообщение");
    case 2:
        return QStringLiteral("Несуществующая переменная");
    case 3:
        return QStringLiteral("Недопустимое значение");
    case 4:
    case 17:
        return QStringLiteral("Параметр только для чтения");
    default:
        return QStringLiteral("Неопознанная ошибка") + QStringLiteral(" с индексом: ") +
               QString::number(errorIndex);
    }
}

qint64 extendedRoundDelay(const QString &schedule, const QTime &now)
{
    const ActiveControlSchedule s = ActiveControlSchedule::parse(schedule);
    qint64 delay = 0;
    switch (s.kind) {
    case ActiveControlSchedule::Off:
        return 0;
    case ActiveControlSchedule::EveryHours:
        if (s.hours <= 0)
            return 0;
        delay = qint64(s.hours) * 3600000;
        break;
    case ActiveControlSchedule::Daily: {
        if (!s.time.isValid())
            return 0;
        qint64 seconds = qint64(s.time.hour() - now.hour()) * 3600 +
                         qint64(s.time.minute() - now.minute()) * 60 +
                         qint64(s.time.second() - now.second());
        if (seconds <= 0)
            seconds += 86400;
        delay = seconds * 1000;
        break;
    }
    }
    // A timer holds at most this many milliseconds (24.8 days, 596 hours); a longer schedule
    // waits that long, and the next expiry computes the delay anew.
    return qMin(delay, qint64(std::numeric_limits<int>::max()));
}

namespace {

// A value as the parameter means it: stations report some fault words inverted (flag 0).
qint64 oriented(const OIDPrototipe &parameter, qint64 value)
{
    return parameter.Get_Flag() == 0 ? ~value : value;
}

QString stateIdentity(const QString &address, const OIDPrototipe &parameter, quint64 bits,
                      const QString &typeName)
{
    return address + QStringLiteral("?oid=") + parameter.Get_OID() + QStringLiteral(" val=") +
           QString::number(bits) + QStringLiteral(" pro=") + typeName;
}

// The fields of a display parameter's attribute 16 ("1:<group>" heads a group, "0:<group>:<v1>
// <v2> ..." adds to the head's text when the head's value is one of v1, v2, ...).
QStringList grouping(const OIDPrototipe &parameter, bool *present)
{
    const qint64 attribute = parameter.Get_Key() + 16;
    *present = parameter.Has_Text(attribute);
    return *present ? parameter.Get_Text(attribute).split(QLatin1Char(':')) : QStringList();
}

QString displayText(const PollList &list, int index, int station, const ValueTable &current)
{
    const OIDPrototipe &p = list.display.at(index);
    const int base = list.state.size();
    const qint64 v = oriented(p, current.value(valueKey(base + index, station), 0));
    QString text = p.Get_Text(v);

    bool present = false;
    const QStringList parts = grouping(p, &present);
    if (!present)
        return text;
    if (parts.size() < 2)
        return QStringLiteral("-");
    if (parts.at(0) != QLatin1String("1"))
        return QStringLiteral("|");

    const quint64 group = parts.at(1).toULongLong();
    for (int k = 0; k < list.display.size(); ++k) {
        const OIDPrototipe &q = list.display.at(k);
        bool has = false;
        const QStringList qp = grouping(q, &has);
        if (qp.size() <= 2 || qp.at(0) != QLatin1String("0") || qp.at(1).toULongLong() != group)
            continue;
        const QStringList items = qp.at(2).split(QLatin1Char(' '));
        for (const QString &item : items) {
            bool ok = false;
            const quint64 wanted = item.toULongLong(&ok);
            if (ok && wanted == quint64(v)) {
                const qint64 own = oriented(q, current.value(valueKey(base + k, station), 0));
                text += q.Get_Text(own);
                break;
            }
        }
    }
    return text;
}

} // namespace

Evaluation evaluate(const PollList &list, int station, quint8 stateBefore, const QString &address,
                    const QString &typeName, const ValueTable &current, ValueTable &previous)
{
    Evaluation result;
    for (int p = 0; p < list.state.size(); ++p) {
        const OIDPrototipe &parameter = list.state.at(p);
        const quint64 key = valueKey(p, station);
        const qint64 value = current.value(key, 0);
        const qint64 before = previous.value(key, 0);
        const quint64 mask = quint64(parameter.Get_Key());
        const quint64 bits = quint64(oriented(parameter, value)) & mask;
        if (bits != 0) {
            result.faulty = true;
            if (stateBefore == 1 || stateBefore == 2 || stateBefore == 3 || before != value)
                result.entries.append({stateIdentity(address, parameter, bits, typeName), 4, true});
        } else if (stateBefore != 3 && before != 0) {
            // Only a parameter that showed fault bits last time recovers. An inverted word's
            // healthy value is not 0, and would otherwise tell of a recovery in every round
            // while another parameter keeps the station faulty.
            const quint64 was = quint64(oriented(parameter, before)) & mask;
            if (was != 0)
                result.entries.append({stateIdentity(address, parameter, was, typeName), 3, false});
        }
        previous.insert(key, value);
    }

    if (!list.display.isEmpty()) {
        result.hasDisplay = true;
        bool first = true;
        for (int i = 0; i < list.display.size(); ++i) {
            const QString text = displayText(list, i, station, current);
            if (text == QLatin1String("|"))
                continue;
            if (!first)
                result.info += QStringLiteral(" | ");
            result.info += text;
            first = false;
        }
    }
    return result;
}

} // namespace PollEvaluation
