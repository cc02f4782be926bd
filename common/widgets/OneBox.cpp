#include "widgets/OneBox.h"

#include <QApplication>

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
    return showOver(m_parent, icon, title, text);
}

bool OneBox::showOver(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text)
{
    if (isOpen()) {
        ++m_unshown;
        return false;
    }
    m_unshown = 0;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
        return false;
    }
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_box = box;
    if (m_modality == Qt::WindowModal) {
        box->open();
    } else {
        box->setWindowModality(m_modality);
        box->show();
    }
    return true;
}
