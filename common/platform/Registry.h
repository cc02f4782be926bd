#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The registry of the suite: one INI file that stands for HKLM\SOFTWARE. Its top-level groups
// are the installations ("Zelkon", "Zelkon-2") and the database server's own group
// ("MySQL AB/MySQL Server 5.6"). Value names are case-sensitive.
class Registry
{
public:
    // $ZELKON_REGISTRY when set, else /etc/zelkon/registry.ini.
    static QString filePath();

    // The whole store; groups are read as "<group>/<value>".
    static std::unique_ptr<QSettings> openSoftware();

    // One group ("Zelkon", "MySQL AB/MySQL Server 5.6"); values are read relative to it.
    static std::unique_ptr<QSettings> openGroup(const QString &group);

    // The children of SOFTWARE: the top-level groups that exist in the store.
    static QStringList softwareGroups();

    // True when the store can be used: an absent file is an empty registry, a file that cannot
    // be read or parsed is not. *error gets a line for the operator.
    static bool check(QString *error = nullptr);

    // Reads one value of a group; an absent value reads as a null QString.
    static QString value(const QString &group, const QString &name);
    // Writes one value and syncs the store; false when it could not be stored (the file
    // cannot be written).
    static bool setValue(const QString &group, const QString &name, const QString &value);
};
