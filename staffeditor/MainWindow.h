#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QVector>

#include <memory>

#include "eventlog/EventLogger.h"
#include "account/UserAccount.h"
#include "db/AccountStatements.h"

class QSqlError;
class StartupSequence;
class WorkConnection;

namespace Ui {
class MainWindow;
}

// The user editor's one window: the table of every user of the suite and the operations on
// them. Its slots are spread over one source file per role:
//   MainWindow.cpp          window, registry settings, the user table, About, help, leaving
//   MainWindowStartup.cpp   start-up, loading the users, the update check
//   MainWindowUsers.cpp     adding, changing and deleting users, the table's context menu
class MainWindow : public QMainWindow
{
    Q_OBJECT
    // Tests reach the window's state through it (staffeditor/tests).
    friend class MainWindowTestAccess;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // From the command line: the login also keeps back the warning that the password expires.
    void Set_Login(const QString &login);
    void Set_Password(const QString &password);

    // Creates or changes the user's account and `rvsusers` row, and the list entry and table
    // row; 0 when saved, else the code of the step that failed (reported already).
    int Save_User_Account(UserAccount &user, bool is_new);

public slots:
    void InitMyData();
    void ChangePassword();
    void on_tableUsr_customContextMenuRequested(const QPoint &pos);
    void Add_User();
    void Edit_User();
    void Delete_User();
    void on_pushExit_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_5_clicked();
    void on_action_triggered();
    void on_action_2_triggered();
    void on_action_3_triggered();
    void NeedUpdatePO();
    void ExecAutoUpdater();
    void Start_Timer_Autoudate();

private:
    void connectForm();
    void readSettings();
    void setUpTable();
    void loadUsers();
    // The row of list entry `entry` is gone from the table (another administrator deleted it):
    // says so, naming the user by the login the list held, and reads the list again.
    void reportUserGone(int entry);
    // Table row `row` shows `user`: number, full name, post, date of the password, rights.
    void fillRow(int row, const UserAccount &user);
    // A failed statement: the 0x004 row with the server's words, and the "Настройка
    // соединения" box, which says what happened in the system's words and keeps the server's in
    // its details. `after` says what the failure left behind.
    void reportStatementFailure(const QSqlError &error, const QString &after = QString());
    // A statement refused before it was sent: the same row and box with `words` as the reason.
    void reportRefusal(const QString &words);
    // What a failure of the account's statements left of the user's account.
    enum class AccountLeft {
        AsItWas, // refused before anything changed
        NotMade, // a new account that went again
        Changed, // changed in part
    };
    // The account's statements failed (`outcome`): a right the logged-in account may not pass
    // on gets a box naming that right and what `left` says; any other failure is reported as
    // above.
    void reportAccountFailure(const AccountStatements::Outcome &outcome, const QString &userLogin,
                              AccountLeft left);
    // Drops the server account of `storedLogin`; false, with the 0x004 row and a box that names
    // the account that remains, when the server refuses.
    bool dropAccountOf(const QString &storedLogin);
    // Takes away the account of a new user whose saving failed, so that the same save can simply
    // be tried again; a failure here is not reported over the one that caused it.
    void dropNewAccount(const QString &login);

    Ui::MainWindow *ui;

    // ---- Registry settings (constructor) ----
    bool commandLineLogin = false; // the login came from the command line: no expiry warning
    QString versionText = QStringLiteral("-");
    QString buildText = QStringLiteral("-");
    quint16 passwordLifetime = 90; // days
    QString hostName = QStringLiteral("localhost");
    bool startCancelled = false; // the operator would not change the server address

    // ---- Start-up ----
    QString login;
    QString password;
    QString location;
    StartupSequence *startup = nullptr; // keeps the working connection and the update check
    std::unique_ptr<EventLogger> eventLogger;
    // "MyConn": every statement runs through it, so a connection the server dropped is opened
    // again by the next one.
    WorkConnection *connection = nullptr;
    UserAccount currentUser;    // empty for root
    bool started = false;       // the start-up reached the user table: the operations may run

    // ---- Users: entry i is shown in table row i ----
    QVector<UserAccount> users;
    // The stored logins that break the login rule, by user number: such an entry has no login
    // of its own. Editing it corrects the login; deleting it drops the account of the stored one.
    QHash<uint, QString> brokenLogins;
};
