#include "QDigitScroll.h"
#include "ui_QDigitScroll.h"

#include <cmath>

QDigitScroll::QDigitScroll(QWidget *parent) : QWidget(parent), ui(new Ui::QDigitScroll)
{
    ui->setupUi(this);
    connect(ui->Slider, &QSlider::rangeChanged, this, &QDigitScroll::on_Slider_rangeChanged);
    connect(ui->CurrVal, qOverload<int>(&QSpinBox::valueChanged), this,
            &QDigitScroll::on_CurrVal_valueChanged);
    connect(ui->Slider, &QSlider::valueChanged, this, &QDigitScroll::on_Slider_valueChanged);
    connect(ui->slaiderMode, &QSlider::valueChanged, this,
            &QDigitScroll::on_slaiderMode_valueChanged);
    connect(ui->cVal, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { on_cVal_currentIndexChanged(ui->cVal->itemText(index)); });
    m_constants.clear();
    ui->cVal->hide();
    ui->slaiderMode->hide();
}

QDigitScroll::~QDigitScroll()
{
    delete ui;
}

void QDigitScroll::Set_Min(int minimum)
{
    m_min = minimum;
    ui->MinVal->setText(QString::number(minimum));
    ui->Slider->setMinimum(minimum);
    ui->CurrVal->setMinimum(minimum);
}

void QDigitScroll::Set_Max(int maximum)
{
    m_max = maximum;
    ui->MaxVal->setText(QString::number(maximum));
    ui->Slider->setMaximum(maximum);
    ui->CurrVal->setMaximum(maximum);
}

void QDigitScroll::Set_Range(int minimum, int maximum)
{
    Set_Min(minimum);
    Set_Max(maximum);
}

void QDigitScroll::Set_Step(int step)
{
    // A type's step attribute may read "0"; the grid divides by the step.
    m_step = step > 0 ? step : 1;
    ui->CurrVal->setSingleStep(m_step);
    ui->Slider->setSingleStep(m_step);
}

// Puts a number between grid points onto the nearest one (halves upwards) in both number widgets.
void QDigitScroll::snap(int value, int other)
{
    if (m_constantMode || value == other)
        return;
    const double x = (double(value) - double(m_min)) / double(m_step);
    const double n = std::floor(x + 0.5);
    const int snapped = int(double(m_min) + double(m_step) * n);
    ui->Slider->setValue(snapped);
    ui->CurrVal->setValue(snapped);
    // A grid point beyond a limit that is off the grid is clamped by the widgets: the value is
    // what they show, never a number outside the range.
    m_value = ui->CurrVal->value();
    emit ValueChanged(m_value);
}

void QDigitScroll::on_CurrVal_valueChanged(int value)
{
    snap(value, ui->Slider->value());
}

void QDigitScroll::on_Slider_valueChanged(int value)
{
    snap(value, ui->CurrVal->value());
}

void QDigitScroll::on_Slider_rangeChanged(int minimum, int maximum)
{
    ui->MinVal->setText(QString::number(minimum));
    ui->MaxVal->setText(QString::number(maximum));
}

void QDigitScroll::on_slaiderMode_valueChanged(int value)
{
    if (value < 1) {
        m_constantMode = true;
        ui->cVal->show();
        ui->MaxVal->hide();
        ui->MinVal->hide();
        ui->Slider->hide();
        ui->CurrVal->hide();
        const QString text = ui->cVal->currentText();
        for (auto it = m_constants.cbegin(); it != m_constants.cend(); ++it) {
            if (it.value() == text) {
                m_value = it.key();
                break;
            }
        }
        on_cVal_currentIndexChanged(text);
    } else {
        m_constantMode = false;
        ui->cVal->hide();
        ui->MaxVal->show();
        ui->MinVal->show();
        ui->Slider->show();
        ui->CurrVal->show();
        m_value = ui->CurrVal->value();
        on_Slider_valueChanged(m_value);
    }
    emit ValueChanged(m_value);
}

void QDigitScroll::on_cVal_currentIndexChanged(const QString &text)
{
    if (!m_constantMode)
        return;
    for (auto it = m_constants.cbegin(); it != m_constants.cend(); ++it) {
        if (it.value() == text) {
            m_value = it.key();
            emit ValueChanged(m_value);
            return;
        }
    }
}

void QDigitScroll::Set_Value(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    const auto constant = m_constants.constFind(value);
    if (constant != m_constants.cend()) {
        ui->cVal->setCurrentText(constant.value());
        switchMode(0);
    } else {
        ui->Slider->setValue(value);
        ui->CurrVal->setValue(value);
        switchMode(1);
    }
}

// Moves the mode switch; the switch runs once, through the slider's signal when it moves.
void QDigitScroll::switchMode(int position)
{
    if (ui->slaiderMode->value() == position)
        on_slaiderMode_valueChanged(position);
    else
        ui->slaiderMode->setValue(position);
}

void QDigitScroll::Add_Constant(int value, const QString &name)
{
    if (m_constants.isEmpty()) {
        ui->cVal->show();
        ui->slaiderMode->show();
    }
    m_constants.insert(value, name);
    ui->cVal->addItem(name);
}

void QDigitScroll::Clear_Constants()
{
    m_constants.clear();
    ui->cVal->clear();
    ui->cVal->hide();
    ui->slaiderMode->hide();
}
