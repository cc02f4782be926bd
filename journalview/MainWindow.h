#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>

#include "ArchiveRun.h"

#include "eventlog/EventLogger.h"
#include "account/UserAccount.h"
#include "proto/StationPrototype.h"

class ColumnFitter;
class EventTableModel;
class QCheckBox;
class QPrinter;
class QTextDocument;
class QLineEdit;
class QSqlQuery;
class QToolButton;

class StartupSequence;

namespace LogArchive {
struct Row;
}

namespace Ui {
class MainWindow;
}

// The log viewer's one window. Its slots are spread over one source file per role:
//   MainWindow.cpp          window, title, registry settings, About, help, archive choice
//   MainWindowStartup.cpp   start-up, the working connection, the update check
//   MainWindowLoading.cpp   loading and filtering the log, decoding a row, viewing archives
//   MainWindowArchive.cpp   writing an archive (its statements: ArchiveRun)
//   MainWindowReport.cpp    the printed report
class MainWindow : public QMainWindow
{
    Q_OBJECT
    // Tests reach the window's state through it (journalview/tests).
    friend class MainWindowTestAccess;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Login(const QString &login);
    void Set_Password(const QString &password);

    // Appends one decoded row of the log to `tableEvent`.
    void Decode_Log_Event(uint num_po, const QString &userText, uint type_obj,
                          const QString &id_obj, uint num_event, quint64 value_event,
                          const QString &deskribe, const QString &dateText);

public slots:
    void on_action_triggered();
    void InitMyData();
    void on_dateTimeBegin_editingFinished();
    void on_dateTimeEnd_editingFinished();
    void on_chkEnUsrF_clicked(bool checked);
    void on_chkEnRVSF_clicked(bool checked);
    void on_chkEnTrainF_clicked(bool checked);
    void on_btnApplyFilter_clicked();
    void on_chkEnNPO_clicked(bool checked);
    void En_Dis_Log_File_Show(bool checked);
    void Find_Dlg_Log_File();
    void on_act_Save_Log_Dlg_triggered();
    void on_aPrintLog_triggered();
    void on_comboUser_currentIndexChanged(int index);
    void on_comboPO_currentIndexChanged(int index);
    void on_edtIP_editingFinished();
    void on_spnNTrain_valueChanged(int value);
    void on_chkSYS_clicked();
    void on_chkMAP_clicked();
    void on_chkCFG_clicked();
    void on_chkRVS_clicked();
    void on_chkUSR_clicked();
    void on_chkProto_clicked();
    void on_chkTrain_clicked();
    void on_chkEnRVSF_clicked();
    void on_dateTimeBegin_dateTimeChanged(const QDateTime &value);
    void on_dateTimeEnd_dateTimeChanged(const QDateTime &value);
    void on_action_2_triggered();
    void on_action_3_triggered();
    void NeedUpdatePO();
    void ExecAutoUpdater();
    void Start_Timer_Autoudate();

private:
    void connectForm();
    void readSettings();

    // Start-up steps of the viewer's own, after the shared sequence.
    void findLogStart();
    void setInitialPeriod();
    bool fillUserList();

    // Logs a failed statement (0x004) and shows the critical box "Загрузка прототипа" with
    // "Ошибка загрузки данных <n>".
    void reportLoadFailure(int number, const QString &errorText);
    // Archive viewing: the file of the path field in, and back to the database.
    void openArchive();
    void leaveArchive();
    void clearRows();
    // The archive run under way, from the dialog to its last word; one at a time.
    ArchiveRun *archiveRun = nullptr;
    std::unique_ptr<QSaveFile> archiveFile; // until the archive is written
    bool archiveRemove = false;             // the run deletes what it archived
    QString archivePeriod;                  // the 0x009 row's period
    // The run's steps after its statements: the archive read, the rows deleted.
    void archiveRead(const ArchiveRun::Result &result);
    void archiveRemoved(const ArchiveRun::Result &result);
    void endArchiveRun();
    // Logs a failed archive statement (0x004, the server's words) and shows "Загрузка данных"
    // with the box's text, the server's words in its details.
    void reportArchiveFailure(const QString &errorText, const QString &boxText);
    // Runs between writing an archive and deleting its rows (tests put other writers there).
    std::function<void()> betweenArchiveStatements;
    // Runs on the run's own thread between the delete and its commit (tests cut the connection
    // there).
    std::function<void()> beforeArchiveCommit;

    // The printed report: the head up to the table's caption, then the table and the total.
    QString reportHead() const;
    // A time as the report and the archive name their period.
    static QString stamp(const QDateTime &t);
    QString reportTable() const;
    // The report laid out as it is printed on `printer`'s page.
    std::unique_ptr<QTextDocument> reportDocument(const QString &html,
                                                  const QPrinter &printer) const;
    // Sets up the report's printer before the print dialog shows it (tests print to a file).
    std::function<void(QPrinter &)> preparePrinter;
    QString lastReport; // the text of the last report printed

    // The period's rows from `log_work` into the row lists; false (reported) when it failed.
    bool loadPeriod();
    // Station names by address word for one pass of the filter.
    struct StationNames
    {
        QHash<quint32, QString> names; // a null text: no station has the address
        bool failed = false;
        int statements = 0;
        QString nameFor(MainWindow &w, const QString &idObj);
    };
    int lastStationStatements = 0; // statements of the last pass, for the tests and benchmarks

    // Reloads the table when start-up has finished.
    void reloadIfStarted();

    // The element filter's address as the table and the report use it: the field's text once
    // the operator has ended typing and it was found to be an address (or empty, which selects
    // the rows that name no address). A text that is no address is refused with a box and the
    // field goes back to this one.
    QString elementFilter;
    bool checkingElement = false; // the refusal box is up: leaving the field is no new end
    // Takes the field's text as the element filter; false when it was refused.
    bool takeElementFilter();
    // The viewer's reads run through the working connection, which opens it again when it was
    // lost (the server restarted) and reads once more; `query` follows it.
    bool runStatement(const QString &sql, const QVariantList &values);

    Ui::MainWindow *ui;
    EventTableModel *tableModel = nullptr; // what tableEvent shows
    ColumnFitter *columnFitter = nullptr;

    // ---- Toolbar additions ----
    QCheckBox *chkLogFileShow = nullptr; // archive mode
    QLineEdit *edtLogFile = nullptr;     // archive path, read-only
    QToolButton *btnLogFile = nullptr;   // archive browse

    // ---- Registry settings (constructor) ----
    QString hostName = QStringLiteral("localhost");
    QString versionText = QStringLiteral("-");
    QString buildText = QStringLiteral("-");
    quint16 passwordLifetime = 90; // days

    // ---- Start-up ----
    QString login;
    QString password;
    QString location;
    StartupSequence *startup = nullptr; // keeps the working connection and the update check
    std::unique_ptr<EventLogger> eventLogger;
    QSqlDatabase dbConn;
    QSqlQuery *query = nullptr; // the working connection's query; renewed by every reconnect
    UserAccount userAccount;
    QMap<QString, QString> loginToName;
    QMap<QString, QString> nameToLogin;
    QVector<StationPrototype> prototypes;
    QDateTime logStart;
    bool startupFinished = false;
    bool noEndEvent = false; // the operator declined to change the server address

    QByteArray archiveBytes; // the archive shown, while the archive mode lasts

    // ---- Loaded rows: eight parallel lists, one index per row ----
    QList<QString> rowUser;
    QList<uint> rowNumPO;
    QList<uint> rowTypeObj;
    QList<QString> rowIdObj;
    QList<uint> rowNumEvent;
    QList<quint64> rowValueEvent;
    QList<QString> rowDeskribe;
    QList<QString> rowDate;
    // The dates read once, for the filter passes: seconds since the epoch, or -1 for a text that
    // is no date.
    QVector<qint64> rowSeconds;
    void appendRowSeconds(const QString &date);
    // One row into the lists, with its date in seconds (-1 for none).
    void appendRow(const LogArchive::Row &row, qint64 seconds);
};
