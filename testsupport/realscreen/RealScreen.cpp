#include "RealScreen.h"

#include <QVector>

#include <QAction>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QGraphicsView>
#include <QMenu>
#include <QStringList>
#include <QTemporaryFile>
#include <QVector>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: X11's headers define names (None, Bool, Status) that Qt's use otherwise.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// How long the server may take to start on a starved machine before the test gives up on it.
constexpr int kStartMs = 60000;

Display *connection(void *display)
{
    return static_cast<Display *>(display);
}

unsigned int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 1;
    }
}

KeySym keySym(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Home:
        return XK_Home;
    default:
        return NoSymbol;
    }
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

RealScreen::~RealScreen()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    int status = 0;
    while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
    }
}

bool RealScreen::kill()
{
    if (m_pid <= 0)
        return false;
    ::kill(pid_t(m_pid), SIGKILL);
    int status = 0;
    while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
    return true;
}

bool RealScreen::start(QString *error, const QSize &size)
{
    // What the server says goes to a file of its own, read only when it does not start.
    QTemporaryFile log;
    if (!log.open()) {
        *error = QStringLiteral("Xvfb: no temporary file for its messages");
        return false;
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        *error = QStringLiteral("Xvfb: no pipe for its display number");
        return false;
    }
    // The end the server writes its display number to, without close-on-exec.
    const int numberFd = ::fcntl(ready[1], F_DUPFD, 3);
    const QByteArray screen =
        QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + "x24";
    const QByteArray numberArg = QByteArray::number(numberFd);
    const std::vector<const char *> args{
        "Xvfb",      "-displayfd", numberArg.constData(), "-screen", "0",        screen.constData(),
        "-nolisten", "tcp",        "-nolisten",           "unix",    "-noreset", nullptr};
    const pid_t parent = ::getpid();
    const int logFd = log.handle();
    const pid_t pid = numberFd < 0 ? -1 : ::fork();
    if (pid == 0) {
        // The server goes with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::execvp(args[0], const_cast<char *const *>(args.data()));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (numberFd >= 0)
        ::close(numberFd);
    if (pid < 0) {
        ::close(ready[0]);
        *error = QStringLiteral("Xvfb: could not start a process");
        return false;
    }
    m_pid = pid;

    QByteArray number;
    QDeadlineTimer deadline(kStartMs);
    bool ended = false;
    while (!number.endsWith('\n') && !ended && !deadline.hasExpired()) {
        pollfd wait{ready[0], POLLIN, 0};
        const int n = ::poll(&wait, 1, 100);
        if (n > 0) {
            char chunk[32];
            const ssize_t got = ::read(ready[0], chunk, sizeof chunk);
            if (got > 0)
                number.append(chunk, int(got));
            else if (got == 0)
                ended = true;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = 0;
            ended = true;
        }
    }
    ::close(ready[0]);
    bool numeric = false;
    number.trimmed().toInt(&numeric);
    if (!number.endsWith('\n') || !numeric) {
        log.seek(0);
        const QString said = QString::fromLocal8Bit(log.readAll()).trimmed();
        *error = QStringLiteral("Xvfb did not start%1%2")
                     .arg(ended ? QStringLiteral(" (it ended)")
                                : QStringLiteral(" within %1 s").arg(kStartMs / 1000),
                          said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No graphics card and no OpenGL drawing: Qt's OpenGL support would only load Mesa.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return true;
}

bool RealScreen::noneOpen(int timeoutMs)
{
    return QTest::qWaitFor(
        [] { return !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); },
        timeoutMs);
}

RealInput::RealInput() : m_display(XOpenDisplay(nullptr))
{
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (m_display &&
        !XTestQueryExtension(connection(m_display), &event, &errorBase, &major, &minor)) {
        XCloseDisplay(connection(m_display));
        m_display = nullptr;
    }
}

RealInput::~RealInput()
{
    if (!m_display)
        return;
    const QSet<int> held = m_held;
    for (int b : held)
        XTestFakeButtonEvent(connection(m_display), unsigned(b), False, CurrentTime);
    XSync(connection(m_display), False);
    XCloseDisplay(connection(m_display));
}

quint64 RealInput::transientFor(const QWidget *window) const
{
    if (!m_display || !window)
        return 0;
    Window owner = 0;
    if (!XGetTransientForHint(connection(m_display), Window(window->winId()), &owner))
        return 0;
    return quint64(owner);
}

bool RealInput::stackedAbove(const QWidget *upper, const QWidget *lower) const
{
    if (!m_display || !upper || !lower)
        return false;
    Display *d = connection(m_display);
    XSync(d, False);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    // Bottom first.
    int upperAt = -1, lowerAt = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == Window(upper->winId()))
            upperAt = int(i);
        if (children[i] == Window(lower->winId()))
            lowerAt = int(i);
    }
    if (children)
        XFree(children);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

void RealInput::moveTo(const QPoint &global)
{
    if (!m_display)
        return;
    XTestFakeMotionEvent(connection(m_display), -1, global.x(), global.y(), CurrentTime);
    XSync(connection(m_display), False);
}

void RealInput::button(Qt::MouseButton which, bool down)
{
    if (!m_display)
        return;
    const unsigned int number = buttonNumber(which);
    XTestFakeButtonEvent(connection(m_display), number, down ? True : False, CurrentTime);
    XSync(connection(m_display), False);
    if (down)
        m_held.insert(int(number));
    else
        m_held.remove(int(number));
}

void RealInput::press(Qt::MouseButton which)
{
    button(which, true);
}

void RealInput::release(Qt::MouseButton which)
{
    button(which, false);
}

void RealInput::click(const QPoint &global, Qt::MouseButton which)
{
    moveTo(global);
    press(which);
    release(which);
}

void RealInput::key(Qt::Key key)
{
    const KeySym sym = keySym(key);
    if (!m_display || sym == NoSymbol)
        return;
    const KeyCode code = XKeysymToKeycode(connection(m_display), sym);
    XTestFakeKeyEvent(connection(m_display), code, True, CurrentTime);
    XTestFakeKeyEvent(connection(m_display), code, False, CurrentTime);
    XSync(connection(m_display), False);
}

bool RealInput::type(const QString &text)
{
    if (!m_display)
        return false;
    QVector<KeySym> syms;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            syms << XK_0 + (u - '0');
        else if (u >= 'a' && u <= 'z')
            syms << XK_a + (u - 'a');
        else if (u == '.')
            syms << XK_period;
        else
            return false;
    }
    for (const KeySym sym : syms) {
        const KeyCode code = XKeysymToKeycode(connection(m_display), sym);
        XTestFakeKeyEvent(connection(m_display), code, True, CurrentTime);
        XTestFakeKeyEvent(connection(m_display), code, False, CurrentTime);
    }
    XSync(connection(m_display), False);
    return true;
}

bool RealInput::choose(QMenu *menu, const QString &text)
{
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || plain(action->text()) != plain(text))
            continue;
        click(onScreen(menu, menu->actionGeometry(action).center()));
        return true;
    }
    return false;
}

QPoint RealInput::onScreen(const QWidget *widget, const QPoint &local)
{
    return widget->mapToGlobal(local);
}

QPoint RealInput::onScreen(const QGraphicsView *view, const QPointF &scenePos)
{
    return view->viewport()->mapToGlobal(view->mapFromScene(scenePos));
}
