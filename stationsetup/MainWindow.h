#pragma once

#include "eventlog/EventLogger.h"
#include "account/UserAccount.h"
#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMainWindow>
#include <QPointer>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace TemplateDialogs {
struct Store;
}

class QBoxLayout;
class QDialog;
class QListWidget;
class QProgressDialog;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTextCodec;
class ProSNMP;
class QSqlQuery;
class QTimer;
class QUdpSocket;
class UpdateCheck;
class WorkConnection;

namespace Ui {
class MainWindow;
}
namespace ParamRows {
class Row;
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

    // One row of the configurator form: the editor of a parameter (table 0) or of element
    // `table` of a container parameter, recorded under `key` and placed into `layout`, its box
    // or its tab.
    void Create_Param_Widget(OIDPrototipe &param, QBoxLayout *layout, qint64 key, int table,
                             QWidget *parent);
    // After a write that was given up or refused: the marks of the parameter written and of its
    // linked parameters.
    void Clear_Write_Marks();
    // Resets the change marks below `root`.
    void Clear_Change_Marks(QObject *root);
    // Station, group, tab, box, name and value of the form's parameter with this OID: a check
    // box's state, a choice's or a line's text, and for every other editor (a bit group, a
    // container, a number scroll or spin box) the value it is written with, as the event rows
    // give it (a bit group's number, a container's octets in hex).
    QString Widget_Value_Text(const QString &oid);

    // What a master parameter's value does to the form: its enable group, its show groups, the
    // tabs of the set it declares and the group list's selection.
    void Apply_Enable_Group(OIDPrototipe &master, quint64 key);
    void Apply_Show_Group(OIDPrototipe &master, quint64 key);
    void Update_Tab_Visibility(OIDPrototipe &param, qint64 key);
    void Update_Group_Selection(OIDPrototipe &param, qint64 key);

    // Container values: the octets of the container row `key` (or of its element `table`) split
    // into the element values of ConfValues, and assembled from the element widgets, appended to
    // `bytes`; `bitPosition` receives the bits used of the last octet (0: all).
    void Decode_Container_Value(QByteArray &bytes, OIDPrototipe &param, qint64 key, int table);
    void Encode_Container_Value(QByteArray *bytes, OIDPrototipe &param, qint64 key, int table,
                                int *bitPosition);
    // Shows the values of `values` in the form's widgets; with `clearMarks` the marks of the
    // parameters shown go back to " ". A value a check box or combo box cannot show marks its
    // parameter for writing.
    void Apply_Values_To_Form(const QMap<quint64, QVariant> &values, bool clearMarks);
    // False when no installation group was found (the operator has been told).
    bool settingsFound() const { return m_settingsFound; }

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
    // The retry/skip/skip-all/abort question of a failed exchange; returns the answer's code.
    int Error_Message_Dialog(QWidget *parent, QString title, QString text, QString informative);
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
    // The codec of the open form's station type (Windows-1251 when it names none known).
    QTextCodec *stationCodec() const;
    void Read_Config_Settings();

    // Start-up.
    bool logIn();
    bool Check_Login();
    bool checkUser();
    bool ensurePacketLimit();
    void Bind_Station_Socket();
    void bindStationSocketUntilBound();
    void finishStartup();
    bool openStationFromCommandLine();
    void fillStationList();

    // Opening a station.
    void dropConfigForm();
    void buildConfigForm();
    void buildPage(qint32 group);
    void startFirstRead();
    // The state the values of tab, page, enable and show masters give a new form.
    void applyValueDrivenState(int index, quint64 rowKey);

    // The exchange engine: the write and read steps of ConfTimerEvent.
    struct SentValue
    {
        QVariant form; // the value the form shows (before a translation)
        QVariant sent; // the value the SetRequest carries
        QString text;  // the parameter as the event rows of this write name it
    };
    quint16 nextRequestId();
    void sendToStation(const QByteArray &datagram);
    void writeStep();
    // The value parameter `param` (row `key`) is written with; false for a type code the
    // configurator does not write.
    bool writtenValue(OIDPrototipe &param, quint64 key, SentValue &sent);
    void readStep();
    void sendReadRequest();
    // A good reply: a push-button write's confirmation, or the values applied.
    void handReply(ProSNMP &reply);
    void Apply_Response_Values(ProSNMP *reply);
    void endRead(bool clearSkipAll);
    // What an answer to the error-reply question does; false when the slot is to be left at
    // once (a read aborted).
    bool answerErrorReply(int answer, const QStringList &nullOids, const QString &reason);
    // The OIDs an error reply refused.
    QStringList refusedOids(ProSNMP &reply) const;
    // The value of event 0x206 for parameters the station refused (1 tells of no answer, 2 of
    // the values written).
    static constexpr quint64 RefusedWrite = 3;
    // Gives up the outstanding SetRequest: the marks of its parameters and of their slaves. Its
    // parameters are reported as not set, for `reason` (event 0x206 with `eventValue`).
    void dropWrite(const QString &reason, quint64 eventValue);
    // Parameters `indexes` of ConfParams were not set, for `reason`: kept for the series' last
    // box and logged, each named with the value it was sent with (sentText).
    void noteNotSet(const QVector<int> &indexes, const QString &reason, quint64 eventValue);
    // Parameter `index` of ConfParams as the rows of the outstanding SetRequest named it when it
    // was sent; Widget_Value_Text when the request does not carry it.
    QString sentText(int index);
    // A bit group writes the boxes ticked only when its type says so (attribute +2 "mask").
    static bool bitsWritten(const OIDPrototipe &param);
    // The halves of Apply_Response_Values, and one varbind's value stored for one parameter.
    void applyRead(ProSNMP &reply);
    void confirmWrite(ProSNMP &reply);
    void storeReplyValue(ProSNMP &reply, int varbind, int index, bool minimumTest);
    void sendButtonCommand(const QString &command);

    // Form rows.
    void buildOwnRow(OIDPrototipe &param, const ParamRows::Row &row, QHBoxLayout *line,
                     quint64 widgetKey, QWidget *parent);
    void placeRow(const ParamRows::Row &row, QHBoxLayout *line, QBoxLayout *parentLayout,
                  quint64 widgetKey);
    // The reactions of dependent parameters to a change of parameter `index`.
    void applyDependents(int index, quint64 widgetKey);
    void propagateValue(OIDPrototipe &master, quint64 key);

    Ui::MainWindow *ui;
    Settings m_settings;
    bool m_settingsFound = true;

    // Session.
    QString m_login;   // as stored in rvsusers and written into the event log
    QString m_account; // the database account: the login with the prefix, or root
    QString m_password;
    WorkConnection *m_connection = nullptr; // "MyConn" under the user's account
    std::unique_ptr<EventLogger> m_logger;
    UserAccount m_user;
    bool m_noEndEvent = false;
    bool m_accessDenied = false; // the last login was refused for want of the right
    UpdateCheck *m_updates = nullptr;

    // The station given on the command line.
    QString m_stationAddress;
    quint32 m_stationType = 0; // 0: none given
    QString m_stationName;

    // Station types: those loaded at start, and the one of the open form.
    QVector<StationPrototype> m_prototypes;
    StationPrototype m_emptyType;
    StationPrototype *ConfPrototype = nullptr;

    // The station list: entry i belongs to item i + 1 of comboNameRVS.
    QStringList m_listNames;
    QByteArray m_listTypes;
    QStringList m_listAddresses;

    // Exchange state.
    QUdpSocket *ConfSocket = nullptr;
    bool m_socketBound = false;
    QHostAddress m_bindAddress{QHostAddress::AnyIPv4};
    int m_bindRetryMs = 1000;
    int m_bindFailures = 0;
    quint16 ConfPort = 161;
    QString ConfAddress;
    QTimer *ConfTimer = nullptr;
    quint16 ConfRequestId = 0;
    bool ConfAnswered = false;
    bool ConfWriteMode = false;
    bool ConfButtonWrite = false;
    bool ConfSkipAll = false;
    // The series of writes that «Применить» started has sent a SetRequest: without one, its end
    // says that nothing was changed rather than that everything was set.
    bool ConfSeriesSent = false;
    int ConfAttemptCount = 0;
    QVector<int> ConfWriteIndexes; // the parameters of the outstanding SetRequest, in order
    QVector<qint64> ConfWriteKeys; // and their row keys
    QMap<int, SentValue> ConfSent; // their values by binding index
    QString ConfButtonCommand;     // the command of the outstanding push-button write
    // The parameters of the running write series that were not set, each with why: its last box
    // says "Все параметры установлены" only while this is empty.
    QStringList ConfNotSet;

    // The open configurator form.
    QPointer<QDialog> ConfDialog;

    // What ties the form's widgets to the parameters (filled when a station is opened).
    QVector<OIDPrototipe> ConfParams;             // the form's parameters, in building order
    QVector<quint64> ConfKeys;                    // the row key of each of them
    QMap<quint64, QWidget *> ConfWidgets;         // editors by widget key
    QMap<quint64, QLabel *> ConfNameLabels;       // name labels by widget key
    QMap<quint64, QLabel *> ConfMarkLabels;       // change marks by row key
    QMap<quint64, QVariant> ConfValues;           // the form's values by widget key
    QMap<QPushButton *, QString> ConfButtons;     // push buttons and their command texts
    QMap<int, QTabWidget *> ConfTabWidgets;       // tab sets by id
    QMap<quint64, QBoxLayout *> ConfTabLayouts;   // tab page layouts by (tab << 8) | set
    QMap<int, QGroupBox *> ConfBoxes;             // framed boxes by id
    QMap<int, QBoxLayout *> ConfBoxLayouts;       // their layouts
    QMap<QString, QListWidgetItem *> ConfGroupItems; // group-list switches by their OID
    QMap<quint64, QWidget *> ConfTabPages;        // tab pages by (tab << 8) | set
    int ConfTypeNumber = 0;                       // the type number of the open form
    QListWidget *pConfList = nullptr;             // the group list
    QStackedWidget *pConfPages = nullptr;         // page 0 empty, page i + 1 of list row i
    QStringList ConfGroupNames;                   // the listed groups' names
    QStringList ConfGroupNotes;                   // and their switch parameters' OIDs
    // The number fields that show an end of their range for a stored value they cannot show:
    // the line that names it in their page's note, by widget key.
    QMap<quint64, QString> ConfUnshown;
    QList<QScrollArea *> ConfPageAreas;           // each page's scroll area, in list order
    QList<qint32> ConfPageGroups;                 // each page's group id
    int ConfReadTotal = 0;                        // OIDs of the read request
    QStringList ConfUnread;                       // OIDs of the read not answered yet
    QProgressDialog *ConfProgress = nullptr;      // the read's progress, while it runs
    // Masters (row keys) whose show-group reaction or propagation is running.
    QSet<quint64> m_showGroupsRunning;
    QSet<quint64> m_propagationsRunning;
    int ConfIndex = 0;  // the parameter the exchange is at
    quint64 ConfKey = 0; // the row key of the parameter being written

    // Templates in the database and settings files.
    enum class Collection { Template, SettingsFile };
    // A copy of ConfValues with the present values of the marked parameters' widgets.
    QMap<quint64, QVariant> collectFormValues(Collection collection);
    // The refusals of the form's address, MAC and number fields in the rows marked as changed
    // (a row the operator left holds what the station or a template gave), shown over the form
    // under `title`. True when there is none.
    bool typedValuesAccepted(const QString &title);
    // What a settings file holds of the form: the collection's values under the row keys, a
    // bit group's as the bits ticked and a container's as its octets; and one value of a file
    // put into `values` the way Apply_Values_To_Form takes it (parameter `index`).
    QMap<quint64, QVariant> settingsFileValues();
    void putSettingsValue(QMap<quint64, QVariant> &values, int index, const QVariant &value);
    // A template's texts (one character per octet) as the octets Apply_Values_To_Form shows.
    QMap<quint64, QVariant> textsAsOctets(QMap<quint64, QVariant> values);
    TemplateDialogs::Store templateStore();
    QDialog *pShablonDialog = nullptr;   // the load dialog, while it is open
    QTableWidget *pShablonTable = nullptr; // and its table

    // A station type's own configurator program: run instead of the form when the type has one.
    bool runTypeProgram();
    int m_typeProgramTimeoutMs = 30000;
};
