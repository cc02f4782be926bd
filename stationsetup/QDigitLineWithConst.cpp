#include "QDigitLineWithConst.h"

#include "widgets/QDigitLine.h"

#include <QComboBox>
#include <QHBoxLayout>

QDigitLineWithConst::QDigitLineWithConst(QWidget *parent, int minimum, int maximum, int step,
                                         int exponent, int offset, int radix, const QString &prefix,
                                         const QString &suffix, const QMap<int, QString> &constants,
                                         bool zeroPad)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout;
    m_line = new QDigitLine(this, qint64(minimum), qint64(maximum), qint64(step), exponent, offset,
                            radix, prefix, suffix, zeroPad);
    m_line->Set_Zero_Pad(zeroPad);
    m_line->setMinimumWidth(50);
    m_line->setVisible(true);
    layout->addWidget(m_line);

    m_combo = new QComboBox(this);
    m_values.clear();
    m_names.clear();
    m_combo->addItem(QString());
    for (auto it = constants.cbegin(); it != constants.cend(); ++it) {
        m_values << it.key();
        m_names << it.value();
        m_combo->addItem(it.value());
    }
    layout->addWidget(m_combo);
    setLayout(layout);

    connect(m_line, &QLineEdit::textChanged, this, &QDigitLineWithConst::TextDigLine_is_Changed);
    connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QDigitLineWithConst::IndexCombo_is_Changed);
}

qint64 QDigitLineWithConst::Get_Value() const
{
    return m_line->Get_Value();
}

void QDigitLineWithConst::IndexCombo_is_Changed(int index)
{
    if (m_busy)
        return;
    m_busy = true;
    if (index >= 1 && index <= m_values.size()) {
        m_line->Set_Value(qint64(m_values.at(index - 1)));
        emit ValueChanged();
    }
    m_busy = false;
}

void QDigitLineWithConst::TextDigLine_is_Changed()
{
    if (m_busy)
        return;
    m_busy = true;
    const qint64 value = m_line->Get_Value();
    int entry = 0;
    for (int k = 0; k < m_values.size(); ++k) {
        if (qint64(m_values.at(k)) == value) {
            entry = k + 1;
            break;
        }
    }
    m_combo->setCurrentIndex(entry);
    emit ValueChanged();
    m_busy = false;
}

bool QDigitLineWithConst::Holds(qint64 value) const
{
    return m_line->Holds(value);
}

void QDigitLineWithConst::Set_Value(qint64 value)
{
    // The line's own change runs the line handler in full: it picks the name and announces it.
    m_line->Set_Value(value);
    m_busy = true;
    for (int k = 0; k < m_values.size(); ++k) {
        if (qint64(m_values.at(k)) == value) {
            m_combo->setCurrentText(m_names.at(k));
            break;
        }
    }
    m_busy = false;
}
