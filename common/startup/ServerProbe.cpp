#include "startup/ServerProbe.h"

#include "db/DbConnection.h"
#include "db/WorkConnection.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"
#include "platform/Registry.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>

namespace ServerProbe {

namespace {
const QString unset = QStringLiteral("0.0.0.0");
}

bool probe(const QString &server, const QString &database, const QString &group)
{
    QSqlDatabase db =
        DbConnection::open(WorkConnection::connectionName(), server, database,
                           QStringLiteral("logger"), DbConnection::loggerPassword(group));
    const bool opened = db.isOpen();
    db.close();
    return opened;
}

bool askToChangeServer(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral(" "),
                    QStringLiteral("Связь с сервером не установлена."),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(QStringLiteral("Изменить IP адрес сервера?"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString runHostPick(const QString &group, const QString &location)
{
    ProcessRunner::run(InstallPaths::program(location, QStringLiteral("hostpick")), {},
                       HostPickTimeoutMs, location);
    const QString stored = Registry::value(group, QStringLiteral("iphost"));
    return stored.isNull() ? unset : stored;
}

bool ensureReachable(QWidget *parent, const QString &group, const QString &location,
                     const QString &database, QString &server)
{
    if (server == QLatin1String("localhost"))
        return true;
    QString address = server;
    while (address == unset || !probe(address, database, group)) {
        if (!askToChangeServer(parent))
            return false;
        address = runHostPick(group, location);
    }
    server = address;
    return true;
}

} // namespace ServerProbe
