#pragma once

#include <QApplication>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTest>

class QGraphicsView;
class QMenu;
class QWidget;

// The window system's own pointer path, for the tests whose fault lies on it: an X server of the
// test's own (Xvfb) and pointer and key events that the X server makes itself (XTest), as a
// person's hand makes them. Offscreen tests hand events to widgets; here a press goes where the
// X server and Qt send it, and the release that follows a press which opened a menu goes to the
// menu, never to the widget pressed.
//
// A test that uses it starts the server before its application object exists:
//
//     ZELKON_REAL_SCREEN_TEST_MAIN(TestStationPointer)
//
// and registers with ENV "ASAN_OPTIONS=...:strict_string_checks=0" (the X keyboard library
// reads a buffer without a final zero, which is allowed).
class RealScreen
{
public:
    RealScreen() = default;
    ~RealScreen();
    RealScreen(const RealScreen &) = delete;
    RealScreen &operator=(const RealScreen &) = delete;

    // Starts Xvfb on a free display number, listening on its abstract socket only (so in the
    // test's own network namespace, and nowhere in the file system), with one screen of `size`,
    // and points this process at it: DISPLAY, the platform xcb, no OpenGL. The server ends with
    // this object, and with the process however that ends. False, with the reason, when it did
    // not start.
    bool start(QString *error, const QSize &size = QSize(1280, 1024));
    QString display() const { return m_display; }
    // The server goes away at once (SIGKILL), as a display that crashes or whose session ends:
    // the programs on it lose their connection. False when none ran.
    bool kill();

    // Waits until no menu and no modal window is up (the answers to them were taken); false
    // when one stays up for `timeoutMs`.
    static bool noneOpen(int timeoutMs = 10000);

private:
    qint64 m_pid = 0;
    QString m_display;
};

// Pointer and keys through XTest, on an X connection of its own: the program under test gets
// them from the X server, in the order given, as from a person.
class RealInput
{
public:
    RealInput();
    // Lets go of every button still held.
    ~RealInput();
    RealInput(const RealInput &) = delete;
    RealInput &operator=(const RealInput &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    void moveTo(const QPoint &global);
    void press(Qt::MouseButton button);
    void release(Qt::MouseButton button);
    // Moves there, presses and releases at once, as a quick hand does: when the press opens a
    // menu, the program takes the release only once the menu is up, and it goes to the menu.
    void click(const QPoint &global, Qt::MouseButton button = Qt::LeftButton);
    // Presses and releases a key: Escape, Return, Enter, Tab, Space, Home.
    void key(Qt::Key key);
    // Types the text key by key: digits, lower-case Latin letters and points; false (nothing
    // typed) for a text with another character.
    bool type(const QString &text);
    // Clicks the entry of a shown menu with this text (ampersands aside); false when it has none.
    bool choose(QMenu *menu, const QString &text);

    // What the window system is told of a window's place: the window it belongs to and is to be
    // kept above (WM_TRANSIENT_FOR; 0 when none), and whether one window lies above another in
    // the X server's stacking order now.
    quint64 transientFor(const QWidget *window) const;
    bool stackedAbove(const QWidget *upper, const QWidget *lower) const;
    // The screen position of a point of a widget, and of a scene point shown in a view.
    static QPoint onScreen(const QWidget *widget, const QPoint &local);
    static QPoint onScreen(const QGraphicsView *view, const QPointF &scenePos);

private:
    void button(Qt::MouseButton button, bool down);

    void *m_display = nullptr; // the X connection (Display *)
    QSet<int> m_held;
};

// A Qt Test main() whose application runs on a screen of the test's own.
#define ZELKON_REAL_SCREEN_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        RealScreen screen;                                                                         \
        QString error;                                                                             \
        if (!screen.start(&error)) {                                                               \
            qCritical("%s", qPrintable(error));                                                    \
            return 1;                                                                              \
        }                                                                                          \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
