#include "startup/ServerProbe.h"

#include "db/DbConnection.h"
#include "db/WorkConnection.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"
#include "platform/Registry.h"
#include "startup/EndSignals.h"
#include "startup/UnfinishedInstall.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QThread>

#include <memory>

namespace ServerProbe {

namespace {
const QString unset = QStringLiteral("0.0.0.0");
}

bool probe(const QString &server, const QString &database, const QString &group,
           bool *loggerLocked)
{
    // The connect runs on a thread of its own: a frozen server holds it for the whole connect
    // time-out, and meanwhile the window's thread must still take a logout's or a kill's end.
    // A probe left behind by such an end finishes on its own.
    struct Outcome
    {
        QAtomicInt done{0};
        QAtomicInt opened{0};
        QAtomicInt locked{0};
    };
    const auto outcome = std::make_shared<Outcome>();
    static QAtomicInt probes;
    const QString name = WorkConnection::connectionName() +
                         QStringLiteral(" (probe %1)").arg(probes.fetchAndAddRelaxed(1));
    const QString password = DbConnection::loggerPassword(group);
    QEventLoop wait;
    QThread *thread = QThread::create([=] {
        {
            QSqlDatabase db =
                DbConnection::open(name, server, database, QStringLiteral("logger"), password);
            outcome->opened.storeRelease(db.isOpen());
            outcome->locked.storeRelease(
                !db.isOpen() &&
                DbConnection::lockedAccount(db.lastError().text()) == QLatin1String("logger"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        outcome->done.storeRelease(1);
    });
    QObject::connect(thread, &QThread::finished, &wait, &QEventLoop::quit);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    // Only the end of the program leaves the loop early (it ends every loop); a loop that
    // cannot run any more counts as that end too.
    if (!EndSignals::ending() && !outcome->done.loadAcquire())
        wait.exec();
    if (loggerLocked)
        *loggerLocked = outcome->done.loadAcquire() && outcome->locked.loadAcquire();
    return outcome->done.loadAcquire() && outcome->opened.loadAcquire();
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
    bool locked = false;
    while (address == unset || !probe(address, database, group, &locked)) {
        // A program that is ending asks nothing more; one whose database is being rebuilt is
        // told so, not asked for another server.
        if (EndSignals::ending() || (locked && UnfinishedInstall::told(parent)) ||
            !askToChangeServer(parent))
            return false;
        address = runHostPick(group, location);
    }
    server = address;
    return true;
}

} // namespace ServerProbe
