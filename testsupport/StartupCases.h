#pragma once

#include "StartupFixture.h"

#include <QString>
#include <QStringList>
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

// A login dialog's answer: the dialog has this title and two edits, the login and password go
// into them and the button `accept` is pressed. With `buttons`, the dialog holds exactly these.
std::function<void(QWidget *)> loginTyper(const QString &title, const QString &accept,
                                          const QStringList &buttons, const QString &login,
                                          const QString &pass);

// Refused starts: the box (title, and text, which ends in a space where the server's own words
// follow) and the rows written between the start and the end row ("L" for the login).
void refusedStartColumns();
// An empty login typed in the dialog; its box has this title.
void emptyLoginRow(const QString &title);
// A wrong password in the dialog and on the command line, an unknown user, a user without a
// `rvsusers` row.
void serverRefusalRows();
// A user whose rights lack the program's.
void missingRightRow(const char *name, uint rights);
void refusedStart(StartupFixture &f, const Program &p);

// root starts without a `rvsusers` row and without any right; `more` checks the window.
void rootStarts(StartupFixture &f, const Program &p,
                const std::function<void(QWidget &)> &more = nullptr);

// Columns lifetime (from MainP; -1: no MainP), age (days since the last change) and left (days
// the warning gives; 0: no warning; -1: expired).
void passwordAgeColumns();
void passwordAge(StartupFixture &f, const Program &p);

// The server does not answer (nothing listens at `address`): the question waits with the event
// loop going on; "Нет" closes the window and logs neither start nor end, "Да" runs hostpick,
// which stores the server's address, and the start-up goes on there.
void serverDownColumns();
void serverDown(StartupFixture &f, const Program &p);
void serverDown(StartupFixture &f, const Program &p, const QString &address, bool hostpick);

// An accepted update offer starts freshen with login and password; the window stays.
void acceptedUpdateStartsFreshen(StartupFixture &f, const Program &p);

} // namespace StartupCases
