#include "MainWindow.h"

#include "eventlog/EventLogger.h"
#include "db/DbAccounts.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/RebuildCheck.h"
#include "db/TableCarry.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString MySqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
// The set-up's own connections: the probe of `logger` and root's.
const QString ProbeConnection = QStringLiteral("LogConn");
const QString RootConnection = QStringLiteral("Conn");
// Freshen carries the first eight tables of the carry-over order, and every other table that
// holds rows, which base.sql would otherwise leave empty.
constexpr int CarriedTables = 8;
// The event-log rows of the set-up.
constexpr uint DatabaseRebuilt = 0x006;
constexpr uint LoggerRecreated = 0x007;

const QString SetupTitle = QStringLiteral("Настройка БД");
const QString SetupFailed = QStringLiteral("Ошибка конфигурирования БД");

bool openRoot(const QString &database, const QString &password)
{
    QSqlDatabase::removeDatabase(RootConnection);
    return DbConnection::open(RootConnection, QStringLiteral("localhost"), database,
                              QStringLiteral("root"), password)
        .isOpen();
}

void closeRoot()
{
    QSqlDatabase::database(RootConnection, false).close();
    QSqlDatabase::removeDatabase(RootConnection);
}

bool loggerWorks()
{
    bool opened = false;
    {
        QSqlDatabase probe = DbConnection::open(
            ProbeConnection, QStringLiteral("localhost"), MainWindow::databaseName(),
            QStringLiteral("logger"), DbConnection::loggerPassword(MainWindow::group()));
        opened = probe.isOpen();
        probe.close();
    }
    QSqlDatabase::removeDatabase(ProbeConnection);
    return opened;
}
} // namespace

void MainWindow::localWarning(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text);
}

bool MainWindow::askRootPassword(QString *rootPassword)
{
    // Root's work is done with root's password only: a login given on the command line is an
    // operator's and is never taken for root's.
    for (;;) {
        QDialog dialog(this);
        dialog.setWindowTitle(
            QStringLiteral("Введите root пароль для установки заводских настроек"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit(&dialog);
        edit->setEchoMode(QLineEdit::Password);
        layout->addWidget(edit);
        auto *row = new QHBoxLayout();
        auto *enter = new QPushButton(QStringLiteral("Зарегистрироваться"), &dialog);
        auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
        enter->setDefault(true);
        row->addWidget(enter);
        row->addWidget(cancel, 1);
        layout->addLayout(row);
        connect(enter, &QPushButton::clicked, &dialog, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QString typed = edit->text();
        const bool opened = openRoot(QString(), typed);
        closeRoot();
        // An empty password that root accepts is root's password too.
        if (opened) {
            *rootPassword = typed;
            return true;
        }
    }
}

void MainWindow::Setup_Local_Database()
{
    MySQLPath = Registry::value(MySqlGroup, QStringLiteral("Location"));
    if (MySQLPath.isNull()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка соединения"),
                              QStringLiteral("MySQL не установлен"));
        closing = true;
        return;
    }
    if (AppPath.isEmpty())
        AppPath = QCoreApplication::applicationDirPath();

    // A run that an interruption left must be finished, whatever the version says: its files
    // may be the only copy of the carried rows.
    const QString runDir = InstallPaths::file(Location, QStringLiteral("freshen-carry"));
    const bool interrupted = !Location.isEmpty() && TableCarry::exists(runDir);
    bool isNumber = false;
    const int version = Registry::value(group(), QStringLiteral("Version")).toInt(&isNumber);
    const bool rebuild = !(isNumber && version == LayoutVersion) || interrupted;
    if (!rebuild && loggerWorks())
        return;

    QString rootPassword;
    if (!askRootPassword(&rootPassword)) {
        closing = true;
        return;
    }
    const bool opened = openRoot(databaseName(), rootPassword);
    bool rebuilt = false;
    if (rebuild || !opened) {
        if (!rebuildLocal(rootPassword, opened)) {
            closeRoot();
            return;
        }
        rebuilt = true;
    } else {
        QString error;
        if (!DbAccounts::recreateLogger(QSqlDatabase::database(RootConnection, false),
                                        databaseName(), DbConnection::loggerPassword(group()),
                                        &error))
            localWarning(QStringLiteral("Ошибка создания логгера"), error);
    }
    closeRoot();
    if (rebuilt)
        Registry::setValue(group(), QStringLiteral("Version"), QString::number(LayoutVersion));

    if (!eventLogger)
        eventLogger = std::make_unique<EventLogger>(this, EventLogger::Updater, hostName,
                                                    databaseName(), group());
    if (rebuilt)
        log(1, DatabaseRebuilt, 0);
    log(1, LoggerRecreated, 0);
}

bool MainWindow::rebuildLocal(const QString &rootPassword, bool opened)
{
    if (Location.isEmpty()) {
        localWarning(SetupTitle, QStringLiteral("Не задан каталог установки Zelkon"));
        return false;
    }
    const QString baseSql = QDir(AppPath).filePath(QStringLiteral("base.sql"));
    const QString runDir = InstallPaths::file(Location, QStringLiteral("freshen-carry"));

    // Everything the rebuild needs is checked before anything is dropped: the script, the
    // client, the server's data folder (asked of the server alone, so that a run resumed after
    // the drop finds it too), room for the carried tables, and the script on trial.
    if (!opened && !openRoot(QString(), rootPassword)) {
        localWarning(SetupTitle, SetupFailed);
        return false;
    }
    RebuildCheck::Inputs inputs;
    inputs.connection = RootConnection;
    inputs.mysqlPath = MySQLPath;
    inputs.password = rootPassword;
    inputs.script = baseSql;
    inputs.carryDir = runDir;
    if (opened) {
        inputs.carried = TableCarry::tables().mid(0, CarriedTables);
        inputs.trial = true;
    }
    const RebuildCheck::Outcome checked = RebuildCheck::check(inputs);
    if (!checked.ok) {
        localWarning(SetupTitle,
                     QStringLiteral("Настройка прервана, БД не изменена. ") + checked.reason);
        return false;
    }
    // Until this run completes the database is not the current layout.
    Registry::setValue(group(), QStringLiteral("Version"), QStringLiteral("0"));

    TableCarry carry(RootConnection,
                     QDir::cleanPath(checked.dataDir + QLatin1Char('/') + databaseName()), runDir);
    carry.setPause(1000, [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    });
    const bool interrupted = TableCarry::exists(runDir);
    if (interrupted && !carry.resume()) {
        localWarning(SetupTitle, carry.lastError());
        return false;
    }
    const bool carrying = interrupted || opened;
    const QStringList tables = TableCarry::tables().mid(0, CarriedTables);
    if (opened && (!interrupted || carry.stage() < TableCarry::Dropped)) {
        if (!carry.begin()) {
            localWarning(SetupTitle, carry.lastError());
            return false;
        }
        // The other tables that hold rows come along: base.sql makes them empty. One an earlier
        // run kept, not wanted now, goes.
        for (const QString &table : carry.named()) {
            if (!tables.contains(table) && !checked.alsoCarried.contains(table) &&
                !carry.forget(table)) {
                localWarning(SetupTitle, carry.lastError());
                return false;
            }
        }
        for (const QString &table : tables + checked.alsoCarried) {
            // Nothing is dropped unless every existing table is saved.
            if (carry.save(table) < 0 && !carry.absent(table)) {
                localWarning(SetupTitle, carry.lastError());
                return false;
            }
        }
        if (!carry.setStage(TableCarry::Saved) || !carry.setStage(TableCarry::Dropped)) {
            localWarning(SetupTitle, carry.lastError());
            return false;
        }
        QSqlQuery drop(QSqlDatabase::database(RootConnection, false));
        if (!drop.exec(QStringLiteral("drop database zelkondb"))) {
            localWarning(SetupTitle, SetupFailed + QStringLiteral(": ") + drop.lastError().text());
            return false;
        }
    }
    closeRoot();

    const DbClient::Result schema =
        DbClient::run(MySQLPath, QStringLiteral("mysql"), QStringLiteral("localhost"),
                      QStringLiteral("root"), rootPassword, {}, baseSql);
    if (!schema.ok) {
        localWarning(SetupTitle, SetupFailed + QStringLiteral(": ") + schema.errorLine);
        return false;
    }
    if (!openRoot(databaseName(), rootPassword)) {
        localWarning(SetupTitle, SetupFailed);
        return false;
    }
    if (carrying) {
        if (!carry.setStage(TableCarry::Restoring)) {
            localWarning(SetupTitle, carry.lastError());
            return false;
        }
        for (const QString &table : carry.named()) {
            if (carry.savedCount(table) > 0 && carry.restore(table) < 0) {
                localWarning(SetupTitle, carry.lastError());
                return false;
            }
        }
        carry.setStage(TableCarry::Restored);
    }
    QString error;
    if (!DbAccounts::recreateLogger(QSqlDatabase::database(RootConnection, false), databaseName(),
                                    DbConnection::loggerPassword(group()), &error)) {
        localWarning(QStringLiteral("Ошибка создания логгера"), error);
        return false;
    }
    if (carrying && !carry.finish()) {
        localWarning(SetupTitle, carry.lastError());
        return false;
    }
    return true;
}
