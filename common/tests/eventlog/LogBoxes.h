#pragma once

#include "eventlog/EventLogger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

// What the event-log tests look at: the failure boxes on screen and the rows of log_work.
namespace LogBoxes {

inline QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

inline void closeAll()
{
    for (QMessageBox *box : visibleBoxes())
        box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
}

// Every row of log_work, oldest first, the columns in insert order.
inline QList<QVariantList> rows(const QSqlDatabase &db)
{
    QList<QVariantList> all;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select date_time_event, user, type_obj, id_obj, num_po, num_event, "
                          "value_event, deskribe from log_work order by idlog_work"));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 8; ++i)
            row.append(q.value(i));
        all.append(row);
    }
    return all;
}

// Every waiting row of this process written, however long the machine takes for them, as long
// as log_work grows: false once it gained no row for `stillMs` (a busy machine took minutes for
// ten thousand rows).
inline bool writtenWhileProgress(const QSqlDatabase &db, int stillMs = 60000)
{
    int last = -1;
    QElapsedTimer still;
    still.start();
    while (!EventLogger::Wait_Written(1000)) {
        QSqlQuery q(db);
        const int now = q.exec(QStringLiteral("select count(*) from log_work")) && q.next()
                            ? q.value(0).toInt()
                            : -1;
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > stillMs) {
            return false;
        }
    }
    return true;
}

} // namespace LogBoxes
