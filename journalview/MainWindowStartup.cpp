#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "db/WorkConnection.h"
#include "startup/StartupEvents.h"
#include "startup/StartupSequence.h"
#include "startup/UpdateCheck.h"

#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The log viewer's start-up values: program 7, right 2 "Управление логами", a packet of 500 MiB
// (an archive's rows), always the database "zelkondb", the untitled login dialog with "Вход".
StartupOptions journalviewOptions()
{
    StartupOptions options;
    options.programNumber = EventLogger::LogViewer;
    options.requiredRight = UserAccount::LogManagement;
    options.packetSize = 524288000;
    options.group = QStringLiteral("Zelkon");
    options.databaseName = QStringLiteral("zelkondb");
    options.loginTitle = QString();
    options.loginButton = QStringLiteral("Вход");
    options.emptyLoginTitle = QString();
    options.reopenAfterUserCheck = true;
    // A packet size the server will not take is told in an untitled box and not logged; the
    // viewer works on with the server's limit.
    options.packetFailureTitle = QString();
    options.logPacketFailure = false;
    return options;
}

} // namespace

void MainWindow::InitMyData()
{
    const int widths[] = {100, 150, 200, 200, 200, 200};
    for (int column = 0; column < 6; ++column)
        ui->tableEvent->setColumnWidth(column, widths[column]);

    startup = new StartupSequence(this, journalviewOptions());
    const StartupSequence::Outcome outcome = startup->run(hostName, login, password, location);

    eventLogger = startup->takeLogger();
    dbConn = startup->connection()->database();
    query = startup->connection()->query();
    userAccount = startup->user();

    switch (outcome) {
    case StartupSequence::Declined:
        noEndEvent = true;
        close();
        return;
    case StartupSequence::Closed:
        close();
        return;
    case StartupSequence::Stopped:
        // Open without data; the filters do not reload.
        return;
    case StartupSequence::Ready:
        break;
    }

    prototypes = startup->stationTypes();
    // The refresh of the station types may have reopened the connection.
    query = startup->connection()->query();

    findLogStart();
    setInitialPeriod();
    if (!fillUserList())
        close(); // the first load below still runs, as it always has
    query->finish();
    on_btnApplyFilter_clicked();
    startupFinished = true;
}

void MainWindow::findLogStart()
{
    logStart = QDateTime();
    const bool ran = runStatement(QStringLiteral("select min(date_time_event) from log_work;"), {});
    if (!ran)
        reportLoadFailure(9, startup->connection()->statementError());
    if (!ran || !query->next()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка даты нахождения начала лога"), QString());
        return;
    }
    // An empty log gives NULL: an invalid time, which sets no limit.
    logStart = query->value(0).toDateTime();
}

void MainWindow::setInitialPeriod()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime begin(now.date(), QTime(0, 0));
    ui->dateTimeBegin->setDateTime(begin);
    ui->dateTimeEnd->setDateTime(now);
    if (logStart.isValid())
        ui->dateTimeBegin->setMinimumDateTime(logStart);
    ui->dateTimeBegin->setMaximumDateTime(now);
    ui->dateTimeEnd->setMinimumDateTime(begin);
    ui->dateTimeEnd->setMaximumDateTime(now);
}

// Only the login and the full name: the row also carries the password history.
bool MainWindow::fillUserList()
{
    ui->comboUser->addItem(QStringLiteral("root"));
    if (!runStatement(QStringLiteral("select login_user, FIO from rvsusers"), {})) {
        reportLoadFailure(5, startup->connection()->statementError());
        return false;
    }
    loginToName.clear();
    nameToLogin.clear();
    loginToName.insert(QStringLiteral("root"), QStringLiteral("root"));
    nameToLogin.insert(QStringLiteral("root"), QStringLiteral("root"));
    while (query->next()) {
        const QString user = query->value(QStringLiteral("login_user")).toString();
        const QString name = query->value(QStringLiteral("FIO")).toString();
        loginToName.insert(user, name);
        nameToLogin.insert(name, user); // a later row with the same name wins
        ui->comboUser->addItem(name);
    }
    return true;
}

void MainWindow::reportLoadFailure(int number, const QString &errorText)
{
    if (eventLogger)
        eventLogger->Post_Event(0, QString(), StartupEvents::NetworkFailure, 1, errorText);
    QMessageBox::critical(this, QStringLiteral("Загрузка прототипа"),
                          QStringLiteral("Ошибка загрузки данных %1").arg(number));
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
