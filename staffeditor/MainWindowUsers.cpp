#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AddUserDialog.h"

#include "db/AccountStatements.h"
#include "db/ServerWords.h"
#include "db/WorkConnection.h"
#include "widgets/ServerBox.h"

#include <QMenu>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace {
// Event numbers of the user operations.
constexpr uint UserAdded = 0x601;
constexpr uint UserDeleted = 0x602;
constexpr uint UserChanged = 0x603;

// Codes of Save_User_Account beyond the account statements'.
constexpr int InsertFailed = 11;
constexpr int ReadBackFailed = 12;
constexpr int NotAdded = 13;
constexpr int NotInList = 15;
constexpr int NotInTable = 16;
constexpr int UpdateFailed = 17;
constexpr int RowGone = 18;

// The row's values in the order of the insert's and the update's columns.
QVariantList rowValues(const UserAccount &user)
{
    return {user.Get_Login(),
            user.Get_FIO(),
            user.Get_Post(),
            user.Get_Date_Change_Password(),
            user.Get_Rights_Mask(),
            user.Get_History_Bytes()};
}
} // namespace

int MainWindow::Save_User_Account(UserAccount &user, bool is_new)
{
    const QString userLogin = user.Get_Login();

    // An edit finds its entry and row before anything changes on the server.
    int entry = -1;
    int tableRow = -1;
    // A row whose stored login broke the rule gets the login the operator corrected it to.
    QString correctedFrom;
    if (!is_new) {
        for (int i = 0; i < users.size() && entry < 0; ++i) {
            if (users.at(i).Get_Login() == userLogin)
                entry = i;
        }
        if (entry < 0 && brokenLogins.contains(user.Get_Id())) {
            for (int i = 0; i < users.size() && entry < 0; ++i) {
                if (users.at(i).Get_Id() == user.Get_Id() && users.at(i).Get_Login().isEmpty())
                    entry = i;
            }
            if (entry >= 0)
                correctedFrom = brokenLogins.value(user.Get_Id());
        }
        if (entry < 0) {
            QMessageBox::warning(this, QStringLiteral("Добавление пользователя"),
                                 QStringLiteral("Ошибка. Пользователь не найден."), QMessageBox::Ok);
            return NotInList;
        }
        user.Set_Id(users.at(entry).Get_Id());
        for (int r = 0; r < ui->tableUsr->rowCount() && tableRow < 0; ++r) {
            const QTableWidgetItem *cell = ui->tableUsr->item(r, 0);
            bool ok = false;
            if (cell && cell->text().toUInt(&ok) == user.Get_Id() && ok)
                tableRow = r;
        }
        if (tableRow < 0) {
            QMessageBox::warning(this, QStringLiteral("Добавление пользователя"),
                                 QStringLiteral("Ошибка. Пользователь не найден."), QMessageBox::Ok);
            return NotInTable;
        }
        // A user another administrator deleted meanwhile gets no account back from this edit.
        if (!connection->exec(QStringLiteral("select count(*) from rvsusers where idrvsusers=?"),
                              {user.Get_Id()}, WorkConnection::Repeatable) ||
            !connection->query()->next()) {
            reportStatementFailure(connection->statementFailure());
            return UpdateFailed;
        }
        const bool stored = connection->query()->value(0).toInt() > 0;
        connection->query()->finish();
        if (!stored) {
            reportUserGone(entry);
            return RowGone;
        }
    } else if (!connection->ensureOpen()) {
        // The server may have dropped the connection while the operator filled in the dialog;
        // the new account's statement may not run twice, so a live connection is made sure of.
        reportStatementFailure(connection->statementFailure());
        return AccountStatements::CreateFailed;
    }

    // The account: a new one is created; an existing one is changed in place, so a failure
    // never leaves the user without an account.
    // A corrected login is a new account: one of that name that the server has already is
    // not taken over.
    const bool newAccount = is_new || !correctedFrom.isEmpty();
    // The grants run under the logged-in account, which may give only what it holds itself.
    // Changing an account in place first takes every privilege away, so the server is asked
    // beforehand whether each grant can be given: a refusal leaves the account and its row as
    // they were. (A new account that fails goes again, which leaves nothing either.)
    if (!newAccount) {
        const AccountStatements::Outcome tried = AccountStatements::trial(*connection, user);
        if (tried.code != AccountStatements::Saved) {
            reportAccountFailure(tried, userLogin, AccountLeft::AsItWas);
            return tried.code;
        }
    }
    const QSqlDatabase db = connection->database();
    QVector<AccountStatements::Group> groups{
        newAccount ? AccountStatements::createAccount(db, userLogin, user.Get_Last_Password())
                   : AccountStatements::changeAccount(db, userLogin, user.Get_Last_Password())};
    groups += AccountStatements::grantGroups(userLogin, user);
    const AccountStatements::Outcome outcome =
        AccountStatements::run(*connection, userLogin, groups);
    if (outcome.code != AccountStatements::Saved) {
        // A half-made new account goes again, so that the operator can simply try once more.
        if (newAccount && outcome.code != AccountStatements::CreateFailed)
            dropNewAccount(userLogin);
        reportAccountFailure(outcome, userLogin,
                             newAccount ? AccountLeft::NotMade : AccountLeft::Changed);
        return outcome.code;
    }

    if (is_new) {
        const bool inserted = connection->exec(
            QStringLiteral("insert into rvsusers (login_user,FIO,post,date_change_password,"
                           "user_right,lastP) values (?,?,?,?,?,?)"),
            rowValues(user), WorkConnection::NotRepeatable);
        const QSqlError insertError = connection->statementFailure();
        // An insert whose connection was lost under it may have been done: the reading back
        // below tells.
        if (!inserted && !connection->statementMayHaveRun()) {
            dropNewAccount(userLogin);
            reportStatementFailure(insertError);
            return InsertFailed;
        }
        if (inserted)
            connection->query()->finish();
        if (!connection->exec(QStringLiteral("select idrvsusers from rvsusers where login_user=?"),
                              {userLogin}, WorkConnection::Repeatable)) {
            reportStatementFailure(connection->statementFailure());
            return ReadBackFailed;
        }
        if (!connection->query()->next()) {
            connection->query()->finish();
            if (!inserted) {
                dropNewAccount(userLogin);
                reportStatementFailure(insertError);
                return InsertFailed;
            }
            QMessageBox::warning(this, QStringLiteral("Добавление пользователя"),
                                 QStringLiteral("Ошибка . Пользователь не добавлен."),
                                 QMessageBox::Ok);
            return NotAdded;
        }
        user.Set_Id(connection->query()->value(0).toUInt());
        connection->query()->finish();

        users.append(user);
        ui->tableUsr->setRowCount(ui->tableUsr->rowCount() + 1);
        fillRow(ui->tableUsr->rowCount() - 1, user);
        eventLogger->Write_Event(1, userLogin, UserAdded, 0, QString());
        return AccountStatements::Saved;
    }

    // The password date is the record's: the dialog renews it only when the password changed.
    // Run twice, the update leaves the same row, and still finds it.
    if (!connection->exec(QStringLiteral("update rvsusers set login_user =?,FIO=?,post=?,"
                                         "date_change_password=?,user_right=?,lastP=? "
                                         "where idrvsusers=?"),
                          rowValues(user) << user.Get_Id(), WorkConnection::Repeatable)) {
        const QSqlError error = connection->statementFailure();
        if (!correctedFrom.isEmpty())
            dropNewAccount(userLogin);
        reportStatementFailure(error);
        return UpdateFailed;
    }
    // The connection counts rows found, so none means the row went after the check above.
    const int found = connection->query()->numRowsAffected();
    connection->query()->finish();
    if (found == 0) {
        if (!correctedFrom.isEmpty())
            dropAccountOf(userLogin);
        reportUserGone(entry);
        return RowGone;
    }
    fillRow(tableRow, user);
    users[entry] = user;
    if (!correctedFrom.isEmpty()) {
        // The row is the new login's now; the old account goes (a refusal names it).
        brokenLogins.remove(user.Get_Id());
        if (correctedFrom != userLogin)
            dropAccountOf(correctedFrom);
    }
    eventLogger->Write_Event(1, userLogin, UserChanged, 0, QString());
    return AccountStatements::Saved;
}

void MainWindow::reportAccountFailure(const AccountStatements::Outcome &outcome,
                                      const QString &userLogin, AccountLeft left)
{
    if (outcome.error.type() == QSqlError::NoError) {
        reportRefusal(outcome.errorText);
        return;
    }
    if (!ServerWords::rightRefused(outcome.error)) {
        reportStatementFailure(outcome.error);
        return;
    }
    // A right the logged-in account cannot pass on: the box names it, the server's words (the
    // privilege and the table) wait in its details and the row.
    const QString right =
        outcome.right == AccountStatements::EveryUser
            ? QStringLiteral("права, которые получает каждый пользователь")
            : QStringLiteral("право «%1»").arg(UserAccount::Right_Name(uint(outcome.right)));
    QString after;
    switch (left) {
    case AccountLeft::AsItWas:
        after = QStringLiteral("Пользователь %1 и его права остались без изменений.");
        break;
    case AccountLeft::NotMade:
        after = QStringLiteral("Пользователь %1 не создан.");
        break;
    case AccountLeft::Changed:
        // The check before passed, and the server refused all the same (the logged-in account
        // lost a right meanwhile): the account holds part of its grants.
        after = QStringLiteral("Права пользователя %1 выданы не полностью, его запись в списке "
                               "не изменена.");
        break;
    }
    const QString text = QStringLiteral("Недостаточно прав: учётная запись %1 не может передать "
                                        "%2. %3")
                             .arg(login, right, after.arg(userLogin));
    if (eventLogger)
        eventLogger->Write_Event(0, QString(), 0x004, 1, outcome.errorText);
    ServerBox::warning(this,
                       left == AccountLeft::NotMade ? QStringLiteral("Создание пользователя")
                                                    : QStringLiteral("Редактирование пользователя"),
                       text, outcome.errorText);
}

bool MainWindow::dropAccountOf(const QString &storedLogin)
{
    // An empty login never had an account: it would name the server's anonymous one.
    if (storedLogin.isEmpty())
        return true;
    if (connection->exec(AccountStatements::dropAccount(storedLogin),
                         WorkConnection::Repeatable)) {
        connection->query()->finish();
        return true;
    }
    reportStatementFailure(connection->statementFailure(),
                           QStringLiteral("Учётная запись %1 осталась на сервере")
                               .arg(AccountStatements::accountName(storedLogin)));
    return false;
}

void MainWindow::dropNewAccount(const QString &login)
{
    if (connection->exec(AccountStatements::dropAccount(login), WorkConnection::Repeatable))
        connection->query()->finish();
}

void MainWindow::reportUserGone(int entry)
{
    // The user as the list knew it: a stored login that broke the rule is kept aside, and the
    // login the operator typed over it never belonged to the deleted user.
    const UserAccount &user = users.at(entry);
    QString name = brokenLogins.value(user.Get_Id(), user.Get_Login());
    if (name.isEmpty())
        name = user.Get_FIO();
    QMessageBox::warning(this, QStringLiteral("Редактирование пользователя"),
                         QStringLiteral("Пользователь «%1» не найден: его удалили. "
                                        "Список пользователей прочитан заново.")
                             .arg(name),
                         QMessageBox::Ok);
    loadUsers();
}

void MainWindow::on_tableUsr_customContextMenuRequested(const QPoint &pos)
{
    auto *table = qobject_cast<QTableWidget *>(sender());
    if (!table)
        return;
    const QPoint global = table->viewport()->mapToGlobal(pos);
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(QStringLiteral("Добавить пользователя"), this, &MainWindow::Add_User);
    if (!table->selectedItems().isEmpty()) {
        menu->addAction(QStringLiteral("Редактировать пользователя"), this, &MainWindow::Edit_User);
        menu->addAction(QStringLiteral("Удалить пользователя"), this, &MainWindow::Delete_User);
    }
    menu->exec(global);
}

void MainWindow::Add_User()
{
    if (!started)
        return;
    UserAccount user;
    QStringList logins;
    for (const UserAccount &u : users)
        logins << u.Get_Login();
    AddUserDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Создание пользователя"));
    dialog.Fill_For_Edit(&user, false);
    dialog.Set_Used_Logins(&logins);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int code = Save_User_Account(user, true);
    eventLogger->Write_Event(1, user.Get_Login(), UserAdded, quint64(qint64(code)), QString());
}

// The list entry of the selected row, or -1; `title` heads the box when nothing is selected.
static int selectedEntry(QTableWidget *table, const QVector<UserAccount> &users, QWidget *parent,
                         const QString &title)
{
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    if (selected.isEmpty()) {
        QMessageBox::warning(parent, title, QStringLiteral("Не выбран ни один пользователь"),
                             QMessageBox::Ok);
        return -1;
    }
    const QTableWidgetItem *cell = table->item(selected.first()->row(), 0);
    bool ok = false;
    const uint id = cell ? cell->text().toUInt(&ok) : 0;
    if (!ok)
        return -1;
    for (int i = 0; i < users.size(); ++i) {
        if (users.at(i).Get_Id() == id)
            return i;
    }
    return -1;
}

void MainWindow::Edit_User()
{
    if (!started)
        return;
    const QString title = QStringLiteral("Редактирование пользователя");
    const int entry = selectedEntry(ui->tableUsr, users, this, title);
    if (entry < 0)
        return;
    if (users.at(entry).Get_Login() == login) {
        QMessageBox::warning(this, title, QStringLiteral("Изменить права самого себя нельзя"),
                             QMessageBox::Ok);
        return;
    }
    UserAccount user = users.at(entry);
    QStringList logins;
    for (const UserAccount &u : users)
        logins << u.Get_Login();
    AddUserDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.Fill_For_Edit(&user, true);
    // A stored login that breaks the rule is shown for correction instead of locked empty.
    if (user.Get_Login().isEmpty() && brokenLogins.contains(user.Get_Id()))
        dialog.Correct_Login(brokenLogins.value(user.Get_Id()));
    else
        dialog.Lock_Login();
    dialog.Set_Used_Logins(&logins);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int code = Save_User_Account(user, false);
    eventLogger->Write_Event(1, user.Get_Login(), UserChanged, quint64(qint64(code)), QString());
}

void MainWindow::Delete_User()
{
    if (!started)
        return;
    const QString title = QStringLiteral("Удаление пользователя");
    const int entry = selectedEntry(ui->tableUsr, users, this, title);
    if (entry < 0)
        return;
    const UserAccount user = users.at(entry);
    if (user.Get_Login() == login) {
        QMessageBox::warning(this, title, QStringLiteral("Удалить самого себя нельзя"),
                             QMessageBox::Ok);
        return;
    }
    // No question first. An account that is gone already is no failure. The account is the
    // stored login's, whatever it looks like; a refusal keeps the user and names the account.
    const QString rowLogin = brokenLogins.value(user.Get_Id(), user.Get_Login());
    if (!dropAccountOf(rowLogin))
        return;
    if (!connection->exec(QStringLiteral("delete from rvsusers where idrvsusers=?"),
                          {user.Get_Id()}, WorkConnection::Repeatable)) {
        reportStatementFailure(connection->statementFailure());
        return;
    }
    connection->query()->finish();
    eventLogger->Write_Event(
        1, QStringLiteral("логин=") + rowLogin + QStringLiteral(" ФИО=") + user.Get_FIO(),
        UserDeleted, 0, QString());
    users.remove(entry);
    brokenLogins.remove(user.Get_Id());
    ui->tableUsr->removeRow(ui->tableUsr->selectedItems().first()->row());
}
