#pragma once

#include "account/SettingsWords.h"
#include "widgets/OneBox.h"

#include <QPointer>
#include <QString>

class QWidget;

// A program's writer of the common event log: every call inserts one row into `log_work` over
// its own short connection "LogConn" as the account `logger`. The caller learns nothing of the
// outcome; a failure is shown to the operator.
//
// The server: the writer follows the program's working connection "MyConn" when the program has
// one (so the rows go where the program's work goes, also after the server address changed),
// else the host it was given. The port is the suite's one connection setting.
//
// Failures never stack up and never stop the caller: the box is shown without a nested event
// loop, the call returns at once, and while a box of this writer is open further failures are
// only counted (the open box says how many). Every call tries the server again, so the first
// write after the server is back succeeds.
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

    // `group` is the registry group whose "LoggerPassword" the account `logger` uses.
    EventLogger(QWidget *parent, uint programNumber, const QString &host, const QString &database,
                const QString &group = SettingsWords::defaultGroup());
    // The form for programs that keep no database name: the rows go into "zelkondb".
    EventLogger(QWidget *parent, uint programNumber, const QString &host);

    EventLogger(const EventLogger &) = delete;
    EventLogger &operator=(const EventLogger &) = delete;

    // The login written into `user` of every later row ("none" until then).
    void Set_User(const QString &login) { m_user = login; }

    void Write_Event(uint type_obj, const QString &id_obj, uint num_event, quint64 value_event,
                     const QString &deskribe);

    // The server the next row goes to.
    QString Get_Host() const;
    // Failures since the open failure box appeared that it did not show on their own.
    int Get_Unshown_Failures() const;

    static QString connectionName() { return QStringLiteral("LogConn"); }

private:
    void fail(const QString &text, QWidget *parent);

    QPointer<QWidget> m_parent;
    QString m_user = QStringLiteral("none");
    uint m_program;
    QString m_host;
    QString m_database;
    QString m_group;
    // The failure box stops the whole program until the operator has read it, yet never the
    // caller: it is shown without waiting.
    OneBox m_box{nullptr, Qt::ApplicationModal};
};
