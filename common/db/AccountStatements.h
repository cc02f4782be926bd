#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>

class QSqlQuery;
class UserAccount;
class WorkConnection;

// The server account of a user of the suite and the privileges that follow the user's rights:
// the user editor and the installer create accounts with the same statements. The login goes
// into them only after the login rule has passed (letters and digits, so it needs no escaping
// beyond DbAccounts::quotedName); the password only as a literal escaped by the driver.
namespace AccountStatements {

// Result codes of the steps, as the user editor reports them.
enum Code {
    Saved = 0,
    ChangeFailed = 1,       // the existing account could not be changed in place
    CreateFailed = 2,       // the account could not be created
    UsersGroupFailed = 3,   // `programms`, or the users group of right 3
    OwnRowGroupFailed = 4,  // the users group without right 3
    ReferenceFailed = 5,    // the reference tables
    MapEditGroupFailed = 6, // the map group of right 1
    MapReadGroupFailed = 7, // the map group without right 1
    TemplatesFailed = 8,    // right 4
    LogGroupFailed = 9,     // right 2
    BackupGroupFailed = 10, // right 6
};

// The database every grant names.
inline QString databaseName()
{
    return QStringLiteral("zelkondb");
}

// What a group gives beyond a right of UserAccount::Right: what every user gets.
constexpr int EveryUser = -1;

// Statements that succeed or fail together under one code: the first statement that fails
// fails the group with the group's code.
struct Group
{
    int code = 0;
    QStringList statements;
    // Whether the statements may run a second time after the connection was lost under one:
    // they leave the same account however often they run. Creating an account that must be new
    // may not (run twice, it fails on the account it made).
    bool repeatable = true;
    // The user's right whose privileges the group gives (UserAccount::Right), or EveryUser. The
    // account's own statements need what right 3 gives: making and changing accounts.
    int right = EveryUser;
};

// `login`@'%' with the name quoted as an identifier (a backquote inside doubled), so that any
// text names one account and nothing more. Accounts are only made for logins that passed
// UserAccount::Check_Login; a stored login of another shape still names the account to drop.
QString accountName(const QString &login);

// A new account (CREATE USER) with `password`; fails when the account exists.
Group createAccount(const QSqlDatabase &db, const QString &login, const QString &password);
// An account changed in place: created when missing, given `password`, and stripped of every
// privilege, so that the grant groups then give exactly the set of the rights.
Group changeAccount(const QSqlDatabase &db, const QString &login, const QString &password);
// Removes the account, whatever the login looks like; one that is gone already is no failure.
QString dropAccount(const QString &login);

// The grant groups of a user with `user`'s rights, in the order they run.
QVector<Group> grantGroups(const QString &login, const UserAccount &user);

// The outcome of running groups.
struct Outcome
{
    int code = Saved; // Saved, or the code of the group that failed
    QString errorText; // the failed statement's error text (QSqlError::text)
    QSqlError error;   // the same with its codes; none when the login rule failed the group
    int right = EveryUser; // the failed group's right
};

// Runs each statement of each group on its own, in order, each checked; stops at the first
// that fails. A login that breaks the rule fails the first group before any statement runs,
// with the rule's words as the error text.
Outcome run(QSqlQuery &query, const QString &login, const QVector<Group> &groups);
// The same on a program's working connection: a connection lost under a statement is opened
// again, and the statement runs once more where its group may be repeated.
Outcome run(WorkConnection &connection, const QString &login, const QVector<Group> &groups);

// Whether the account the connection works under may give every privilege of `rights`' grant
// set, as the server itself answers: each group of grants is given, in order, to a scratch
// account of the connection's own and taken back before the next, the account made for the
// trial and dropped again at once. Its name is no login: trialPrefix() and the connection's number.
// It is locked and has a random password nobody knows, and the connection holds the server lock
// of its name while the trial runs, so that dropStaleTrials can tell a trial under way from one
// whose program died. No statement names the user's own account, so a change refused here
// leaves it exactly as it was. Saved when every grant may be given; else the code and right of
// the group that would fail, with the server's words. A trial that could not be made (a lost
// connection) fails with the code of the account group.
Outcome trial(WorkConnection &connection, const UserAccount &rights);


// The start of every trial's scratch account name.
inline QString trialPrefix()
{
    return QStringLiteral("zelkon-trial-");
}

// The scratch accounts of trials on the server of `db` whose connection is gone (a program
// killed or cut off in the middle of one): every one the connection's account may list
// (mysql.user: root, and the accounts that may read every table), and every one this user's
// programs noted on this machine for the server `host` before making it. Each is dropped; those
// that could not be are named with the server's words.
struct StaleTrials
{
    QStringList dropped;
    QStringList failed;  // name: the server's words, one a name
    QSqlError error;     // of the last failure
};
StaleTrials dropStaleTrials(const QSqlDatabase &db, const QString &host);

// The login rule's words for a result of UserAccount::Check_Login (empty for 0).
QString loginRuleText(int result);

} // namespace AccountStatements
