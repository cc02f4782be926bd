#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "eventlog/EventLogger.h"
#include "db/WorkConnection.h"
#include "platform/HelpPage.h"
#include "startup/StartupSequence.h"
#include "startup/UpdateCheck.h"

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

// The suite's start-up with the monitor's values (program 4, right 0 "Мониторинг", a packet
// size of 50 MiB, the database named by `namebd`), then the monitor's own steps: station types,
// map view, tool bar, the station socket and the timers, and the last map when asked for.
void MainWindow::InitMyData()
{
    layOutEventTable();

    // The view is shown by map opening.
    ui->gvMAPViewer->hide();

    StartupOptions options;
    options.programNumber = EventLogger::Monitor;
    options.group = m_settings.group;
    options.databaseName = m_settings.databaseName;
    m_startup = new StartupSequence(this, options);
    const StartupSequence::Outcome outcome =
        m_startup->run(m_settings.serverAddress, m_login, m_password, m_settings.location);

    m_logger = m_startup->takeLogger();
    m_query = m_startup->connection()->query();
    m_user = m_startup->user();

    switch (outcome) {
    case StartupSequence::Declined:
        // The operator chose to stop: no closing question, also after a command-line login.
        m_noEndEvent = true;
        m_login.clear();
        close();
        return;
    case StartupSequence::Closed:
        // Without a login (refused, cancelled) this closes at once; with one, the operator is
        // asked, and "No" leaves the window as an incomplete start.
        close();
        if (isVisible())
            keepIncompleteStart();
        return;
    case StartupSequence::Stopped:
        keepIncompleteStart();
        return;
    case StartupSequence::Ready:
        break;
    }

    m_prototypes = m_startup->stationTypes();

    setUpMapView();

    m_sizeTimer = new QTimer(this);
    connect(m_sizeTimer, &QTimer::timeout, this, &MainWindow::p_ControlSizeTimer_Event);
    m_sizeTimer->start(500);

    buildToolBar();

    // The station socket. Every polling round binds a socket of its own to a new free port.
    SNMP_Socket = new QUdpSocket(this);
    m_socketBound = false;
    SNMP_Request_Counter = 0;
    SNMP_Port = 161;
    m_roundPort = 0;
    if (SNMP_Socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        m_socketBound = true;
    } else {
        m_logger->Write_Event(0, QString(), 0x004, 2, QStringLiteral("main"));
        Add_Event(0, QString(), 0x004, 2, QStringLiteral("Связь ethernet не установлена"));
    }

    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &MainWindow::pollPeriodEnded);
    m_snmpTimer = new QTimer(this);
    m_snmpTimer->setInterval(m_snmpInterval);
    connect(m_snmpTimer, &QTimer::timeout, this, &MainWindow::p_SNMP_Timer_Event);
    m_snmpTimer->start();
    MenuForm_Timer = new QTimer(this);
    connect(MenuForm_Timer, &QTimer::timeout, this, &MainWindow::MenuFormTimer_Event);
    MenuForm_Set_Mode = false;

    if (m_settings.openLastMapOnce)
        on_MAP_Open_triggered();
}

// What an incomplete start leaves out (station types, scene, tool bar, socket, timers) is
// what maps are opened with, so no map can be opened; help, About and the update check work.
void MainWindow::keepIncompleteStart()
{
    ui->MAP_Open->setEnabled(false);
    ui->MAP_Close->setEnabled(false);
}

bool MainWindow::Check_DB_Connection()
{
    if (!m_startup)
        return false;
    const bool open = m_startup->connection()->reconnect();
    m_query = m_startup->connection()->query();
    return open;
}

void MainWindow::on_action_3_triggered()
{
    HelpPage::open(m_settings.location);
}

void MainWindow::NeedUpdatePO()
{
    if (m_startup)
        m_startup->updates()->NeedUpdatePO();
}

void MainWindow::ExecAutoUpdater()
{
    if (m_startup)
        m_startup->updates()->ExecAutoUpdater();
}

void MainWindow::Start_Timer_Autoudate()
{
    if (m_startup)
        m_startup->updates()->Start_Timer_Autoudate();
}
