#include "widgets/TypedField.h"

#include "text/NameList.h"
#include "widgets/QDigitLine.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>

namespace TypedField {
namespace {

const char *const kShape = "zelkonTypedShape";
const char *const kName = "zelkonTypedName";
const char *const kNumber = "zelkonTypedNumber";
const char *const kMaximum = "zelkonTypedMaximum";
const char *const kBlankNone = "zelkonTypedBlankNone";

// Nothing typed: a masked field's separators and blanks only.
bool blank(const QLineEdit *edit)
{
    QString rest = shown(edit);
    const QString mask = edit->inputMask().section(QLatin1Char(';'), 0, 0);
    for (const QChar c : mask) {
        if (c == QLatin1Char('.') || c == QLatin1Char(':'))
            rest.remove(c);
    }
    return rest.trimmed().isEmpty();
}

// How an attached line edit's text is read; by its shape, else as a number up to its maximum.
TypedValue::Reading reading(const QLineEdit *edit, const QString &text, bool maskBlanks)
{
    const QVariant maximum = edit->property(kMaximum);
    if (maximum.isValid())
        return TypedValue::readNumber(text, maximum.toUInt());
    return TypedValue::read(text, TypedValue::Shape(edit->property(kShape).toInt()), maskBlanks);
}

// Pastes and drops into one field, judged whole before the field takes them.
class PasteGuard : public QObject
{
public:
    explicit PasteGuard(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || m_edit->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event) == QKeySequence::Paste) {
                take(QApplication::clipboard()->text(QClipboard::Clipboard));
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            // The selection's text, put in by the middle button where the window system has one.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton &&
                QApplication::clipboard()->supportsSelection()) {
                take(QApplication::clipboard()->text(QClipboard::Selection));
                return true;
            }
            return false;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData() && drop->mimeData()->hasText()) {
                take(drop->mimeData()->text());
                drop->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu:
            menu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            return false;
        }
    }

private:
    // The field's own menu, whose "paste" goes through the same judgement.
    void menu(const QPoint &at)
    {
        QMenu *menu = m_edit->createStandardContextMenu();
        for (QAction *action : menu->actions()) {
            // Known by its caption (the field's own words, translated as the menu is), its
            // shortcut aside.
            if (action->text().section(QLatin1Char('\t'), 0, 0) != QLineEdit::tr("&Paste"))
                continue;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, this, [this] {
                take(QApplication::clipboard()->text(QClipboard::Clipboard));
            });
        }
        // The menu is the field's child: a field closed while it is up takes it along.
        const QPointer<QMenu> shown(menu);
        menu->exec(at);
        delete shown.data();
    }

    void take(const QString &text)
    {
        const TypedValue::Reading read = reading(m_edit, text, false);
        if (read.ok()) {
            // As typed: the field reports an edit and counts as changed.
            m_edit->selectAll();
            m_edit->insert(text.trimmed());
            return;
        }
        QMessageBox::warning(m_edit->window(), QStringLiteral("Вставка"),
                             TypedValue::named(m_edit->property(kName).toString(), read.fault) +
                                 QStringLiteral("\nВставленный текст ") +
                                 NameList::quoted(NameList::shown(text)) +
                                 QStringLiteral(" не принят."));
    }

    QLineEdit *m_edit;
};

} // namespace

void attach(QLineEdit *edit, TypedValue::Shape shape, const QString &name, Blank blank)
{
    edit->setProperty(kShape, int(shape));
    edit->setProperty(kBlankNone, blank == Blank::MeansNone);
    edit->setProperty(kName, name);
    new PasteGuard(edit);
}

void attachNumber(QLineEdit *edit, quint32 maximum, const QString &name)
{
    edit->setProperty(kMaximum, maximum);
    edit->setProperty(kName, name);
    new PasteGuard(edit);
}

void attach(QDigitLine *line, const QString &name)
{
    line->setProperty(kNumber, true);
    line->setProperty(kName, name);
}

QString shown(const QLineEdit *edit)
{
    return edit->inputMask().isEmpty() ? edit->text() : edit->displayText();
}

QString fault(const QWidget *field)
{
    const QString name = field->property(kName).toString();
    if (field->property(kNumber).toBool()) {
        if (auto *line = qobject_cast<const QDigitLine *>(field)) {
            const QString why = line->rangeFault();
            return why.isEmpty() ? why : TypedValue::named(name, why);
        }
    }
    auto *edit = qobject_cast<const QLineEdit *>(field);
    if (!edit || (!field->property(kShape).isValid() && !field->property(kMaximum).isValid()))
        return QString();
    if (field->property(kBlankNone).toBool() && blank(edit))
        return QString();
    const TypedValue::Reading read = reading(edit, shown(edit), true);
    return read.ok() ? QString() : TypedValue::named(name, read.fault);
}

QStringList faults(const QWidget *root)
{
    return faults(QList<const QWidget *>{root});
}

QStringList faults(const QList<const QWidget *> &roots)
{
    QStringList found;
    QSet<const QWidget *> judged;
    const auto judge = [&](const QWidget *field) {
        if (judged.contains(field))
            return;
        judged.insert(field);
        const QString why = fault(field);
        if (!why.isEmpty())
            found << why;
    };
    for (const QWidget *root : roots) {
        if (!root)
            continue;
        judge(root);
        for (const QLineEdit *edit : root->findChildren<QLineEdit *>())
            judge(edit);
    }
    return found;
}

bool accepted(QWidget *parent, const QString &title, const QStringList &faults)
{
    if (faults.isEmpty())
        return true;
    QMessageBox::warning(parent, title,
                         QStringLiteral("Ничего не сохранено и не отправлено:\n") +
                             faults.join(QLatin1Char('\n')));
    return false;
}

} // namespace TypedField
