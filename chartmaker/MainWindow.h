#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <memory>

#include "account/EventLogger.h"
#include "account/UserAccount.h"
#include "proto/StationPrototype.h"

class QGraphicsScene;
class QSqlQuery;
class QTimer;

class QRVSMap;
class StartupSequence;

namespace Ui {
class MainWindow;
}

// The map editor's one window. Its slots are spread over one source file per role:
//   MainWindow.cpp          window, registry settings, docks, closing a map, leaving, About, help
//   MainWindowStartup.cpp   start-up, the working connection, the update check
//   MainWindowScene.cpp     map scene and view controls
//   MainWindowMaps.cpp      maps in the database and in files
//   MainWindowEditing.cpp   circles, elements, links, context menus
class MainWindow : public QMainWindow
{
    Q_OBJECT
    // Tests reach the window's state through it (chartmaker/tests).
    friend class MainWindowTestAccess;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Login(const QString &login);
    void Set_Password(const QString &password);

    // Enables or disables the editing actions together: circles, elements, links and the
    // safety-system map.
    void Enable_Edit_Actions(bool enable);

public slots:
    // Start-up, update check, help, About, leaving.
    void InitMyData();
    void AboutPO();
    void Helper();
    void NeedUpdatePO();
    void ExecAutoUpdater();
    void Start_Timer_Autoudate();
    void Exit_Programm();
    void on_Prog_Exit_triggered();

    // Maps.
    void on_MAP_New_triggered();
    void on_MAP_Open_triggered();
    void on_MAP_Close_triggered();
    void on_MAP_Save_triggered();
    void on_MAP_Delete_triggered();
    void on_MAP_LoadFile_triggered();
    void on_MAP_SaveFile_triggered();
    void on_edtNameMAP_editingFinished();

    // Docks.
    void on_SHKrugList_toggled(bool checked);
    void on_SHRVSList_toggled(bool checked);
    void on_SHRVSProp_toggled(bool checked);
    void on_SHMAPProp_toggled(bool checked);
    void on_aMiniMAP_toggled(bool checked);

    // Map scene and view controls.
    void on_spnScaleMAP_valueChanged(int value);
    void on_spnWidth_valueChanged(int value);
    void on_spnHeight_valueChanged(int value);
    void on_chkBackground_clicked(bool checked);
    void on_toolButton_clicked();
    void on_comboBox_currentIndexChanged(const QString &text);
    void on_lstKrugs_clicked(const QModelIndex &index);
    void on_lstRVS_clicked(const QModelIndex &index);
    void on_lstRVS_itemSelectionChanged();
    void p_ControlSizeTimer_Event();
    void Scene_Selection_Changed();
    void MovePixMap();

    // Editing.
    void CreateRound();
    void EditRound();
    void RemoveRound();
    void CreateRVS();
    void EditRVS();
    void RemoveRVS();
    void Config_Link();
    void Load_map_KLUB();
    void on_lstKrugs_customContextMenuRequested(const QPoint &pos);
    void on_lstRVS_customContextMenuRequested(const QPoint &pos);
    void on_gvMAPViewer_customContextMenuRequested(const QPoint &pos);

private:
    void connectForm();
    void readSettings();
    // The map actions that work on the scene, enabled once start-up has made it.
    void enableMapActions(bool enable);

    // Closes and reopens "MyConn" and takes its new query; false when the server stayed away
    // (the working connection has said so).
    bool Reconnect_Database();

    Ui::MainWindow *ui;

    // ---- Registry settings (constructor) ----
    QString hostName = QStringLiteral("localhost");
    QString versionText = QStringLiteral("-");
    QString buildText = QStringLiteral("-");
    quint16 passwordLifetime = 90; // days
    bool showKrugList = true;
    bool showRVSList = true;
    bool showRVSProp = true;
    bool showMAPProp = true;
    bool showMiniMAP = true;
    bool startCancelled = false; // the operator declined to change the server address

    // ---- Start-up ----
    QString login;
    QString password;
    QString location;
    StartupSequence *startup = nullptr; // keeps the working connection and the update check
    std::unique_ptr<EventLogger> eventLogger;
    QSqlDatabase dbConn;
    QSqlQuery *query = nullptr; // the working connection's query; renewed by every reconnect
    UserAccount userAccount;
    QVector<StationPrototype> prototypes;

    // ---- Map and scene ----
    std::unique_ptr<QRVSMap> rvsMap;
    QGraphicsScene *scene = nullptr;
    bool mapOpen = false;
    double miniScaleX = 1.0;
    double miniScaleY = 1.0;
    QTimer *sizeTimer = nullptr;
    bool backgroundShown = false;
    bool onlySelectedKrug = false;

    // ---- Editing ----
    bool clickPosValid = false;
    int clickPosX = 0;
    int clickPosY = 0;
    bool linkFromScene = false;
    QString lastTypeName; // the element type last chosen in the element dialog
};
