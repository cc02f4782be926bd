#include "MainWindow.h"

#include "eventlog/EventLogger.h"
#include "db/DatabaseRebuild.h"
#include "db/DbAccounts.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/InstallMark.h"
#include "db/RebuildCheck.h"
#include "db/RebuildLock.h"
#include "db/TableCarry.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"
#include "widgets/UnfinishedRun.h"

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
    const QString runDir =
        Location.isEmpty() ? QString() : InstallPaths::file(Location, QStringLiteral("freshen-carry"));
    const QString upgradeDir =
        Location.isEmpty() ? QString() : InstallPaths::file(Location, QStringLiteral("zelkondb-carry"));
    bool isNumber = false;
    const int version = Registry::value(group(), QStringLiteral("Version")).toInt(&isNumber);
    const bool rebuild = !(isNumber && version == LayoutVersion) ||
                         (!runDir.isEmpty() && TableCarry::exists(runDir));
    if (!rebuild && loggerWorks())
        return;

    QString rootPassword;
    if (!askRootPassword(&rootPassword)) {
        closing = true;
        return;
    }
    // One rebuild at a time, this program's or dbinstall's, held until the set-up returns: a run
    // that holds it is alive and is left alone, and nothing is changed.
    RebuildLock lock(QStringLiteral("freshen"));
    QStringList runDirs;
    if (!runDir.isEmpty())
        runDirs << runDir << upgradeDir;
    const RebuildLock::Result locked = lock.take(QStringLiteral("root"), rootPassword, runDirs);
    if (locked != RebuildLock::Taken) {
        localWarning(SetupTitle, locked == RebuildLock::Held ? lock.heldText() : lock.lastError());
        closing = true;
        return;
    }
    if (!openRoot(QString(), rootPassword)) {
        localWarning(SetupTitle, SetupFailed);
        return;
    }
    // What a run that was stopped or killed left, this program's or dbinstall's: a hold that a
    // run stopped before its drop left goes at once; one after the drop stays until the run is
    // finished, which the operator is asked for (dbinstall's only by dbinstall).
    const UnfinishedRun::Found found = UnfinishedRun::look(
        this, QSqlDatabase::database(RootConnection, false), {runDir, QStringLiteral("freshen")},
        {upgradeDir, QStringLiteral("dbinstall")}, SetupTitle);
    const DatabaseRebuild::Left &left = found.own;
    if (left.damaged) {
        closeRoot();
        localWarning(SetupTitle, left.why);
        return;
    }
    if (!found.goOn) {
        closeRoot();
        closing = true;
        return;
    }
    // A database marked unfinished holds nothing of its own to carry: it is built anew.
    const bool opened =
        openRoot(databaseName(), rootPassword) &&
        InstallMark::state(QSqlDatabase::database(RootConnection, false)) != InstallMark::Unfinished;
    bool rebuilt = false;
    if (rebuild || !opened) {
        if (!rebuildLocal(rootPassword, opened, left.dropped)) {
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

bool MainWindow::rebuildLocal(const QString &rootPassword, bool opened, bool resumed)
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
    const QStringList tables = TableCarry::tables().mid(0, CarriedTables);
    RebuildCheck::Inputs inputs;
    inputs.connection = RootConnection;
    inputs.mysqlPath = MySQLPath;
    inputs.password = rootPassword;
    inputs.script = baseSql;
    inputs.carryDir = runDir;
    // A run taken up after its drop saves nothing: the old database is gone.
    const bool saving = opened && !resumed;
    if (saving) {
        inputs.carried = tables;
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
    if (resumed && !carry.resume()) {
        localWarning(SetupTitle, carry.lastError());
        return false;
    }

    DatabaseRebuild::Plan plan;
    plan.connection = RootConnection;
    plan.user = QStringLiteral("root");
    plan.password = rootPassword;
    plan.loggerPassword = DbConnection::loggerPassword(group());
    // The other tables that hold rows come along: base.sql makes them empty.
    plan.tables = tables;
    plan.further = checked.alsoCarried;
    plan.saveOld = saving;
    DatabaseRebuild::Hooks hooks;
    hooks.saveFailed = [this](const QString &, int, int, const QString &why) {
        localWarning(SetupTitle, why);
    };
    // Told together once the restore is over.
    QStringList notBack;
    hooks.restoreFailed = [&notBack](const QString &, int, int, const QString &why) {
        notBack << why;
    };
    hooks.drop = [this] {
        QSqlQuery drop(QSqlDatabase::database(RootConnection, false));
        if (drop.exec(QStringLiteral("drop database zelkondb")))
            return true;
        localWarning(SetupTitle, SetupFailed + QStringLiteral(": ") + drop.lastError().text());
        return false;
    };
    hooks.build = [&](bool built) {
        if (!built) {
            // Marked from its creation until the run is verified: no program works in it
            // meanwhile. What a killed run began to build carries the mark and goes first.
            QSqlDatabase admin = QSqlDatabase::database(RootConnection, false);
            QString error;
            QSqlQuery drop(admin);
            if ((InstallMark::state(admin) == InstallMark::Unfinished &&
                 !drop.exec(QStringLiteral("drop database zelkondb"))) ||
                !InstallMark::create(admin, &error)) {
                localWarning(SetupTitle, SetupFailed + QStringLiteral(": ") +
                                             (error.isEmpty() ? drop.lastError().text() : error));
                return false;
            }
        }
        closeRoot();
        if (!built) {
            const DbClient::Result schema =
                DbClient::run(MySQLPath, QStringLiteral("mysql"), QStringLiteral("localhost"),
                              QStringLiteral("root"), rootPassword, {}, baseSql);
            if (!schema.ok) {
                // What it began goes again (it carries the mark): the rows wait in the run
                // folder, and the next start builds anew.
                if (openRoot(QString(), rootPassword)) {
                    QSqlDatabase admin = QSqlDatabase::database(RootConnection, false);
                    if (InstallMark::state(admin) == InstallMark::Unfinished)
                        QSqlQuery(admin).exec(QStringLiteral("drop database zelkondb"));
                }
                localWarning(SetupTitle, SetupFailed + QStringLiteral(": ") + schema.errorLine);
                return false;
            }
        }
        if (!openRoot(databaseName(), rootPassword)) {
            localWarning(SetupTitle, SetupFailed);
            return false;
        }
        return true;
    };
    bool loggerMade = false;
    hooks.remade = [&](bool made, const QString &error) {
        loggerMade = made;
        if (!made)
            localWarning(QStringLiteral("Ошибка создания логгера"), error);
    };
    DatabaseRebuild rebuild(carry, plan, hooks);
    if (rebuild.run(resumed) != DatabaseRebuild::Finished) {
        // An end asks nothing and ends the run: what it left is found by the next start.
        if (rebuild.endedBySignal())
            closing = true;
        else if (!rebuild.lastError().isEmpty())
            localWarning(SetupTitle, carry.stage() >= TableCarry::Restoring
                                         ? QStringLiteral("Настройка не завершена: ") +
                                               rebuild.lastError() + QStringLiteral(". ") +
                                               notBack.join(QStringLiteral("; "))
                                         : rebuild.lastError());
        return false;
    }
    if (!loggerMade)
        return false;
    QString unmarked;
    if (!InstallMark::clear(QSqlDatabase::database(RootConnection, false), &unmarked)) {
        localWarning(SetupTitle, SetupFailed + QStringLiteral(": ") + unmarked);
        return false;
    }
    const bool carrying = saving || resumed;
    QStringList aside;
    if (carrying && !rebuild.finish(&aside)) {
        localWarning(SetupTitle, rebuild.lastError());
        return false;
    }
    if (!aside.isEmpty())
        localWarning(SetupTitle, QStringLiteral("Сохранённые таблицы, которые не "
                                                "восстанавливаются по журналу переноса, "
                                                "сохранены как: ") +
                                     aside.join(QStringLiteral(", ")));
    return true;
}
