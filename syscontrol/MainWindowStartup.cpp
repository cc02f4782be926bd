#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "TrapNumbers.h"

#include "db/WorkConnection.h"
#include "startup/StartupSequence.h"
#include "startup/UpdateCheck.h"

namespace {
// The administration program's start-up values: program 8, right 6 "Экспорт и восстановление
// БД", a packet of 500 MiB for backups, always the database "zelkondb" and the group "Zelkon".
StartupOptions syscontrolOptions()
{
    StartupOptions options;
    options.programNumber = EventLogger::Administration;
    options.requiredRight = UserAccount::DatabaseExport;
    options.packetSize = 524288000;
    options.group = QStringLiteral("Zelkon");
    options.databaseName = QStringLiteral("zelkondb");
    options.loginTitle = QStringLiteral("Вход");
    options.loginButton = QStringLiteral("Вход");
    options.emptyLoginTitle = QString();
    options.emptyLoginText = QStringLiteral("Ошибка воода логина.");
    // A refused packet raise is shown under an empty title and leaves no row.
    options.packetFailureTitle = QString();
    options.logPacketFailure = false;
    return options;
}
} // namespace

void MainWindow::InitMyData()
{
    startup = new StartupSequence(this, syscontrolOptions());
    const StartupSequence::Outcome outcome = startup->run(hostName, login, password, location);

    eventLogger = startup->takeLogger();
    query = startup->connection()->query();
    userAccount = startup->user();
    // The update button starts freshen with the login also after a start-up that stopped
    // before the first update check.
    startup->updates()->setFreshenArguments({login, password});

    switch (outcome) {
    case StartupSequence::Declined:
        noEndEvent = true;
        close();
        return;
    case StartupSequence::Closed:
        close();
        return;
    case StartupSequence::Stopped:
        // No station types: the settings dialog opens with an empty trap tree.
        return;
    case StartupSequence::Ready:
        break;
    }

    prototypes = startup->stationTypes();
    if (query)
        TrapNumbers::fill(*query, prototypes);
    startedUp = true;
}

bool MainWindow::Check_DB_Connection()
{
    if (!startup)
        return false;
    const bool open = startup->connection()->reconnect();
    // A failed reopen leaves a query whose statements only fail.
    query = startup->connection()->query();
    return open;
}

void MainWindow::NeedUpdatePO()
{
    if (startup)
        startup->updates()->NeedUpdatePO();
}

void MainWindow::ExecAutoUpdater()
{
    if (startup)
        startup->updates()->ExecAutoUpdater();
}

void MainWindow::Start_Timer_Autoudate()
{
    if (startup)
        startup->updates()->Start_Timer_Autoudate();
}
