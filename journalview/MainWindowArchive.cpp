#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "DialogSaveLog.h"
#include "HostIdentity.h"
#include "LogArchive.h"

#include "startup/StartupSequence.h"
#include "startup/WorkConnection.h"

#include <QHostInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
constexpr uint NetworkFailure = 0x004;
constexpr uint ArchiveWritten = 0x009;

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}
} // namespace

// The archive run. The file is written whole (QSaveFile) before anything is deleted, and the
// delete takes back exactly the rows that were archived or nothing: an open end is the moment
// the run began, and the delete is rolled back unless it removed as many rows as the file holds.
void MainWindow::on_act_Save_Log_Dlg_triggered()
{
    DialogSaveLog dialog;
    dialog.Set_Log_Start(logStart);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Unbuffered, so a disk that fills up shows in the write's count: QSaveFile counts a short
    // write as no error and would commit the cut file.
    QSaveFile file(dialog.Get_Way());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        QMessageBox::warning(this, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка открытия файла"));
        return;
    }
    if (!startup) {
        file.cancelWriting();
        return;
    }
    WorkConnection *connection = startup->connection();

    // Both bounds strict; without an end the run's own start is the end.
    const QDateTime runStart = QDateTime::currentDateTime();
    QString where;
    QVariantList bounds;
    if (dialog.Is_Begin_Set()) {
        where = QStringLiteral(" where (date_time_event>?)");
        bounds << dialog.Get_Begin().addMSecs(-dialog.Get_Begin().time().msec());
    }
    where += where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ");
    where += QStringLiteral("(date_time_event<?)");
    const QDateTime end = dialog.Is_End_Set() ? dialog.Get_End() : runStart;
    bounds << end.addMSecs(-end.time().msec());

    LogArchive::Writer writer(QHostInfo::localHostName(),
                              HostIdentity::interfaceText(HostIdentity::systemInterfaces()));
    // A read: after a lost connection (a server restart) it runs once more on a new one.
    if (!runStatement(QStringLiteral("select user, num_po, type_obj, id_obj, num_event, "
                                     "value_event, deskribe, date_time_event from log_work") +
                          where,
                      bounds)) {
        file.cancelWriting();
        reportArchiveFailure(connection->statementError(),
                             QStringLiteral("Ошибка загрузки данных. Резервная копия не создана"));
        return;
    }
    // Columns by name, looked up once: a lookup by name per value rebuilds the record.
    const QSqlRecord columns = query->record();
    const int user = columns.indexOf(QStringLiteral("user"));
    const int numPO = columns.indexOf(QStringLiteral("num_po"));
    const int typeObj = columns.indexOf(QStringLiteral("type_obj"));
    const int idObj = columns.indexOf(QStringLiteral("id_obj"));
    const int numEvent = columns.indexOf(QStringLiteral("num_event"));
    const int valueEvent = columns.indexOf(QStringLiteral("value_event"));
    const int deskribe = columns.indexOf(QStringLiteral("deskribe"));
    const int date = columns.indexOf(QStringLiteral("date_time_event"));
    int archived = 0;
    while (query->next()) {
        LogArchive::Row row;
        row.user = query->value(user).toString();
        row.numPO = query->value(numPO).toUInt();
        row.typeObj = query->value(typeObj).toUInt();
        row.idObj = query->value(idObj).toString();
        row.numEvent = query->value(numEvent).toUInt();
        row.valueEvent = query->value(valueEvent).toULongLong();
        row.deskribe = query->value(deskribe).toString();
        row.date = stamp(query->value(date).toDateTime());
        writer.append(row);
        ++archived;
    }
    query->finish();

    if (file.write(writer.bytes()) != writer.bytes().size() || !file.commit()) {
        file.cancelWriting();
        QMessageBox::warning(this, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка записи данных в файл"));
        return;
    }

    if (betweenArchiveStatements)
        betweenArchiveStatements();

    quint64 value = 0;
    if (dialog.Is_Remove_Log()) {
        const QString notRemoved =
            QStringLiteral("Ошибка удаления данных. Логи за данный период не удалены из БД");
        // Without its transaction the count check below could not take the delete back. A
        // transaction that cannot begin has sent nothing that deletes, so a connection lost
        // since the read is opened again and the transaction begun on the new one.
        QSqlDatabase db = connection->database();
        if (!db.transaction()) {
            const QSqlError lost = db.lastError();
            bool begun = connection->recover(lost);
            if (begun) {
                db = connection->database();
                begun = db.transaction();
            }
            if (!begun) {
                reportArchiveFailure(lost.text(), notRemoved);
                return;
            }
        }
        // Never repeated: the run deletes once or not at all. A delete cut off with its
        // connection goes with its transaction, and the operator is told nothing was removed.
        const bool deleted = connection->exec(QStringLiteral("delete from log_work") + where,
                                              bounds, WorkConnection::NotRepeatable);
        query = connection->query();
        dbConn = connection->database();
        if (!deleted) {
            const QString error = connection->statementError();
            db.rollback();
            reportArchiveFailure(error, notRemoved);
            return;
        }
        const int removed = query->numRowsAffected();
        if (removed != archived) {
            db.rollback();
            reportArchiveFailure(
                QStringLiteral("%1 rows archived, %2 would have been deleted; nothing deleted")
                    .arg(archived)
                    .arg(removed),
                notRemoved);
            return;
        }
        if (beforeArchiveCommit)
            beforeArchiveCommit();
        // A commit the server never took leaves every row in place: no removal to log.
        if (!db.commit()) {
            const QString error = db.lastError().text();
            db.rollback();
            reportArchiveFailure(error, notRemoved);
            return;
        }
        value = 1;
    }
    if (eventLogger)
        eventLogger->Write_Event(1,
                                 QStringLiteral("с ") + stamp(ui->dateTimeBegin->dateTime()) +
                                     QStringLiteral(" по ") + stamp(ui->dateTimeEnd->dateTime()),
                                 ArchiveWritten, value, QString());
}

void MainWindow::reportArchiveFailure(const QString &logText, const QString &boxText)
{
    if (eventLogger)
        eventLogger->Write_Event(0, QString(), NetworkFailure, 1, logText);
    QMessageBox::critical(this, QStringLiteral("Загрузка данных"), boxText);
}
