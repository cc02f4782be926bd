#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "db/WorkConnection.h"
#include "platform/HelpPage.h"
#include "startup/AccountCheck.h"
#include "startup/LoginDialog.h"
#include "startup/PacketLimit.h"
#include "startup/ServerProbe.h"
#include "startup/StartupEvents.h"
#include "startup/StationTypeCache.h"
#include "startup/UnfinishedInstall.h"
#include "startup/UpdateCheck.h"

#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUdpSocket>

namespace {
// Events of the start-up.
constexpr uint ProgramStart = 0x001;
constexpr uint ProgramEnd = 0x002;
constexpr uint LoginAttempt = 0x003;
// Values of LoginAttempt and of StartupEvents::NetworkFailure.
constexpr quint64 EmptyLogin = 1;
constexpr quint64 LoginAccepted = 3;
constexpr quint64 DatabaseFailure = 1;
constexpr quint64 NetworkFailure = 2;

// The configurator writes whole station configurations as blobs.
constexpr qint64 PacketSize = 524288000;
// Bind failures that are retried quietly before each further one is logged and reported.
constexpr int QuietBindFailures = 3;

const QString root = QStringLiteral("root");
const QString serverError = QStringLiteral("Ошибка соединения с сервером. ");
} // namespace

// The suite's start-up as the configurator runs it: the login dialog comes back until a login
// is accepted, station types come only from the files the other programs cached, and its own
// steps follow: the type list, the station socket, the station given on the command line or
// the station list.
void MainWindow::InitMyData()
{
    const QString &group = m_settings.group;
    if (!ServerProbe::ensureReachable(this, group, m_settings.location,
                                      m_settings.databaseName, m_settings.serverAddress)) {
        // The operator would not look for a server: the program ends without any event.
        m_noEndEvent = true;
        close();
        return;
    }
    // Made after the probe, so that its rows go to the server the program works with.
    m_logger = std::make_unique<EventLogger>(this, EventLogger::DeviceTools,
                                             m_settings.serverAddress, m_settings.databaseName,
                                             group);
    m_logger->Write_Event(0, QStringLiteral(" "), ProgramStart, 0, QString());
    m_logger->armEndEvent(0, QStringLiteral(" "), ProgramEnd);

    m_connection = new WorkConnection(this, this);
    m_updates = new UpdateCheck(this, m_connection, this);
    m_updates->setGroup(group);
    m_updates->setLocation(m_settings.location);

    if (!logIn() || UnfinishedInstall::refused(this, m_connection->database(),
                                                m_settings.databaseName, &m_login)) {
        close();
        return;
    }
    m_updates->setFreshenArguments({m_login, m_password, group});

    if (!ensurePacketLimit())
        return;

    NeedUpdatePO();

    m_prototypes.clear();
    StationTypeCache::load(m_settings.location, m_prototypes);
    for (const StationPrototype &type : qAsConst(m_prototypes)) {
        if (type.Parameter_Count() > 0)
            ui->comboTypeRVS->addItem(type.Get_Name());
    }

    ConfSocket = new QUdpSocket(this);
    m_socketBound = false;
    ConfAddress = ui->edtIP->text();
    ConfPort = 161;
    m_bindFailures = 0;
    bindStationSocketUntilBound();
}

// Every login attempt: the dialog's, repeated until one is accepted, or the command line's one.
bool MainWindow::logIn()
{
    const QString &prefix = m_settings.accountPrefix;
    if (!m_login.isEmpty()) {
        // The account exactly as given; a login that carries this installation's prefix names
        // the user without it.
        m_account = m_login;
        const int underscore = m_login.indexOf(QLatin1Char('_'));
        if (!prefix.isEmpty() && underscore >= 0 && m_login.left(underscore + 1) == prefix)
            m_login = m_login.mid(prefix.size());
        m_logger->Set_User(m_login);
        return Check_Login();
    }

    LoginDialog dialog(this, QString(), QStringLiteral("Вход"));
    for (;;) {
        dialog.setPassword(QString());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        m_login = dialog.login();
        m_account = m_login == root ? m_login : prefix + m_login;
        m_logger->Set_User(m_login);
        m_password = dialog.password();
        if (Check_Login())
            return true;
        if (m_accessDenied)
            return false;
    }
}

bool MainWindow::Check_Login()
{
    m_accessDenied = false;
    if (m_login.isEmpty() || m_password.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Вход пользователя"),
                              QStringLiteral("Ошибка воода логина"));
        m_logger->Write_Event(1, QString(), LoginAttempt, EmptyLogin, QString());
        return false;
    }

    m_connection->configure(m_settings.serverAddress, m_settings.databaseName, m_account,
                            m_password);
    if (!m_connection->open()) {
        QMessageBox::critical(this, QStringLiteral("Регистрация"),
                              QStringLiteral("Не верный логин и/или пароль"));
        return false;
    }

    if (m_login == root) {
        // The server's own administrator has no row and no password age.
        m_user = UserAccount(m_settings.group);
        m_user.Set_Id(0);
        m_user.Set_Login(root);
        m_user.Set_FIO(root);
        m_user.Set_Post(QStringLiteral("Администратор"));
        m_user.Set_Date_Change_Password(QDateTime::currentDateTime());
        m_user.Set_Rights_Mask(UserAccount::Administrator);
        m_user.Set_History_Bytes(QByteArray());
    } else if (!checkUser()) {
        return false;
    }

    m_logger->Write_Event(1, QString(), LoginAttempt, LoginAccepted, QString());
    return true;
}

// The user's row, right and password age.
bool MainWindow::checkUser()
{
    QString error;
    switch (AccountCheck::readUser(m_connection->database(), m_login, &m_user, &error)) {
    case AccountCheck::QueryFailed:
        m_logger->Write_Event(0, QString(), StartupEvents::NetworkFailure, DatabaseFailure, error);
        QMessageBox::warning(this, QStringLiteral("Настройка соединения"), serverError + error);
        return false;
    case AccountCheck::NotFound:
        QMessageBox::warning(this, QStringLiteral("Ошибка идентификации"),
                             QStringLiteral("Не верный логин и/или пароль"));
        return false;
    case AccountCheck::Found:
        break;
    }

    // The configurator changes stations: only users who may configure them use it, as the
    // monitor and the map editor offer it only to them.
    if (!m_user.Has_Right(UserAccount::StationConfiguration)) {
        QMessageBox::critical(this, QStringLiteral("Доступ к ПО"),
                              QStringLiteral("Отсутствует доступ к данной программе"));
        m_accessDenied = true;
        return false;
    }

    const AccountCheck::PasswordAge age = AccountCheck::passwordAge(
        m_user.Get_Date_Change_Password(), m_settings.passwordLifetime);
    if (age.expired) {
        QMessageBox::critical(this, QStringLiteral("Ошибка доступа"),
                              QStringLiteral("Пароль просрочен."));
        return false;
    }
    if (age.warn)
        QMessageBox::information(this, QStringLiteral("Предупреждение"),
                                 AccountCheck::expiryWarningText(age.remaining));
    return true;
}

// The server's packet limit for the configuration blobs. A limit the server would not raise is
// reported, and the program works on with the server's limit.
bool MainWindow::ensurePacketLimit()
{
    QString error;
    switch (PacketLimit::ensure(m_connection->database(), PacketSize, &error)) {
    case PacketLimit::Enough:
        return true;
    case PacketLimit::Failed:
        QMessageBox::warning(this, QString(), serverError + error);
        return true;
    case PacketLimit::Raised:
        break;
    }
    // A session takes the limit when it connects.
    const bool open = m_connection->reconnect(WorkConnection::Quiet);
    if (!open)
        QMessageBox::warning(this, QString(), serverError + m_connection->lastErrorText());
    return true;
}

void MainWindow::Bind_Station_Socket()
{
    if (m_socketBound) {
        ConfSocket->disconnect();
        ConfSocket->close();
    }
    m_socketBound = ConfSocket->bind(m_bindAddress, 0);
    if (m_socketBound)
        connect(ConfSocket, &QUdpSocket::readyRead, this, &MainWindow::myslotReadyRead);
}

// Binds the station socket; a failure is tried again a second later from the event loop, so
// the window stays alive meanwhile. The start-up goes on once the socket is bound.
void MainWindow::bindStationSocketUntilBound()
{
    Bind_Station_Socket();
    if (m_socketBound) {
        finishStartup();
        return;
    }
    QTimer::singleShot(m_bindRetryMs, this, [this] {
        if (++m_bindFailures > QuietBindFailures) {
            m_logger->Write_Event(0, QString(), StartupEvents::NetworkFailure, NetworkFailure,
                                  QStringLiteral("main"));
            QMessageBox::information(this, QStringLiteral("Настройка сети"),
                                     QStringLiteral("Ошибка настройки сети"));
        }
        bindStationSocketUntilBound();
    });
}

// The start-up's steps after the socket: the exchange timer, then the station from the command
// line or the station list.
void MainWindow::finishStartup()
{
    ConfTimer = new QTimer(this);
    connect(ConfTimer, &QTimer::timeout, this, &MainWindow::ConfTimerEvent);
    connect(this, &MainWindow::TimerEvenReadMessage, this, &MainWindow::ConfTimerEvent);
    ConfTimer->stop();
    ConfRequestId = 0;
    ConfAnswered = false;
    ConfWriteMode = false;
    ConfButtonWrite = false;
    ConfAttemptCount = 0;

    if (m_stationType != 0 && openStationFromCommandLine())
        return;
    if (m_settings.stationList)
        fillStationList();
}

// The station given on the command line opens by itself. A type number that no loaded type has
// opens nothing: the operator is told and chooses, as if no station had been given.
bool MainWindow::openStationFromCommandLine()
{
    ui->edtIP->setText(m_stationAddress);
    int item = -1;
    for (const StationPrototype &type : qAsConst(m_prototypes)) {
        if (quint32(type.Get_Type_Number()) == m_stationType) {
            item = ui->comboTypeRVS->findText(type.Get_Name());
            break;
        }
    }
    if (item < 0) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Тип РВС не найден: ") +
                                 QString::number(m_stationType));
        m_stationType = 0;
        return false;
    }
    ui->comboTypeRVS->setCurrentIndex(item);
    ui->radioConfig->setChecked(true);
    hide();
    on_btnOpen_clicked();
    return true;
}

void MainWindow::fillStationList()
{
    if (!m_connection || !m_connection->exec(QStringLiteral("select namest,idtypest,ip1 from station"),
                                             WorkConnection::Repeatable)) {
        m_logger->Write_Event(0, QString(), StartupEvents::NetworkFailure, DatabaseFailure,
                              m_connection ? m_connection->statementError() : QString());
        QMessageBox::critical(this, QStringLiteral("Элементы радиосети"),
                              QStringLiteral("Ошибка соединения с сервером. Карта не открыта."));
        return;
    }
    m_listNames.clear();
    m_listTypes.clear();
    m_listAddresses.clear();
    // The connection's current query: a reconnect (the update check's, a packet limit's)
    // replaces the object, so none is kept across them.
    QSqlQuery *const query = m_connection->query();
    while (query->next()) {
        const QString name = query->value(0).toString();
        m_listNames << name;
        m_listTypes.append(char(quint8(query->value(1).toUInt())));
        // The lowest byte is written first.
        const quint32 ip = query->value(2).toUInt();
        m_listAddresses << QStringLiteral("%1.%2.%3.%4")
                               .arg(ip & 0xFF)
                               .arg((ip >> 8) & 0xFF)
                               .arg((ip >> 16) & 0xFF)
                               .arg(ip >> 24);
        ui->comboNameRVS->addItem(name);
    }
    query->finish();
}

void MainWindow::on_action_3_triggered()
{
    HelpPage::open(m_settings.location);
}

void MainWindow::NeedUpdatePO()
{
    if (m_updates)
        m_updates->NeedUpdatePO();
}

void MainWindow::ExecAutoUpdater()
{
    if (m_updates)
        m_updates->ExecAutoUpdater();
}

void MainWindow::Start_Timer_Autoudate()
{
    if (m_updates)
        m_updates->Start_Timer_Autoudate();
}
