// Loaded into a real netwatch process through QT_QPA_GENERIC_PLUGINS, so that a test can close
// the program's own executable as an operator would and watch what it shows. Every window that
// shows is printed on standard output, one line each:
//
//     shown|<class>|<title>|<text>|<informative text>|<details>
//
// (line breaks inside a text as "\n"). Commands come one a line on standard input:
//
//     click TEXT     clicks the visible button with that text ("clicked TEXT" once done)
//     answer TEXT    the next modal box is answered with its button of that text
//     close          closes the main window, as «Выход» does
//
// A modal box with no answer given is closed with Escape, as a person who only closes it would.
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class CloseDriver : public QObject
{
public:
    CloseDriver() : m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        qApp->installEventFilter(this);
        connect(&m_input, &QSocketNotifier::activated, this, &CloseDriver::read);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                say(QStringLiteral("shown|%1|%2|%3|%4|%5")
                        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
                             oneLine(box ? box->text() : QString()),
                             oneLine(box ? box->informativeText() : QString()),
                             oneLine(box ? box->detailedText() : QString())));
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void read()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            // From a fresh turn of the event loop: a command may open a modal window.
            QTimer::singleShot(0, this, [this, line] { run(line); });
        }
    }

    void run(const QString &line)
    {
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (word == QLatin1String("answer")) {
            m_answerer.answerMessageBoxText(rest);
        } else if (word == QLatin1String("close")) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                    w->close();
            }
        } else if (word == QLatin1String("click")) {
            for (QWidget *w : QApplication::allWidgets()) {
                auto *button = qobject_cast<QAbstractButton *>(w);
                if (button && button->isVisible() && button->isEnabled() &&
                    button->text().remove(QLatin1Char('&')) == rest) {
                    button->click();
                    say(QStringLiteral("clicked ") + rest);
                    return;
                }
            }
            say(QStringLiteral("no button ") + rest);
        }
    }

    QSocketNotifier m_input;
    QByteArray m_pending;
    ModalAnswerer m_answerer;
};

} // namespace

class CloseDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "CloseDriverPlugin.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        // The application deletes the objects of its generic plugins itself: no parent.
        return new CloseDriver;
    }
};

#include "CloseDriverPlugin.moc"
