#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "BackupCreator.h"
#include "BackupLoader.h"
#include "ZelkonGlobalConfig.h"

#include "account/SettingsWords.h"
#include "db/WorkConnection.h"
#include "platform/HelpPage.h"
#include "platform/Registry.h"
#include "startup/StartupSequence.h"
#include "widgets/AboutBox.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    readSettings();
    // Backup and restore are not offered from this window, whatever the installation.
    ui->btnCreateRC->hide();
    ui->btnLoadRC->hide();
    noEndEvent = false;
    QTimer::singleShot(1, this, &MainWindow::InitMyData);
    // A missing icon file leaves the window without one; nobody is told.
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));
}

// The administration program serves the installation of group "Zelkon" only.
void MainWindow::readSettings()
{
    const QString group = QStringLiteral("Zelkon");
    passwordLifetime = SettingsWords::readOrDefault<MainPWord>(group).passwordLifetime;
    const auto reg = Registry::openGroup(group);
    hostName = reg->value(QStringLiteral("iphost"), QStringLiteral("localhost")).toString();
    versionText = reg->value(QStringLiteral("syscontrol"), QStringLiteral("-")).toString();
    buildText = AboutBox::buildText(group, hostName);
}

MainWindow::~MainWindow()
{
    // The program's end is logged unless the operator would not reach a server at start-up.
    if (eventLogger && !noEndEvent)
        eventLogger->writeEndEvent();
    delete ui;
}

void MainWindow::Set_Login(const QString &value)
{
    login = value;
}

void MainWindow::Set_Password(const QString &value)
{
    password = value;
}

void MainWindow::on_pushButton_4_clicked()
{
    close();
}

void MainWindow::on_action_triggered()
{
    close();
}

// The backup dialog works from the directory of the running program, the restore dialog from
// the installation directory.
void MainWindow::on_btnCreateRC_clicked()
{
    BackupCreator dialog(this);
    dialog.Set_Login(login);
    dialog.Set_Password(password);
    dialog.Set_Program_Dir(QCoreApplication::applicationDirPath());
    if (dialog.exec() == QDialog::Accepted)
        QMessageBox::information(this, QStringLiteral("Резервн. копирование"),
                                 QStringLiteral("Резервная копия успешно сохранена"),
                                 QMessageBox::Ok);
}

void MainWindow::on_btnLoadRC_clicked()
{
    BackupLoader dialog(this);
    dialog.Set_Login(login);
    dialog.Set_Password(password);
    dialog.Set_Program_Dir(location);
    if (dialog.exec() == QDialog::Accepted)
        QMessageBox::warning(this, QStringLiteral("Резервн. копирование"),
                             QStringLiteral("Восстановление прошло успешно"), QMessageBox::Ok);
}

// The dialog works on a copy of the station types and hands it back with the trap lock flags as
// it last showed them, so the next opening starts from there.
void MainWindow::on_btnGlobalConf_clicked()
{
    // Every update check reopens the working connection with a new query object; the one taken
    // at start-up may be gone by now.
    if (startup)
        query = startup->connection()->query();
    ZelkonGlobalConfig dialog(this);
    dialog.Load_Settings(prototypes, query, eventLogger.get());
    dialog.exec();
    dialog.Get_Prototypes(prototypes);
}

void MainWindow::on_btnUpdate_clicked()
{
    ExecAutoUpdater();
}

void MainWindow::on_action_2_triggered()
{
    AboutBox::show(this,
                   AboutBox::titledLines(QStringLiteral("Zelkon-Администрирование Zelkon"),
                                         QString()),
                   buildText, versionText);
}

void MainWindow::on_action_3_triggered()
{
    HelpPage::open(location);
}
