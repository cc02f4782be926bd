#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "ArchiveRun.h"
#include "DialogSaveLog.h"
#include "HostIdentity.h"

#include "db/WorkConnection.h"
#include "startup/StartupEvents.h"
#include "startup/StartupSequence.h"

#include <QHostInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QVariant>

namespace {
constexpr uint ArchiveWritten = 0x009;

const char *const NotRemoved = "Ошибка удаления данных. Логи за данный период не удалены из БД";
} // namespace

// The archive run. The file is written whole (QSaveFile) before anything is deleted, and the
// delete takes back exactly the rows that were archived or nothing: an open end is the moment
// the run began, and the delete is rolled back unless it removed as many rows as the file holds.
// The statements run off the window's thread (ArchiveRun), so the window answers throughout;
// the run goes on in archiveRead() and archiveRemoved(), and one run at a time.
void MainWindow::on_act_Save_Log_Dlg_triggered()
{
    if (archiveRun)
        return;
    DialogSaveLog dialog;
    dialog.Set_Log_Start(logStart);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Unbuffered, so a disk that fills up shows in the write's count: QSaveFile counts a short
    // write as no error and would commit the cut file.
    auto file = std::make_unique<QSaveFile>(dialog.Get_Way());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        QMessageBox::warning(this, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка открытия файла"));
        return;
    }
    if (!startup) {
        file->cancelWriting();
        return;
    }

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

    archiveRun = new ArchiveRun(startup->connection(), where, bounds, this);
    connect(archiveRun, &ArchiveRun::readDone, this, &MainWindow::archiveRead);
    connect(archiveRun, &ArchiveRun::removeDone, this, &MainWindow::archiveRemoved);
    if (!archiveRun->read(QHostInfo::localHostName(),
                          HostIdentity::interfaceText(HostIdentity::systemInterfaces()))) {
        file->cancelWriting();
        endArchiveRun();
        return;
    }
    archiveFile = std::move(file);
    archiveRemove = dialog.Is_Remove_Log();
    // The viewer's period as it stood when the operator asked.
    archivePeriod = QStringLiteral("с ") + stamp(ui->dateTimeBegin->dateTime()) +
                    QStringLiteral(" по ") + stamp(ui->dateTimeEnd->dateTime());
    ui->act_Save_Log_Dlg->setEnabled(false);
}

void MainWindow::archiveRead(const ArchiveRun::Result &result)
{
    if (result.outcome != ArchiveRun::Done) {
        archiveFile->cancelWriting();
        endArchiveRun();
        reportArchiveFailure(result.errorText,
                             QStringLiteral("Ошибка загрузки данных. Резервная копия не создана"));
        return;
    }
    const QByteArray &bytes = result.archive;
    if (archiveFile->write(bytes) != bytes.size() || !archiveFile->commit()) {
        archiveFile->cancelWriting();
        endArchiveRun();
        QMessageBox::warning(this, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка записи данных в файл"));
        return;
    }
    archiveFile.reset();

    if (betweenArchiveStatements)
        betweenArchiveStatements();

    if (!archiveRemove) {
        const QString period = archivePeriod;
        endArchiveRun();
        if (eventLogger)
            eventLogger->Post_Event(1, period, ArchiveWritten, 0, QString());
        return;
    }
    if (!archiveRun->remove(result.rows, beforeArchiveCommit)) {
        endArchiveRun();
        reportArchiveFailure(QString(), QString::fromUtf8(NotRemoved));
    }
}

void MainWindow::archiveRemoved(const ArchiveRun::Result &result)
{
    const QString period = archivePeriod;
    endArchiveRun();
    switch (result.outcome) {
    case ArchiveRun::Done:
        if (eventLogger)
            eventLogger->Post_Event(1, period, ArchiveWritten, 1, QString());
        break;
    case ArchiveRun::Failed:
        reportArchiveFailure(result.errorText, QString::fromUtf8(NotRemoved));
        break;
    case ArchiveRun::Unknown:
        reportArchiveFailure(
            result.errorText,
            QStringLiteral("Связь с сервером потеряна при завершении удаления. Удалены ли логи "
                           "за данный период из БД, неизвестно: загрузите их за этот период, "
                           "чтобы проверить. Резервная копия сохранена полностью"));
        break;
    }
}

void MainWindow::endArchiveRun()
{
    archiveFile.reset();
    if (archiveRun)
        archiveRun->deleteLater();
    archiveRun = nullptr;
    ui->act_Save_Log_Dlg->setEnabled(true);
}

// The server's and the driver's words go into the box's details and the log's row: the box
// itself says in the operator's words what became of the run.
void MainWindow::reportArchiveFailure(const QString &errorText, const QString &boxText)
{
    if (eventLogger)
        eventLogger->Post_Event(0, QString(), StartupEvents::NetworkFailure, 1, errorText);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Загрузка данных"), boxText,
                    QMessageBox::Ok, this);
    if (!errorText.isEmpty())
        box.setDetailedText(errorText);
    box.exec();
}
