#pragma once

#include "account/SettingsWords.h"
#include "eventlog/LogSpool.h"
#include "widgets/OneBox.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// A program's writer of the common event log: every event becomes one row of `log_work`,
// written as the account `logger` over the writer thread's own connection (connectionName(),
// apart from the "LogConn" a program may probe the server with on its window's thread).
//
// The server: the writer follows the program's working connection "MyConn" when the program has
// one (so the rows go where the program's work goes, also after the server address changed),
// else the host it was given. The port is the suite's one connection setting.
//
// The rows go through one writer thread per program (LogQueue), in the order they were given,
// each with the time its event happened. Write_Event hands its row over and returns: no caller
// ever waits for the server or the disk. Each row is written exactly once: it gets a key of its
// own when it is handed over, and the server writes a key once, so a row sent again after an
// answer was lost is not written twice. A row the server cannot take now (it is down, frozen,
// restarting, or refuses the account) waits and is written, with its own time, as soon as the
// server is back; at most WaitingLimit of the program's own rows wait, and beyond that the
// oldest are dropped and counted in one row of their own (event 0x004, value 1) written in their
// place. Rows of earlier programs are never dropped: they wait on disk until there is room. A row the
// server refuses for a value of its own (a text longer than its column) is dropped and
// reported. Rows that wait are on disk in the user's own spool files within
// LogSpoolWriter::GroupMs and a sync of being handed over; whatever ends the program (its window, a signal, a lost display,
// a kill, a power cut), the next program of the suite that starts writes them (LogSpool).
//
// Failures never stop the caller and never stack up: one box at a time, not modal, says in the
// system's words what failed (the server's own words in its details) and how many events wait;
// once they are written it says that logging has resumed. A server that does not answer at all
// (frozen, cut off, a locked table) is told once a call has waited LogQueue::HangMs, not only
// when the driver's time-outs give up.
class EventLogger
{
public:
    // Program numbers (`num_po`) of the suite's own programs.
    enum Program : uint {
        DeviceTools = 2,
        MapEditor = 3,
        Monitor = 4,
        UserEditor = 6,
        LogViewer = 7,
        Administration = 8,
        Updater = 9,
    };

    // Events that wait for the server, at most; beyond it the oldest give way.
    static constexpr int WaitingLimit = 10000;
    // How often the writer tries again while the server stays away.
    static constexpr int RetryIntervalMs = 1000;
    // The open box is refreshed at most this often: a burst of rows costs the window's thread
    // a few refreshes, not one a row.
    static constexpr int BoxRefreshMs = 250;

    // `group` is the registry group whose "LoggerPassword" the account `logger` uses.
    EventLogger(QWidget *parent, uint programNumber, const QString &host, const QString &database,
                const QString &group = SettingsWords::defaultGroup());
    // The form for programs that keep no database name: the rows go into "zelkondb".
    EventLogger(QWidget *parent, uint programNumber, const QString &host);
    ~EventLogger();

    EventLogger(const EventLogger &) = delete;
    EventLogger &operator=(const EventLogger &) = delete;

    // The login written into `user` of every later row ("none" until then).
    void Set_User(const QString &login);

    // Hands the row to the writer and returns at once, whatever the server does.
    void Write_Event(uint type_obj, const QString &id_obj, uint num_event, quint64 value_event,
                     const QString &deskribe);
    // The same; the name periodic work (polling, replies) has used.
    void Post_Event(uint type_obj, const QString &id_obj, uint num_event, quint64 value_event,
                    const QString &deskribe);

    // The program's end row (its end event, value 0, no description), armed once its start is
    // logged: it is handed over once, whichever comes first, by handOverEndEvent() at the first
    // end signal (EndSignals, before anything can end the program, so that a second signal finds
    // it on disk) or by writeEndEvent() in the program's own end. A writer that ends without
    // writing it takes it back. The row armed last is the program's.
    void armEndEvent(uint type_obj, const QString &id_obj, uint num_event);
    void writeEndEvent();
    // From any thread.
    static void handOverEndEvent();

    // The server the next row goes to.
    QString Get_Host() const;
    // This writer's rows that wait for the server.
    int Get_Waiting() const;
    // This writer's rows dropped since the server went away because too many waited.
    int Get_Dropped() const;
    // Failures since the open failure box appeared that it did not show on their own.
    int Get_Unshown_Failures() const;
    // The failure box while it is open.
    QMessageBox *Get_Box() const { return m_box.box(); }
    // The box naming files of earlier programs that were left alone, while it is open.
    QMessageBox *Get_File_Box() const { return m_fileBox.box(); }
    // The box saying that the rows cannot be kept on disk, while it is open.
    QMessageBox *Get_Disk_Box() const { return m_diskBox.box(); }
    // While this writer's rows wait for a server that failed: what happened, in the system's
    // words, and in the server's own; both empty otherwise.
    QString Get_Failure_Reason() const;
    QString Get_Failure_Text() const;

    // Every row of the program, of any writer, not yet written: what the program's end would
    // keep for the next program.
    static int Get_Pending();

    // Waits until every row given so far by any writer of the program is written (or dropped);
    // false when rows still wait after `ms`. For tests and benchmarks.
    static bool Wait_Written(int ms);
    // Waits until every row given so far is on disk or written: from then on no end of the
    // program loses it. For tests and benchmarks (the rows get there by themselves within
    // LogSpoolWriter::GroupMs and a sync).
    static bool Wait_Kept(int ms);

    static QString connectionName() { return QStringLiteral("LogConn (writer)"); }

private:
    // Shows what the writer thread has to tell about this writer's rows.
    void refreshBox();
    // The same, now when the box was not refreshed for BoxRefreshMs, else once that time is up.
    void refreshSoon();
    // Names every spool file left alone or taken in part, whose it is and why.
    void showSpoolProblems();

    QPointer<QWidget> m_parent;
    QString m_user = QStringLiteral("none");
    uint m_program;
    QString m_host;
    QString m_database;
    QString m_group;
    quint64 m_id = 0; // this writer's number with the writer thread
    // Lives on the program's window thread: the writer thread's news arrive through it, and they
    // stop with it.
    QObject m_news;
    // Not modal: menus and windows answer while they are up.
    OneBox m_box{nullptr, Qt::NonModal};
    OneBox m_fileBox{nullptr, Qt::NonModal};
    OneBox m_diskBox{nullptr, Qt::NonModal};
    QVector<LogSpool::Problem> m_spoolProblems; // named so far
    QTimer m_refreshLater;
    QElapsedTimer m_refreshed; // since the box was last refreshed
};
