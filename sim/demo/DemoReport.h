#pragma once

#include "DemoNetwork.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Reads back from the event log what the monitor made of the demo network: each station's
// state and the rows written since a mark.
namespace demo {

struct LogRow
{
    qint64 id = 0;
    QDateTime when;
    QString user;
    uint typeObj = 0;
    QString idObj;
    uint program = 0;
    uint event = 0;
    quint64 value = 0;
    QString text;
};

struct StationVerdict
{
    Station station;
    int state = Waiting;
    QString note; // how the state was read
    bool asExpected = false;
};

class Report
{
public:
    // The newest row's id (0 for an empty log): rows after it are "new".
    static bool lastLogId(QSqlDatabase &db, qint64 *id, QString *error);

    // Reads the rows after `since`. `period` and `rounds` are the monitor's polling period (ms)
    // and its silent rounds before "no link".
    bool read(QSqlDatabase &db, qint64 since, int periodMs, int rounds, QString *error);

    const QVector<LogRow> &rows() const { return m_rows; }
    // The monitor switched monitoring of the demo map on (and not off again) since the mark.
    bool monitoringOn() const { return m_monitoringOn.isValid(); }
    // Each demo station with the state the log gives it. The monitor logs every change to no
    // link and to faulty, an echo station's first answer, and a return to working; a station
    // whose first answer was already good has no row, so after enough rounds with monitoring
    // on, no row means working.
    QVector<StationVerdict> verdicts(const QDateTime &now) const;
    bool allAsExpected(const QDateTime &now) const;

    // Lines for the terminal.
    static QStringList describe(const QVector<StationVerdict> &verdicts);
    static QStringList describe(const QVector<LogRow> &rows);

private:
    QVector<LogRow> m_rows;
    QDateTime m_monitoringOn;
    int m_periodMs = 0;
    int m_rounds = 0;
};

} // namespace demo
