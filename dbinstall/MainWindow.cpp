#include "MainWindow.h"

#include "account/SettingsWords.h"
#include "account/UserAccount.h"
#include "db/AccountStatements.h"
#include "db/DbConnection.h"
#include "db/RebuildLock.h"
#include "db/TableCarry.h"
#include "platform/DurableFile.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"
#include "services/TrapServiceScript.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

namespace {
const QString MySqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
const QString ConnectionName = QStringLiteral("Conn");
const QString DatabaseName = QStringLiteral("zelkondb");

QStringList programArguments()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : MainWindow(programArguments(), parent) {}

MainWindow::MainWindow(const QStringList &arguments, QWidget *parent) : QMainWindow(parent)
{
    buildForm();
    connect(pushButton, &QPushButton::clicked, this, &MainWindow::on_pushButton_clicked);
    startUp(arguments);
}

MainWindow::~MainWindow()
{
    Close_Connection();
    ConnDB = QSqlDatabase();
}

void MainWindow::buildForm()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(312, 69);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QStringLiteral("Введите пароль пользователя root"));

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    lineEdit = new QLineEdit(centralWidget);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setEchoMode(QLineEdit::Password);
    verticalLayout->addWidget(lineEdit);

    progressBar = new QProgressBar(centralWidget);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(24);
    verticalLayout->addWidget(progressBar);

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(QStringLiteral("Ввод"), centralWidget);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setAutoDefault(false);
    pushButton->setDefault(false);
    pushButton->setShortcut(QKeySequence(QStringLiteral("Return")));
    horizontalLayout->addWidget(pushButton);
    verticalLayout->addLayout(horizontalLayout);

    setCentralWidget(centralWidget);
}

void MainWindow::closeSoon()
{
    QTimer::singleShot(1, this, &QWidget::close);
}

void MainWindow::startUp(const QStringList &arguments)
{
    MySQLPath = Registry::value(MySqlGroup, QStringLiteral("Location"));
    if (MySQLPath.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Сохранение БД"),
                             QStringLiteral("MySQL 5.6 не установлен."), QMessageBox::Ok);
        closeSoon();
        return;
    }
    // The registry's data folder is the Windows layout; once root is connected the server's
    // own folder replaces it (readDbPath).
    DBPath = InstallPaths::file(Registry::value(MySqlGroup, QStringLiteral("DataLocation")),
                                QStringLiteral("data/zelkondb"));
    AppPath = QCoreApplication::applicationDirPath();

    const QString location =
        Registry::value(SettingsWords::defaultGroup(), QStringLiteral("Location"));
    if (location.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Сохранение БД"),
                             QStringLiteral("Zelkon не установлен."), QMessageBox::Ok);
        closeSoon();
        return;
    }
    Location = location;
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));
    progressBar->hide();

    const QString host = Registry::value(SettingsWords::defaultGroup(), QStringLiteral("iphost"));
    RemoteServer = !host.isNull() && host != QLatin1String("localhost");

    const QString mode = arguments.value(0);
    if (mode == QLatin1String("Exec_Starter")) {
        InstallMode = true;
        m_versionBefore = Registry::value(SettingsWords::defaultGroup(), QStringLiteral("Version"));
        Registry::setValue(SettingsWords::defaultGroup(), QStringLiteral("Version"),
                           QStringLiteral("0"));
        if (RemoteServer) {
            pushButton->setEnabled(false);
            closeSoon();
        }
    } else if (mode == QLatin1String("Exec_Stoper")) {
        Registry::setValue(SettingsWords::defaultGroup(), QStringLiteral("Version"),
                           QStringLiteral("0"));
        // Once the window is up: the trap service and reg.ini go at once; a machine without a
        // local database needs no password.
        QTimer::singleShot(0, this, &MainWindow::beginRemoval);
    } else {
        closeSoon();
    }
}

void MainWindow::runExitSteps()
{
    if (m_exitStepsDone)
        return;
    m_exitStepsDone = true;
    if (InstallMode)
        Start_process();
}

void MainWindow::on_pushButton_clicked()
{
    if (InstallMode)
        installDatabase();
    else
        removeDatabase();
}

void MainWindow::Start_process()
{
    runTrapScript(TrapServiceScript::Start);
}

void MainWindow::Stop_process()
{
    runTrapScript(TrapServiceScript::Stop);
}

void MainWindow::runTrapScript(int action)
{
    const ServiceScript::Result result = TrapServiceScript::run(
        Location, static_cast<TrapServiceScript::Action>(action), QDir::currentPath());
    // A script that cannot be written ends the program, as does any run on a remote server.
    if (result.stage != ServiceScript::Result::Ran || RemoteServer)
        close();
}

int MainWindow::Wait_Ms(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        static_cast<int>(qMax<qint64>(1, ms - timer.elapsed())));
    return 0;
}

bool MainWindow::Connect_Root(const QString &database)
{
    QSqlDatabase db = DbConnection::open(ConnectionName, QStringLiteral("localhost"), database,
                                         DBUser, DBPassword);
    if (!db.isOpen()) {
        m_connectError = db.lastError();
        return false;
    }
    ConnDB = db;
    ConnQuery = std::make_unique<QSqlQuery>(ConnDB);
    return true;
}

void MainWindow::Close_Connection()
{
    if (ConnQuery) {
        ConnQuery->finish();
        ConnQuery.reset();
    }
    if (ConnDB.isValid())
        ConnDB.close();
}

bool MainWindow::Move_File(const QString &from, const QString &to)
{
    return DurableFile::move(from, to);
}

TableCarry &MainWindow::carry()
{
    if (!m_carry) {
        m_carry = std::make_unique<TableCarry>(
            ConnectionName, DBPath, InstallPaths::file(Location, QStringLiteral("zelkondb-carry")));
        m_carry->setPause(1000, [this](int ms) { Wait_Ms(ms); });
    }
    return *m_carry;
}

int MainWindow::Save_Table(const QString &table)
{
    return carry().save(table);
}

int MainWindow::Restore_Table(const QString &table)
{
    return carry().restore(table);
}

void MainWindow::readDbPath()
{
    if (!ConnQuery)
        return;
    const QString dataDir = DbConnection::dataDir(ConnDB);
    if (!dataDir.isEmpty())
        DBPath = QDir::cleanPath(dataDir + QLatin1Char('/') + DatabaseName);
}

QString MainWindow::whyNotOpened(const QSqlError &error)
{
    // MariaDB's ER_ACCESS_DENIED_ERROR, and its refusal of a password to a socket-only account.
    if (error.nativeErrorCode() == QLatin1String("1045") ||
        error.nativeErrorCode() == QLatin1String("1698"))
        return QStringLiteral("Неверный пароль пользователя root.");
    if (DbConnection::unreachable(error))
        return QStringLiteral("Сервер БД на этой машине не отвечает: ") + error.text();
    return error.text();
}

void MainWindow::refusedBox(const QString &title, const QString &text, const QString &why)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setInformativeText(why);
    box.exec();
}

MainWindow::LocalDatabase MainWindow::localDatabase(QSqlError *error)
{
    // The event-log account asks the server for its data folder; root's password is not
    // needed to see that the folder holds no `zelkondb`. Where the account is refused, only
    // root can tell; where no server answers, nobody can.
    const QString name = QStringLiteral("dbinstall-probe");
    LocalDatabase state = MayExist;
    {
        QSqlDatabase probe =
            DbConnection::open(name, QStringLiteral("localhost"), QString(),
                               QStringLiteral("logger"), DbConnection::loggerPassword());
        if (!probe.isOpen()) {
            *error = probe.lastError();
            if (DbConnection::unreachable(*error))
                state = Unreachable;
        } else {
            const QString dataDir = DbConnection::dataDir(probe);
            if (!dataDir.isEmpty() && QFileInfo(dataDir).isDir() &&
                !QFileInfo(QDir(dataDir).filePath(DatabaseName)).isDir())
                state = Absent;
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

void MainWindow::beginRemoval()
{
    // The trap service and the saved settings go first, whatever follows: they need no
    // password, and an operator who cannot give root's leaves neither behind.
    removeServiceAndSettings();
    // On a workstation the server is another machine's; a script that could not be written has
    // closed the window already.
    if (RemoteServer || !isVisible()) {
        close();
        return;
    }
    QSqlError error;
    switch (localDatabase(&error)) {
    case Absent:
        close();
        return;
    case Unreachable:
        // The database may be there: the operator is told, and may start the server and enter
        // root's password, or leave with the database in place.
        refusedBox(QStringLiteral("Настройка соединения"), QStringLiteral("Ошибка открытия БД"),
                   whyNotOpened(error));
        lineEdit->setFocus();
        return;
    case MayExist:
        return; // root's password is asked for the accounts and the database
    }
}

void MainWindow::removeServiceAndSettings()
{
    Stop_process();
    Wait_Ms(500);
    const QString regIni = InstallPaths::file(Location, QStringLiteral("reg.ini"));
    if (QFileInfo::exists(regIni))
        QFile::remove(regIni);
}

void MainWindow::removeDatabase()
{
    // Dropping accounts and the database needs root: the event-log account's password is
    // known to every client and holds nothing but INSERT on the log. Nothing of the database
    // is touched before root is in, so a wrong password can be typed again.
    DBUser = QStringLiteral("root");
    DBPassword = lineEdit->text();
    if (!Connect_Root(QString())) {
        lineEdit->clear();
        refusedBox(QStringLiteral("Настройка соединения"), QStringLiteral("Ошибка открытия БД"),
                   whyNotOpened(m_connectError));
        lineEdit->setFocus();
        return;
    }
    readDbPath();

    if (!QFileInfo(DBPath).isDir()) {
        Close_Connection();
        close();
        return;
    }
    // Not under a rebuild that runs: its rows would go with the database.
    RebuildLock lock(QStringLiteral("dbinstall"));
    const RebuildLock::Result locked = lock.take(DBUser, DBPassword, {});
    if (locked != RebuildLock::Taken) {
        Close_Connection();
        QMessageBox::warning(this, QStringLiteral("Ошибка удаления БД"),
                             locked == RebuildLock::Held ? lock.heldText() : lock.lastError(),
                             QMessageBox::Ok);
        close();
        return;
    }

    QStringList logins;
    if (!ConnQuery->exec(QStringLiteral("select login_user from zelkondb.rvsusers"))) {
        QMessageBox::warning(this, QStringLiteral("Ошибка удаления пользователей из БД"),
                             QStringLiteral("Код ошибки: ") + ConnQuery->lastError().text(),
                             QMessageBox::Ok);
    } else {
        while (ConnQuery->next())
            logins << ConnQuery->value(0).toString();
        ConnQuery->finish();

        // Each account on its own, so that one that is gone or refused stops none of the
        // others; whatever a login looks like, it goes into the statement as a quoted name.
        // An empty login never had an account (it would be the server's anonymous one).
        QStringList remaining;
        for (const QString &login : logins) {
            if (login.isEmpty())
                continue;
            if (!ConnQuery->exec(AccountStatements::dropAccount(login)))
                remaining << AccountStatements::accountName(login) + QStringLiteral(": ") +
                                 ConnQuery->lastError().text();
            ConnQuery->finish();
        }
        if (!remaining.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral(" "),
                                 QStringLiteral("Ошибка удаления пользователей: остались "
                                                "учётные записи\n") +
                                     remaining.join(QLatin1Char('\n')),
                                 QMessageBox::Ok);
        }
    }

    if (!ConnQuery->exec(QStringLiteral("drop database if exists zelkondb;"))) {
        QMessageBox::warning(this, QStringLiteral("Ошибка удаления БД"),
                             QStringLiteral("Код ошибки: ") + ConnQuery->lastError().text(),
                             QMessageBox::Ok);
    }
    ConnQuery->finish();
    Close_Connection();
    close();
}
