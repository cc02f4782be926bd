#include "startup/UnfinishedInstall.h"

#include "db/InstallMark.h"

#include <QMessageBox>

namespace UnfinishedInstall {

QString text()
{
    return QStringLiteral("Установка базы данных не завершена — дождитесь её конца или "
                          "запустите dbinstall.");
}

bool refused(QWidget *window, const QSqlDatabase &db, const QString &database, QString *login)
{
    if (InstallMark::state(db, database) != InstallMark::Unfinished)
        return false;
    login->clear();
    return told(window);
}

bool told(QWidget *window)
{
    QMessageBox::critical(window, QStringLiteral("Установка базы данных"), text());
    return true;
}

} // namespace UnfinishedInstall
