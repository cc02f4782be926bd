#pragma once

#include <QString>
#include <memory>

class EventLogger;
class QWidget;

// Where a console tool writes its event log: the installation's registry group, found from the
// working directory's name or among the registry's groups, and that group's database. An empty
// group means no event log for the whole run.
struct ConsoleLogSettings
{
    QString group;
    QString prefix;   // "zk" + the group's suffix without hyphens + "_", or empty
    QString host = QStringLiteral("localhost");
    QString database = QStringLiteral("zelkondb");

    // The console tools' rule: the working directory's name when it begins with "Zelkon", else
    // the first registry group (in the store's order) whose name contains "Zelkon".
    static ConsoleLogSettings read(const QString &workingDirectory);

    // Prefix, host and database of a known group (its values when present, else the defaults).
    static ConsoleLogSettings forGroup(const QString &group);

    // The user written into the log: the prefix in front of the name from the command line,
    // except for "root". The console tools have no login, so the name is taken as given.
    QString logUser(const QString &userName) const;

    // The writer of the tools' start-up (program number 2) with its user set, or null when
    // there is no group; *user gets the log user (empty without a writer).
    std::unique_ptr<EventLogger> startLogger(QWidget *parent, const QString &userName,
                                             QString *user) const;
};
