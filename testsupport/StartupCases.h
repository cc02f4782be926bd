#pragma once

#include "StartupFixture.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

// The cases of the shared start-up that every program's start-up test runs with its own values:
// the starts that are refused and the box each gets, root, the password's age, the server
// question and the update offer. A program's test describes its window once (a Program) and
// keeps a slot per case that hands its fixture and that description to the case here; its
// `_data` rows stay its own where its cases differ.
//
//     const StartupCases::Program program = StartupCases::program<MainWindow>(
//         QStringLiteral("chartmaker"), 1u << 1, password,
//         [](MainWindow &w) { return MainWindowTestAccess(w).scene() != nullptr; });
//     void passwordAge_data() { StartupCases::passwordAgeColumns(); QTest::newRow(…) << …; }
//     void passwordAge() { StartupCases::passwordAge(*f, program); }
namespace StartupCases {

struct Program
{
    QString name;       // its own registry value and row of `programms` (the update check)
    uint right = 0;     // the bit of `user_right` it asks for
    QString password;   // the password of the test's users
    uint mainPBits = 0; // bits of MainP beside the password lifetime (none of them its own)
    std::function<std::unique_ptr<QWidget>()> make;
    // The login and password as the command line gives them.
    std::function<void(QWidget &, const QString &, const QString &)> logIn;
    // The start-up ran to its end.
    std::function<bool(QWidget &)> started;
    // Answers the login dialog with the login and password typed in.
    std::function<std::function<void(QWidget *)>(const QString &, const QString &)> typeLogin;
    // The user's account as the window holds it has the program's right; where given, root is
    // checked to start without it.
    std::function<bool(QWidget &)> hasRight;
    // Checks of its own once the server question was answered ("Да": hostpick found the
    // server); may be empty.
    std::function<void(QWidget &, bool)> serverAnswered;
};

// A Program for the main window class `Window` (Set_Login, Set_Password).
template <typename Window, typename Started>
Program program(const QString &name, uint right, const QString &password, Started started)
{
    Program p;
    p.name = name;
    p.right = right;
    p.password = password;
    p.make = [] { return std::unique_ptr<QWidget>(new Window); };
    p.logIn = [](QWidget &w, const QString &login, const QString &pass) {
        static_cast<Window &>(w).Set_Login(login);
        static_cast<Window &>(w).Set_Password(pass);
    };
    p.started = [started](QWidget &w) { return started(static_cast<Window &>(w)); };
    return p;
}

// The checks after the server question of a window whose test access (`Access`) tells its
// server (hostName): with hostpick the one hostpick stored; declined, `declined` holds.
template <typename Window, typename Access>
std::function<void(QWidget &, bool)> serverAnswerChecks(bool (Access::*declined)() const)
{
    return [declined](QWidget &w, bool hostpick) {
        const Access access(static_cast<Window &>(w));
        if (hostpick)
            QCOMPARE(access.hostName(), QStringLiteral("127.0.0.1"));
        else
            QVERIFY((access.*declined)());
    };
}

// A login dialog's answer: the dialog has this title and two edits, the login and password go
// into them and the button `accept` is pressed. With `buttons`, the dialog holds exactly these.
std::function<void(QWidget *)> loginTyper(const QString &title, const QString &accept,
                                          const QStringList &buttons, const QString &login,
                                          const QString &pass);

// Refused starts: the box (title, and text, which ends in a space where the server's own words
// follow) and the rows written between the start and the end row ("L" for the login). The rows:
// an empty login typed in the dialog (its box titled `emptyLoginTitle`); with `serverRefusals`, a
// wrong password in the dialog and on the command line, an unknown user and a user without a
// `rvsusers` row; and a user of rights `rights`, which lack the program's, in a row named
// `missingRight` (and in one named `otherMissingRight` with `otherRights`, where given).
void refusedStartRows(const QString &emptyLoginTitle, bool serverRefusals, const char *missingRight,
                      uint rights, const char *otherMissingRight = nullptr, uint otherRights = 0);
void refusedStart(StartupFixture &f, const Program &p);

// root starts without a `rvsusers` row and without any right.
void rootStarts(StartupFixture &f, const Program &p);

// Columns lifetime (from MainP; -1: no MainP), age (days since the last change) and left (days
// the warning gives; 0: no warning; -1: expired).
void passwordAgeColumns();
void passwordAge(StartupFixture &f, const Program &p);

// The server does not answer (nothing listens at `address`): the question waits with the event
// loop going on; "Нет" closes the window and logs neither start nor end, "Да" runs hostpick,
// which stores the server's address, and the start-up goes on there.
void serverDownColumns();
// The columns and the usual rows: declined at an address where nothing listens and at the
// address never set, and hostpick finding the server.
void serverDownRows();
void serverDown(StartupFixture &f, const Program &p);
void serverDown(StartupFixture &f, const Program &p, const QString &address, bool hostpick);

// An accepted update offer starts freshen with login and password; the window stays.
void acceptedUpdateStartsFreshen(StartupFixture &f, const Program &p);

} // namespace StartupCases
