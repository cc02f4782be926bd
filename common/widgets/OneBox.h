#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

// One box of one purpose for work that goes on by itself (polling, reloads, periodic writes): the
// box never waits for the operator, so the work is not held up under it, and while it is open
// further reports are never stacked on top of it: each replaces what the open box says (its icon,
// title, text and details), so the box always tells the latest state, and is counted. Once the
// operator has closed it, the next report opens a new one. Such a box never keeps a program
// running once its windows have closed.
class OneBox
{
public:
    // While one lives, no box of any OneBox appears: a question the operator must answer now
    // (closing the program) is never covered by a box of the work that goes on beside it. The
    // boxes held back appear when the last hold goes, unless a hold was dropped because the
    // program ends.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        // The program ends: what was held back is never shown.
        void drop() { m_drop = true; }

    private:
        bool m_drop = false;
    };

    // `modality` is how much of the program the open box keeps from the operator; no modality
    // makes the box wait (there is no nested event loop).
    explicit OneBox(QWidget *parent = nullptr, Qt::WindowModality modality = Qt::WindowModal)
        : m_parent(parent), m_modality(modality)
    {
    }
    OneBox(const OneBox &) = delete;
    OneBox &operator=(const OneBox &) = delete;
    ~OneBox();

    // Opens the box over the owner's window (once no pop-up menu is open: a window that appears
    // closes the menu the operator is choosing from); when one is open, says this instead in it
    // (its informative text is cleared: it belonged to what was said before) and counts. True
    // when this call opened the box. A program without windows has nowhere to show a box: the text
    // goes to the program's warnings instead. `details` (the server's or the system's own
    // words) go behind the box's details button.
    bool show(QMessageBox::Icon icon, const QString &title, const QString &text,
              const QString &details = QString());
    // The same over another window (none: a box of its own on the screen). An open box over
    // another window gives way to one over this one.
    bool showOver(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                  const QString &text, const QString &details = QString());

    // Open, or held back (by a Hold, or until the open pop-up menus close).
    bool isOpen() const;
    // Reports since the open box appeared that found it open (0 when none open).
    int unshown() const { return isOpen() ? m_unshown : 0; }
    QMessageBox *box() const { return isOpen() ? m_box.data() : nullptr; }

private:
    void make(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
              const QString &details);

    QPointer<QWidget> m_parent;
    Qt::WindowModality m_modality;
    QPointer<QMessageBox> m_box;
    int m_unshown = 0;
};
