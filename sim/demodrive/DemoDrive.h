#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Plays a few steps in a running program, as an operator would: press a button, pick a menu
// entry, answer a box, change a value, wait for a text or for rows. The steps come from
// $ZELKON_DEMO_DRIVE, one per line:
//
// NAME is an object name, or @Class for the visible, enabled widgets of that class (a step acts
// on the first; wait, rows, enabled and shown are met by any of them, disabled ones too);
// either may be preceded by "WORD/" to look only in the windows whose title holds WORD.
//
//   click NAME          press the enabled button (also one on a tab not shown) or trigger the action of that
//                       object name (a modal box's button is pressed from the event loop, so
//                       that the box's own loop runs the next steps)
//   button TEXT         press the visible, enabled button with that text (the "&" of a
//                       shortcut left out), in the active modal window when there is one
//   menu NAME ENTRY     trigger the entry of that text in the context menu the widget NAME
//                       asks for at its centre (asked again each second until one opens); a
//                       menu without that entry ends the play
//   tap NAME X Y        a left click at X, Y of the widget (a keyboard drawn as a picture)
//   pick NAME TEXT      select the entry of that text in the list, table or tree of that name
//                       (also in a closed dock, as menu does)
//   set NAME VALUE      put VALUE into the line, spin box or choice of that name
//   wait NAME TEXT      wait until the text of the widget of that name (label, line, button,
//                       text box, a message box's title and message, the entries of a list or
//                       table, else its window title; also on a tab not shown) holds TEXT
//   rows NAME COUNT     wait until the table, tree or list of that name has COUNT rows or more
//   enabled NAME        wait until the widget of that name is enabled (also on a tab not shown)
//   shown NAME          wait until the widget of that name is on the screen
//   show NAME           scroll the areas that hold the widget so that it is in view
//   shot                save the screen as $ZELKON_DEMO_SHOT (PNG), for a program whose
//                       window closes when its job is done
//
// With the screen, the log gets one line "window X Y WIDTH HEIGHT TITLE" for each window of the
// program then shown.
//
// Once the last step is done and its windows are painted, the screen is saved as
// $ZELKON_DEMO_SHOT (when set and no shot step saved it already): the program itself holds the
// screen then, so no second program need start to take the picture.
//
// There is no step that sleeps: every step waits for something the program shows.
// Each step waits up to $ZELKON_DEMO_DRIVE_WAIT seconds (default 60) for what it needs. What
// happened goes line by line to $ZELKON_DEMO_DRIVE_LOG: "step N: ...", then "done" or
// "failed: ..." at the end.
class DemoDriver : public QObject
{
    Q_OBJECT
public:
    explicit DemoDriver(const QString &steps, QObject *parent = nullptr);

private:
    void tick();
    // True when the step is done; false to try again on the next tick.
    bool play(const QString &step);
    void note(const QString &line);
    // Saves the screen as $ZELKON_DEMO_SHOT; false (and the play ended) when it cannot.
    bool saveShot();

    QStringList m_steps;
    int m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_stepTime;
    // When the context menu of a menu step was last asked for.
    QElapsedTimer m_menuAsked;
    qint64 m_waitMs = 60000;
    QFile m_log;
    bool m_shotTaken = false;
};
