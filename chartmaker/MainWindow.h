#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "eventlog/EventLogger.h"
#include "account/UserAccount.h"
#include "proto/StationPrototype.h"

class QAction;
class QCloseEvent;
class QGraphicsScene;
class QGraphicsView;
class QMenu;
class QGraphicsSceneMouseEvent;
class QSqlQuery;
class QTimer;

class MapReader;
class MyPixmapItem;
class QRVSMap;
class QSoedStantion;
class QStantion;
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
    void Pixmap_Clicked(QGraphicsSceneMouseEvent *event);
    void Move_Name_Stantion();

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
    void Exec_Configurator();

protected:
    void changeEvent(QEvent *event) override;
    // Leaving, by "Выход" or by the window's own close, drops unsaved edits of the open map only
    // when the operator agrees; otherwise the window and its map stay.
    void closeEvent(QCloseEvent *event) override;
    // The Menu key on the map view asks for the menu of the selected element.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectForm();
    void readSettings();
    // Gives every dock the width its title needs in the window's font.
    void fitDockTitles();
    // The map actions that work on the scene, enabled once start-up has made it.
    void enableMapActions(bool enable);
    // Empties the window of the open map, asking nothing: for the commands that have asked
    // already and fill it with another map.
    void closeMap();

    // The working connection's current query (none before the start-up made the connection).
    QSqlQuery *currentQuery() const;

    // ---- Maps (MainWindowMaps.cpp) ----
    // The choice of a stored map by name; false when none is to be opened (refused, cancelled,
    // or the list could not be read, which the operator has been told).
    // The dialog has the title and accept button given; `*listFailed` tells a failed list query
    // (shown to the operator) from a cancelled choice.
    bool chooseMap(const QString &title, const QString &acceptText, quint32 &id, QString &name,
                   QString *listFailed = nullptr);
    // The password confirmation of saving and deleting.
    enum class Confirmation { Cancelled, Wrong, Right };
    Confirmation confirmPassword();
    // Steps 4-11 of a save inside the transaction; false with the box's text and the server's
    // words in `failure` and `serverText` (an empty `serverText` with a box that is not logged),
    // and `lost` when the connection went under the statement that failed.
    bool writeMap(QSqlDatabase &db, bool overwrite, quint32 storedId, quint32 counter,
                  QString &failure, QString &serverText, bool &logged, bool &lost);
    // The map editor's own tables of a map being read: GPS texts and pickets, track sectors and
    // their points. False when a statement failed (the reader holds the server's words).
    bool readTrackTables(MapReader &reader, QRVSMap &map);
    // Unsaved edits of the open map are dropped only when the operator agrees; true when
    // nothing is lost or the operator agreed.
    bool dropUnsavedEdits(const QString &title);
    // The open map as it now stands counts as saved (opened, created, loaded, stored).
    void noteSaved();
    QByteArray savedFingerprint;
    // Runs in a save's transaction once the stored rows are locked (tests cut the server there).
    std::function<void()> duringSave;

    // ---- Editing (MainWindowEditing.cpp) ----
    // Warnings 1-3 of the element dialog for a name and an address; `self`, an element being
    // changed, is left out of the comparison. True when they pass.
    bool elementChecksPass(const QString &name, quint32 address, const QStantion *self);
    // The live element whose list entry is the first selected entry of lstRVS, or -1.
    int selectedElement() const;
    // The live element whose icon takes a press at `pos` of the view's viewport: -1 for empty
    // ground, a label (it takes the press itself) or a link's line.
    int elementAt(const QGraphicsView *view, const QPoint &pos) const;
    // Selects the element alone, on the scene and in lstRVS, as a left click on its icon does;
    // -1 selects nothing. A right press so shows the element that its menu acts on.
    void selectPointed(int index);
    // The map view's menu at `pos` of its viewport, for the element `index` (-1: the menu of
    // empty ground, whose new element goes to `pos`).
    void mapMenu(QGraphicsView *view, const QPoint &pos, int index);
    // The map view's menu asked for from the keyboard: the selected element's, at its icon, the
    // selection kept; without one, the menu of empty ground at the view's middle.
    void mapMenuFromKeyboard(QGraphicsView *view);
    // The element commands on one element, whatever is selected when they run; an index that
    // names no live element with items does nothing.
    void editElement(int index);
    void removeElement(int index);
    void startConfigurator(int index);
    // Whether the element's menus offer "Конфигуратор": the user may configure stations and
    // the element's station type has parameters.
    bool configuratorAllowed(const QStantion &stantion);
    // A context menu entry: an action of the window that runs the slot when chosen.
    QAction *addMenuEntry(QMenu &menu, const QString &text, void (MainWindow::*slot)());
    QAction *addMenuEntry(QMenu &menu, const QString &text, const std::function<void()> &run);

    // ---- Map scene (MainWindowScene.cpp) ----
    // The scene for the window's whole life, shown by both views.
    void makeScene();
    // Shows `rvsMap` as read from the database or a file: size, scale, background, circle and
    // element lists, icons, labels and link lines.
    void showLoadedMap();
    // Appends the element's list entry and, given its station type, makes its icon and label
    // and records all three in it. False (the entry made but not recorded) without a type.
    bool makeElementItems(QStantion &stantion, StationPrototype *type);
    // The link's line between two icons, recorded in the link with the icons.
    void makeLinkLine(QSoedStantion &soed, MyPixmapItem *first, MyPixmapItem *second);
    void placeLabel(const QStantion &stantion);
    void setElementShown(const QStantion &stantion, bool shown);
    void setLinksShown(const QStantion &stantion, bool shown, bool onlyMarked);
    void setAllLinksShown(bool shown, bool onlyMarked);
    void applyZoom();
    // Fits the mini-map to a map of that size; a view too small or a size of 0 keeps the last
    // factors.
    void fitMiniMap(int width, int height);
    void showBackground();
    void showPlainBackground();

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
    UserAccount userAccount;
    QVector<StationPrototype> prototypes;

    // ---- Map and scene ----
    std::unique_ptr<QRVSMap> rvsMap;
    QGraphicsScene *scene = nullptr;
    bool mapOpen = false;
    // Link ends of a map loaded from a file are addresses, not uids (see the save).
    bool mapFromFile = false;
    // A save finds the stored rows its elements stand for by name until the open map is in the
    // database (a map file's uids are another database's, or none's), by uid from then on.
    bool rowsByName = false;
    double miniScaleX = 1.0;
    double miniScaleY = 1.0;
    QTimer *sizeTimer = nullptr;
    QTimer *startTimer = nullptr; // fires InitMyData once the event loop runs
    bool backgroundShown = false;
    bool onlySelectedKrug = false;

    // ---- Editing ----
    bool clickPosValid = false;
    int clickPosX = 0;
    int clickPosY = 0;
    bool linkFromScene = false;
    QString lastTypeName; // the element type last chosen in the element dialog
};
