#include "widgets/OneBox.h"

#include <QApplication>
#include <QList>
#include <QTimer>

namespace {

int g_holds = 0;
// Boxes made while a hold lived, not yet shown.
QList<QPointer<QMessageBox>> g_held;

bool heldBack(const QMessageBox *box)
{
    for (const QPointer<QMessageBox> &held : g_held) {
        if (held == box)
            return true;
    }
    return false;
}

void showHeldBoxes();

// Any window that appears closes every open pop-up (Qt's rule): a box of work that goes on by
// itself, shown while the operator has a menu open, would take that menu from under the
// pointer, and the click meant for one of its entries would land on whatever lay beneath it.
// Such a box waits until the last pop-up has closed.
class BoxPopupWatch : public QObject
{
public:
    static BoxPopupWatch &instance()
    {
        static auto *watch = new BoxPopupWatch;
        return *watch;
    }
    // Watches the top pop-up until it goes; false when none is open.
    bool watch()
    {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return false;
        if (popup != m_popup) {
            if (m_popup)
                m_popup->removeEventFilter(this);
            m_popup = popup;
            popup->installEventFilter(this);
            connect(popup, &QObject::destroyed, this, &BoxPopupWatch::gone, Qt::UniqueConnection);
        }
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_popup && event->type() == QEvent::Hide)
            gone();
        return false;
    }

private:
    void gone()
    {
        if (m_popup)
            m_popup->removeEventFilter(this);
        m_popup = nullptr;
        // The pop-up leaves the list of open ones after its hide event, and one closed by a
        // choice may open another (a submenu's parent, a dialog's own menu): looked at once the
        // closing is over.
        QTimer::singleShot(0, this, [] { showHeldBoxes(); });
    }

    QPointer<QWidget> m_popup;
};

// Shows the boxes held back, once no hold lives and no pop-up is open.
void showHeldBoxes()
{
    if (g_holds > 0 || g_held.isEmpty())
        return;
    if (BoxPopupWatch::instance().watch())
        return;
    const QList<QPointer<QMessageBox>> held = g_held;
    g_held.clear();
    for (const QPointer<QMessageBox> &box : held) {
        if (box)
            box->show();
    }
}

} // namespace

OneBox::Hold::Hold()
{
    ++g_holds;
}

OneBox::Hold::~Hold()
{
    if (m_drop) {
        for (const QPointer<QMessageBox> &box : qAsConst(g_held))
            delete box.data();
        g_held.clear();
    }
    --g_holds;
    showHeldBoxes();
}

OneBox::~OneBox()
{
    // A box left open when its owner goes must not outlive what it tells of.
    if (m_box)
        delete m_box.data();
}

bool OneBox::isOpen() const
{
    // A closed box is only hidden until the event loop deletes it.
    return m_box && (m_box->isVisible() || heldBack(m_box));
}

bool OneBox::show(QMessageBox::Icon icon, const QString &title, const QString &text,
                  const QString &details)
{
    return showOver(m_parent, icon, title, text, details);
}

bool OneBox::showOver(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text, const QString &details)
{
    if (isOpen()) {
        ++m_unshown;
        if (m_box->parentWidget() == parent) {
            // What the box said is over: the latest state replaces it whole.
            m_box->setIcon(icon);
            m_box->setWindowTitle(title);
            m_box->setText(text);
            m_box->setInformativeText(QString());
            m_box->setDetailedText(details);
            return false;
        }
        // Told over another window now: the box there goes, and one here says the latest.
        const int unshown = m_unshown;
        delete m_box.data();
        make(parent, icon, title, text, details);
        m_unshown = unshown;
        return false;
    }
    m_unshown = 0;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (details.isEmpty())
            qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
        else
            qWarning("%s: %s (%s)", qUtf8Printable(title), qUtf8Printable(text),
                     qUtf8Printable(details));
        return false;
    }
    make(parent, icon, title, text, details);
    return true;
}

void OneBox::make(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                  const QString &text, const QString &details)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A box of work that goes on by itself keeps no program running once its windows are gone.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    if (!details.isEmpty())
        box->setDetailedText(details);
    box->setWindowModality(m_modality);
    m_box = box;
    g_held.append(box);
    showHeldBoxes();
}
