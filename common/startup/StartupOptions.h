#pragma once

#include <QString>

// What one program's start-up differs in. The defaults are the monitor's; every other program
// sets only what it changes.
struct StartupOptions
{
    uint programNumber = 4;       // `num_po` of the program's log rows
    // The program logs its end (StartupEvents::ProgramEnd): the row is armed with its start row,
    // so that an end signal hands it over at once (EventLogger::armEndEvent).
    bool logsEnd = true;
    int requiredRight = 0;        // right the user must hold; -1 when none is
    qint64 packetSize = 52428800; // max_allowed_packet the program needs; 0 when it needs none
    QString group = QStringLiteral("Zelkon"); // the installation's registry group
    QString databaseName = QStringLiteral("zelkondb");

    // Login dialog, and the box for an empty login.
    QString loginTitle = QStringLiteral("Регистрация");
    QString loginButton = QStringLiteral("Вход");
    QString emptyLoginTitle;
    QString emptyLoginText = QStringLiteral("Ошибка воода логина.");

    // The warning that the password expires soon (a program may keep it back, e.g. when the
    // login came from the command line).
    bool expiryWarning = true;

    // Open the working connection once more after the user's checks, "root" included (a
    // failure is the refused login of the first open).
    bool reopenAfterUserCheck = false;

    // A packet size the server would not take: the warning's title, and whether the failure
    // is logged too.
    QString packetFailureTitle = QStringLiteral("Настройка соединения");
    bool logPacketFailure = true;

    bool cacheStationTypes = true; // refresh the B_P_<n>.proto files from `programms`
    // When the working connection cannot be reopened for the refresh (the box of
    // WorkConnection has told the operator): log the failure and stop (Stopped), as at a file
    // that cannot be written; otherwise go on with the files as they are.
    bool stopWhenServerLost = false;
    bool checkUpdates = true;      // first update check, which arms the next ones
    bool loadStationTypes = true;  // read B_P_0.proto, B_P_1.proto, ... into stationTypes()
};
