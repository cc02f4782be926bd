#pragma once

#include "account/UserAccount.h"
#include "proto/StationPrototype.h"
#include "startup/StartupOptions.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

class EventLogger;
class QWidget;
class UpdateCheck;
class WorkConnection;

// The start-up every GUI program of the suite runs once its event loop has started: server
// probe, program-start event, login, the working connection under the user's own account, the
// user's row, right and password age, the server's packet limit, the station-type cache, the
// first update check and the station types. StartupOptions holds what one program differs in;
// a program whose order differs more builds its own from the pieces (ServerProbe, LoginDialog,
// AccountCheck, PacketLimit, StationTypeCache, UpdateCheck, WorkConnection).
//
// The object belongs to the program's main window (its parent) and keeps what the start-up made
// for the whole run: the event-log writer, the working connection and the update check.
class StartupSequence : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Ready,    // every step ran; the program goes on with its own steps
        Stopped,  // stopped early (a station-type file could not be written, or the server was
                  // lost for the refresh with stopWhenServerLost); the window stays
        Declined, // the operator would not change the server address: close, and log no end
        Closed,   // the start failed or was cancelled: close the window; login() tells whether a
                  // login is still held (then a program that asks before closing asks)
    };

    StartupSequence(QWidget *window, const StartupOptions &options);
    ~StartupSequence() override;

    const StartupOptions &options() const { return m_options; }

    // From the command line: a login that is not empty skips the login dialog.
    void setCredentials(const QString &login, const QString &password);
    // The server address the program read from `iphost`.
    void setServer(const QString &server) { m_server = server; }

    Outcome run();
    // The same with the program's own copies of the server address and the credentials, in which
    // it leaves what the start-up ended with (hostpick's address, the login dialog's login), and
    // the group's `Location` in `location`.
    Outcome run(QString &server, QString &login, QString &password, QString &location);

    QString login() const { return m_login; }
    QString password() const { return m_password; }
    QString server() const { return m_server; }            // as changed by hostpick
    QString location() const { return m_location; }        // the group's `Location`
    EventLogger *logger() const { return m_logger.get(); } // null before the probe succeeded
    // Hands the event-log writer to the program, which keeps it for its whole run (it writes the
    // program's end); logger() is null from then on.
    std::unique_ptr<EventLogger> takeLogger();
    const UserAccount &user() const { return m_user; }     // empty for "root"
    WorkConnection *connection() const { return m_connection; }
    UpdateCheck *updates() const { return m_updates; }
    const QVector<StationPrototype> &stationTypes() const { return m_stationTypes; }

private:
    bool logIn();
    bool checkUser();
    bool ensurePacketLimit();
    bool reopen();
    void log(uint typeObj, uint event, quint64 value, const QString &text = QString());

    QWidget *m_window;
    StartupOptions m_options;
    QString m_login;
    QString m_password;
    QString m_server = QStringLiteral("localhost");
    QString m_location;
    std::unique_ptr<EventLogger> m_logger;
    UserAccount m_user;
    WorkConnection *m_connection;
    UpdateCheck *m_updates;
    QVector<StationPrototype> m_stationTypes;
};
