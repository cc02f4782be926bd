#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

// One failure box of one purpose for work that goes on by itself (polling, reloads, periodic
// writes): the box never waits for the operator, so the work is not held up under it, and while
// it is open further failures are only counted, never stacked on top of it. Once the operator has
// closed it, the next failure opens a new one.
class OneBox
{
public:
    explicit OneBox(QWidget *parent = nullptr) : m_parent(parent) {}
    OneBox(const OneBox &) = delete;
    OneBox &operator=(const OneBox &) = delete;
    ~OneBox();

    // Opens the box window-modal (without a nested event loop) unless one is open; then only
    // counts. True when this call opened the box.
    bool show(QMessageBox::Icon icon, const QString &title, const QString &text);

    bool isOpen() const;
    // Failures since the open box appeared that it did not show on their own (0 when none open).
    int unshown() const { return isOpen() ? m_unshown : 0; }
    QMessageBox *box() const { return isOpen() ? m_box.data() : nullptr; }

private:
    QPointer<QWidget> m_parent;
    QPointer<QMessageBox> m_box;
    int m_unshown = 0;
};
