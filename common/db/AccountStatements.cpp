#include "db/AccountStatements.h"

#include "account/UserAccount.h"
#include "db/DbAccounts.h"
#include "db/WorkConnection.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

namespace AccountStatements {

namespace {

// The map tables in the order of the grants; the 17th only for map editors.
const QStringList &mapTables()
{
    static const QStringList tables{
        QStringLiteral("autorelements"), QStringLiteral("boundsmap"),
        QStringLiteral("elementsmap"),   QStringLiteral("idkmap"),
        QStringLiteral("nodemap"),       QStringLiteral("relationsmap"),
        QStringLiteral("rolemap"),       QStringLiteral("tablemap"),
        QStringLiteral("tagsmap"),       QStringLiteral("type_st"),
        QStringLiteral("typeelementmap"), QStringLiteral("waymap"),
        QStringLiteral("rvsmap"),        QStringLiteral("krugrvs"),
        QStringLiteral("soedst"),        QStringLiteral("station"),
        QStringLiteral("rvs_st_coord"),
    };
    return tables;
}

const QStringList &referenceTables()
{
    static const QStringList tables{QStringLiteral("rvsprconfpages"), QStringLiteral("rvsprototipe"),
                                    QStringLiteral("rvsprstatuses"),  QStringLiteral("oidlist"),
                                    QStringLiteral("oidmask"),        QStringLiteral("ext_po")};
    return tables;
}

QString grant(const QString &privileges, const QString &object, const QString &account)
{
    return QStringLiteral("GRANT %1 ON %2 TO %3").arg(privileges, object, account);
}

QString table(const QString &name)
{
    return databaseName() + QLatin1Char('.') + name;
}

} // namespace

QString accountName(const QString &login)
{
    return DbAccounts::quotedName(login) + QStringLiteral("@'%'");
}

Group createAccount(const QSqlDatabase &db, const QString &login, const QString &password)
{
    return {CreateFailed,
            {QStringLiteral("CREATE USER %1 IDENTIFIED BY %2")
                 .arg(accountName(login), DbAccounts::quoted(db, password))},
            false,
            UserAccount::UserManagement};
}

Group changeAccount(const QSqlDatabase &db, const QString &login, const QString &password)
{
    const QString account = accountName(login);
    const QString secret = DbAccounts::quoted(db, password);
    return {ChangeFailed,
            {QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2").arg(account, secret),
             QStringLiteral("ALTER USER %1 IDENTIFIED BY %2").arg(account, secret),
             QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(account)},
            true,
            UserAccount::UserManagement};
}

QString dropAccount(const QString &login)
{
    return QStringLiteral("DROP USER IF EXISTS %1").arg(accountName(login));
}

QVector<Group> grantGroups(const QString &login, const UserAccount &user)
{
    const QString account = accountName(login);
    QVector<Group> groups;

    groups.append({UsersGroupFailed, {grant(QStringLiteral("SELECT"), table("programms"), account)}});

    if (user.Has_Right(UserAccount::UserManagement)) {
        groups.append(
            {UsersGroupFailed,
             {grant(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), table("rvsusers"), account),
              grant(QStringLiteral("RELOAD, CREATE USER, SHOW DATABASES, GRANT OPTION"),
                    QStringLiteral("*.*"), account)},
             true,
             UserAccount::UserManagement});
    } else {
        // The columns a login reads, and what changing one's own password writes; never the
        // other users' password histories.
        groups.append({OwnRowGroupFailed,
                       {grant(QStringLiteral("SELECT (idrvsusers, login_user, FIO, post, "
                                             "date_change_password, user_right), "
                                             "UPDATE (date_change_password, lastP)"),
                              table("rvsusers"), account)}});
    }

    Group reference{ReferenceFailed, {}};
    for (const QString &t : referenceTables())
        reference.statements << grant(QStringLiteral("SELECT"), table(t), account);
    groups.append(reference);

    if (user.Has_Right(UserAccount::MapEditing)) {
        Group maps{MapEditGroupFailed, {}, true, UserAccount::MapEditing};
        for (const QString &t : mapTables())
            maps.statements << grant(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), table(t),
                                     account);
        // The track sectors that opening a map reads, and the map procedures.
        maps.statements << grant(QStringLiteral("SELECT"), table("rvs_way_sectors"), account)
                        << grant(QStringLiteral("SELECT"), table("rvs_coord_points"), account)
                        << grant(QStringLiteral("EXECUTE"), databaseName() + QStringLiteral(".*"),
                                 account);
        groups.append(maps);
    } else {
        Group maps{MapReadGroupFailed, {}};
        for (const QString &t : mapTables().mid(0, 16))
            maps.statements << grant(QStringLiteral("SELECT"), table(t), account);
        // The monitor writes station comments.
        maps.statements << grant(QStringLiteral("UPDATE (comments)"), table("station"), account);
        groups.append(maps);
    }

    if (user.Has_Right(UserAccount::StationConfiguration))
        groups.append({TemplatesFailed,
                       {grant(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"),
                              table("rvsprototipeshablon"), account)},
                       true,
                       UserAccount::StationConfiguration});
    if (user.Has_Right(UserAccount::LogManagement))
        groups.append({LogGroupFailed,
                       {grant(QStringLiteral("SELECT, DELETE"), table("log_work"), account)},
                       true,
                       UserAccount::LogManagement});
    if (user.Has_Right(UserAccount::DatabaseExport))
        groups.append({BackupGroupFailed,
                       {grant(QStringLiteral("EVENT, LOCK TABLES, SELECT, SHOW DATABASES, RELOAD, "
                                             "SHOW VIEW"),
                              QStringLiteral("*.*"), account),
                        grant(QStringLiteral("EXECUTE"),
                              QStringLiteral("PROCEDURE ") + table("Set_Trap_Lock_State"),
                              account)},
                       true,
                       UserAccount::DatabaseExport});
    return groups;
}

QString loginRuleText(int result)
{
    switch (result) {
    case -1:
        return QStringLiteral("Длина логина менее 6 символов");
    case -2:
        return QStringLiteral("Длина логина более 16 символов");
    case -3:
        return QStringLiteral("Логин содержит не разрешенные символы");
    default:
        return QString();
    }
}

namespace {

// `runOne(statement, group)` runs one statement, true when it ran, else the error in *error.
template <typename RunOne>
Outcome runStatements(const QVector<Group> &groups, RunOne runOne)
{
    Outcome outcome;
    for (const Group &group : groups) {
        for (const QString &statement : group.statements) {
            if (!runOne(statement, group, &outcome.error)) {
                outcome.code = group.code;
                outcome.right = group.right;
                outcome.errorText = outcome.error.text();
                return outcome;
            }
        }
    }
    return outcome;
}

template <typename RunOne>
Outcome runGroups(const QString &login, const QVector<Group> &groups, RunOne runOne)
{
    Outcome outcome;
    if (groups.isEmpty())
        return outcome;
    const int rule = UserAccount::Check_Login(login);
    if (rule != 0) {
        outcome.code = groups.first().code;
        outcome.right = groups.first().right;
        outcome.errorText = loginRuleText(rule);
        return outcome;
    }
    return runStatements(groups, runOne);
}

// Runs one statement on the working connection, again after a lost connection where its group
// may be repeated.
bool runOnWork(WorkConnection &connection, const QString &statement, const Group &group,
               QSqlError *error)
{
    if (!connection.exec(statement, group.repeatable ? WorkConnection::Repeatable
                                                     : WorkConnection::NotRepeatable)) {
        *error = connection.statementFailure();
        return false;
    }
    connection.query()->finish();
    return true;
}

} // namespace

Outcome run(QSqlQuery &query, const QString &login, const QVector<Group> &groups)
{
    return runGroups(login, groups, [&query](const QString &statement, const Group &,
                                             QSqlError *error) {
        if (!query.exec(statement)) {
            *error = query.lastError();
            return false;
        }
        query.finish();
        return true;
    });
}

Outcome run(WorkConnection &connection, const QString &login, const QVector<Group> &groups)
{
    return runGroups(login, groups, [&connection](const QString &statement, const Group &group,
                                                  QSqlError *error) {
        return runOnWork(connection, statement, group, error);
    });
}

namespace {

// Where this user's programs note the scratch accounts they make on the server `host`: one
// empty file a name, there from before the account is made until it is dropped.
QDir trialNotes(const QString &host)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/zelkon/trials/") +
                QString::fromLatin1(QUrl::toPercentEncoding(host.isEmpty() ? QStringLiteral("localhost")
                                                                          : host)));
}

// The password of a scratch account: nobody knows it, so even unlocked it lets nobody in.
QString randomPassword()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64());
}

bool isTrialName(const QString &name)
{
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("zelkon-trial-[0-9]{1,20}")));
    return shape.match(name).hasMatch();
}

} // namespace

Outcome trial(WorkConnection &connection, const UserAccount &rights)
{
    const auto run = [&connection](const QString &statement, const Group &group,
                                   QSqlError *error) {
        return runOnWork(connection, statement, group, error);
    };
    Outcome outcome;
    const Group account{ChangeFailed, {}, true, UserAccount::UserManagement};
    const auto failed = [&] {
        outcome.code = account.code;
        outcome.right = account.right;
        outcome.error = connection.statementFailure();
        outcome.errorText = outcome.error.text();
        return outcome;
    };
    if (!connection.exec(QStringLiteral("SELECT CONNECTION_ID()"), WorkConnection::Repeatable) ||
        !connection.query()->next())
        return failed();
    // The connection's own number: no two trials at once share the name.
    const QString scratch = trialPrefix() + connection.query()->value(0).toString();
    connection.query()->finish();
    // The lock says the trial is under way for as long as its connection lives; it is taken
    // before the account exists, so no sweep drops the account of a trial that runs.
    if (!connection.exec(QStringLiteral("SELECT GET_LOCK(?, 0)"), {scratch},
                         WorkConnection::NotRepeatable))
        return failed();
    connection.query()->finish();
    const QDir notes = trialNotes(connection.database().hostName());
    const QString note = notes.filePath(scratch);
    {
        // Noted before it is made: a program killed in the middle leaves the name for the next
        // start to drop, also where its account may not list the server's accounts.
        QFile file(note);
        if (QDir().mkpath(notes.path()))
            file.open(QIODevice::WriteOnly);
    }
    Group made = account;
    made.statements << QStringLiteral("CREATE OR REPLACE USER %1 IDENTIFIED BY %2 ACCOUNT LOCK")
                           .arg(accountName(scratch),
                                DbAccounts::quoted(connection.database(), randomPassword()));
    outcome = runStatements({made}, run);
    // Each group's grants are taken back before the next is tried: the account never holds
    // more than one group.
    const Group revoke{account.code,
                       {QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1")
                            .arg(accountName(scratch))},
                       true,
                       account.right};
    if (outcome.code == Saved) {
        for (const Group &group : grantGroups(scratch, rights)) {
            outcome = runStatements({group}, run);
            if (outcome.code != Saved)
                break;
            outcome = runStatements({revoke}, run);
            if (outcome.code != Saved)
                break;
        }
    }
    // Gone whatever the answer was; a connection lost for good leaves a locked account with a
    // password nobody knows, which the next start of the user editor drops.
    if (connection.exec(dropAccount(scratch), WorkConnection::Repeatable)) {
        connection.query()->finish();
        QFile::remove(note);
    }
    if (connection.exec(QStringLiteral("SELECT RELEASE_LOCK(?)"), {scratch},
                        WorkConnection::NotRepeatable))
        connection.query()->finish();
    return outcome;
}

StaleTrials dropStaleTrials(const QSqlDatabase &db, const QString &host)
{
    StaleTrials out;
    QSqlQuery q(db);
    QStringList names;
    // Only accounts that may read every table get the list; the others rely on their notes.
    if (q.exec(QStringLiteral("SELECT User FROM mysql.user WHERE User LIKE 'zelkon-trial-%'"))) {
        while (q.next()) {
            if (isTrialName(q.value(0).toString()))
                names << q.value(0).toString();
        }
    }
    q.finish();
    const QDir notes = trialNotes(host);
    for (const QString &noted : notes.entryList(QDir::Files)) {
        if (isTrialName(noted) && !names.contains(noted))
            names << noted;
    }
    for (const QString &name : names) {
        // A trial under way holds the lock of its name.
        q.prepare(QStringLiteral("SELECT IS_USED_LOCK(?) IS NULL"));
        q.addBindValue(name);
        if (!q.exec() || !q.next()) {
            out.error = q.lastError();
            out.failed << name + QStringLiteral(": ") + out.error.text();
            continue;
        }
        const bool gone = q.value(0).toBool();
        q.finish();
        if (!gone)
            continue;
        if (!q.exec(dropAccount(name))) {
            out.error = q.lastError();
            out.failed << name + QStringLiteral(": ") + out.error.text();
            continue;
        }
        q.finish();
        QFile::remove(notes.filePath(name));
        out.dropped << name;
    }
    return out;
}

} // namespace AccountStatements
