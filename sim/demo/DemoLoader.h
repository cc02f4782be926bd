#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Loads the demo installation: its registry group, the station types, the map and the
// accounts. Every value goes into SQL bound; the account statements, which cannot bind, take
// a login that passed the login rule and a password quoted by the driver.
namespace demo {

struct Installation
{
    QString group = QStringLiteral("Zelkon");
    QString location;                           // where the programs are (Location)
    QString host = QStringLiteral("127.0.0.1"); // the database server (iphost)
    QString database = QStringLiteral("zelkondb");
    QString login = QStringLiteral("operator"); // the operator's account
    QString password;
    // Passwords of the other demo users by login; a user without one is not created.
    QMap<QString, QString> passwords;
};

// A demo user: one per right set, so that each program can be tried by someone who holds its
// right and nothing more; the user manager holds every right, since it can give a user only
// the rights it holds.
struct DemoUser
{
    QString login;
    uint rights; // UserAccount's mask
    QString fio;
    QString post;
    QString programs; // which programs it is meant for
};

// The operator (monitoring right) first, then one user per further right set.
QVector<DemoUser> demoUsers(const QString &operatorLogin);

// A password that meets the default password policy, new on every call.
QString newPassword();

// Writes the installation's registry group ($ZELKON_REGISTRY): Location, iphost, namebd,
// MainP with the default password policy, MonP (both docks shown, the last map opened at start
// with monitoring on, the demo's polling period and silent rounds) and LastMap.
bool writeRegistry(const Installation &installation, QString *error);

// Into the database of `root` (an open connection of an account that may create users):
// - the station types as rows B_P_0, B_P_1, ... of `programms`, each the file the suite's
//   station-type writer makes;
// - the map with its background, circles, stations and links, through the same stored
//   procedures the map editor calls;
// - the demo users: each a server account with the grants of its rights (the user editor's
//   grant set) and its `rvsusers` row;
// - the repeater prototype CT840D72 with one stored configuration template;
// - event-log rows of every event class, so that the log viewer has something to decode;
// - the event-log account `logger` with the group's LoggerPassword.
// Rows of an earlier load (same map name, same B_P_ names, same login) are replaced, so a second
// load leaves the same data. False with a line for the operator in *error; the station types
// and the map are written in one transaction and are either all there or not at all.
bool loadDatabase(QSqlDatabase &root, const Installation &installation, QString *error);

// The station-type files of the installation, as every program's start-up caches them from
// `programms` (B_P_<n>.proto in Location, their versions in the group), read through the
// account `login`: a program that only reads them (the configurator) finds them there on its
// first run. False with a line for the operator in *error when not every type is there.
bool installStationTypes(const Installation &installation, const QString &login,
                         const QString &password, QString *error);

} // namespace demo
