#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "db/WorkConnection.h"
#include "startup/StartupSequence.h"
#include "startup/UpdateCheck.h"

#include <QGraphicsScene>
#include <QTimer>

namespace {
// The map editor's start-up values: program 3, right 1 "Редактирование карт", a packet of 50 MiB
// for background pictures, and always the database "zelkondb".
StartupOptions chartmakerOptions()
{
    StartupOptions options;
    options.programNumber = EventLogger::MapEditor;
    options.requiredRight = UserAccount::MapEditing;
    options.packetSize = 52428800;
    options.group = QStringLiteral("Zelkon");
    options.databaseName = QStringLiteral("zelkondb");
    options.loginTitle = QStringLiteral("Регистрация");
    options.loginButton = QStringLiteral("Зарегистрироваться");
    options.emptyLoginTitle = QStringLiteral("Регистрация");
    // A server that cannot be reached for the station types leaves the editor without them;
    // it stops there as at a file it cannot write.
    options.stopWhenServerLost = true;
    return options;
}
} // namespace

void MainWindow::InitMyData()
{
    // The views are shown by opening a map.
    ui->gvMAPViewer->hide();
    ui->gvMiniMAPViewer->hide();

    startup = new StartupSequence(this, chartmakerOptions());
    const StartupSequence::Outcome outcome = startup->run(hostName, login, password, location);

    eventLogger = startup->takeLogger();
    userAccount = startup->user();

    switch (outcome) {
    case StartupSequence::Declined:
        startCancelled = true;
        close();
        return;
    case StartupSequence::Closed:
        close();
        return;
    case StartupSequence::Stopped:
        // The scene is not made: the map actions stay disabled; help, About and leaving work.
        return;
    case StartupSequence::Ready:
        break;
    }

    prototypes = startup->stationTypes();

    makeScene();
    enableMapActions(true);

    // "Выход" reaches on_Prog_Exit_triggered from the form already: a second slot on it would
    // close the window twice, and ask twice about unsaved edits.
    connect(ui->actAddKrug, &QAction::triggered, this, &MainWindow::CreateRound);
    connect(ui->actChangeKrug, &QAction::triggered, this, &MainWindow::EditRound);
    connect(ui->actRemoveKrug, &QAction::triggered, this, &MainWindow::RemoveRound);
    connect(ui->actAddRVS, &QAction::triggered, this, &MainWindow::CreateRVS);
    connect(ui->actChangeRVS, &QAction::triggered, this, &MainWindow::EditRVS);
    connect(ui->actRemoveRVS, &QAction::triggered, this, &MainWindow::RemoveRVS);
    connect(ui->actAddLink, &QAction::triggered, this, &MainWindow::Config_Link);
    connect(ui->actAddMapKLUB, &QAction::triggered, this, &MainWindow::Load_map_KLUB);

    ui->aMiniMAP->setVisible(false);
    ui->actAddMapKLUB->setVisible(false);

    sizeTimer = new QTimer;
    connect(sizeTimer, &QTimer::timeout, this, &MainWindow::p_ControlSizeTimer_Event);
    sizeTimer->start(500);
}

// Asked for at each use: every reconnect (the hourly update check's too) replaces the object.
QSqlQuery *MainWindow::currentQuery() const
{
    return startup ? startup->connection()->query() : nullptr;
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
