#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace Ui {
class QDigitScroll;
}

// The configurator's editor of an integer: a number on a grid (slider, spin box and the two
// limits), or one of a set of named constants in a combo box; a small two-position slider
// switches between the two once a constant exists.
class QDigitScroll : public QWidget
{
    Q_OBJECT

public:
    explicit QDigitScroll(QWidget *parent = nullptr);
    ~QDigitScroll() override;

    void Set_Min(int minimum);
    void Set_Max(int maximum);
    void Set_Range(int minimum, int maximum);
    // A step of 0 or less is taken as 1: the grid needs a positive step.
    void Set_Step(int step);
    int Get_Min() const { return m_min; }
    int Get_Max() const { return m_max; }
    int Get_Step() const { return m_step; }

    int Get_Value() const { return m_value; }
    // True when the value is a named constant or within the slider's range.
    bool Holds(int value) const
    {
        return m_constants.contains(value) || (value >= m_min && value <= m_max);
    }
    void Set_Value(int value);

    void Add_Constant(int value, const QString &name);
    // Empties the constants, the combo's list with them, and hides the mode switch and combo.
    void Clear_Constants();

signals:
    void ValueChanged(int value);

public slots:
    void on_Slider_rangeChanged(int minimum, int maximum);
    void on_CurrVal_valueChanged(int value);
    void on_Slider_valueChanged(int value);
    void on_slaiderMode_valueChanged(int value);
    void on_cVal_currentIndexChanged(const QString &text);

private:
    void snap(int value, int other);
    void switchMode(int position);

    int m_min = 0;
    int m_max = 100;
    int m_step = 1;
    int m_value = 0;
    bool m_constantMode = false;
    QMap<int, QString> m_constants;
    Ui::QDigitScroll *ui;
};
