#include "widgets/UnfinishedRun.h"

#include "db/InstallMark.h"
#include "startup/EndSignals.h"

#include <QMessageBox>
#include <QPushButton>

namespace UnfinishedRun {

namespace {
const QString Title = QStringLiteral("Продолжение прерванной установки");

DatabaseRebuild::Left leftIn(const Folder &folder)
{
    return folder.dir.isEmpty() ? DatabaseRebuild::Left() : DatabaseRebuild::left(folder.dir);
}
} // namespace

Found look(QWidget *parent, const QSqlDatabase &admin, const Folder &own, const Folder &other,
           const QString &failureTitle)
{
    Found found;
    found.own = leftIn(own);
    if (found.own.damaged)
        return found;
    const DatabaseRebuild::Left theirs = leftIn(other);
    const bool held = DatabaseRebuild::loggerLocked(admin);
    if (theirs.damaged) {
        QMessageBox::warning(parent, failureTitle, theirs.why);
        return found;
    }
    // The other program's run is that program's: its build and its hooks differ.
    if (theirs.dropped) {
        QMessageBox::warning(parent, Title,
                             DatabaseRebuild::othersText(other.dir, other.program, held));
        return found;
    }
    if (found.own.dropped) {
        QMessageBox box(QMessageBox::Question, Title,
                        DatabaseRebuild::unfinishedText(own.dir,
                                                        DatabaseRebuild::shutOut(admin, found.own),
                                                        held),
                        QMessageBox::NoButton, parent);
        QPushButton *finish =
            box.addButton(QStringLiteral("Завершить установку"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Выйти"), QMessageBox::RejectRole);
        box.setDefaultButton(finish);
        box.exec();
        // An end signal closes the box as Escape does: the run is left for the next start.
        found.goOn = box.clickedButton() == finish && !EndSignals::ending();
        return found;
    }

    // No run stopped after its drop: a database that is not there, or not finished, came from
    // elsewhere, and the saved files of a run beside it may be the only copy of its rows.
    QString error;
    const InstallMark::State state = InstallMark::state(admin, QStringLiteral("zelkondb"), &error);
    if (state == InstallMark::Unknown) {
        QMessageBox::warning(parent, failureTitle,
                             QStringLiteral("Ошибка соединения с сервером. ") + error);
        return found;
    }
    if (state != InstallMark::Whole) {
        for (const Folder *f : {&own, &other}) {
            const DatabaseRebuild::Left left = f == &own ? found.own : theirs;
            if (!left.runDirectory)
                continue;
            QMessageBox::warning(parent, failureTitle,
                                 DatabaseRebuild::orphanText(f->dir, f->program,
                                                             state == InstallMark::Missing));
            return found;
        }
        // Nothing saved anywhere: a first installation; `logger` is made anew at its end.
        found.goOn = true;
        return found;
    }
    if (!held) {
        found.goOn = true;
        return found;
    }
    if (DatabaseRebuild::letWritersGo(admin, &error)) {
        QStringList dirs;
        for (const Folder *f : {&own, &other}) {
            if ((f == &own ? found.own : theirs).runDirectory)
                dirs << f->dir;
        }
        QMessageBox::information(parent, Title, DatabaseRebuild::releasedText(dirs));
    } else {
        QMessageBox::warning(parent, failureTitle,
                             QStringLiteral("Запись журнала событий остаётся приостановленной "
                                            "(учётная запись logger заблокирована): ") +
                                 error);
    }
    found.goOn = true;
    return found;
}

} // namespace UnfinishedRun
