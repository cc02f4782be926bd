#include "StoredValues.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

HeldSpin::HeldSpin(QSpinBox *spin) : QObject(spin), m_spin(spin)
{
    // The program puts stored values in with the field's signals blocked: a change that reaches
    // this is the operator's.
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        m_holds = Holds::Operator;
        emit operatorChanged();
    });
}

bool HeldSpin::fits(qint64 value) const
{
    return value >= m_spin->minimum() && value <= m_spin->maximum();
}

bool HeldSpin::show(qint64 value, Outside outside)
{
    if (m_holds == Holds::Operator)
        return false;
    m_hasStored = true;
    m_stored = value;
    const QSignalBlocker quiet(m_spin);
    if (fits(value)) {
        m_spin->setValue(int(value));
        m_holds = Holds::Stored;
        return true;
    }
    if (outside == Outside::NearestEnd)
        m_spin->setValue(value < m_spin->minimum() ? m_spin->minimum() : m_spin->maximum());
    m_holds = Holds::Nothing;
    return false;
}

namespace UnshownNote {

QString keptLead()
{
    return QStringLiteral("Сохранены значения, которые поля страницы не показывают;\n"
                          "они останутся, пока их поле не изменено:");
}

QString captionOf(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    else if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        text = group->title();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

QString line(const QString &caption, const QString &value)
{
    return caption + QStringLiteral(": ") + value;
}

void show(QWidget *page, const QStringList &lines, const QString &lead)
{
    const QString name = QStringLiteral("lblUnshown_") + page->objectName();
    auto *note = page->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
    if (lines.isEmpty()) {
        if (note)
            note->hide();
        return;
    }
    if (!note) {
        // Line by line, unwrapped: the page grows by the note's height instead of squeezing its
        // fields.
        note = new QLabel(page);
        note->setObjectName(name);
        if (auto *grid = qobject_cast<QGridLayout *>(page->layout()))
            grid->addWidget(note, grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
        else if (page->layout())
            page->layout()->addWidget(note);
    }
    note->setText(lead + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    note->show();
}

} // namespace UnshownNote
