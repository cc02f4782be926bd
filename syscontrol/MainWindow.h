#pragma once

#include <QMainWindow>
#include <QString>
#include <QVector>

#include <memory>

#include "eventlog/EventLogger.h"
#include "account/UserAccount.h"
#include "proto/StationPrototype.h"

class QSqlQuery;
class StartupSequence;

namespace Ui {
class MainWindow;
}

// The administration program's small window: it leads to the global settings, the updater and
// (through buttons it keeps hidden) the backup and restore dialogs.
//   MainWindow.cpp          window, registry settings, buttons, About, help, leaving
//   MainWindowStartup.cpp   start-up, trap numbers, the working connection, the update check
class MainWindow : public QMainWindow
{
    Q_OBJECT
    // Tests reach the window's state through it (syscontrol/tests).
    friend class MainWindowTestAccess;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Login(const QString &login);
    void Set_Password(const QString &password);

    // Reopens "MyConn" and takes its new query; false when the server stayed away (the working
    // connection has said so).
    bool Check_DB_Connection();

public slots:
    void on_pushButton_4_clicked();
    void on_btnCreateRC_clicked();
    void on_btnLoadRC_clicked();
    void on_btnUpdate_clicked();
    void InitMyData();
    void on_btnGlobalConf_clicked();
    void on_action_triggered();
    void on_action_2_triggered();
    void on_action_3_triggered();
    void NeedUpdatePO();
    void ExecAutoUpdater();
    void Start_Timer_Autoudate();

private:
    void readSettings();

    Ui::MainWindow *ui;

    // ---- Registry settings (constructor) ----
    QString versionText = QStringLiteral("-");
    QString buildText = QStringLiteral("-");
    quint16 passwordLifetime = 90; // days
    QString hostName = QStringLiteral("localhost");
    bool noEndEvent = false; // the operator declined to change the server address
    bool startedUp = false;  // the start-up ran to its end, trap numbers included

    // ---- Start-up ----
    QString login;
    QString password;
    QString location;
    StartupSequence *startup = nullptr; // keeps the working connection and the update check
    std::unique_ptr<EventLogger> eventLogger;
    QSqlQuery *query = nullptr; // the working connection's query; renewed by every reconnect
    UserAccount userAccount;
    // The cached station types, each trap with its `traplist` and `rvsprototipe` row numbers.
    QVector<StationPrototype> prototypes;
};
