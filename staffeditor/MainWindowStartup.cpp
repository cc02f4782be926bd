#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "db/AccountStatements.h"
#include "db/WorkConnection.h"
#include "startup/StartupSequence.h"
#include "startup/UpdateCheck.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The user editor's start-up values: program 6, right 3 "Управление пользователями", always the
// database "zelkondb"; no packet statement and no station types. The start row follows the
// server probe (the shared order).
StartupOptions staffeditorOptions(bool commandLineLogin)
{
    StartupOptions options;
    options.programNumber = EventLogger::UserEditor;
    options.logsEnd = false;
    options.requiredRight = UserAccount::UserManagement;
    options.packetSize = 0;
    options.group = QStringLiteral("Zelkon");
    options.databaseName = QStringLiteral("zelkondb");
    options.loginTitle = QString();
    options.loginButton = QStringLiteral("Вход");
    options.emptyLoginTitle = QStringLiteral("Вход пользователя");
    options.emptyLoginText = QStringLiteral("Ошибка воода логина");
    // A login from the command line gets no warning; an expired password still ends the start.
    options.expiryWarning = !commandLineLogin;
    options.cacheStationTypes = false;
    options.loadStationTypes = false;
    // The first update check runs right after the password-age check.
    options.checkUpdates = true;
    return options;
}
} // namespace

void MainWindow::InitMyData()
{
    setUpTable();

    startup = new StartupSequence(this, staffeditorOptions(commandLineLogin));
    const StartupSequence::Outcome outcome = startup->run(hostName, login, password, location);

    eventLogger = startup->takeLogger();
    connection = startup->connection();
    currentUser = startup->user();

    switch (outcome) {
    case StartupSequence::Declined:
        startCancelled = true;
        close();
        return;
    case StartupSequence::Closed:
        close();
        return;
    case StartupSequence::Stopped:
        return;
    case StartupSequence::Ready:
        break;
    }
    started = true;
    // Scratch accounts of a user editor that died in the middle of a check of rights: nobody
    // sees them anywhere else, so they go before the work begins.
    const AccountStatements::StaleTrials stale =
        AccountStatements::dropStaleTrials(connection->database(), connection->database().hostName());
    if (!stale.failed.isEmpty())
        reportStatementFailure(stale.error,
                               QStringLiteral("Временные учётные записи проверки прав не удалены: ") +
                                   stale.failed.join(QStringLiteral("; ")));
    loadUsers();
}

void MainWindow::loadUsers()
{
    // Named columns: the history is read here because this program checks and changes
    // passwords, and the right it requires may read it.
    if (!connection->exec(QStringLiteral("select idrvsusers, login_user, FIO, post, "
                                         "date_change_password, user_right, lastP from rvsusers"),
                          WorkConnection::Repeatable)) {
        reportStatementFailure(connection->statementFailure());
        return;
    }
    QSqlQuery *const query = connection->query();
    // Read whole before the list on screen is replaced: a reload that fails keeps it.
    QVector<UserAccount> read;
    QHash<uint, QString> broken;
    while (query->next()) {
        UserAccount user;
        user.Set_Id(query->value(0).toUInt());
        // A stored login that breaks the rule leaves the entry without a login; the stored one
        // is kept aside, so that the row can be corrected and its account dropped.
        const QString stored = query->value(1).toString();
        if (user.Set_Login(stored) != 0)
            broken.insert(user.Get_Id(), stored);
        user.Set_FIO(query->value(2).toString());
        user.Set_Post(query->value(3).toString());
        user.Set_Date_Change_Password(query->value(4).toDateTime());
        user.Set_Rights_Mask(query->value(5).toUInt());
        // A damaged history keeps the whole entries before the damage.
        user.Set_History_Bytes(query->value(6).toByteArray());
        read.append(user);
    }
    query->finish();
    users = read;
    brokenLogins = broken;
    ui->tableUsr->setRowCount(users.size());
    for (int i = 0; i < users.size(); ++i)
        fillRow(i, users.at(i));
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
