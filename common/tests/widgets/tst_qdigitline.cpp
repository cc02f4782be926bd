#include "widgets/QDigitLine.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>
#include <QSignalSpy>
#include <limits>

namespace {

struct Config
{
    qint64 minimum = 0;
    qint64 maximum = 100;
    qint64 step = 1;
    int exponent = 0;
    int offset = 0;
    int radix = 10;
    QString prefix;
    QString suffix;
    bool zeroPad = false;
};

Config range(qint64 minimum, qint64 maximum, qint64 step = 1)
{
    Config c;
    c.minimum = minimum;
    c.maximum = maximum;
    c.step = step;
    return c;
}

Config exponent(Config c, int e)
{
    c.exponent = e;
    return c;
}

Config offset(Config c, int o)
{
    c.offset = o;
    return c;
}

Config radix(Config c, int r)
{
    c.radix = r;
    return c;
}

Config affixes(Config c, const QString &prefix, const QString &suffix)
{
    c.prefix = prefix;
    c.suffix = suffix;
    return c;
}

Config padded(Config c)
{
    c.zeroPad = true;
    return c;
}

QDigitLine *make(const Config &c, QWidget *parent = nullptr)
{
    return new QDigitLine(parent, c.minimum, c.maximum, c.step, c.exponent, c.offset, c.radix,
                          c.prefix, c.suffix, c.zeroPad);
}

// As an operator does: select the number between prefix and suffix and type over it.
void typeOver(QDigitLine *line, const Config &c, const QString &keys)
{
    line->setSelection(c.prefix.size(), line->text().size() - c.prefix.size() - c.suffix.size());
    QTest::keyClicks(line, keys);
}

} // namespace

Q_DECLARE_METATYPE(Config)

class TestQDigitLine : public QObject
{
    Q_OBJECT
private slots:
    void initialText_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("range -7..7 step 3") << range(-7, 7, 3) << "-1" << qint64(-1);
        QTest::newRow("minimum 0") << range(0, 100, 5) << "0" << qint64(0);
        QTest::newRow("positive minimum") << range(10, 100, 5) << "10" << qint64(10);
        QTest::newRow("negative range") << range(-100, -20) << "-20" << qint64(-20);
        QTest::newRow("negative range with step") << range(-100, -20, 7) << "-23" << qint64(-23);
        QTest::newRow("fraction") << exponent(range(-10, 10), -2) << "0.00" << qint64(0);
        QTest::newRow("exponent") << exponent(range(0, 10), 3) << "0" << qint64(0);
        QTest::newRow("prefix and suffix")
            << affixes(radix(range(0, 255), 16), "0x", "h") << "0x0h" << qint64(0);
        QTest::newRow("offset") << offset(range(0, 50), 100) << "100" << qint64(0);
        QTest::newRow("offset moves the start") << offset(range(-50, 50), 30) << "0" << qint64(-30);
        QTest::newRow("no padding at first") << padded(range(-5, 500)) << "0" << qint64(0);
    }

    void initialText()
    {
        QFETCH(Config, config);
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QScopedPointer<QDigitLine> line(make(config));
        QCOMPARE(line->text(), text);
        QCOMPARE(line->Get_Value(), value);
        QVERIFY(line->hasAcceptableInput());
        // A number outside the range stays as typed, for a store or a write to refuse by name.
        QCOMPARE(line->rangeFault().isEmpty(), line->Holds(value));
    }

    void rangeFaultNamesTheNumber_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::newRow("above") << range(0, 255) << "999" << "999 — больше 255";
        QTest::newRow("below") << range(-5, 5) << "-7" << "-7 — меньше -5";
        QTest::newRow("inside") << range(0, 255) << "255" << "";
        QTest::newRow("empty") << range(0, 255) << "" << "не заполнено";
        QTest::newRow("a lone sign") << range(-5, 5) << "-" << "«-» — не число";
        QTest::newRow("with affixes, in its radix")
            << affixes(radix(range(0, 255), 16), "0x", "h") << "0x1FFh" << "1FF — больше FF";
        QTest::newRow("fraction") << exponent(range(0, 99), -2) << "1.50" << "1.50 — больше 0.99";
        QTest::newRow("offset") << offset(range(0, 50), 100) << "151" << "151 — больше 150";
    }

    void rangeFaultNamesTheNumber()
    {
        QFETCH(Config, config);
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QScopedPointer<QDigitLine> line(make(config));
        line->setText(text);
        QCOMPARE(line->rangeFault(), fault);
    }

    void typing_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("byFocus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");

        const Config grid = range(0, 100, 5);
        QTest::newRow("snaps down to the step") << grid << "47" << false << "45" << qint64(45);
        QTest::newRow("above the range") << grid << "120" << false << "120" << qint64(120);
        QTest::newRow("on the grid") << grid << "35" << true << "35" << qint64(35);
        QTest::newRow("cleared field") << grid << "" << false << "0" << qint64(0);

        const Config negative = range(-50, -10, 5);
        QTest::newRow("negative range snaps down")
            << negative << "-33" << false << "-35" << qint64(-35);
        QTest::newRow("below a negative range")
            << negative << "-70" << true << "-70" << qint64(-70);
        QTest::newRow("above a negative range")
            << negative << "-3" << false << "-3" << qint64(-3);
        QTest::newRow("across zero, step 3") << range(-7, 7, 3) << "6" << false << "5" << qint64(5);
        QTest::newRow("lone minus sign") << range(-7, 7, 3) << "-" << false << "-1" << qint64(-1);

        QTest::newRow("offset") << offset(range(0, 50), 100) << "120" << false << "120"
                                << qint64(20);
        QTest::newRow("offset, below the range")
            << offset(range(0, 50), 100) << "99" << true << "99" << qint64(-1);
        QTest::newRow("offset and step")
            << offset(range(0, 50, 10), 100) << "117" << false << "110" << qint64(10);
        QTest::newRow("negative offset")
            << offset(range(0, 100), -50) << "-20" << false << "-20" << qint64(30);

        const Config hex = radix(range(0, 255), 16);
        QTest::newRow("radix 16") << hex << "AB" << false << "AB" << qint64(171);
        QTest::newRow("radix 16, lower case") << hex << "ff" << true << "FF" << qint64(255);
        QTest::newRow("radix 16 refuses G") << hex << "1G" << false << "1" << qint64(1);
        QTest::newRow("radix 16 refuses a comma") << hex << "1,2" << false << "12" << qint64(18);
        QTest::newRow("radix 16, negative")
            << radix(range(-255, 255), 16) << "-1F" << false << "-1F" << qint64(-31);
        QTest::newRow("radix 16, step 16")
            << radix(range(0, 255, 16), 16) << "2F" << false << "20" << qint64(32);
        QTest::newRow("radix 11 knows only A")
            << radix(range(0, 120), 11) << "AB" << false << "A" << qint64(10);
        QTest::newRow("radix 2, step 2")
            << radix(range(0, 15, 2), 2) << "1011" << false << "1010" << qint64(10);
        QTest::newRow("radix 2 refuses 2")
            << radix(range(0, 15, 2), 2) << "1021" << false << "100" << qint64(4);
        QTest::newRow("radix 2, negative")
            << radix(range(-8, 7), 2) << "-101" << true << "-101" << qint64(-5);

        const Config thousands = exponent(range(0, 10), 3);
        QTest::newRow("exponent 3") << thousands << "5500" << false << "5000" << qint64(5);
        QTest::newRow("exponent 3, above the range")
            << thousands << "12000" << false << "12000" << qint64(12);
        QTest::newRow("exponent 1 in radix 16")
            << exponent(radix(range(0, 255), 16), 1) << "AB0" << false << "AB0" << qint64(171);

        const Config hundredths = exponent(range(0, 10000), -2);
        QTest::newRow("fraction digits completed")
            << hundredths << "12" << false << "12.00" << qint64(1200);
        QTest::newRow("fraction typed with its point")
            << hundredths << "12.3" << false << "12.30" << qint64(1230);
        QTest::newRow("fraction typed in full")
            << hundredths << "99.99" << true << "99.99" << qint64(9999);
        QTest::newRow("fraction typed from the point")
            << hundredths << ".05" << false << "0.05" << qint64(5);
        QTest::newRow("third fraction digit refused")
            << hundredths << "1.234" << false << "1.23" << qint64(123);
        QTest::newRow("fraction, negative")
            << exponent(range(-100, 100), -1) << "-2.5" << false << "-2.5" << qint64(-25);
        QTest::newRow("fraction, step 25")
            << exponent(range(0, 1000, 25), -2) << "3.3" << false << "3.25" << qint64(325);
        QTest::newRow("fraction only")
            << exponent(range(0, 99), -2) << ".99" << false << "0.99" << qint64(99);
        QTest::newRow("fraction only, above the range")
            << exponent(range(0, 99), -2) << "1" << false << "1.00" << qint64(100);
        QTest::newRow("fraction in radix 16")
            << exponent(radix(range(0, 4095), 16), -1) << "FF.F" << false << "FF.F" << qint64(4095);

        QTest::newRow("zero padding") << padded(range(0, 999)) << "7" << true << "007" << qint64(7);
        QTest::newRow("zero padding keeps the step")
            << padded(range(0, 999, 5)) << "7" << false << "005" << qint64(5);
        QTest::newRow("zero padding after the minus")
            << padded(range(-99, 999)) << "-7" << false << "-07" << qint64(-7);
        QTest::newRow("zero padding, fraction")
            << padded(exponent(range(0, 10000), -2)) << "1.5" << false << "001.50" << qint64(150);

        QTest::newRow("prefix and suffix") << affixes(radix(range(0, 4095), 16), "0x", " h") << "1A"
                                           << false << "0x1A h" << qint64(26);
        QTest::newRow("prefix that is also a digit")
            << affixes(radix(range(0, 255), 16), "A", "") << "AB" << true << "AAB" << qint64(171);
        QTest::newRow("affixes with pattern characters")
            << affixes(range(0, 100), "$(", ") [dB]") << "42" << false << "$(42) [dB]"
            << qint64(42);
        QTest::newRow("affixes and fraction") << affixes(exponent(range(0, 1000), -1), "U=", "V")
                                              << "12.5" << false << "U=12.5V" << qint64(125);
        QTest::newRow("suffix with a point") << affixes(exponent(range(0, 1000), -1), "", " m.")
                                             << "12.5" << false << "12.5 m." << qint64(125);
    }

    void typing()
    {
        QFETCH(Config, config);
        QFETCH(QString, keys);
        QFETCH(bool, byFocus);
        QFETCH(QString, text);
        QFETCH(qint64, value);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QDigitLine *line = make(config, &window);
        auto *next = new QLineEdit(&window);
        layout->addWidget(line);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());

        QSignalSpy finished(line, &QLineEdit::editingFinished);
        typeOver(line, config, keys);
        if (keys.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        if (byFocus) {
            next->setFocus();
            QTRY_VERIFY(next->hasFocus());
        } else {
            QTest::keyClick(line, Qt::Key_Return);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(line->text(), text);
        QCOMPARE(line->Get_Value(), value);
        QVERIFY(line->hasAcceptableInput());
    }

    void setValue_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<qint64>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");

        QTest::newRow("above the range") << range(0, 100, 5) << qint64(120) << "100" << qint64(100);
        QTest::newRow("below the range") << range(0, 100, 5) << qint64(-5) << "0" << qint64(0);
        QTest::newRow("off the grid is kept")
            << range(0, 100, 5) << qint64(47) << "47" << qint64(47);
        QTest::newRow("negative range, zero")
            << range(-50, -10, 5) << qint64(0) << "-10" << qint64(-10);
        QTest::newRow("negative range, far below")
            << range(-50, -10, 5) << qint64(-1000) << "-50" << qint64(-50);
        QTest::newRow("offset") << offset(range(0, 50), 100) << qint64(5) << "105" << qint64(5);
        QTest::newRow("offset, above")
            << offset(range(0, 50), 100) << qint64(70) << "150" << qint64(50);
        QTest::newRow("offset, below")
            << offset(range(0, 50), 100) << qint64(-3) << "100" << qint64(0);
        QTest::newRow("radix 16") << radix(range(0, 255), 16) << qint64(255) << "FF" << qint64(255);
        QTest::newRow("radix 16, above")
            << radix(range(0, 255), 16) << qint64(300) << "FF" << qint64(255);
        QTest::newRow("radix 16, negative")
            << radix(range(-255, 255), 16) << qint64(-1000) << "-FF" << qint64(-255);
        QTest::newRow("radix 36") << radix(range(0, 35), 36) << qint64(35) << "Z" << qint64(35);
        QTest::newRow("radix 2") << radix(range(-8, 7), 2) << qint64(5) << "101" << qint64(5);
        QTest::newRow("radix 2, above")
            << radix(range(-8, 7), 2) << qint64(100) << "111" << qint64(7);
        QTest::newRow("radix 2, below")
            << radix(range(-8, 7), 2) << qint64(-100) << "-1000" << qint64(-8);
        QTest::newRow("exponent 3")
            << exponent(range(0, 10), 3) << qint64(5) << "5000" << qint64(5);
        QTest::newRow("exponent 3, above")
            << exponent(range(0, 10), 3) << qint64(50) << "10000" << qint64(10);
        QTest::newRow("exponent 3, zero")
            << exponent(range(0, 10), 3) << qint64(0) << "0" << qint64(0);
        QTest::newRow("fraction") << exponent(range(0, 10000), -2) << qint64(1234) << "12.34"
                                  << qint64(1234);
        QTest::newRow("fraction below one")
            << exponent(range(0, 10000), -2) << qint64(5) << "0.05" << qint64(5);
        QTest::newRow("fraction, above")
            << exponent(range(0, 10000), -2) << qint64(20000) << "100.00" << qint64(10000);
        QTest::newRow("fraction, negative")
            << exponent(range(-100, 100), -1) << qint64(-25) << "-2.5" << qint64(-25);
        QTest::newRow("fraction, negative below one")
            << exponent(range(-100, 100), -1) << qint64(-5) << "-0.5" << qint64(-5);
        QTest::newRow("fraction, below")
            << exponent(range(-100, 100), -1) << qint64(-500) << "-10.0" << qint64(-100);
        QTest::newRow("zero padding") << padded(range(0, 999)) << qint64(7) << "007" << qint64(7);
        QTest::newRow("zero padding, above")
            << padded(range(0, 999)) << qint64(5000) << "999" << qint64(999);
        QTest::newRow("zero padding, negative")
            << padded(range(-99, 999)) << qint64(-7) << "-07" << qint64(-7);
        QTest::newRow("zero padding, fraction")
            << padded(exponent(range(0, 10000), -2)) << qint64(5) << "000.05" << qint64(5);
        QTest::newRow("prefix and suffix") << affixes(radix(range(0, 4095), 16), "0x", " h")
                                           << qint64(26) << "0x1A h" << qint64(26);
        const qint64 top = std::numeric_limits<qint64>::max();
        const qint64 bottom = std::numeric_limits<qint64>::min();
        QTest::newRow("64-bit limits with an offset")
            << offset(range(bottom, top), 100) << top << QString::number(top) << top - 100;
        QTest::newRow("64-bit limits, lowest")
            << range(bottom, top) << bottom << QString::number(bottom) << bottom;
    }

    void setValue()
    {
        QFETCH(Config, config);
        QFETCH(qint64, set);
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QScopedPointer<QDigitLine> line(make(config));
        line->Set_Value(set);
        QCOMPARE(line->text(), text);
        QCOMPARE(line->Get_Value(), value);
        QVERIFY(line->hasAcceptableInput());
    }

    void reading_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("exponent 3 truncates") << exponent(range(0, 10), 3) << "5500" << qint64(5);
        QTest::newRow("exponent 3 toward zero")
            << exponent(range(-10, 10), 3) << "-5500" << qint64(-5);
        QTest::newRow("fraction padded") << exponent(range(0, 10000), -2) << "12.3" << qint64(1230);
        QTest::newRow("fraction negative")
            << exponent(range(-100, 100), -1) << "-2.5" << qint64(-25);
        QTest::newRow("fraction without point")
            << exponent(range(0, 10000), -2) << "12" << qint64(1200);
        QTest::newRow("surplus fraction digits")
            << exponent(range(0, 10000), -2) << "12.345" << qint64(1234);
        QTest::newRow("offset") << offset(range(0, 50), 100) << "105" << qint64(5);
        QTest::newRow("prefix and suffix")
            << affixes(radix(range(0, 4095), 16), "0x", " h") << "0x1A h" << qint64(26);
        QTest::newRow("not a number") << range(0, 100) << "abc" << qint64(0);
        QTest::newRow("not a number, offset") << offset(range(0, 50), 100) << "x" << qint64(-100);
        QTest::newRow("too long for 64 bits")
            << range(0, 100) << "99999999999999999999" << qint64(0);
    }

    void reading()
    {
        QFETCH(Config, config);
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QScopedPointer<QDigitLine> line(make(config));
        line->setText(text);
        QCOMPARE(line->Get_Value(), value);
    }

    void fractionWhileTyping()
    {
        const Config c = exponent(range(0, 10000), -2);
        QScopedPointer<QDigitLine> line(make(c));
        line->Set_Value(1234);

        line->selectAll();
        QTest::keyClick(line.data(), Qt::Key_Backspace);
        QCOMPARE(line->text(), QStringLiteral("0.0"));

        typeOver(line.data(), c, "42");
        QCOMPARE(line->text(), QStringLiteral("42.0"));
        QCOMPARE(line->cursorPosition(), 2);

        // Typing after the cleared field's zero keeps the value the digits say.
        line->selectAll();
        QTest::keyClick(line.data(), Qt::Key_Backspace);
        QTest::keyClicks(line.data(), "7.5");
        QTest::keyClick(line.data(), Qt::Key_Return);
        QCOMPARE(line->text(), QStringLiteral("7.50"));
        QCOMPARE(line->Get_Value(), qint64(750));
    }

    void zeroPadAppliesToLaterValues()
    {
        QScopedPointer<QDigitLine> line(make(range(0, 999)));
        line->Set_Value(7);
        QCOMPARE(line->text(), QStringLiteral("7"));
        line->Set_Zero_Pad(true);
        QCOMPARE(line->text(), QStringLiteral("7"));
        line->Set_Value(8);
        QCOMPARE(line->text(), QStringLiteral("008"));
        line->Set_Zero_Pad(false);
        line->Set_Value(9);
        QCOMPARE(line->text(), QStringLiteral("9"));
    }

    void stepsUpAndDown()
    {
        QScopedPointer<QDigitLine> line(make(range(0, 100, 5)));
        line->Set_Value(40);
        line->Step_Up();
        QCOMPARE(line->text(), QStringLiteral("45"));
        line->Step_Down();
        line->Step_Down();
        QCOMPARE(line->Get_Value(), qint64(35));
        line->Set_Value(100);
        line->Step_Up();
        QCOMPARE(line->Get_Value(), qint64(100));
    }

    void setValueNotifiesOnlyChanges()
    {
        QScopedPointer<QDigitLine> line(make(range(0, 100)));
        QSignalSpy changed(line.data(), &QLineEdit::textChanged);
        line->Set_Value(42);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("42"));
        line->Set_Value(42);
        line->Set_Value(420);
        line->Set_Value(100);
        QCOMPARE(changed.count(), 2);
    }

    void oddArgumentsStayUsable_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("step 0 counts as 1") << range(0, 10, 0) << "7"
                                            << "7";
        QTest::newRow("negative step counts as 1") << range(0, 10, -3) << "7"
                                                   << "7";
        QTest::newRow("radix 1 counts as 10") << radix(range(0, 10), 1) << "7"
                                              << "7";
        QTest::newRow("radix 40 counts as 10") << radix(range(0, 10), 40) << "7"
                                               << "7";
        QTest::newRow("huge exponent")
            << exponent(range(0, 10), std::numeric_limits<int>::min()) << ""
            << "0.000000000000000000000000000000000000000000000"
               "0000000000000000000";
    }

    void oddArgumentsStayUsable()
    {
        QFETCH(Config, config);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QScopedPointer<QDigitLine> line(make(config));
        if (!keys.isEmpty()) {
            typeOver(line.data(), config, keys);
            QTest::keyClick(line.data(), Qt::Key_Return);
        }
        QCOMPARE(line->text(), text);
    }
};

QTEST_MAIN(TestQDigitLine)
#include "tst_qdigitline.moc"
