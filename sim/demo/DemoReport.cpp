#include "DemoReport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace demo {

namespace {

constexpr uint MonitorProgram = 4;
constexpr uint StateEvent = 0x401;
constexpr uint MonitoringEvent = 0x107;

// The address a state row is about: its object text up to the first "?".
QString rowAddress(const QString &idObj)
{
    const int mark = idObj.indexOf(QLatin1Char('?'));
    return mark < 0 ? idObj : idObj.left(mark);
}

QString typeName(quint8 number)
{
    for (const StationPrototype &t : stationTypes())
        if (t.Get_Type_Number() == number)
            return t.Get_Name();
    return QString::number(number);
}

} // namespace

bool Report::lastLogId(QSqlDatabase &db, qint64 *id, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select coalesce(max(idlog_work), 0) from log_work")) ||
        !query.next()) {
        *error = QStringLiteral("the event log cannot be read: ") + query.lastError().text();
        return false;
    }
    *id = query.value(0).toLongLong();
    return true;
}

bool Report::read(QSqlDatabase &db, qint64 since, int periodMs, int rounds, QString *error)
{
    m_rows.clear();
    m_monitoringOn = QDateTime();
    m_periodMs = periodMs;
    m_rounds = rounds;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "select idlog_work, date_time_event, user, type_obj, id_obj, num_po, num_event, "
            "value_event, deskribe from log_work where idlog_work > ? order by idlog_work")) ||
        (query.addBindValue(since), !query.exec())) {
        *error = QStringLiteral("the event log cannot be read: ") + query.lastError().text();
        return false;
    }
    while (query.next()) {
        LogRow row;
        row.id = query.value(0).toLongLong();
        row.when = query.value(1).toDateTime();
        row.user = query.value(2).toString();
        row.typeObj = query.value(3).toUInt();
        row.idObj = query.value(4).toString();
        row.program = query.value(5).toUInt();
        row.event = query.value(6).toUInt();
        row.value = query.value(7).toULongLong();
        row.text = query.value(8).toString();
        if (row.program == MonitorProgram && row.event == MonitoringEvent && row.idObj == mapName())
            m_monitoringOn = row.value == 1 ? row.when : QDateTime();
        m_rows << row;
    }
    return true;
}

QVector<StationVerdict> Report::verdicts(const QDateTime &now) const
{
    // Enough rounds for a silent station to lose its link, and one more to be sure.
    const qint64 judgedAfterMs = qint64(m_rounds + 2) * m_periodMs;
    const bool judged = m_monitoringOn.isValid() && m_monitoringOn.msecsTo(now) >= judgedAfterMs;

    QVector<StationVerdict> out;
    for (const Station &s : stations()) {
        StationVerdict v;
        v.station = s;
        const LogRow *last = nullptr;
        for (const LogRow &row : m_rows)
            if (row.program == MonitorProgram && row.event == StateEvent &&
                rowAddress(row.idObj) == s.address)
                last = &row;
        if (last) {
            v.state = int(last->value);
            v.note =
                QStringLiteral("since %1").arg(last->when.toString(QStringLiteral("hh:mm:ss")));
            const int detail = last->idObj.indexOf(QLatin1Char('?'));
            if (detail >= 0 && last->idObj.size() > detail + 1)
                v.note += QStringLiteral(" (%1)").arg(last->idObj.mid(detail + 1));
        } else if (!m_monitoringOn.isValid()) {
            v.state = Waiting;
            v.note = QStringLiteral("monitoring of the map is not on");
        } else if (!judged) {
            v.state = Waiting;
            v.note = QStringLiteral("not judged yet");
        } else {
            // The monitor logs no row for a first answer without a fault, and would have
            // logged a fault or a lost link by now.
            v.state = Working;
            v.note = QStringLiteral("no change logged in %1 s of monitoring")
                         .arg(m_monitoringOn.secsTo(now));
        }
        v.asExpected = v.state == expectedState(s.behaviour);
        out << v;
    }
    return out;
}

bool Report::allAsExpected(const QDateTime &now) const
{
    for (const StationVerdict &v : verdicts(now))
        if (!v.asExpected)
            return false;
    return true;
}

QStringList Report::describe(const QVector<StationVerdict> &verdicts)
{
    QStringList lines;
    for (const StationVerdict &v : verdicts) {
        QString line =
            QStringLiteral("  %1 %2 %3 %4 %5")
                .arg(v.station.address.leftJustified(11), v.station.name.leftJustified(14),
                     typeName(v.station.type).leftJustified(7), stateName(v.state).leftJustified(8),
                     v.note);
        if (!v.asExpected)
            line += QStringLiteral("  <- the scenario gives it: %1")
                        .arg(stateName(expectedState(v.station.behaviour)));
        lines << line;
    }
    return lines;
}

QStringList Report::describe(const QVector<LogRow> &rows)
{
    QStringList lines;
    for (const LogRow &r : rows) {
        QString line =
            QStringLiteral("  %1  %2  %3  po=%4  0x%5  val=%6  obj=\"%7\"")
                .arg(r.id, 4)
                .arg(r.when.toString(QStringLiteral("hh:mm:ss")), r.user.leftJustified(8))
                .arg(r.program)
                .arg(r.event, 3, 16, QLatin1Char('0'))
                .arg(r.value)
                .arg(r.idObj);
        if (!r.text.isEmpty())
            line += QStringLiteral("  \"%1\"").arg(r.text);
        lines << line;
    }
    return lines;
}

} // namespace demo
