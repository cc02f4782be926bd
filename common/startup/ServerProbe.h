#pragma once

#include <QString>

class QWidget;

// Makes sure the database server can be reached before anyone logs in. The probe logs in as the
// event-log account `logger` and out again; "localhost" is not probed. While the server does not
// answer (or the address is "0.0.0.0"), the operator is asked "Связь с сервером не установлена."
// / "Изменить IP адрес сервера?"; "Да" runs hostpick from the installation directory (waited
// for up to 30 s), takes `iphost` of the group again ("0.0.0.0" when it is absent) and probes
// anew, also an address "localhost" that hostpick stored.
namespace ServerProbe {

constexpr int HostPickTimeoutMs = 30000;

// False when the operator declined to change the address; `server` then stays as it was.
// Otherwise `server` is the address that answered (or "localhost").
bool ensureReachable(QWidget *parent, const QString &group, const QString &location,
                     const QString &database, QString &server);

// One probe as `logger`, on a connection of its own that it removes again. The window's thread
// goes on taking events meanwhile; a program that ends by a signal (EndSignals) has it false at
// once.
// *loggerLocked (where given) tells a refusal of a locked `logger`: a rebuild runs or was left
// unfinished (UnfinishedInstall), which no other address mends.
bool probe(const QString &server, const QString &database, const QString &group,
           bool *loggerLocked = nullptr);

// The question; true for "Да".
bool askToChangeServer(QWidget *parent);

// Runs hostpick and returns `iphost` of the group afterwards ("0.0.0.0" when absent).
QString runHostPick(const QString &group, const QString &location);

} // namespace ServerProbe
