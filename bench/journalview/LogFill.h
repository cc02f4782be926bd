#pragma once

// The log of a busy day for the journal's benchmarks: `rows` rows of 2026-03-01, `perSecond` of
// them a second; every second row names one of `addresses` station addresses (each with its
// station row, stored as the log's readers store them), the others a map.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

inline bool fillLog(QSqlDatabase db, int rows, int addresses, int perSecond, QString *error)
{
    QSqlQuery q(db);
    QStringList stations;
    for (int a = 0; a < addresses; ++a)
        stations << QStringLiteral("('Станция %1', %2)").arg(a).arg(quint32(a % 250 + 1) << 24 |
                                                                    quint32(a / 250) << 16 | 10u);
    if (!q.exec(QStringLiteral("insert into station (namest, ip1) values ") + stations.join(','))) {
        *error = q.lastError().text();
        return false;
    }
    const int batch = 5000;
    for (int start = 0; start < rows; start += batch) {
        QStringList values;
        for (int i = start; i < qMin(rows, start + batch); ++i) {
            const int a = i / 2 % addresses;
            const QString idObj = i % 2 == 0 ? QStringLiteral("10.%1.0.%2?pro=РС-46М")
                                                   .arg(a / 250)
                                                   .arg(a % 250 + 1)
                                             : QStringLiteral("Участок %1").arg(i % 7);
            const int second = i / perSecond % 86400;
            values << QStringLiteral("('2026-03-01 %1:%2:%3', 'operator1', 0, '%4', 4, %5, %6, "
                                     "'описание %7')")
                          .arg(second / 3600, 2, 10, QLatin1Char('0'))
                          .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(second % 60, 2, 10, QLatin1Char('0'))
                          .arg(idObj)
                          .arg(i % 2 == 0 ? 0x402 : 0x105)
                          .arg(i % 3)
                          .arg(i % 100);
        }
        if (!q.exec(QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                                   "num_po, num_event, value_event, deskribe) values ") +
                    values.join(','))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}
