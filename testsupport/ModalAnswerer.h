#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QMenu;

// Answers the modal boxes, dialogs and pop-up menus a GUI test provokes, so no test waits on a
// person. Answers are queued and used in order, one per window that appears; a window that
// appears with the queue empty is recorded and closed (Escape) so the test goes on.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;         // QMessageBox text, or the menu's action texts joined by '|'
        QString informative;  // QMessageBox informative text
        QString details;      // QMessageBox detailed text (behind its details button)
        QString answer;       // what was done with it
    };

    explicit ModalAnswerer(QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // Clicks the standard button of the next message box.
    void answerMessageBox(QMessageBox::StandardButton button);
    // Clicks the button with this text (e.g. "Повторить") of the next message box.
    void answerMessageBoxText(const QString &buttonText);
    // Triggers the action with this text in the next pop-up menu.
    void pickMenuAction(const QString &actionText);
    // Closes the next pop-up menu without a choice.
    void dismissMenu();
    // Hands the next modal window to a function that fills it in and closes it.
    void answerWith(const std::function<void(QWidget *)> &handler);
    void acceptDialog();
    void rejectDialog();
    // Answers the next file dialog (Qt's own, as tests show it) with `path`: its folder chosen
    // and its name typed in, then accepted; an empty path cancels the dialog.
    void chooseFile(const QString &path);

    // Waits until `count` windows were handled or the time ran out; true when they were. The
    // default only ends a wait that failed: a window opened beside a full suite on few
    // processors has taken over 5 s to show its first box.
    bool waitHandled(int count, int timeoutMs = 30000);

    const QList<Seen> &seen() const { return m_seen; }
    // "title|text" of each window seen, from the one at `from` on (e.g. 1: those after the
    // dialog a command opened first).
    QStringList boxes(int from = 0) const;
    int pending() const { return m_answers.size(); }
    void clear();

    // Serves events, pressing Escape on every modal window that opens, until `done` holds with
    // no modal window left or the time runs out; true when it held. For tests that let a
    // program's start-up run to its first question and decline whatever it asks.
    static bool escapeUntil(const std::function<bool()> &done, int timeoutMs = 5000);

    // Actions of a menu by text, as a user sees them (ampersands removed).
    static QStringList menuTexts(const QMenu *menu);
    // Actions of a menu by object name, "-" for a separator.
    static QStringList menuNames(const QMenu *menu);

    // Message boxes on screen now, modal or not (e.g. the boxes that wait for nobody).
    static int visibleMessageBoxes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    void handle(QWidget *w);

    QTimer m_timer;
    QList<std::function<void(QWidget *, Seen &)>> m_answers;
    QList<Seen> m_seen;
    QList<QPointer<QWidget>> m_handled;
};
