#include "DemoDrive.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QTextStream>

namespace {

constexpr int TickMs = 50;

QString plain(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

bool usable(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

// The widgets to look in: the active modal window's first, when one is up.
QList<QWidget *> candidates()
{
    QList<QWidget *> all = QApplication::allWidgets();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        QList<QWidget *> inside{modal};
        inside += modal->findChildren<QWidget *>();
        return inside + all;
    }
    return all;
}

// NAME, or SCOPE/NAME: SCOPE is a word of a window's title, NAME an object name or @Class for
// the visible widgets of that class (in the order the window made them; only enabled ones
// unless `disabledToo`). Every widget that fits, first the one a step acts on.
QList<QWidget *> widgetsNamed(const QString &selector, bool hiddenToo = false,
                              bool disabledToo = false)
{
    const int slash = selector.indexOf(QLatin1Char('/'));
    const QString scope = slash < 0 ? QString() : selector.left(slash);
    const QString name = selector.mid(slash + 1);
    const bool byClass = name.startsWith(QLatin1Char('@'));
    const QByteArray className = name.mid(1).toLatin1();
    QList<QWidget *> pool;
    if (scope.isEmpty()) {
        pool = candidates();
    } else {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle().contains(scope)) {
                pool << top;
                pool += top->findChildren<QWidget *>();
            }
    }
    QList<QWidget *> found;
    for (QWidget *w : pool) {
        if (found.contains(w) || (!hiddenToo && !w->isVisible()))
            continue;
        if (byClass ? (w->inherits(className.constData()) && (disabledToo || w->isEnabled()))
                    : w->objectName() == name)
            found << w;
    }
    return found;
}

QWidget *widgetNamed(const QString &selector, bool hiddenToo = false)
{
    const QList<QWidget *> found = widgetsNamed(selector, hiddenToo);
    return found.isEmpty() ? nullptr : found.first();
}

QAction *actionNamed(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        for (QAction *a : w->findChildren<QAction *>(name, Qt::FindDirectChildrenOnly))
            if (a->isEnabled())
                return a;
    return nullptr;
}

// The text a person reads in the widget: a box's title and message, a list's entries.
QString textOf(const QWidget *w)
{
    if (auto *box = qobject_cast<const QMessageBox *>(w))
        return box->windowTitle() + QLatin1Char('\n') + box->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(w))
        return rich->toPlainText();
    if (auto *view = qobject_cast<const QAbstractItemView *>(w)) {
        QStringList texts;
        const QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
        return texts.join(QLatin1Char('\n'));
    }
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    return w->windowTitle();
}

void pressLater(QAbstractButton *button)
{
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

} // namespace

DemoDriver::DemoDriver(const QString &steps, QObject *parent) : QObject(parent)
{
    for (const QString &line : steps.split(QLatin1Char('\n'))) {
        const QString step = line.trimmed();
        if (!step.isEmpty() && !step.startsWith(QLatin1Char('#')))
            m_steps << step;
    }
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ZELKON_DEMO_DRIVE_WAIT", &ok);
    if (ok && seconds > 0)
        m_waitMs = qint64(seconds) * 1000;
    m_log.setFileName(qEnvironmentVariable("ZELKON_DEMO_DRIVE_LOG"));
    if (!m_log.fileName().isEmpty())
        m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    connect(&m_timer, &QTimer::timeout, this, &DemoDriver::tick);
    m_timer.start(TickMs);
    m_stepTime.start();
}

void DemoDriver::note(const QString &line)
{
    if (m_log.isOpen()) {
        m_log.write(line.toUtf8() + '\n');
        m_log.flush();
    }
}

void DemoDriver::tick()
{
    if (m_next >= m_steps.size()) {
        // One tick after the last step, whose press or choice ran from the event loop since:
        // the windows are painted and on the screen before anyone takes a picture of it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->repaint();
        QApplication::sync();
        // The screen is saved from here, where it is known to be painted, unless a shot step
        // saved it already (before a window that closes with its job was gone).
        if (!m_shotTaken && !saveShot())
            return;
        note(QStringLiteral("done"));
        m_timer.stop();
        return;
    }
    const QString step = m_steps.at(m_next);
    if (play(step)) {
        note(QStringLiteral("step %1: %2").arg(m_next + 1).arg(step));
        ++m_next;
        m_stepTime.restart();
    } else if (m_stepTime.elapsed() > m_waitMs) {
        note(QStringLiteral("failed: step %1 (%2) did not happen within %3 s")
                 .arg(m_next + 1)
                 .arg(step)
                 .arg(m_waitMs / 1000));
        m_timer.stop();
    }
}

bool DemoDriver::play(const QString &step)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString name = step.section(QLatin1Char(' '), 1, 1);
    const QString rest = step.section(QLatin1Char(' '), 2);

    if (verb == QLatin1String("click")) {
        // A button on a page not shown (another tab) is pressed as well.
        if (auto *button = qobject_cast<QAbstractButton *>(widgetNamed(name, true))) {
            if (!button->isEnabled())
                return false;
            pressLater(button);
            return true;
        }
        if (QAction *action = actionNamed(name)) {
            QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
            return true;
        }
        return false;
    }
    if (verb == QLatin1String("button")) {
        const QString text = step.section(QLatin1Char(' '), 1);
        for (QWidget *w : candidates()) {
            auto *button = qobject_cast<QAbstractButton *>(w);
            if (button && usable(button) && plain(button->text()) == text) {
                pressLater(button);
                return true;
            }
        }
        return false;
    }
    if (verb == QLatin1String("menu")) {
        // A context menu opens with exec(): the ticks go on inside its loop, and its entry is
        // chosen from there. A menu without the entry is closed and the play ends.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QStringList entries;
            for (QAction *a : menu->actions()) {
                if (plain(a->text()) == rest) {
                    // Chosen as a keyboard user chooses it, so that the menu's exec() returns it.
                    menu->setActiveAction(a);
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &press);
                    m_menuAsked.invalidate();
                    return true;
                }
                if (!a->isSeparator())
                    entries << plain(a->text());
            }
            menu->close();
            note(QStringLiteral("failed: step %1 (%2): the menu has no entry \"%3\", only \"%4\"")
                     .arg(m_next + 1)
                     .arg(step, rest, entries.join(QStringLiteral("\", \""))));
            m_timer.stop();
            return false;
        }
        // Asked again now and then: a widget that had nothing under its centre yet gave none.
        if (m_menuAsked.isValid() && m_menuAsked.elapsed() < 1000)
            return false;
        // A list in a closed dock still has its entries and its menu.
        QWidget *target = widgetNamed(name, true);
        if (!target)
            return false;
        if (auto *view = qobject_cast<QAbstractItemView *>(target))
            target = view->viewport();
        m_menuAsked.start();
        const QPoint at = target->rect().center();
        QMetaObject::invokeMethod(
            target,
            [target, at] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
                QApplication::sendEvent(target, &event);
            },
            Qt::QueuedConnection);
        return false;
    }
    if (verb == QLatin1String("tap")) {
        QWidget *w = widgetNamed(name);
        if (!usable(w))
            return false;
        const QPoint at(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                        rest.section(QLatin1Char(' '), 1, 1).toInt());
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        return true;
    }
    if (verb == QLatin1String("pick")) {
        auto *view = qobject_cast<QAbstractItemView *>(widgetNamed(name, true));
        if (!view || !view->model())
            return false;
        const QModelIndexList found = view->model()->match(
            view->model()->index(0, 0), Qt::DisplayRole, rest, 1, Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        view->setCurrentIndex(found.first());
        if (view->selectionModel())
            view->selectionModel()->select(found.first(), QItemSelectionModel::ClearAndSelect);
        return true;
    }
    if (verb == QLatin1String("set")) {
        QWidget *w = widgetNamed(name);
        if (!usable(w))
            return false;
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            line->setText(rest);
            emit line->textEdited(rest);
            emit line->editingFinished();
            return true;
        }
        if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            spin->setValue(rest.toInt());
            return true;
        }
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const int index = combo->findText(rest);
            combo->setCurrentIndex(index >= 0 ? index : rest.toInt());
            emit combo->activated(combo->currentIndex());
            return true;
        }
        return false;
    }
    if (verb == QLatin1String("wait")) {
        for (const QWidget *w : widgetsNamed(name, true, true))
            if (textOf(w).contains(rest))
                return true;
        return false;
    }
    if (verb == QLatin1String("rows")) {
        for (const QWidget *w : widgetsNamed(name, false, true)) {
            const auto *view = qobject_cast<const QAbstractItemView *>(w);
            if (view && view->model() && view->model()->rowCount() >= rest.toInt())
                return true;
        }
        return false;
    }
    if (verb == QLatin1String("enabled")) {
        for (const QWidget *w : widgetsNamed(name, true, true))
            if (w->isEnabled())
                return true;
        return false;
    }
    if (verb == QLatin1String("shown")) {
        return !widgetsNamed(name, false, true).isEmpty();
    }
    if (verb == QLatin1String("show")) {
        // Scrolled into view as a person scrolls to it.
        QWidget *w = widgetsNamed(name, false, true).value(0);
        if (!w)
            return false;
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(w, 0, 0);
        return true;
    }
    if (verb == QLatin1String("shot")) {
        // The screen as it is now, for a program whose main job ends with its window.
        saveShot();
        return true;
    }
    note(QStringLiteral("failed: unknown step \"%1\"").arg(step));
    m_timer.stop();
    return false;
}

bool DemoDriver::saveShot()
{
    m_shotTaken = true;
    const QString path = qEnvironmentVariable("ZELKON_DEMO_SHOT");
    QScreen *screen = QGuiApplication::primaryScreen();
    if (path.isEmpty() || !screen)
        return true;
    if (!screen->grabWindow(0).save(path, "PNG")) {
        note(QStringLiteral("failed: the screen could not be saved as %1").arg(path));
        m_timer.stop();
        return false;
    }
    // Where the program's windows are in the picture, for whoever checks that it shows them.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        const QRect r = w->frameGeometry();
        note(QStringLiteral("window %1 %2 %3 %4 %5")
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height())
                 .arg(w->windowTitle()));
    }
    return true;
}
