#include "startup/StartupSequence.h"

#include "eventlog/EventLogger.h"
#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "startup/AccountCheck.h"
#include "startup/EndSignals.h"
#include "startup/LoginDialog.h"
#include "startup/PacketLimit.h"
#include "startup/ServerProbe.h"
#include "startup/StartupEvents.h"
#include "startup/StationTypeCache.h"
#include "startup/UnfinishedInstall.h"
#include "startup/UpdateCheck.h"

#include <QMessageBox>

namespace {
using StartupEvents::LoginAttempt, StartupEvents::NetworkFailure, StartupEvents::EmptyLogin,
    StartupEvents::AccessDenied, StartupEvents::AccessAllowed;

const QString serverErrorPrefix = QStringLiteral("Ошибка соединения с сервером. ");
} // namespace

StartupSequence::StartupSequence(QWidget *window, const StartupOptions &options)
    : QObject(window), m_window(window), m_options(options), m_user(options.group),
      m_connection(new WorkConnection(window, this)),
      m_updates(new UpdateCheck(window, m_connection, this))
{
    m_updates->setGroup(m_options.group);
}

StartupSequence::~StartupSequence() = default;

std::unique_ptr<EventLogger> StartupSequence::takeLogger()
{
    return std::move(m_logger);
}

void StartupSequence::setCredentials(const QString &login, const QString &password)
{
    m_login = login;
    m_password = password;
}

void StartupSequence::log(uint typeObj, uint event, quint64 value, const QString &text)
{
    m_logger->Write_Event(typeObj, QString(), event, value, text);
}

StartupSequence::Outcome StartupSequence::run(QString &server, QString &login, QString &password,
                                              QString &location)
{
    setServer(server);
    setCredentials(login, password);
    const Outcome outcome = run();
    server = m_server;
    login = m_login;
    password = m_password;
    location = m_location;
    return outcome;
}

StartupSequence::Outcome StartupSequence::run()
{
    m_location = Registry::value(m_options.group, QStringLiteral("Location"));
    m_updates->setLocation(m_location);

    if (!ServerProbe::ensureReachable(m_window, m_options.group, m_location, m_options.databaseName,
                                      m_server))
        return Declined;

    // Made after the probe, so that its rows go to the server the program works with.
    m_logger = std::make_unique<EventLogger>(m_window, m_options.programNumber, m_server,
                                             m_options.databaseName, m_options.group);
    m_logger->Write_Event(0, QStringLiteral(" "), StartupEvents::ProgramStart, 0, QString());
    if (m_options.logsEnd)
        m_logger->armEndEvent(0, QStringLiteral(" "), StartupEvents::ProgramEnd);

    if (!logIn() ||
        UnfinishedInstall::refused(m_window, m_connection->database(), m_options.databaseName,
                                   &m_login) ||
        !checkUser() || (m_options.reopenAfterUserCheck && !reopen()) ||
        !ensurePacketLimit())
        return Closed;

    if (m_options.cacheStationTypes) {
        const StationTypeCache::Refresh cache =
            StationTypeCache::refresh(*m_connection, m_location, m_options.group);
        if (cache.result != StationTypeCache::Written) {
            QMessageBox::warning(m_window, QStringLiteral("Сохранение прототипов"),
                                 cache.result == StationTypeCache::OpenFailed
                                     ? QStringLiteral("Ошибка открытия файла")
                                     : QStringLiteral("Ошибка записи файла"));
            return Stopped;
        }
        if (cache.serverLost && m_options.stopWhenServerLost) {
            log(0, NetworkFailure, 1, cache.serverError);
            return Stopped;
        }
    }

    if (m_options.checkUpdates) {
        m_updates->setFreshenArguments({m_login, m_password});
        m_updates->NeedUpdatePO();
    }

    if (m_options.loadStationTypes) {
        m_stationTypes.clear();
        StationTypeCache::load(m_location, m_stationTypes);
    }
    return Ready;
}

bool StartupSequence::logIn()
{
    if (m_login.isEmpty()) {
        LoginDialog dialog(m_window, m_options.loginTitle, m_options.loginButton);
        dialog.setLogin(m_login);
        dialog.setPassword(m_password);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        m_login = dialog.login();
        m_password = dialog.password();
        if (m_login.isEmpty()) {
            log(1, LoginAttempt, EmptyLogin);
            QMessageBox::critical(m_window, m_options.emptyLoginTitle, m_options.emptyLoginText);
            return false;
        }
    }
    m_logger->Set_User(m_login);

    m_connection->configure(m_server, m_options.databaseName, m_login, m_password);
    if (!m_connection->open()) {
        // An end signal cuts the connect short (its wait ends with the signal): that is no
        // refused login, and the program ends without a box.
        if (EndSignals::signalled())
            return false;
        log(1, LoginAttempt, AccessDenied);
        QMessageBox::critical(m_window, QStringLiteral("Регистрация"),
                              QStringLiteral("Ошибка соединения: ") +
                                  m_connection->lastErrorText());
        m_login.clear();
        return false;
    }
    log(1, LoginAttempt, AccessAllowed);
    return true;
}

bool StartupSequence::checkUser()
{
    // root is the server's own administrator: it has no row and no password age here.
    if (m_login == QLatin1String("root"))
        return true;

    QString error;
    const AccountCheck::Lookup found =
        AccountCheck::readUser(m_connection->database(), m_login, &m_user, &error);
    if (found == AccountCheck::QueryFailed) {
        log(0, NetworkFailure, 1, error);
        QMessageBox::warning(m_window, QStringLiteral("Настройка соединения"),
                             serverErrorPrefix + error);
        return false;
    }
    if (found == AccountCheck::NotFound) {
        QMessageBox::warning(m_window, QStringLiteral("Ошибка идентификации"),
                             QStringLiteral("Пользователь не найден"));
        return false;
    }

    if (m_options.requiredRight >= 0 && !m_user.Has_Right(uint(m_options.requiredRight))) {
        QMessageBox::critical(m_window, QStringLiteral("Доступ к ПО"),
                              QStringLiteral("Отсутствует доступ к данной программе"));
        m_login.clear();
        return false;
    }

    const auto lifetime = SettingsWords::readRaw(m_options.group, QLatin1String(MainPWord::name));
    const int days =
        lifetime ? MainPWord::decode(*lifetime).passwordLifetime : MainPWord().passwordLifetime;
    return AccountCheck::confirmPasswordAge(m_window, m_user.Get_Date_Change_Password(), days,
                                            m_options.expiryWarning);
}

bool StartupSequence::ensurePacketLimit()
{
    if (m_options.packetSize <= 0)
        return true;
    QString error;
    switch (PacketLimit::ensure(m_connection->database(), m_options.packetSize, &error)) {
    case PacketLimit::Enough:
        return true;
    case PacketLimit::Failed:
        // The program works on with the server's limit; only blobs beyond it will fail.
        if (m_options.logPacketFailure)
            log(0, NetworkFailure, 1, error);
        QMessageBox::warning(m_window, m_options.packetFailureTitle, serverErrorPrefix + error);
        return true;
    case PacketLimit::Raised:
        break;
    }
    // A session takes the limit when it connects.
    return reopen();
}

bool StartupSequence::reopen()
{
    if (m_connection->reconnect(WorkConnection::Quiet))
        return true;
    if (EndSignals::signalled())
        return false;
    log(1, LoginAttempt, AccessDenied);
    QMessageBox::critical(m_window, QStringLiteral("Регистрация"),
                          QStringLiteral("Ошибка соединения: ") + m_connection->lastErrorText());
    return false;
}
