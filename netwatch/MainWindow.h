#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <deque>
#include <memory>

#include "eventlog/EventLogger.h"
#include "account/UserAccount.h"
#include "params/ParamRows.h"
#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"
#include "widgets/OneBox.h"

#include "PollEvaluation.h"
#include "RoundPacing.h"
#include "StationPictures.h"
#include "StationPoller.h"

class BackgroundRead;
class ColumnFitter;
class QBoxLayout;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDialog;
class QMessageBox;
class QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QGroupBox;
class QLabel;
class QProcess;
class QSound;
class QSpinBox;
class QSqlQuery;
class QTabWidget;
class QTableWidget;
class QTimer;
class QUdpSocket;
class QVBoxLayout;

class EchoProbe;
class EventRows;
class ProSNMP;
class QRVSMap;
class QStantion;
class StartupSequence;
class StationReplyReader;

namespace Ui {
class MainWindow;
}

// The monitor's one window. It holds the whole state of the monitor and of the station parameter
// window that lives inside it; the slots are spread over one source file per role:
//   MainWindow.cpp            window, closing, About box
//   MainWindowSettings.cpp    registry settings read at start
//   MainWindowForm.cpp        tool bar and map view set up at start
//   MainWindowStartup.cpp     start-up sequence, update check, help
//   MainWindowMap.cpp         opening and closing maps
//   MainWindowView.cpp        map view controls (selection, docks, scale, circle filter)
//   MainWindowEvents.cpp      events table
//   MainWindowPolling.cpp     polling rounds, SNMP replies, station states, alarm
//   MainWindowMenus.cpp       station menus and started programs
//   MainWindowProperties.cpp  properties dock and comments
//   MainWindowParamForm.cpp   station parameter window: opening, marks, buttons
//   MainWindowParamEditors.cpp  its editor rows and their placement
//   MainWindowParamDisplay.cpp  the values read, shown in its editors
//   MainWindowParamExchange.cpp its exchange with the station: reads, writes, replies, octets
class MainWindow : public QMainWindow
{
    Q_OBJECT
    // Tests reach the window's state through it (netwatch/tests).
    friend class MainWindowTestAccess;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Login(const QString &login);
    void Set_Password(const QString &password);

    // What the monitor read from its registry group at start.
    struct Settings
    {
        QString group;    // "Zelkon" or "Zelkon-2"
        QString location; // installation directory
        QString databaseName = QStringLiteral("zelkondb");
        QString serverAddress = QStringLiteral("localhost");
        QString versionText = QStringLiteral("-"); // netwatch's installed version
        QString buildText = QStringLiteral("-");
        quint16 passwordLifetime = 90; // days
        quint8 languageByte = 0;
        bool showProperties = true; // properties dock shown
        bool showEvents = true;     // events dock shown
        bool maximized = false;
        bool monitorOnOpen = false;   // switch monitoring on when a map opens
        bool openLastMap = false;     // open the last map at start
        bool openLastMapOnce = false; // consumed by the first map opening
        quint8 soundMode = 0;         // 0 none, 1 beep, 2 sound file
        qint32 pollPeriod = 28000;    // ms
        quint8 silentRounds = 10;     // rounds without answer before "no link"
        quint16 silentMask = 0x3FF;   // the low silentRounds bits
        QString soundPath;
        QString lastMap;
        QString schedule; // MonAC: extended rounds
    };
    const Settings &settings() const { return m_settings; }

    // False when no installation group could be found: the operator has been told, and the
    // program ends with exit code 0 without showing the window.
    bool settingsFound() const { return m_settingsFound; }

    // One row of the events table (newest first, at most 1000 rows).
    void Add_Event(quint32 type_obj, const QString &id_obj, quint32 num_event, quint64 value_event,
                   const QString &deskribe);

signals:
    // The station alarm was raised (a station became faulty or lost its link), whatever the
    // sound mode makes of it.
    void alarmSounded();

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // Window, closing, About box.
    void on_act_Exit_triggered();
    void p_ControlSizeTimer_Event();
    void on_action_2_triggered();

    // Start-up sequence.
    void InitMyData();

    // Update check and help.
    void on_action_3_triggered();
    void NeedUpdatePO();
    void ExecAutoUpdater();
    void Start_Timer_Autoudate();

    // Opening and closing maps.
    void on_MAP_Close_triggered();
    void on_MAP_Open_triggered();
    void on_chkBackground_clicked(bool checked);

    // Map view controls.
    void Scene_Selection_Changed();
    void on_SHKrugList_toggled(bool checked);
    void on_SHRVSList_toggled(bool checked);
    void on_SHRVSProp_toggled(bool checked);
    void on_lstRVS_clicked(const QModelIndex &index);
    void on_spnScaleMAP_valueChanged(int value);
    void on_dockRVSProp_visibilityChanged(bool visible);
    void on_comboVisMode_currentIndexChanged(const QString &text);
    void on_lstKrugs_clicked();
    void on_comboKRUG_currentIndexChanged(const QString &text);
    void on_action_toggled(bool checked);

    // Polling rounds.
    void Change_State_Monitoring(bool on);
    void Timer_State_Event();
    void slotDataOnStdout();
    void slotProcFinished();
    void RVS_TAC_timeout();

    // SNMP replies and station states.
    void SNMPSocketReadyRead();
    void p_SNMP_Timer_Event();
    void SNMPSocketError(QAbstractSocket::SocketError error);

    // Station menus and started programs.
    void Pixmap_Clicked(QGraphicsSceneMouseEvent *event);
    void Exec_Configurator();
    void on_lstRVS_customContextMenuRequested(const QPoint &pos);
    void En_Din_Monitoring_Stantion(QStantion *station, bool include);
    void on_gvMAPViewer_customContextMenuRequested(const QPoint &pos);

    // Properties dock and comments.
    void on_lstRVS_itemSelectionChanged();
    void on_comboRVS_currentIndexChanged(const QString &name);
    void Change_Comments();
    void Update_Comment_Event();

    // Station parameter window.
    int Error_Message_Dialog(QWidget *parent, QString title, QString text, QString informative);
    void Show_Menu_Form();
    void Event_MenuForm_Update();
    void Event_MenuForm_Apply();
    void Close_MenuForm_Form();
    void MenuFormTimer_Event();
    void Break_SET_Message_MenuForm();
    void Apply_SNMP_MenuForm_Packet(ProSNMP *reply);
    void Decoding_HEXSTR(QByteArray *data, OIDPrototipe *param, qulonglong key, int table);
    void Encoding_HEXSTR(QByteArray *out, OIDPrototipe *param, qulonglong key, int table,
                         int *bitpos);
    void Update_MenuForm_Data(QMap<quint64, QVariant> *values, bool clearMarks);
    void ChangeMenuFormData();

private:
    void connectForm();

    // Settings.
    void Read_Monitor_Settings();

    // Start-up.
    // Reopens "MyConn" before a piece of work; false (reported) when the server stays away.
    bool Check_DB_Connection();
    void keepIncompleteStart();

    // Closing the monitor: the parameter window goes, and every timer and socket stops, so that
    // nothing keeps the process or the stations busy once its window has closed.
    void endMonitor();

    // Events table.
    // Its rows, set up with the window.
    void setUpEventTable();
    // The column widths the start-up gives the table.
    void layOutEventTable();

    // Opening and closing maps.
    bool chooseMap(quint32 &id, QString &name);
    // One row of the event log, when the writer exists.
    void logEvent(quint32 type_obj, const QString &id_obj, quint32 num_event, quint64 value_event,
                  const QString &deskribe);
    // The loaded station type of a station, or null when its type is unknown.
    StationPrototype *prototypeOf(const QStantion &station);

    // Station menus and started programs.
    void selectStation(QStantion *station);
    // Marks on the map the station of the first selected entry of the station list (a hidden
    // picture stays unmarked), and nothing else.
    void showListChoiceOnMap();
    void showStationMenu(int index, bool fromMap, const QPoint &at);

    // Properties and comments.
    void editComment(QStantion *station);
    void reportCommentFailure(const QString &error, bool periodic = false);
    // The comments of the reload, read on a thread of their own, put on the map they were read
    // for.
    void reloadComments();
    void applyComments(qint32 mapId, bool ok, const QVector<QVariantList> &rows,
                       const QString &error);

    // Tool bar and map view.
    void setUpMapView();
    void buildToolBar();

    // Polling.
    qint64 Start_TAC_Timer();
    void Start_Ping_Check(const QStringList &addresses, bool wait);
    void Play_Alarm_Sound();
    // Shows a new state of station `index`: the state, the alarm when asked for, the properties
    // of a selected station, and the station type's picture for the state.
    void showStationState(int index, quint8 state, bool alarm);
    void setStationPicture(QStantion &station, StationPrototype &type);
    // A change of a station's state: the log row and the events-table row.
    void stationStateEvent(QStantion &station, uint type_obj, const QString &identity,
                           uint num_event, quint64 value);
    // The poller that asks the stations and takes their replies on a thread of its own; made
    // with the first call.
    StationPoller *poller();
    // A new station socket, bound, through which the poller asks afresh.
    void replaceStationSocket();
    // A station's questions of a round (its poll list, one request after the other, its
    // "walk"): the judgement of the last one by its answer (history, no link), the start of a
    // new one (handed to the poller), and its end (answered, or silent: an error, no value, or a
    // whole period without a reply), told by the poller. A walk the round found under way is
    // judged when it ends, and the station asked again then.
    void judgeStation(int index, QStantion &station, StationPrototype &type, bool answered);
    StationPoller::Walk startWalk(int index, const QStantion &station,
                                  const StationPrototype &type, bool extended);
    void walkEnded(const StationPoller::End &end);
    // The station's walk is answered for nobody any more (taken out of monitoring).
    void forgetWalk(int index);
    // Takes the walks that ended from the poller and shows them, for at most `sliceMs` (-1: all
    // of them; what is left follows once the events at hand are handled).
    void takePollerEnds(qint64 sliceMs);
    // Every request sent is answered for nobody any more (monitoring switched on or off).
    void forgetRequests();
    // The poll timer: the next round; a round that has not asked every station by now is told.
    void pollPeriodEnded();
    void tellOverrun();
    // Handles one datagram of the station socket that the poller took for nobody of its own;
    // false when the parameter window did not take it.
    bool takeStationDatagram(const QByteArray &datagram, quint32 sender);
    // Whether the parameter window still waits for a reply.
    bool awaitingReplies() const;
    // An agent's error-status for station `index`: the log row and the events-table row; the
    // text told.
    QString reportErrorStatus(int index, qint32 errorStatus, qint32 errorIndex);
    // The same for the parameter window's request, with its question.
    void snmpErrorStatus(int index, ProSNMP &reply);
    void evaluateStation(int index, StationPrototype &type, const PollEvaluation::PollList &list);
    // A type's poll list, made once per round rather than for every reply. Held shared: the
    // work on a reply may run an event loop in which the next round starts afresh.
    std::shared_ptr<const PollEvaluation::PollList> pollListOf(const StationPrototype &type,
                                                               bool extended);
    // The next request id of the station socket, for polling and the parameter window alike.
    qint32 takeRequestId();

    // Station parameter window.
    // The row of `param` (table 0) or of its element `table`, registered under `key`.
    void Build_MenuForm_Item(OIDPrototipe *param, QBoxLayout *layout, quint64 key, int table,
                             QWidget *parent);
    void placeMenuFormRow(QBoxLayout *line, const ParamRows::Row &row, QBoxLayout *layout,
                          quint64 key, QWidget *parent);
    // The station of the open map the window was opened for, while it is still on the map with
    // the window's address; null otherwise.
    QStantion *menuFormStation() const;
    // The window as wide as its rows (at opening: as they ask; later: at least as they need).
    void fitMenuFormWidth(bool opening);
    // Moves the parameter window back within the screen where its size took it past an edge.
    void keepMenuFormOnScreen();
    // Sends the GetRequest of the parameter at MenuForm_Index and starts the reply time-out.
    void askMenuFormParameter();
    // A list's columns as wide as their texts, and the list as wide as its columns.
    static void showAllColumns(QTableWidget *table);
    // Shows a list parameter's value (caption and records) in its table(s).
    void showSubscriberList(quint64 key, QTableWidget *table, const QVariant &value);
    // The item of the choice under `key` whose value text lies under `value`; -1 when none.
    int choiceIndex(quint64 key, quint64 value) const;
    // The steps of the window's exchange.
    void menuFormReadStep();
    void menuFormWriteStep();
    // The value of the marked row `key` as its editor shows it, put into `message` for a
    // SetRequest and kept for the confirmation; false when the row's type code is not written.
    bool menuFormWriteValue(int index, quint64 key, ProSNMP &message, QVariant &reported);
    // What became of the parameter written (event 0x109): set (2), no answer (1) or refused (3,
    // `why` the station's error); a parameter given up goes into the series' last box.
    void reportMenuFormWrite(quint64 outcome, const QString &why);
    void menuFormNotSet(const QString &why);
    // A request of the window went out through the station socket of this moment.
    void menuFormRequestSent();
    // A round drops the station socket it replaces; the one the window still waits on is kept
    // and read until that request is answered, asked again or given up.
    bool keepMenuFormSocket(QObject *socket);
    void readKeptMenuFormSocket();
    void releaseKeptMenuFormSocket();
    void watchMenuForm();
    // Whether a box of the window (its error question, its end of writing) waits for the
    // operator; the window's exchange stands still meanwhile.
    bool menuFormBoxOpen() const;
    // The open error question (or end-of-writing box) of a window that closes or is replaced
    // goes with it, unanswered.
    void dropMenuFormQuestion();

    // ---- Form ----
    Ui::MainWindow *ui;

    // ---- Settings (read once at start from the installation's registry group) ----
    bool m_settingsFound = true;
    Settings m_settings;
    QSound *m_alarmSound = nullptr; // created for sound modes 1 to 3
    QTimer *m_tacTimer = nullptr;   // extended-round timer

    // ---- Login and connection ----
    QString m_login;
    QString m_password;
    StartupSequence *m_startup = nullptr;   // keeps the connection and the update check
    std::unique_ptr<EventLogger> m_logger;  // made by the start-up
    bool m_noEndEvent = false;              // program end is not logged
    QSqlQuery *m_query = nullptr;           // current query on "MyConn"; renewed by every
                                            // Check_DB_Connection, so use it right after one
    UserAccount m_user;                     // the logged-in user and the password policy
    QVector<StationPrototype> m_prototypes; // station types from the cache files

    // ---- Events table ----
    EventRows *m_eventRows = nullptr;
    ColumnFitter *m_eventFitter = nullptr; // its columns as wide as the rows in view

    // ---- Map and view ----
    QRVSMap *m_map = nullptr;
    bool m_mapOpen = false;
    bool m_backgroundShown = false;
    bool m_displayMode = false; // true: only the chosen circle
    QPixmap m_krugPixmap;
    QGraphicsScene *m_scene = nullptr;
    QLabel *m_mapNameLabel = nullptr;
    QLabel *m_mapVersionLabel = nullptr;
    QCheckBox *chkBackground = nullptr;
    QSpinBox *spnScaleMAP = nullptr;
    QCheckBox *chkMonitoring = nullptr;
    QComboBox *comboKRUG = nullptr;
    QComboBox *comboRVS = nullptr;
    QComboBox *comboVisMode = nullptr;
    QTimer *m_sizeTimer = nullptr;

    // ---- Polling ----
    QUdpSocket *SNMP_Socket = nullptr;
    bool m_socketBound = false;
    quint16 SNMP_Port = 161;
    quint16 m_roundPort = 0; // local port of each round's socket
    QTimer *m_pollTimer = nullptr;
    bool m_monitoring = false;
    quint8 m_extendedRound = 0;      // 0 normal, 1 due, 2 running
    qint32 SNMP_Request_Counter = 0; // shared with the parameter window
    QTimer *m_snmpTimer = nullptr;   // drains the station socket
    int m_snmpInterval = 50;         // ms
    // One entry per station of the open map, in map order.
    QVector<quint16> m_history; // bit 0 = latest round answered
    QVector<quint8> m_answered;
    QVector<quint64> m_paramPosition;
    QVector<quint64> m_paramCount;
    // Per station: its walk under way is numbered, so that the end of an earlier one changes
    // nothing; whether a walk of it is with the poller; the round that found it under way owes
    // the station a new one; asked in the current round.
    QVector<quint32> m_askSerial;
    QVector<quint8> m_walking;
    QVector<quint8> m_owed;
    QVector<quint8> m_asked;
    // The poll lists of this round by type, for normal [0] and extended [1] rounds, and the
    // copies of the types the poller parses the round's replies by.
    QHash<const StationPrototype *, std::shared_ptr<const PollEvaluation::PollList>> m_pollLists[2];
    QHash<const StationPrototype *, std::shared_ptr<const StationPrototype>> m_roundTypes;
    int m_receiveBuffer = 1 << 20; // octets asked for the station socket's receive buffer
    StationPoller *m_poller = nullptr; // asks the stations and reads their replies
    // Walks ended that wait to be shown, and whether the next slice of them is posted.
    std::deque<StationPoller::End> m_ends;
    bool m_endsPosted = false;
    // The longest the window shows ended walks at a stretch.
    static constexpr qint64 EndsSliceMs = 20;
    qint64 m_roundStartMs = 0;   // RoundPacing::clockMs()
    bool m_roundOverran = false; // the period ended before the round had asked every station
    bool m_overrunTold = false;  // the operator knows the rounds outlast the period
    StationPictures m_statePictures; // the pictures of the stations' states, made once a round
    // Values of the poll lists by (position in the poll list, station index).
    QMap<quint64, qint64> m_currentValues;
    QMap<quint64, qint64> m_previousValues;
    EchoProbe *m_echo = nullptr;            // echosweep runs of the rounds
    OneBox m_socketErrorBox{this};          // the one socket-error box shown at a time

    // ---- Properties and comments ----
    QTimer *m_commentTimer = nullptr;
    QDialog *m_commentDialog = nullptr;
    BackgroundRead *m_commentRead = nullptr; // the reload's read, made with the first reload
    qint32 m_commentMap = 0;                 // the map it reads for

    // ---- Station parameter window (station, type and page are set by the station menus) ----
    // Bound when the operator opens the window from a station's menu, and only then: a menu
    // opened and dismissed later leaves the open window with its station.
    QString MenuForm_Address;
    StationPrototype *MenuForm_Prototype = nullptr;
    int MenuForm_Group = 0;
    QDialog *MenuForm_Dialog = nullptr;
    QWidget *MenuForm_Content = nullptr;
    QVector<OIDPrototipe> MenuForm_Params; // the page's parameters, in page order
    QVector<quint64> MenuForm_Keys;
    QMap<quint64, QWidget *> MenuForm_Widgets;
    QMap<quint64, QLabel *> MenuForm_Marks;
    QMap<quint64, QVariant> MenuForm_Values;
    QMap<int, QTabWidget *> MenuForm_Tabs;
    QMap<int, QWidget *> MenuForm_Tab_Pages;
    QMap<int, QVBoxLayout *> MenuForm_Tab_Layouts;
    QMap<int, QGroupBox *> MenuForm_Frames;
    QMap<int, QBoxLayout *> MenuForm_Frame_Layouts;
    QTimer *MenuForm_Timer = nullptr;
    int MenuForm_Interval = 28000; // ms
    int MenuForm_Request_Id = 0;
    bool MenuForm_Answered = false;
    bool MenuForm_Set_Mode = false;
    int MenuForm_Index = 0;
    int MenuForm_Set_Index = 0;
    quint32 MenuForm_Set_Key = 0;
    bool MenuForm_Skip_All = false;
    // The value last written, one slot per value kind, for the comparison with the reply.
    struct SentValues
    {
        qint32 integer = 0;            // type 1
        QMap<int, quint32> unsigned32; // types 5, 6, 7, 8, 49 (by type code)
        quint32 timeTicks = 0;         // type 9, low half
        quint64 counter64 = 0;         // type 15
        quint64 bits = 0;              // types 13, 17-21
        double real = 0;               // type 2
        QString text;                  // type 3
        QString octetText;             // type 4
        QString oid;                   // type 10
        QMap<int, QByteArray> bytes;   // types 11, 12, 14, 33-38 (by type code)
    } MenuForm_Sent;
    int m_menuFormStation = -1;            // map index of the window's station
    QPointer<QUdpSocket> m_menuFormSocket; // the socket of the window's outstanding request
    QPointer<QUdpSocket> m_menuFormKept;   // a replaced socket kept for that request
    QObject *m_menuFormKeeper = nullptr;   // watches the sockets the window sent through
    OneBox m_menuFormDone{this};           // "Все параметры установлены"
    // The window's write series: a SetRequest that waits for its answer (and the value text it
    // carries), and the parameters given up so far, each with why.
    bool m_menuFormWriting = false;
    QString m_menuFormWrittenValue;
    QStringList m_menuFormNotSet;
};
