#include "QDigitScroll.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QSignalSpy>

namespace {
template <typename T> T *part(QDigitScroll &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Which children show, in the order slaiderMode, cVal, CurrVal, MinVal, Slider, MaxVal.
QString shown(QDigitScroll &w)
{
    QString out;
    for (const char *name : {"slaiderMode", "cVal", "CurrVal", "MinVal", "Slider", "MaxVal"})
        out += part<QWidget>(w, name)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}
} // namespace

class TestDigitScroll : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        QDigitScroll w;
        QCOMPARE(w.objectName(), QStringLiteral("QDigitScroll"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(w.size(), QSize(441, 39));
        QCOMPARE(w.minimumSize(), QSize(350, 0));
        auto *layout = qobject_cast<QHBoxLayout *>(w.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 3);
        QCOMPARE(layout->sizeConstraint(), QLayout::SetMaximumSize);
        QStringList order;
        for (int i = 0; i < layout->count(); ++i)
            order << layout->itemAt(i)->widget()->objectName();
        QCOMPARE(order,
                 QStringList({"slaiderMode", "cVal", "CurrVal", "MinVal", "Slider", "MaxVal"}));
        auto *mode = part<QSlider>(w, "slaiderMode");
        QCOMPARE(mode->maximum(), 1);
        QCOMPARE(mode->value(), 0);
        QCOMPARE(mode->maximumWidth(), 30);
        auto *slider = part<QSlider>(w, "Slider");
        QCOMPARE(slider->maximum(), 255);
        QCOMPARE(slider->singleStep(), 10);
        QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
        auto *spin = part<QSpinBox>(w, "CurrVal");
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::PlusMinus);
        QVERIFY(spin->isAccelerated());
        QCOMPARE(spin->correctionMode(), QAbstractSpinBox::CorrectToPreviousValue);
        QCOMPARE(part<QLabel>(w, "MinVal")->text(), QStringLiteral("0"));
        QCOMPARE(part<QLabel>(w, "MaxVal")->text(), QStringLiteral("255"));
        QCOMPARE(w.Get_Min(), 0);
        QCOMPARE(w.Get_Max(), 100);
        QCOMPARE(w.Get_Step(), 1);
        QCOMPARE(w.Get_Value(), 0);
    }

    // A number moved by the slider or typed into the spin box lands on the grid, halves upwards,
    // in both number widgets, and is announced.
    void snapping_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("down to the grid") << 0 << 100 << 5 << 7 << 5;
        QTest::newRow("up to the grid") << 0 << 100 << 5 << 8 << 10;
        QTest::newRow("on the grid") << 0 << 100 << 5 << 15 << 15;
        QTest::newRow("half upwards") << 0 << 100 << 4 << 2 << 4;
        QTest::newRow("negative minimum, half upwards") << -10 << 10 << 4 << -8 << -6;
        QTest::newRow("negative minimum, down") << -10 << 10 << 4 << -9 << -10;
        QTest::newRow("grid from an odd minimum, down") << 3 << 50 << 10 << 17 << 13;
        QTest::newRow("grid from an odd minimum, up") << 3 << 50 << 10 << 19 << 23;
        QTest::newRow("at the maximum") << 0 << 100 << 5 << 100 << 100;
        QTest::newRow("beyond the maximum") << 0 << 100 << 5 << 130 << 100;
        QTest::newRow("below the minimum") << -10 << 10 << 4 << -50 << -10;
        // The grid point above the maximum is out of reach: the value stays what is shown.
        QTest::newRow("maximum off the grid") << 0 << 20 << 3 << 20 << 20;
    }
    void snapping()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, input);
        QFETCH(int, expected);
        for (const char *by : {"Slider", "CurrVal"}) {
            QDigitScroll w;
            w.Set_Range(minimum, maximum);
            w.Set_Step(step);
            QSignalSpy spy(&w, &QDigitScroll::ValueChanged);
            if (QByteArray(by) == "Slider")
                part<QSlider>(w, "Slider")->setValue(input);
            else
                part<QSpinBox>(w, "CurrVal")->setValue(input);
            QCOMPARE(part<QSlider>(w, "Slider")->value(), expected);
            QCOMPARE(part<QSpinBox>(w, "CurrVal")->value(), expected);
            QCOMPARE(w.Get_Value(), expected);
            QVERIFY2(!spy.isEmpty(), by);
            QCOMPARE(spy.last().at(0).toInt(), expected);
        }
    }

    void setValue()
    {
        QDigitScroll w;
        w.Set_Range(0, 100);
        w.Set_Step(1);
        w.Add_Constant(0, QStringLiteral("Выкл"));
        w.Add_Constant(50, QStringLiteral("Авто"));
        w.show();
        QSignalSpy spy(&w, &QDigitScroll::ValueChanged);

        // The value it holds already: nothing, even where it is a constant's.
        w.Set_Value(0);
        QCOMPARE(spy.count(), 0);

        w.Set_Value(50);
        QCOMPARE(w.Get_Value(), 50);
        QCOMPARE(part<QComboBox>(w, "cVal")->currentText(), QStringLiteral("Авто"));
        QCOMPARE(part<QSlider>(w, "slaiderMode")->value(), 0);
        QCOMPARE(shown(w), QStringLiteral("110000"));
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toInt(), 50);

        spy.clear();
        w.Set_Value(37);
        QCOMPARE(w.Get_Value(), 37);
        QCOMPARE(part<QSpinBox>(w, "CurrVal")->value(), 37);
        QCOMPARE(part<QSlider>(w, "slaiderMode")->value(), 1);
        QCOMPARE(shown(w), QStringLiteral("101111"));
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toInt(), 37);

        // The operator switches to the constants: the name shown gives the value.
        spy.clear();
        part<QSlider>(w, "slaiderMode")->setValue(0);
        QCOMPARE(w.Get_Value(), 50);
        QCOMPARE(spy.count(), 2);
        part<QSlider>(w, "slaiderMode")->setValue(1);
        QCOMPARE(w.Get_Value(), 37);
    }

    void visibility()
    {
        QDigitScroll w;
        w.show();
        QCOMPARE(shown(w), QStringLiteral("001111"));
        w.Add_Constant(4, QStringLiteral("Четыре"));
        // Everything at once until a value picks a mode; the widget still counts numbers.
        QCOMPARE(shown(w), QStringLiteral("111111"));
        QCOMPARE(part<QSlider>(w, "slaiderMode")->value(), 0);
        part<QSpinBox>(w, "CurrVal")->setValue(9);
        QCOMPARE(w.Get_Value(), 9);
        w.Clear_Constants();
        QCOMPARE(shown(w), QStringLiteral("001111"));
        QCOMPARE(part<QComboBox>(w, "cVal")->count(), 0);
    }

    void constants()
    {
        QDigitScroll w;
        w.Set_Range(0, 100);
        w.Add_Constant(30, QStringLiteral("Тот же"));
        w.Add_Constant(10, QStringLiteral("Тот же"));
        w.Add_Constant(20, QStringLiteral("Старое"));
        w.Add_Constant(20, QStringLiteral("Новое"));
        auto *names = part<QComboBox>(w, "cVal");
        QCOMPARE(names->count(), 4);
        w.Set_Value(30);
        // A shared name gives the smaller value.
        QCOMPARE(w.Get_Value(), 10);
        // A replaced name matches nothing: the value stays.
        names->setCurrentText(QStringLiteral("Старое"));
        QCOMPARE(w.Get_Value(), 10);
        names->setCurrentText(QStringLiteral("Новое"));
        QCOMPARE(w.Get_Value(), 20);
    }

    void range()
    {
        QDigitScroll w;
        w.Set_Range(10, 20);
        QCOMPARE(part<QLabel>(w, "MinVal")->text(), QStringLiteral("10"));
        QCOMPARE(part<QLabel>(w, "MaxVal")->text(), QStringLiteral("20"));
        QCOMPARE(part<QSpinBox>(w, "CurrVal")->minimum(), 10);
        QCOMPARE(part<QSlider>(w, "Slider")->maximum(), 20);
        w.Set_Value(50);
        QCOMPARE(w.Get_Value(), 20);
        QCOMPARE(part<QSlider>(w, "Slider")->value(), 20);
    }

    // Inputs a type can hold that the grid cannot: defined results, no division by zero.
    void badSettings_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("step 0") << 0 << 10 << 0 << 7 << 7;
        QTest::newRow("negative step") << 0 << 10 << -4 << 7 << 7;
        // The children take the later limit for both; what counts is that the value set is one
        // the widgets show.
        QTest::newRow("inverted range") << 10 << 5 << 1 << 7 << -1;
    }
    void badSettings()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, input);
        QFETCH(int, expected);
        QDigitScroll w;
        w.Set_Range(minimum, maximum);
        w.Set_Step(step);
        QVERIFY(w.Get_Step() > 0);
        part<QSlider>(w, "Slider")->setValue(input);
        if (expected >= 0)
            QCOMPARE(w.Get_Value(), expected);
        w.Set_Value(input + 1);
        QCOMPARE(w.Get_Value(), part<QSpinBox>(w, "CurrVal")->value());
    }
};

QTEST_MAIN(TestDigitScroll)
#include "tst_digitscroll.moc"
