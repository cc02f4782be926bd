#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>


namespace {
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The button Escape presses, found as the box itself finds it when none was set: the only
// button, else the reject button, else the only "no" button. The default button is never taken
// for it: on a question that would answer "Yes" where the operator's Escape answers "No".
QAbstractButton *escapeOf(QMessageBox *box)
{
    if (QAbstractButton *set = box->escapeButton())
        return set;
    const QList<QAbstractButton *> buttons = box->buttons();
    if (buttons.size() == 1)
        return buttons.first();
    for (QAbstractButton *b : buttons)
        if (box->buttonRole(b) == QMessageBox::RejectRole)
            return b;
    QAbstractButton *no = nullptr;
    for (QAbstractButton *b : buttons) {
        if (box->buttonRole(b) == QMessageBox::NoRole) {
            if (no)
                return nullptr;
            no = b;
        }
    }
    return no;
}

void closeAny(QWidget *w, ModalAnswerer::Seen &seen)
{
    if (auto *menu = qobject_cast<QMenu *>(w)) {
        menu->close();
        seen.answer = QStringLiteral("dismissed");
    } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
        QAbstractButton *esc = escapeOf(box);
        if (esc) {
            seen.answer = plain(esc->text());
            esc->click();
        } else {
            box->reject();
            seen.answer = QStringLiteral("rejected");
        }
    } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
        dialog->reject();
        seen.answer = QStringLiteral("rejected");
    } else {
        w->close();
        seen.answer = QStringLiteral("closed");
    }
}
} // namespace

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

QStringList ModalAnswerer::menuNames(const QMenu *menu)
{
    QStringList names;
    for (QAction *a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

QStringList ModalAnswerer::menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << plain(a->text());
    }
    return texts;
}

void ModalAnswerer::answerMessageBox(QMessageBox::StandardButton button)
{
    m_answers << [button](QWidget *w, Seen &seen) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QAbstractButton *b = box ? box->button(button) : nullptr;
        if (!b) {
            seen.answer = QStringLiteral("no such button");
            closeAny(w, seen);
            return;
        }
        seen.answer = plain(b->text());
        b->click();
    };
}

void ModalAnswerer::answerMessageBoxText(const QString &buttonText)
{
    m_answers << [buttonText](QWidget *w, Seen &seen) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box) {
            for (QAbstractButton *b : box->buttons()) {
                if (plain(b->text()) == plain(buttonText)) {
                    seen.answer = plain(b->text());
                    b->click();
                    return;
                }
            }
        }
        seen.answer = QStringLiteral("no such button");
        closeAny(w, seen);
    };
}

void ModalAnswerer::pickMenuAction(const QString &actionText)
{
    m_answers << [actionText](QWidget *w, Seen &seen) {
        auto *menu = qobject_cast<QMenu *>(w);
        if (menu) {
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator() && plain(a->text()) == plain(actionText)) {
                    seen.answer = plain(a->text());
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
        }
        seen.answer = QStringLiteral("no such action");
        closeAny(w, seen);
    };
}

void ModalAnswerer::dismissMenu()
{
    m_answers << [](QWidget *w, Seen &seen) { closeAny(w, seen); };
}

void ModalAnswerer::answerWith(const std::function<void(QWidget *)> &handler)
{
    m_answers << [handler](QWidget *w, Seen &seen) {
        seen.answer = QStringLiteral("handled");
        handler(w);
    };
}

void ModalAnswerer::acceptDialog()
{
    m_answers << [](QWidget *w, Seen &seen) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            seen.answer = QStringLiteral("accepted");
            dialog->accept();
        } else {
            closeAny(w, seen);
        }
    };
}

void ModalAnswerer::rejectDialog()
{
    m_answers << [](QWidget *w, Seen &seen) { closeAny(w, seen); };
}

void ModalAnswerer::chooseFile(const QString &path)
{
    m_answers << [path](QWidget *w, Seen &seen) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                            : nullptr;
        if (path.isEmpty() || !name) {
            closeAny(w, seen);
            return;
        }
        // Typed rather than selected: a wildcard the program put into the name field would
        // otherwise stay there and become the answer.
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        name->setText(file.fileName());
        seen.answer = path;
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

bool ModalAnswerer::waitHandled(int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (m_seen.size() < count && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return m_seen.size() >= count;
}

bool ModalAnswerer::escapeUntil(const std::function<bool()> &done, int timeoutMs)
{
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    escape.start(10);
    QElapsedTimer t;
    t.start();
    while (!(done() && !QApplication::activeModalWidget()) && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done() && !QApplication::activeModalWidget();
}

QStringList ModalAnswerer::boxes(int from) const
{
    QStringList out;
    for (int i = from; i < m_seen.size(); ++i)
        out << m_seen.at(i).title + QLatin1Char('|') + m_seen.at(i).text;
    return out;
}

void ModalAnswerer::clear()
{
    m_answers.clear();
    m_seen.clear();
}

void ModalAnswerer::poll()
{
    QWidget *w = QApplication::activePopupWidget();
    if (!w)
        w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    if (m_handled.contains(QPointer<QWidget>(w)))
        return;
    handle(w);
}

void ModalAnswerer::handle(QWidget *w)
{
    // A window counts as handled until it is hidden; shown again, it is a new question.
    m_handled << QPointer<QWidget>(w);
    w->installEventFilter(this);
    Seen seen;
    seen.className = QString::fromLatin1(w->metaObject()->className());
    seen.title = w->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.details = box->detailedText();
    } else if (auto *menu = qobject_cast<QMenu *>(w)) {
        seen.text = menuTexts(menu).join(QLatin1Char('|'));
    }
    // Answer from a fresh turn of the event loop: answering may open the next modal window,
    // and this timer does not fire again while its own slot is still running.
    const int index = m_seen.size();
    m_seen << seen;
    std::function<void(QWidget *, Seen &)> answer = closeAny;
    if (!m_answers.isEmpty())
        answer = m_answers.takeFirst();
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, this, [this, index, answer, target] {
        if (!target)
            return;
        Seen copy = m_seen.at(index);
        answer(target.data(), copy);
        m_seen[index].answer = copy.answer;
    });
}

bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        m_handled.removeAll(QPointer<QWidget>(qobject_cast<QWidget *>(watched)));
    }
    return QObject::eventFilter(watched, event);
}

int ModalAnswerer::visibleMessageBoxes()
{
    int shown = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        shown += qobject_cast<QMessageBox *>(w) && w->isVisible();
    return shown;
}
