#include "widgets/UnfinishedRun.h"

#include "startup/EndSignals.h"

#include <QMessageBox>
#include <QPushButton>

namespace UnfinishedRun {

bool found(QWidget *parent, const QSqlDatabase &admin, const QString &runDir,
           const DatabaseRebuild::Left &left, const QString &failureTitle)
{
    const QString title = QStringLiteral("Продолжение прерванной установки");
    if (left.dropped) {
        QMessageBox box(QMessageBox::Question, title,
                        DatabaseRebuild::unfinishedText(runDir,
                                                        DatabaseRebuild::shutOut(admin, left),
                                                        DatabaseRebuild::loggerLocked(admin)),
                        QMessageBox::NoButton, parent);
        QPushButton *finish =
            box.addButton(QStringLiteral("Завершить установку"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Выйти"), QMessageBox::RejectRole);
        box.setDefaultButton(finish);
        box.exec();
        // An end signal closes the box as Escape does: the run is left for the next start.
        return box.clickedButton() == finish && !EndSignals::ending();
    }
    if (!DatabaseRebuild::loggerLocked(admin))
        return true;
    QString error;
    if (DatabaseRebuild::letWritersGo(admin, &error))
        QMessageBox::information(parent, title,
                                 DatabaseRebuild::releasedText(runDir, left.runDirectory));
    else
        QMessageBox::warning(parent, failureTitle,
                             QStringLiteral("Запись журнала событий остаётся приостановленной "
                                            "(учётная запись logger заблокирована): ") +
                                 error);
    return true;
}

} // namespace UnfinishedRun
