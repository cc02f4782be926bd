#pragma once

#include <QLineEdit>
#include <QString>

// A line edit for one integer parameter of a station. The value a caller sets and gets is
// moved by an offset into the stored number, which is held to [minimum, maximum] and to a grid
// of steps counted from the minimum. The stored number is written in a radix (2-36) either
// scaled by radix^exponent (exponent >= 0) or, for a negative exponent, with that many digits
// after a point; between a prefix and a suffix, optionally padded with leading zeros.
// Typing is limited to such numbers; the end of editing snaps a value of the range to the grid
// and leaves one outside the range as typed, for whoever stores or sends it to refuse
// (rangeFault): a number the line cannot hold is never turned into another one unsaid.
class QDigitLine : public QLineEdit
{
    Q_OBJECT
public:
    QDigitLine(QWidget *parent, qint64 minimum, qint64 maximum, qint64 step, int exponent,
               int offset, int radix, const QString &prefix, const QString &suffix, bool zeroPad);

    // Adds the offset, clamps into the range and shows the number (zero-padded when set).
    void Set_Value(qint64 value);
    // The number in the text, minus the offset; text that is no number reads as 0.
    qint64 Get_Value() const;
    // True when Set_Value would show the value itself, not the end of the range next to it.
    bool Holds(qint64 value) const;
    // Padding for later Set_Value calls; the current text stays as it is.
    void Set_Zero_Pad(bool zeroPad);
    // Why the typed number cannot be held ("999 — больше 255", "не заполнено"), or empty.
    QString rangeFault() const;
    void Step_Up();
    void Step_Down();

public slots:
    void textWasChanged(const QString &text);
    void textWasEndChanged();

private:
    QString numberPart(const QString &text) const;
    QString write(qint64 stored, bool pad) const;
    qint64 read(const QString &number) const;
    bool parse(const QString &number, qint64 *value) const;
    void showNumber(const QString &number);

    qint64 m_minimum;
    qint64 m_maximum;
    qint64 m_displayWidth;
    qint64 m_step;
    int m_digits; // integer mode: the exponent; fraction mode: digits after the point
    bool m_fraction;
    int m_offset;
    int m_radix;
    QString m_prefix;
    QString m_suffix;
    bool m_zeroPad;
};
