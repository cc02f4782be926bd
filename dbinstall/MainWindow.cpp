#include "MainWindow.h"

#include "account/UserAccount.h"
#include "db/AccountStatements.h"
#include "db/DbConnection.h"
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
const QString SuiteGroup = QStringLiteral("Zelkon");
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

    const QString location = Registry::value(SuiteGroup, QStringLiteral("Location"));
    if (location.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Сохранение БД"),
                             QStringLiteral("Zelkon не установлен."), QMessageBox::Ok);
        closeSoon();
        return;
    }
    Location = location;
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));
    progressBar->hide();

    const QString host = Registry::value(SuiteGroup, QStringLiteral("iphost"));
    RemoteServer = !host.isNull() && host != QLatin1String("localhost");

    const QString mode = arguments.value(0);
    if (mode == QLatin1String("Exec_Starter")) {
        InstallMode = true;
        Registry::setValue(SuiteGroup, QStringLiteral("Version"), QStringLiteral("0"));
        if (RemoteServer) {
            pushButton->setEnabled(false);
            closeSoon();
        }
    } else if (mode == QLatin1String("Exec_Stoper")) {
        Registry::setValue(SuiteGroup, QStringLiteral("Version"), QStringLiteral("0"));
        // Once the window is up: a machine without a local database needs no password.
        QTimer::singleShot(0, this, &MainWindow::removeWithoutDatabase);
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
    if (!db.isOpen())
        return false;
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

bool MainWindow::localDatabaseMayExist()
{
    // The event-log account asks the server for its data folder; root's password is not
    // needed to see that no server answers or that the folder holds no `zelkondb`. Where the
    // account is refused, only root can tell.
    const QString name = QStringLiteral("dbinstall-probe");
    bool mayExist = true;
    {
        QSqlDatabase probe =
            DbConnection::open(name, QStringLiteral("localhost"), QString(),
                               QStringLiteral("logger"), DbConnection::loggerPassword());
        if (!probe.isOpen()) {
            mayExist = !DbConnection::unreachable(probe.lastError());
        } else {
            const QString dataDir = DbConnection::dataDir(probe);
            if (!dataDir.isEmpty() && QFileInfo(dataDir).isDir())
                mayExist = QFileInfo(QDir(dataDir).filePath(DatabaseName)).isDir();
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return mayExist;
}

void MainWindow::removeWithoutDatabase()
{
    if (!RemoteServer && localDatabaseMayExist())
        return; // root's password is asked for the accounts and the database
    removeServiceAndSettings();
    close();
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
    // known to every client and holds nothing but INSERT on the log. Nothing is touched
    // before root is in, so a wrong password can be typed again.
    DBUser = QStringLiteral("root");
    DBPassword = lineEdit->text();
    if (!Connect_Root(QString())) {
        lineEdit->clear();
        QMessageBox::warning(this, QStringLiteral("Настройка соединения"),
                             QStringLiteral("Ошибка открытия БД"), QMessageBox::Ok);
        lineEdit->setFocus();
        return;
    }
    readDbPath();
    removeServiceAndSettings();

    if (!QFileInfo(DBPath).isDir()) {
        Close_Connection();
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
        // others; a login that breaks the login rule never reaches a statement.
        QStringList failures;
        for (const QString &login : logins) {
            const int rule = UserAccount::Check_Login(login);
            if (rule != 0) {
                failures << login + QStringLiteral(": ") + AccountStatements::loginRuleText(rule);
                continue;
            }
            if (!ConnQuery->exec(AccountStatements::dropAccount(login)))
                failures << login + QStringLiteral(": ") + ConnQuery->lastError().text();
            ConnQuery->finish();
        }
        if (!failures.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral(" "),
                                 QStringLiteral("Ошибка удаления пользователей: ") +
                                     failures.join(QLatin1Char('\n')),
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
