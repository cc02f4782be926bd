#pragma once

#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <memory>

class QLineEdit;
class TableCarry;
class QProgressBar;
class QPushButton;
class QSqlQuery;

// dbinstall's window: the start-up checks against the registry, the mode from the first
// argument, the root password, and the operations its database procedures share.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The arguments are the program's own after its name; the application's by default.
    explicit MainWindow(QWidget *parent = nullptr);
    MainWindow(const QStringList &arguments, QWidget *parent);
    ~MainWindow() override;

    // What an install-mode run does when it ends, whatever happened before: the trap service
    // is installed and started. main() calls it after the event loop has returned.
    void runExitSteps();

    bool Connect_Root(const QString &database);
    void Close_Connection();
    // Moves `from` onto `to` (replacing it); across file systems the file is copied, flushed
    // and the source removed. True when the file arrived whole.
    bool Move_File(const QString &from, const QString &to);
    int Wait_Ms(int ms);

    // The carry-over of one table across the rebuild, in the run directory
    // Location + "/zelkondb-carry" (carry(): begun or resumed by the install procedure).
    // Save_Table: the number of rows saved, 0 for an empty table, or -1 / -2; Restore_Table: 0
    // when the rows are back, or -3 to -6 (TableCarry::Code).
    int Save_Table(const QString &table);
    int Restore_Table(const QString &table);
    TableCarry &carry();

public slots:
    void on_pushButton_clicked();
    void Start_process();
    void Stop_process();

private:
    friend class MainWindowTestAccess;

    void buildForm();
    void startUp(const QStringList &arguments);
    void closeSoon();
    // Writes and runs the trap service's script (a TrapServiceScript::Action).
    void runTrapScript(int action);
    void removeDatabase();
    // The removal's first steps, once the window is up: the trap service stopped and removed
    // and reg.ini deleted before anything is asked; then, where there is no local database to
    // drop (the server is remote, or its data folder holds no `zelkondb`), the program ends;
    // where no local server answers, the operator is told.
    void beginRemoval();
    enum LocalDatabase { Absent, MayExist, Unreachable };
    LocalDatabase localDatabase(QSqlError *error);
    void removeServiceAndSettings();
    // The install mode's procedure behind "Ввод" (MainWindowInstall.cpp).
    void installDatabase();
    // What a stop shows: the box's title and text.
    struct Stop
    {
        QString title;
        QString text;
        bool begun = true; // false: the database was not created
    };
    // Steps 5 to 7: zelkondb created (marked as unfinished), its structure from base.sql, the
    // shipped table files imported; `tables` the list base.sql created. False with *stop, no box
    // shown; what it created stays for the caller to remove.
    bool buildDatabase(QStringList *tables, Stop *stop);
    // Whether `zelkondb` carries the mark of an installation that has not finished: a database
    // this program created and has not yet verified, holding nothing but what it put there.
    bool unfinishedDatabase();
    // Drops `zelkondb` when it carries that mark (*dropped tells); false with the server's words.
    bool dropUnfinished(bool *dropped, QString *error);
    // A stop once the run has begun: a database the run left unfinished is dropped, and the box
    // (whose second line says so) leaves the password window, to try again or to leave.
    void stopBuild(const Stop &stop);
    // The trap lock states of the old database, kept in the run directory before anything is
    // dropped (step 4.3), and put on the same traps of the new one (step 9). A kept list that
    // is damaged, cut or foreign is named, nothing of it is applied, and the file is moved out
    // of the run directory (*keptAside: where it is now); false when it could not be moved.
    bool keepTrapLocks();
    bool applyTrapLocks(QString *keptAside);
    // The accounts of the restored `rvsusers`, each dropped and made anew with the grants of its
    // rights.
    void recreateAccounts();
    // Why root's connection did not open, in the system's words: a wrong password, a server
    // that does not answer, or the server's own text.
    static QString whyNotOpened(const QSqlError &error);
    // A warning box whose second line says why.
    void refusedBox(const QString &title, const QString &text, const QString &why);
    void setProgress(int value);
    void warn(const QString &title, const QString &text);
    // A stop: the box, then the password window as it was, so the operator may enter again
    // (the field emptied after a refused password) or leave. `why`, when given, is the box's
    // second line. A stop before the database changed gives "Zelkon/Version" back.
    void askAgain(const QString &title, const QString &text, bool passwordRefused = false,
                  const QString &why = QString());
    // The password window as it was at the start.
    void showPasswordWindow();
    // "Zelkon/Version" back to what it was before the program started, unless the run changed
    // the database.
    void putVersionBack();
    // The run is done: every table is readable and `logger` can connect. False with the reason.
    bool verifyInstall(const QStringList &tables, QString *reason);
    // The server's own data folder + "zelkondb", asked on the open "Conn"; the registry's
    // "DataLocation" + "data/zelkondb" when the server does not say.
    void readDbPath();

    QWidget *centralWidget = nullptr;
    QLineEdit *lineEdit = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *pushButton = nullptr;

    bool InstallMode = false;
    bool RemoteServer = false;
    QSqlDatabase ConnDB;
    std::unique_ptr<QSqlQuery> ConnQuery;
    QString DBUser;
    QString DBPassword;
    QString MySQLPath;
    QString DBPath;
    QString AppPath;
    QString Location;
    bool m_exitStepsDone = false;
    // "Zelkon/Version" as the program found it (null: absent), given back by a run that stops
    // before it changed the database: the old one stays whole and in use, and a "0" would have
    // the updater rebuild it.
    QString m_versionBefore;
    // The run has changed the database or the accounts (or found that an interrupted run did).
    bool m_databaseChanged = false;
    QSqlError m_connectError; // why Connect_Root last failed
    std::unique_ptr<TableCarry> m_carry;
};
