#pragma once

#include "account/EventLogger.h"
#include "account/UserAccount.h"
#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>
#include <memory>

class QListWidgetItem;
class QSqlQuery;
class QTimer;
class QUdpSocket;

namespace Ui {
class MainWindow;
}

// stationsetup's one window: the choice of a station (from the station list, or by address and
// type) and the holder of everything the configurator keeps while it runs.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // What the registry says (read once at construction).
    struct Settings
    {
        QString group;
        QString accountPrefix; // put before the login to name the database account
        QString location;      // installation directory
        QString databaseName = QStringLiteral("zelkondb");
        QString serverAddress = QStringLiteral("localhost");
        QString versionText = QStringLiteral("-");
        QString buildText = QStringLiteral("-");
        quint16 passwordLifetime = 90; // days
        int answerTimeoutMs = 5000;
        quint8 attempts = 3;
        bool stationList = false;
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_User_Login(const QString &login);
    void Set_User_Password(const QString &password);
    // The type text is an unsigned decimal number; anything else is 0 (no station given).
    void Set_Station_Address(const QString &address, const QString &type);
    void Set_Station_Name(const QByteArray &name);

    const Settings &settings() const { return m_settings; }

signals:
    void TimerEvenReadMessage();

public slots:
    void InitMyData();
    void on_btnOpen_clicked();
    void myslotReadyRead();
    void Event_Conf_Load_Shablon();
    void Event_Conf_Save_Shablon();
    void Event_Conf_Update();
    void Event_Conf_Apply();
    void ChangeConfigData();
    void ConfTimerEvent();
    void Delete_Selected_Shablon();
    void Close_Config_Form();
    void Event_Exp_Shablon();
    void Event_Imp_Shablon();
    void on_comboNameRVS_currentIndexChanged(int index);
    void on_action_triggered();
    void on_action_2_triggered();
    void pConfList_Change_Select();
    void on_action_3_triggered();
    void NeedUpdatePO();
    void ExecAutoUpdater();
    void Start_Timer_Autoudate();
    void pConfList_Change_Check(QListWidgetItem *item);
    void PushBtnControl_clicked();
    void LineEditCorrector(const QString &text);

private:
    friend class MainWindowTestAccess;

    void connectForm();
    void Read_Config_Settings();

    Ui::MainWindow *ui;
    Settings m_settings;

    // Session.
    QString m_login;   // as stored in rvsusers and written into the event log
    QString m_account; // the database account: the login with the prefix, or root
    QString m_password;
    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<EventLogger> m_logger;
    UserAccount m_user;
    bool m_noEndEvent = false;

    // The station given on the command line.
    QString m_stationAddress;
    quint32 m_stationType = 0; // 0: none given
    QString m_stationName;

    // Station types: those loaded at start, and the one of the open form.
    QVector<StationPrototype> m_prototypes;
    StationPrototype m_emptyType;
    StationPrototype *m_openType = nullptr;

    // The station list: entry i belongs to item i + 1 of comboNameRVS.
    QStringList m_listNames;
    QByteArray m_listTypes;
    QStringList m_listAddresses;

    // Exchange state.
    QUdpSocket *m_socket = nullptr;
    bool m_socketBound = false;
    quint16 m_stationPort = 161;
    QString m_exchangeAddress;
    QTimer *m_exchangeTimer = nullptr;
    quint16 m_requestCounter = 0;
    bool m_answered = false;
    bool m_writeMode = false;
    bool m_pushWrite = false;
    bool m_skipAll = false;
    int m_attempt = 0;

    // The open configurator form.
    QPointer<QWidget> m_configForm;
};
