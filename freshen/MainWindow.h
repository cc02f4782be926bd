#pragma once

#include "account/UserAccount.h"

#include <QMainWindow>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <memory>

class EventLogger;
class TableCarry;
class QLabel;
class QProgressBar;
class QPushButton;
class WorkConnection;

// freshen, the suite's updater: logs the user in, finds every row of `programms` whose version
// differs from the one recorded in the registry, ends the program's running instances and puts
// the stored file in its place. The whole run happens once, in Init_Data, shortly after the
// event loop starts; the window then shows how it ended until the operator leaves.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The registry group and the database the updater always works with.
    static QString group() { return QStringLiteral("Zelkon"); }
    static QString databaseName() { return QStringLiteral("zelkondb"); }

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Login(const QString &login);
    void Set_Password(const QString &password);

    // Makes the row's file current: the stored copy replaces the installed file as a whole (the
    // old file stays when the new one cannot be written completely), and its version is
    // recorded afterwards. True when the row is current afterwards.
    bool Update_Program(const QString &name);
    // Ends the running instances of the program `name` through fkill.sh.
    void Exec_Kill_Bat(const QString &name);
    // The trap service's scripts: 2.sh stops and removes courierd, 1.sh installs and starts it.
    // False when the script could not be written.
    bool Exec_Stop_Bat();
    bool Exec_Start_Bat();
    // On the server machine: makes sure the local database is there in the current layout and
    // the event-log account works, before anyone logs in. A rebuild carries the first eight
    // tables of the carry-over order and every other table that holds rows, and always works as
    // root with the password typed in.
    void Setup_Local_Database();

    // The local database's layout version that the set-up leaves.
    static constexpr int LayoutVersion = 4;

    // The texts of the end of a run: success, or the number of items that failed; then the
    // lines that name each item not brought and why, and each row that was skipped.
    static QString endText(int failures, const QStringList &skipped = QStringList());

signals:
    // The label and the bar changed (for whoever follows the run).
    void stateShown(const QString &text, int progress);
    // The run is over, however it ended.
    void runEnded();

public slots:
    void Init_Data();
    void on_pushButton_clicked();

private:
    friend class MainWindowTestAccess;

    enum class Item { Program, Configuration, StationType, TrapService, Updater };
    static Item kindOf(const QString &name);
    // Where a row's file lives in the installation folder, and its mode.
    QString targetPath(const QString &name) const;

    void buildForm();
    // One of the trap service's scripts (a TrapServiceScript::Action); false when it could not
    // be written.
    bool runTrapScript(int action);
    void showState(const QString &text, int progress);
    bool logIn();
    bool checkUser();
    bool scan(QStringList &names);
    void updateAll(const QStringList &names);
    // A row that can never be installed: named in the end text, nothing recorded.
    void skipRow(const QString &name, const QString &why);
    // Why the item under way was not brought (the first reason holds), in the system's words;
    // false. A server's failure keeps its words for the details.
    bool failItem(const QString &why, const QSqlError &error = QSqlError());
    bool failItem(const QSqlError &error);
    // A file or the registry could not be written: logged as a server failure is.
    bool failDisk(const QString &why);
    // Counts the item as failed and names it, with its reason, in the end text; the server's
    // words go to the event log and the box at the end.
    void itemFailed(const QString &name);
    void log(uint typeObj, uint event, quint64 value, const QString &text = QString());
    void end(bool closeWindow);
    // The local set-up's steps: root's password (empty when the operator gave up), the
    // rebuild with its carried tables, and the rows it leaves.
    bool askRootPassword(QString *rootPassword);
    // `resumed`: a run stopped after its drop is finished.
    bool rebuildLocal(const QString &rootPassword, bool carry, bool resumed);
    void localWarning(const QString &title, const QString &text);

    QWidget *centralWidget = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *lblState = nullptr;
    QPushButton *pushButton = nullptr;

    bool closing = false;
    bool m_ran = false;
    QString Location;
    // Where base.sql lies: freshen's own directory.
    QString AppPath;
    QString MySQLPath;
    QString login;
    QString password;
    QString hostName;
    quint16 passwordLifetime = 90;
    UserAccount currentUser;
    std::unique_ptr<EventLogger> eventLogger;
    WorkConnection *connection;
    int m_failures = 0;
    QStringList m_skipped;
    struct ItemFailure
    {
        QString why;
        QSqlError error;
        bool disk = false; // a file or the registry could not be written
    };
    ItemFailure m_itemFailure;
    QStringList m_failed;      // one line per item not brought, with its reason
    QStringList m_serverWords; // what the server said of them, item by item
};
