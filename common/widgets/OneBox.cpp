#include "widgets/OneBox.h"

OneBox::~OneBox()
{
    // A box left open when its owner goes must not outlive what it tells of.
    if (m_box)
        delete m_box.data();
}

bool OneBox::isOpen() const
{
    // A closed box is only hidden until the event loop deletes it.
    return m_box && m_box->isVisible();
}

bool OneBox::show(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (isOpen()) {
        ++m_unshown;
        return false;
    }
    m_unshown = 0;
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_box = box;
    box->open();
    return true;
}
