#include "MainWindow.h"

#include "account/RegIni.h"
#include "account/SettingsWords.h"
#include "account/UserAccount.h"
#include "db/AccountStatements.h"
#include "db/DatabaseRebuild.h"
#include "db/DbAccounts.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/InstallMark.h"
#include "db/RebuildCheck.h"
#include "db/RebuildLock.h"
#include "db/ShippedTables.h"
#include "db/TableCarry.h"
#include "platform/DurableFile.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"
#include "startup/EndSignals.h"
#include "widgets/UnfinishedRun.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

namespace {
const int DatabaseFolderWaitMs = 10000;
const QString ListFailed = QStringLiteral("Операция прервана. Ошибка получения списка таблиц: ");
const QString ConnTitle = QStringLiteral("Настройка соединения");
const QString ServerFailed = QStringLiteral("Ошибка соединения с сервером. ");
const QString StraysKept =
    QStringLiteral("В каталоге переноса были сохранённые таблицы, которых нет в журнале переноса "
                   "или которые он называет пустыми; БД установлена без них, файлы сохранены как: ");
// The trap lock list's file in the run directory: its first line says what it is, then a
// stream of the count and the entries, which must end with the last entry.
const QString TrapLocksFile = QStringLiteral("traplocks");
const QByteArray TrapLocksHead = QByteArrayLiteral("zelkon trap locks 1\n");

struct TrapLock
{
    QString prototype;
    QString description;
    qint32 locked = 0;
};
} // namespace

bool MainWindow::keepTrapLocks()
{
    QVector<TrapLock> locks;
    if (ConnQuery->exec(QStringLiteral(
            "select rvsprototipe.RVSPrName, traplist.Description, traplist.Locked from traplist, "
            "rvsprototipe where traplist.id_rvspro=rvsprototipe.idRVSPrototipe"))) {
        while (ConnQuery->next())
            locks.append({ConnQuery->value(0).toString(), ConnQuery->value(1).toString(),
                          ConnQuery->value(2).toInt()});
    } else {
        warn(ConnTitle, ServerFailed + ConnQuery->lastError().text());
    }
    ConnQuery->finish();
    QByteArray bytes = TrapLocksHead;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(QDataStream::Qt_5_15);
        out << qint32(locks.size());
        for (const TrapLock &l : locks)
            out << l.prototype << l.description << l.locked;
    }
    return carry().keep(TrapLocksFile, bytes);
}

bool MainWindow::applyTrapLocks(QString *keptAside)
{
    QByteArray bytes;
    QVector<TrapLock> locks;
    bool whole = carry().kept(TrapLocksFile, &bytes) && bytes.startsWith(TrapLocksHead);
    if (whole) {
        QDataStream in(bytes.mid(TrapLocksHead.size()));
        in.setVersion(QDataStream::Qt_5_15);
        qint32 count = 0;
        in >> count;
        // Each entry holds at least its two lengths and its state.
        whole = in.status() == QDataStream::Ok && count >= 0 &&
                count <= (bytes.size() - TrapLocksHead.size()) / 12;
        for (qint32 i = 0; whole && i < count; ++i) {
            TrapLock l;
            in >> l.prototype >> l.description >> l.locked;
            whole = in.status() == QDataStream::Ok;
            locks.append(l);
        }
        whole = whole && in.atEnd();
    }
    if (!whole) {
        // A list that is damaged, cut or not this program's says nothing sure of any trap: the
        // traps keep the states they came with, and the file is kept out of the run directory
        // (which goes at the end) for whoever looks into it.
        const QString from = QDir(carry().runDir()).filePath(TrapLocksFile);
        const QString aside =
            InstallPaths::file(Location, QStringLiteral("zelkondb-traplocks-%1.damaged")
                                             .arg(QDateTime::currentDateTime().toString(
                                                 QStringLiteral("yyyyMMdd-HHmmss"))));
        if (QFileInfo::exists(from) && (QFileInfo::exists(aside) || !QFile::rename(from, aside))) {
            *keptAside = from;
            warn(ConnTitle, QStringLiteral("Список блокировок ловушек %1 повреждён: блокировки "
                                           "ловушек не перенесены, файл остаётся на месте")
                                .arg(from));
            return false;
        }
        *keptAside = aside;
        warn(ConnTitle, QFileInfo::exists(aside)
                            ? QStringLiteral("Список блокировок ловушек повреждён: блокировки "
                                             "ловушек не перенесены, файл сохранён как %1")
                                  .arg(aside)
                            : QStringLiteral("Список блокировок ловушек %1 не найден: блокировки "
                                             "ловушек не перенесены")
                                  .arg(from));
        return true;
    }

    QSqlQuery lookup(ConnDB);
    lookup.prepare(QStringLiteral(
        "SELECT traplist.idtraplist, traplist.Locked FROM traplist, rvsprototipe where "
        "(traplist.id_rvspro=rvsprototipe.idRVSPrototipe) and (rvsprototipe.RVSPrName=?) and "
        "(traplist.Description=?)"));
    QSqlQuery call(ConnDB);
    call.prepare(QStringLiteral("call Set_Trap_Lock_State(?, ?)"));
    for (const TrapLock &l : locks) {
        lookup.addBindValue(l.prototype);
        lookup.addBindValue(l.description);
        const bool found = lookup.exec() && lookup.next();
        const uint id = found ? lookup.value(0).toUInt() : 0;
        // Any stored state above 0 is a locked trap, not just an odd one. A trap that already
        // holds its state (the trap list was carried) keeps its row as it was.
        const bool locked = l.locked > 0;
        const bool holds = found && (lookup.value(1).toInt() > 0) == locked;
        lookup.finish();
        if (id == 0 || holds)
            continue;
        call.addBindValue(id);
        call.addBindValue(locked ? 1 : 0);
        call.exec();
        call.finish();
    }
    return true;
}

void MainWindow::recreateAccounts()
{
    QVector<UserAccount> users;
    QStringList skipped;
    if (ConnQuery->exec(QStringLiteral(
            "select idrvsusers, login_user, FIO, post, date_change_password, user_right, lastP "
            "from rvsusers order by idrvsusers"))) {
        while (ConnQuery->next()) {
            UserAccount user;
            user.Set_Id(ConnQuery->value(0).toUInt());
            const QString login = ConnQuery->value(1).toString();
            if (user.Set_Login(login) != 0) {
                skipped << login;
                continue;
            }
            user.Set_FIO(ConnQuery->value(2).toString());
            user.Set_Post(ConnQuery->value(3).toString());
            user.Set_Date_Change_Password(ConnQuery->value(4).toDateTime());
            user.Set_Rights_Mask(ConnQuery->value(5).toUInt());
            user.Set_History_Bytes(ConnQuery->value(6).toByteArray());
            users.append(user);
        }
    } else {
        warn(ConnTitle, ServerFailed + ConnQuery->lastError().text());
    }
    ConnQuery->finish();

    QStringList locked;
    for (const UserAccount &user : users) {
        const QString login = user.Get_Login();
        // Not null when empty: the driver would quote a null text as NULL.
        const QString password = user.Get_Last_Password().isEmpty() ? QString(QLatin1String(""))
                                                                    : user.Get_Last_Password();
        // The old account goes only now, right before it is made anew, so that a run stopped
        // or killed anywhere else leaves every user able to log in once the database is there.
        if (!ConnQuery->exec(AccountStatements::dropAccount(login)))
            warn(ConnTitle, ServerFailed + ConnQuery->lastError().text());
        ConnQuery->finish();
        // In place rather than created: a resumed run may find the account made already.
        AccountStatements::Outcome made = AccountStatements::run(
            *ConnQuery, login, {AccountStatements::changeAccount(ConnDB, login, password)});
        if (made.code != AccountStatements::Saved)
            warn(ConnTitle, QStringLiteral("Ошибка установки прав пользователя %1. %2")
                                .arg(login, made.errorText));
        // Without a password in its history the account could be entered with none.
        if (made.code == AccountStatements::Saved && password.isEmpty()) {
            locked << login;
            if (!ConnQuery->exec(QStringLiteral("ALTER USER %1 ACCOUNT LOCK")
                                     .arg(AccountStatements::accountName(login))))
                warn(ConnTitle, ServerFailed + ConnQuery->lastError().text());
            ConnQuery->finish();
        }
        for (const AccountStatements::Group &group : AccountStatements::grantGroups(login, user)) {
            const AccountStatements::Outcome granted =
                AccountStatements::run(*ConnQuery, login, {group});
            if (granted.code != AccountStatements::Saved)
                warn(ConnTitle, ServerFailed + granted.errorText);
        }
    }
    // Scratch accounts that a user editor left when it died in the middle of a check of rights.
    const AccountStatements::StaleTrials stale =
        AccountStatements::dropStaleTrials(ConnDB, QStringLiteral("localhost"));
    if (!stale.failed.isEmpty())
        warn(ConnTitle, QStringLiteral("Временные учётные записи проверки прав не удалены: ") +
                            stale.failed.join(QStringLiteral("; ")));
    if (!locked.isEmpty())
        warn(ConnTitle, QStringLiteral("Учётные записи без пароля созданы заблокированными: ") +
                            locked.join(QStringLiteral(", ")));
    if (!skipped.isEmpty())
        warn(ConnTitle, QStringLiteral("Пользователи с недопустимым логином пропущены: ") +
                            skipped.join(QStringLiteral(", ")));
}

void MainWindow::setProgress(int value)
{
    progressBar->setValue(value);
    QCoreApplication::processEvents();
}

void MainWindow::warn(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

void MainWindow::showPasswordWindow()
{
    setWindowTitle(QStringLiteral("Введите пароль пользователя root"));
    progressBar->hide();
    lineEdit->show();
    pushButton->show();
    lineEdit->setFocus();
}

void MainWindow::putVersionBack()
{
    if (m_databaseChanged)
        return;
    if (!m_versionBefore.isNull()) {
        Registry::setValue(SettingsWords::defaultGroup(), QStringLiteral("Version"),
                           m_versionBefore);
        return;
    }
    const auto group = Registry::openGroup(SettingsWords::defaultGroup());
    group->remove(QStringLiteral("Version"));
    group->sync();
}

void MainWindow::askAgain(const QString &title, const QString &text, bool passwordRefused,
                          const QString &why)
{
    putVersionBack();
    showPasswordWindow();
    if (passwordRefused)
        lineEdit->clear();
    if (why.isEmpty())
        warn(title, text);
    else
        refusedBox(title, text, why);
    lineEdit->setFocus();
}

bool MainWindow::verifyInstall(const QStringList &tables, QString *reason)
{
    for (const QString &table : tables) {
        if (!ConnQuery->exec(QStringLiteral("select 1 from zelkondb.`%1` limit 1").arg(table))) {
            *reason = table + QStringLiteral(": ") + ConnQuery->lastError().text();
            ConnQuery->finish();
            return false;
        }
        ConnQuery->finish();
    }
    const QString name = QStringLiteral("dbinstall-logger");
    bool ok = false;
    {
        QSqlDatabase logger =
            DbConnection::open(name, QStringLiteral("localhost"), QStringLiteral("zelkondb"),
                               QStringLiteral("logger"), DbConnection::loggerPassword());
        ok = logger.isOpen();
        if (!ok)
            *reason = QStringLiteral("logger: ") + logger.lastError().text();
        logger.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool MainWindow::unfinishedDatabase()
{
    return InstallMark::state(ConnDB) == InstallMark::Unfinished;
}

bool MainWindow::dropUnfinished(bool *dropped, QString *error)
{
    *dropped = false;
    if (!ConnQuery && !Connect_Root(QString())) {
        *error = m_connectError.text();
        return false;
    }
    if (!unfinishedDatabase())
        return true;
    if (!ConnQuery->exec(QStringLiteral("drop database zelkondb"))) {
        *error = ConnQuery->lastError().text();
        ConnQuery->finish();
        return false;
    }
    ConnQuery->finish();
    *dropped = true;
    return true;
}

void MainWindow::stopBuild(const Stop &stop)
{
    bool dropped = false;
    QString error;
    const bool ok = !stop.begun || dropUnfinished(&dropped, &error);
    Close_Connection();
    QString why;
    if (!ok)
        why = QStringLiteral("Начатая БД zelkondb не удалена: %1. Следующая установка предложит "
                             "её удалить.")
                  .arg(error);
    else if (dropped)
        why = QStringLiteral("Начатая БД zelkondb удалена.");
    askAgain(stop.title, stop.text, false, why);
}

bool MainWindow::buildDatabase(QStringList *tables, Stop *stop)
{
    const auto stopped = [&](const QString &title, const QString &text) {
        Close_Connection();
        *stop = {title, text};
        return false;
    };
    // 5. Create the database, marked as unfinished in the same statement: whatever stops the
    // run from here on, the database says it is this program's and not done.
    QString createError;
    if (!InstallMark::create(ConnDB, &createError)) {
        stopped(QStringLiteral("Настройка соединения"),
                QStringLiteral("Ошибка создания БД. ") + createError);
        stop->begun = false;
        return false;
    }
    Close_Connection();
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo(DBPath).isDir() && waited.elapsed() < DatabaseFolderWaitMs)
        Wait_Ms(50);
    if (!QFileInfo(DBPath).isDir())
        return stopped(QStringLiteral("Настройка соединения"),
                       QStringLiteral("Каталог БД не появился: ") + DBPath);
    setProgress(24);

    // 6. The structure from base.sql, through the client; its status is read.
    const QString shipped = InstallPaths::file(Location, QStringLiteral("zelkondb"));
    const DbClient::Result schema =
        DbClient::run(MySQLPath, QStringLiteral("mysql"), QStringLiteral("localhost"), DBUser,
                      DBPassword, {QStringLiteral("--database=zelkondb")},
                      QDir(shipped).filePath(QStringLiteral("base.sql")));
    if (!schema.ok)
        return stopped(QString(),
                       QStringLiteral("Ошибка создания структуры БД: ") + schema.errorLine);
    setProgress(25);

    // 7. The tables' contents from the shipped table files.
    if (!Connect_Root(QStringLiteral("zelkondb")))
        return stopped(QStringLiteral(" "), QStringLiteral("Ошибка установки соединения с БД"));
    if (!ConnQuery->exec(QStringLiteral("show tables from zelkondb;")))
        return stopped(QString(), ListFailed + ConnQuery->lastError().text());
    while (ConnQuery->next())
        *tables << ConnQuery->value(0).toString();
    ConnQuery->finish();
    if (tables->isEmpty())
        return stopped(QString(), QStringLiteral("Операция прервана. Структура не создана"));
    setProgress(26);
    const ShippedTables::Import imported =
        ShippedTables::import(ConnDB, QStringLiteral("zelkondb"), DBPath, shipped, *tables,
                              [this](ShippedTables::Import::Step step) {
                                  setProgress(step == ShippedTables::Import::Discard ? 27 : 28);
                              });
    switch (imported.failed) {
    case ShippedTables::Import::Done:
        break;
    case ShippedTables::Import::Copy:
        return stopped(QString(), QStringLiteral("Ошибка записи в файл ") + imported.reason);
    case ShippedTables::Import::Discard:
    case ShippedTables::Import::Load:
        return stopped(QString(), ListFailed + imported.reason);
    }
    return true;
}

void MainWindow::installDatabase()
{
    // 1. Preparation.
    progressBar->show();
    lineEdit->hide();
    pushButton->hide();

    // 2. The settings saved in reg.ini: only what the file holds whole is written.
    RegIni::restore(SettingsWords::defaultGroup(), Location);

    // 3. A database that exists is rebuilt by the upgrade; on a fresh server there is none.
    setWindowTitle(QStringLiteral("Настройка ПО"));
    setProgress(0);
    // The run begins: until it is verified the database is not set up (a stop before anything
    // changed gives the old value back).
    m_databaseChanged = false;
    Registry::setValue(SettingsWords::defaultGroup(), QStringLiteral("Version"),
                       QStringLiteral("0"));
    DBUser = QStringLiteral("root");
    DBPassword = lineEdit->text();

    // A stop once something may have changed: the box, then the password window, to try again
    // (an interrupted run is taken up) or to leave.
    const auto stop = [this](const QString &title, const QString &text) {
        Close_Connection();
        askAgain(title, text);
    };

    // 4. The server's own folder says whether the database exists: then its carried tables are
    // saved before anything is dropped. A run directory left by an interrupted run is resumed.
    if (!Connect_Root(QString())) {
        askAgain(QStringLiteral(" "), QStringLiteral("Ошибка установки соединения с БД"), true,
                 whyNotOpened(m_connectError));
        return;
    }
    readDbPath();
    const QStringList carried = TableCarry::tables();
    const QString runDir = InstallPaths::file(Location, QStringLiteral("zelkondb-carry"));
    const QString freshenDir = InstallPaths::file(Location, QStringLiteral("freshen-carry"));
    // One rebuild at a time, dbinstall's or freshen's, held until this run returns: a run that
    // holds it is alive and is left alone.
    RebuildLock lock(QStringLiteral("dbinstall"));
    switch (lock.take(DBUser, DBPassword, {runDir, freshenDir})) {
    case RebuildLock::Taken:
        break;
    case RebuildLock::Held:
        Close_Connection();
        askAgain(QStringLiteral("Настройка ПО"), lock.heldText());
        return;
    case RebuildLock::Failed:
        Close_Connection();
        askAgain(ConnTitle, lock.lastError());
        return;
    }
    // What a run that was stopped or killed left, this program's or freshen's. After its drop
    // the saved files are the only copy of the rows: the operator is told what waits on it and
    // may finish this program's own now. Before its drop nothing changed but the hold of the
    // event log's writers, which goes at once.
    const UnfinishedRun::Found found =
        UnfinishedRun::look(this, ConnDB, {runDir, QStringLiteral("dbinstall")},
                            {freshenDir, QStringLiteral("freshen")}, ConnTitle);
    const DatabaseRebuild::Left &left = found.own;
    const bool resumed = left.dropped;
    // A database an earlier first installation began and did not finish is this program's
    // own: it goes once the operator agrees, and the installation starts anew.
    bool unfinished = false;
    if (left.damaged) {
        m_databaseChanged = true;
        stop(ConnTitle, left.why);
        return;
    }
    if (resumed)
        m_databaseChanged = true;
    if (!found.goOn) {
        Close_Connection();
        putVersionBack();
        if (EndSignals::ending())
            close();
        else
            showPasswordWindow();
        return;
    }
    if (resumed) {
        if (!carry().resume()) {
            stop(ConnTitle, carry().lastError());
            return;
        }
    } else if (!left.runDirectory && unfinishedDatabase()) {
        if (QMessageBox::question(this, QStringLiteral("Настройка ПО"),
                                  QStringLiteral("На сервере есть БД zelkondb, начатая прерванной "
                                                 "установкой. Удалить её и установить БД "
                                                 "заново?"),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes) {
            Close_Connection();
            showPasswordWindow();
            return;
        }
        unfinished = true;
    }
    const bool rebuilt = resumed && carry().stage() >= TableCarry::Restoring;
    const bool saving = !resumed && !unfinished && QFileInfo(DBPath).isDir();
    const bool carrying = saving || resumed;
    QStringList further;
    if (!rebuilt) {
        // Every input of the rebuild is there before anything is changed, and the shipped set
        // is built once, on trial, in a scratch database: a damaged or foreign file stops the
        // run before `zelkondb` is made or dropped. Carried rows must fit their new tables.
        const QString shipped = InstallPaths::file(Location, QStringLiteral("zelkondb"));
        RebuildCheck::Inputs inputs;
        inputs.connection = ConnDB.connectionName();
        inputs.mysqlPath = MySQLPath;
        inputs.password = DBPassword;
        inputs.script = QDir(shipped).filePath(QStringLiteral("base.sql"));
        inputs.shippedFolder = shipped;
        inputs.carryDir = runDir;
        inputs.trial = true;
        if (saving) {
            inputs.carried = carried;
        } else if (resumed) {
            // The old database is gone: the rows still to come back are in the saved files.
            for (const QString &table : carry().named()) {
                if (carry().savedCount(table) > 0 && !carry().restored(table))
                    inputs.savedColumns.insert(table, carry().savedColumns(table));
            }
        }
        const RebuildCheck::Outcome checked = RebuildCheck::check(inputs);
        if (!checked.ok) {
            Close_Connection();
            askAgain(QStringLiteral("Настройка ПО"),
                     QStringLiteral("Установка прервана, БД не изменена. ") + checked.reason);
            return;
        }
        DBPath = QDir::cleanPath(checked.dataDir + QStringLiteral("/zelkondb"));
        further = checked.alsoCarried;
    }
    if (saving) {
        Close_Connection();
        if (!Connect_Root(QStringLiteral("zelkondb"))) {
            askAgain(QStringLiteral(" "), QStringLiteral("Ошибка установки соединения с БД"));
            return;
        }
    }

    // 4 to 11: the rebuild, with the event log's writers held off from before the log is
    // saved until `logger` is made anew.
    DatabaseRebuild::Plan plan;
    plan.connection = ConnDB.connectionName();
    plan.user = DBUser;
    plan.password = DBPassword;
    plan.loggerPassword = DbConnection::loggerPassword();
    plan.tables = carried;
    plan.further = further;
    plan.saveOld = saving;
    // What a stop shows, where a step said it.
    Stop stopped{QString(), QString()};
    bool buildStopped = false;
    QStringList tables;
    QString damagedLocks;
    bool locksKept = true;
    const auto dataError = [](const QString &table, int k, int code) {
        return QStringLiteral("Ошибка данных %1. Код ошибки: %2")
            .arg(k > 0 ? QString::number(k) : table)
            .arg(-code);
    };
    DatabaseRebuild::Hooks hooks;
    hooks.saving = [this](const QString &, int k) {
        if (k > 0)
            setProgress(7 + k);
    };
    hooks.saveFailed = [&](const QString &table, int k, int code, const QString &) {
        stopped = {QStringLiteral("1"), dataError(table, k, code)};
    };
    // The lock list is on the disk only once every table is saved.
    hooks.saved = [&] {
        if (keepTrapLocks())
            return true;
        stopped = {ConnTitle, carry().lastError()};
        return false;
    };
    hooks.dropping = [this] { setProgress(22); };
    hooks.drop = [&] {
        m_databaseChanged = true;
        if (!ConnQuery->exec(QStringLiteral("drop database zelkondb;"))) {
            const QString error = ConnQuery->lastError().text();
            if (!QDir(DBPath).removeRecursively()) {
                stopped = {ConnTitle, QStringLiteral("Ошибка удаления БД. ") + error};
                return false;
            }
        }
        ConnQuery->finish();
        setProgress(23);
        Close_Connection();
        if (!Connect_Root(QString())) {
            stopped = {QStringLiteral(" "), QStringLiteral("Ошибка установки соединения с БД")};
            return false;
        }
        return true;
    };
    hooks.dropUnsaved = [&] {
        if (!unfinished)
            return true;
        m_databaseChanged = true;
        bool dropped = false;
        QString error;
        if (dropUnfinished(&dropped, &error))
            return true;
        stopped = {ConnTitle, QStringLiteral("Ошибка удаления БД. ") + error};
        return false;
    };
    // 5 to 7, unless a resumed run already built the new database. A stop there drops what it
    // built: after an upgrade's drop the rows wait in the run directory, and the next run
    // builds again.
    hooks.build = [&](bool built) {
        m_databaseChanged = true;
        // What a killed run began to build goes first: it carries the mark of its own.
        bool dropped = false;
        QString error;
        if (!built && resumed && !dropUnfinished(&dropped, &error)) {
            stopped = {ConnTitle, QStringLiteral("Ошибка удаления БД. ") + error};
            return false;
        }
        if (!built) {
            buildStopped = !buildDatabase(&tables, &stopped);
            return !buildStopped;
        }
        Close_Connection();
        if (!Connect_Root(QStringLiteral("zelkondb")) ||
            !ConnQuery->exec(QStringLiteral("show tables from zelkondb;"))) {
            stopped = {QStringLiteral(" "), QStringLiteral("Ошибка установки соединения с БД")};
            return false;
        }
        while (ConnQuery->next())
            tables << ConnQuery->value(0).toString();
        ConnQuery->finish();
        return true;
    };
    // 8. The carried rows; a table that failed shows its code.
    hooks.restoring = [this](const QString &, int k) {
        if (k > 0)
            setProgress(28 + k);
    };
    hooks.restoreFailed = [&](const QString &table, int k, int code, const QString &) {
        warn(QStringLiteral("1"), dataError(table, k, code));
    };
    // 9 and 10: the trap lock states and the users' accounts of the carried rows.
    hooks.restored = [&] {
        setProgress(43);
        if (carrying) {
            locksKept = applyTrapLocks(&damagedLocks);
            recreateAccounts();
        }
    };
    // 11. `logger`, which may only write the event log.
    hooks.remaking = [this] { setProgress(44); };
    hooks.remade = [this](bool made, const QString &error) {
        if (!made)
            warn(ConnTitle, QStringLiteral("Ошибка установки прав пользователя \"logger\". ") +
                                error);
        setProgress(46);
    };
    DatabaseRebuild rebuild(carry(), plan, hooks);
    if (rebuild.run(resumed) != DatabaseRebuild::Finished) {
        if (rebuild.endedBySignal()) {
            // An end asks nothing: before the drop the old database is whole and in use, after
            // it the next start finishes the run.
            Close_Connection();
            putVersionBack();
            close();
            return;
        }
        if (buildStopped) {
            stopBuild(stopped);
            return;
        }
        if (stopped.title.isNull() && carry().stage() >= TableCarry::Restoring) {
            // Rows that did not come back: each table was named in its box.
            stop(ConnTitle, QStringLiteral("Установка не завершена: ") + rebuild.lastError());
            return;
        }
        QString text = stopped.text;
        if (!rebuild.lastError().isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + rebuild.lastError();
        stop(stopped.title.isEmpty() ? ConnTitle : stopped.title, text);
        return;
    }

    // 12. The version says "set up" only once the run is verified. The database loses its mark
    // before the run directory goes, so that a database without a run directory is never taken
    // for one that may be dropped while it holds carried rows.
    QString reason;
    bool verified = verifyInstall(tables, &reason) && InstallMark::clear(ConnDB, &reason);
    Close_Connection();
    if (verified && !locksKept) {
        verified = false;
        reason = QStringLiteral("список блокировок ловушек %1 повреждён и оставлен на месте")
                     .arg(damagedLocks);
    }
    // Saved files that no restore took up are no part of this database: it is finished without
    // them. They are kept beside the installation for whoever looks into them, and named; one
    // that cannot be moved keeps the run directory, and the run unfinished. The run directory
    // goes only once every carried table is back and verified.
    QStringList strays;
    if (verified && carrying && !rebuild.finish(&strays)) {
        verified = false;
        reason = rebuild.lastError();
    }
    if (!verified) {
        askAgain(QStringLiteral("Настройка соединения"),
                 QStringLiteral("Установка не завершена: ") + reason);
        return;
    }
    QDir(InstallPaths::file(Location, QStringLiteral("zelkondb"))).removeRecursively();
    Registry::setValue(SettingsWords::defaultGroup(), QStringLiteral("Version"),
                       QStringLiteral("4"));
    setProgress(100);
    if (!strays.isEmpty())
        warn(ConnTitle, StraysKept + strays.join(QStringLiteral(", ")));
    close();
}
