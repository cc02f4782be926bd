#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QDigitLine;

// The configurator's editor of a number with named constants: a number line beside a combo of
// names. Choosing a name writes its value into the line; typing a constant's value selects its
// name. The widget's value is always the line's.
class QDigitLineWithConst : public QWidget
{
    Q_OBJECT

public:
    QDigitLineWithConst(QWidget *parent, int minimum, int maximum, int step, int exponent,
                        int offset, int radix, const QString &prefix, const QString &suffix,
                        const QMap<int, QString> &constants, bool zeroPad);

    qint64 Get_Value() const;
    void Set_Value(qint64 value);
    // True when the line can show the value (see QDigitLine::Holds).
    bool Holds(qint64 value) const;

signals:
    void ValueChanged();

public slots:
    void IndexCombo_is_Changed(int index);
    void TextDigLine_is_Changed();

private:
    // Set while the widget changes its own line or combo, so its handlers leave those alone.
    bool m_busy = false;
    QList<int> m_values;
    QStringList m_names;
    QDigitLine *m_line;
    QComboBox *m_combo;
};
