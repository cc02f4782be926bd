#include "MainWindow.h"

#include "eventlog/EventLogger.h"
#include "account/SettingsWords.h"
#include "db/ProgramRows.h"
#include "db/ServerWords.h"
#include "db/WorkConnection.h"
#include "platform/AtomicFile.h"
#include "platform/InstallPaths.h"
#include "platform/KillByName.h"
#include "platform/Registry.h"
#include "services/TrapServiceScript.h"
#include "startup/AccountCheck.h"
#include "startup/EndSignals.h"
#include "startup/LoginDialog.h"
#include "startup/ServerProbe.h"
#include "startup/StartupEvents.h"
#include "startup/StationTypeCache.h"
#include "widgets/ServerBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int ProgramMode = 0755;

const QString trapCourier = QStringLiteral("trapcourier");
const QString configuration = QStringLiteral("proto");
const QString updater = QStringLiteral("freshen");
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), connection(new WorkConnection(this, this))
{
    buildForm();
    QTimer::singleShot(1, this, &MainWindow::Init_Data);
    const QString iphost = Registry::value(group(), QStringLiteral("iphost"));
    hostName = iphost.isNull() ? QStringLiteral("localhost") : iphost;
    if (const auto mainP = SettingsWords::readRaw(group(), QLatin1String(MainPWord::name)))
        passwordLifetime = MainPWord::decode(*mainP).passwordLifetime;
}

MainWindow::~MainWindow() = default;

void MainWindow::buildForm()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(271, 121);
    setWindowTitle(QStringLiteral("Автообновление Zelkon"));
    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    progressBar = new QProgressBar(centralWidget);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setCursor(QCursor(Qt::CrossCursor));
    verticalLayout->addWidget(progressBar);
    lblState = new QLabel(centralWidget);
    lblState->setObjectName(QStringLiteral("lblState"));
    verticalLayout->addWidget(lblState);
    verticalLayout->addItem(new QSpacerItem(20, 23, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(QStringLiteral("Выход"), centralWidget);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    horizontalLayout->addWidget(pushButton);
    verticalLayout->addLayout(horizontalLayout);
    setCentralWidget(centralWidget);
    connect(pushButton, &QPushButton::clicked, this, &MainWindow::on_pushButton_clicked);
}

void MainWindow::Set_Login(const QString &value)
{
    login = value;
}

void MainWindow::Set_Password(const QString &value)
{
    password = value;
}

void MainWindow::on_pushButton_clicked()
{
    close();
}

void MainWindow::showState(const QString &text, int progress)
{
    lblState->setText(text);
    progressBar->setValue(progress);
    emit stateShown(text, progress);
}

void MainWindow::log(uint typeObj, uint event, quint64 value, const QString &text)
{
    eventLogger->Write_Event(typeObj, QString(), event, value, text);
}

void MainWindow::end(bool closeWindow)
{
    if (closeWindow)
        close();
    emit runEnded();
}

QString MainWindow::endText(int failures, const QStringList &skipped)
{
    QString text =
        failures == 0
            ? QStringLiteral("Обновление программ успешно завершено")
            : QStringLiteral("Обновление программ завершено с ошибками: %1").arg(failures);
    for (const QString &line : skipped)
        text += QLatin1Char('\n') + line;
    return text;
}

void MainWindow::Init_Data()
{
    if (m_ran)
        return;
    m_ran = true;
    showState(QStringLiteral("Регистрация на сервере"), 0);
    Location = Registry::value(group(), QStringLiteral("Location"));

    if (hostName == QLatin1String("localhost")) {
        Setup_Local_Database();
        if (closing) {
            end(true);
            return;
        }
    } else if (!ServerProbe::ensureReachable(this, group(), Location, databaseName(), hostName)) {
        closing = true;
        end(true);
        return;
    }

    // Made once the server answered: its rows go where the working connection goes.
    if (!eventLogger)
        eventLogger = std::make_unique<EventLogger>(this, EventLogger::Updater, hostName,
                                                    databaseName(), group());
    eventLogger->Write_Event(0, QStringLiteral(" "), StartupEvents::ProgramStart, 0, QString());

    QStringList names;
    if (!logIn() || !checkUser() || !scan(names)) {
        end(true);
        return;
    }
    updateAll(names);
    showState(endText(m_failures, m_failed + m_skipped), 100);
    // What the server said of the items it did not give, for whoever looks after it.
    if (!m_serverWords.isEmpty())
        ServerBox::warning(this, QStringLiteral("Загрузка данных"),
                           QStringLiteral("Не все программы обновлены:\n") +
                               m_failed.join(QLatin1Char('\n')),
                           m_serverWords.join(QLatin1Char('\n')));
    end(false);
}

bool MainWindow::logIn()
{
    if (login.isEmpty()) {
        LoginDialog dialog(this, QStringLiteral("Регистрация"),
                           QStringLiteral("Зарегистрироваться"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        login = dialog.login();
        password = dialog.password();
        eventLogger->Set_User(login);
    }
    if (login.isEmpty() || password.isEmpty()) {
        log(1, StartupEvents::LoginAttempt, StartupEvents::EmptyLogin);
        QMessageBox::critical(this, QStringLiteral("Регистрация"),
                              QStringLiteral("Не введен логин и/или пароль."));
        return false;
    }
    connection->configure(hostName, databaseName(), login, password);
    if (!connection->open()) {
        // A connect cut short by an end signal is no refused login (as in the shared start-up).
        if (EndSignals::signalled())
            return false;
        QMessageBox::critical(this, QStringLiteral("Регистрация"),
                              QStringLiteral("Ошибка регистрации(") + connection->lastErrorText() +
                                  QLatin1Char(')'));
        log(1, StartupEvents::LoginAttempt, StartupEvents::AccessDenied);
        return false;
    }
    log(1, StartupEvents::LoginAttempt, StartupEvents::AccessAllowed);
    return true;
}

bool MainWindow::checkUser()
{
    // root is the server's own administrator: it has no row and no password age here.
    if (login == QLatin1String("root"))
        return true;
    QString error;
    switch (AccountCheck::readUser(connection->database(), login, &currentUser, &error)) {
    case AccountCheck::QueryFailed:
        log(0, StartupEvents::NetworkFailure, 1, error);
        QMessageBox::warning(this, QStringLiteral("Настройка соединения"),
                             QStringLiteral("Ошибка соединения с сервером. ") + error);
        return false;
    case AccountCheck::NotFound:
        QMessageBox::warning(this, QStringLiteral("Ошибка идентификации"),
                             QStringLiteral("Пользователь не найден"));
        return false;
    case AccountCheck::Found:
        break;
    }
    // No right is required of the user: anyone may bring the programs up to date.
    return AccountCheck::confirmPasswordAge(this, currentUser.Get_Date_Change_Password(),
                                            passwordLifetime);
}

bool MainWindow::scan(QStringList &names)
{
    showState(QStringLiteral("Провека необходимости обновления"), 10);
    QSqlQuery query(connection->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select name_prog,vers from programms"))) {
        log(0, StartupEvents::NetworkFailure, 1, query.lastError().text());
        QMessageBox::critical(this, QStringLiteral("Загрузка данных"),
                              QStringLiteral("Ошибка Соединения с сервером."));
        return false;
    }
    const auto settings = Registry::openGroup(group());
    while (query.next()) {
        const QString name = query.value(0).toString();
        // An absent value reads as the empty text.
        if (settings->value(name).toString() != query.value(1).toString())
            names << name;
    }
    return true;
}

MainWindow::Item MainWindow::kindOf(const QString &name)
{
    if (name == configuration)
        return Item::Configuration;
    if (name == trapCourier)
        return Item::TrapService;
    if (name == updater)
        return Item::Updater;
    if (StationTypeCache::isCacheName(name))
        return Item::StationType;
    return Item::Program;
}

QString MainWindow::targetPath(const QString &name) const
{
    switch (kindOf(name)) {
    case Item::Configuration:
        return InstallPaths::file(Location, name + QStringLiteral(".type"));
    case Item::StationType:
        // Where the start-up's station-type cache reads it.
        return InstallPaths::file(Location, name + QStringLiteral(".proto"));
    default:
        return InstallPaths::program(Location, name);
    }
}

void MainWindow::updateAll(const QStringList &names)
{
    if (names.isEmpty())
        return;
    const int step = 90 / names.size();
    int position = 10;
    for (const QString &name : names) {
        const Item kind = kindOf(name);
        showState(kind == Item::Configuration ? QStringLiteral("Обновление конфигурации")
                                              : QStringLiteral("Обновление программы:") + name,
                  position);
        position += step;
        m_itemFailure = ItemFailure();
        // Nothing is written while no installation folder is known.
        if (Location.isEmpty()) {
            failItem(QStringLiteral("не задан каталог установки (Location)"));
            itemFailed(name);
            continue;
        }
        // A row that can never be installed is skipped before any program is ended, and named
        // at the end.
        const QString why = ProgramRows::whyNotInstallable(connection->database(), name);
        if (!why.isEmpty()) {
            skipRow(name, why);
            continue;
        }
        bool updated = true;
        if (kind == Item::TrapService)
            updated = Exec_Stop_Bat();
        else if (kind == Item::Program)
            Exec_Kill_Bat(name);
        // The updater itself is not ended: its new file takes effect at its next start.
        updated = Update_Program(name) && updated;
        if (kind == Item::TrapService)
            updated = Exec_Start_Bat() && updated;
        if (!updated)
            itemFailed(name);
    }
}

bool MainWindow::failItem(const QString &why, const QSqlError &error)
{
    // The first reason is the one that stopped the item.
    if (m_itemFailure.why.isEmpty()) {
        m_itemFailure.why = why;
        m_itemFailure.error = error;
    }
    return false;
}

bool MainWindow::failItem(const QSqlError &error)
{
    return failItem(ServerWords::reason(error), error);
}

bool MainWindow::failDisk(const QString &why)
{
    if (m_itemFailure.why.isEmpty())
        m_itemFailure.disk = true;
    return failItem(why);
}

void MainWindow::itemFailed(const QString &name)
{
    ++m_failures;
    const QString why = m_itemFailure.why.isEmpty() ? QStringLiteral("причина неизвестна")
                                                    : m_itemFailure.why;
    m_failed << QStringLiteral("Не обновлено «%1»: %2").arg(name, why);
    if (m_itemFailure.error.type() != QSqlError::NoError) {
        const QString words = m_itemFailure.error.text();
        m_serverWords << name + QStringLiteral(": ") + words;
        log(0, StartupEvents::NetworkFailure, 1, words);
    } else if (m_itemFailure.disk) {
        // The operator of the next shift finds it in the log as a server failure is found.
        log(0, StartupEvents::NetworkFailure, 1, QStringLiteral("%1: %2").arg(name, why));
    }
}

void MainWindow::skipRow(const QString &name, const QString &why)
{
    QString shown = name;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    // Nothing is recorded for it: the registry keeps the version that is installed, and the
    // update check leaves such a row alone until it can be installed.
    m_skipped << QStringLiteral("Пропущена строка «%1»: %2").arg(shown, why);
}

bool MainWindow::Update_Program(const QString &name)
{
    const QString installed = Registry::value(group(), name);
    // Reads may run again on a connection opened anew after the server dropped it.
    if (!connection->exec(QStringLiteral("select vers from programms where name_prog=?"), {name},
                          WorkConnection::Repeatable))
        return failItem(connection->statementFailure());
    if (!connection->query()->next())
        return failItem(QStringLiteral("строки нет в таблице программ"));
    const QString version = connection->query()->value(0).toString();
    connection->query()->finish();
    if (installed == version)
        return true;

    if (!connection->exec(QStringLiteral("select prog_data from programms where name_prog=?"),
                          {name}, WorkConnection::Repeatable))
        return failItem(connection->statementFailure());
    if (!connection->query()->next())
        return failItem(QStringLiteral("строки нет в таблице программ"));
    const QByteArray data = connection->query()->value(0).toByteArray();
    connection->query()->finish();
    // A row without a file would leave the program empty.
    if (data.isEmpty())
        return failItem(QStringLiteral("в строке нет файла"));

    const Item kind = kindOf(name);
    const int mode = kind == Item::Configuration || kind == Item::StationType ? AtomicFile::KeepMode
                                                                              : ProgramMode;
    switch (AtomicFile::write(targetPath(name), data, mode)) {
    case AtomicFile::Written:
        break;
    case AtomicFile::OpenFailed:
        QMessageBox::warning(this, QStringLiteral("Сохранение прототипов"),
                             QStringLiteral("Ошибка открытия файла ") + targetPath(name));
        return failDisk(QStringLiteral("файл %1 не открывается для записи").arg(targetPath(name)));
    case AtomicFile::WriteFailed:
        QMessageBox::warning(this, QStringLiteral("Сохранение прототипов"),
                             QStringLiteral("Ошибка записи файла ") + targetPath(name));
        return failDisk(QStringLiteral("ошибка записи файла %1").arg(targetPath(name)));
    }
    // Recorded only now that the new file is in place.
    if (!Registry::setValue(group(), name, version))
        return failDisk(QStringLiteral("версия не записана в реестр"));
    return true;
}

void MainWindow::Exec_Kill_Bat(const QString &name)
{
    const QString script = InstallPaths::file(Location, QStringLiteral("fkill.sh"));
    const ServiceScript::Result result = KillByName::run(script, {name}, Location);
    if (result.stage != ServiceScript::Result::Ran)
        QMessageBox::warning(this, QString(),
                             QStringLiteral("Ошибка открытия файла остановки процессов ") + script);
}

bool MainWindow::Exec_Stop_Bat()
{
    return runTrapScript(TrapServiceScript::Stop);
}

bool MainWindow::Exec_Start_Bat()
{
    return runTrapScript(TrapServiceScript::Start);
}

bool MainWindow::runTrapScript(int action)
{
    const auto which = TrapServiceScript::Action(action);
    const ServiceScript::Result result = TrapServiceScript::run(Location, which);
    switch (result.stage) {
    case ServiceScript::Result::OpenFailed:
        if (which == TrapServiceScript::Stop) {
            QMessageBox::warning(this, QString(), QStringLiteral("Ошибка открытия файла 2.sh"));
        } else {
            // Without its start script the trap service stays down: the window closes once the
            // run is over, so the operator sees that the update did not end well.
            closing = true;
            close();
        }
        return failDisk(which == TrapServiceScript::Stop
                            ? QStringLiteral("служба ловушек не остановлена: файл 2.sh не "
                                             "открывается")
                            : QStringLiteral("служба ловушек не запущена: файл 1.sh не "
                                             "открывается"));
    case ServiceScript::Result::WriteFailed:
        QMessageBox::warning(this, QString(), QStringLiteral("Ошибка сохранения бата"));
        return failDisk(which == TrapServiceScript::Stop
                            ? QStringLiteral("служба ловушек не остановлена: ошибка записи 2.sh")
                            : QStringLiteral("служба ловушек не запущена: ошибка записи 1.sh"));
    case ServiceScript::Result::Ran:
        break;
    }
    return true;
}
