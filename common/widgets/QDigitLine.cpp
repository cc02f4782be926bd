#include "widgets/QDigitLine.h"

#include "text/TypedValue.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <limits>

namespace {

using Wide = __int128;

qint64 saturate(Wide v)
{
    if (v > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (v < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

// Digits of a magnitude in the radix, letters in upper case; "0" for zero.
QString digitsOf(quint64 v, int radix)
{
    static const char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString out;
    do {
        out.prepend(QLatin1Char(symbols[v % quint64(radix)]));
        v /= quint64(radix);
    } while (v != 0);
    return out;
}

int digitCount(quint64 v, int radix)
{
    int n = 0;
    for (; v != 0; v /= quint64(radix))
        ++n;
    return n;
}

int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return 99;
}

// A signed number in the radix: an optional sign and at least one digit. `drop` trailing
// digits are cut off first (division by radix^drop toward zero).
bool parseSigned(const QString &text, int radix, int drop, qint64 *out)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    const int end = text.size();
    if (i == end)
        return false;
    Wide v = 0;
    for (int k = i; k < end; ++k) {
        const int d = digitValue(text.at(k));
        if (d >= radix)
            return false;
        if (k < end - drop) {
            v = v * radix + d;
            if (v > Wide(std::numeric_limits<qint64>::max()) + 1)
                return false;
        }
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<qint64>::max())
        return false;
    *out = qint64(v);
    return true;
}

// The line's pattern, plus one case for fraction mode: a point typed next to the existing
// point (as in "12" + "." when the line already shows "12.0") is let through so that
// textWasChanged can make it the start of the fraction. Refusing it would turn the next digits
// into whole digits: "12.3" typed would become 123.0.
class DigitValidator : public QRegularExpressionValidator
{
public:
    DigitValidator(const QRegularExpression &pattern, const QString &prefix, const QString &suffix,
                   QObject *parent)
        : QRegularExpressionValidator(pattern, parent), m_prefix(prefix), m_suffix(suffix)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        const State state = QRegularExpressionValidator::validate(input, pos);
        if (state != Invalid)
            return state;
        QString number = input;
        if (!m_prefix.isEmpty() && number.startsWith(m_prefix))
            number.remove(0, m_prefix.size());
        if (!m_suffix.isEmpty() && number.endsWith(m_suffix))
            number.chop(m_suffix.size());
        const int pair = number.indexOf(QStringLiteral(".."));
        if (pair < 0 || number.count(QLatin1Char('.')) != 2)
            return Invalid;
        QString collapsed = m_prefix + number.left(pair + 1) + m_suffix;
        int collapsedPos = qMin(pos, collapsed.size());
        return QRegularExpressionValidator::validate(collapsed, collapsedPos) == Invalid
                   ? Invalid
                   : Intermediate;
    }

private:
    QString m_prefix;
    QString m_suffix;
};

} // namespace

QDigitLine::QDigitLine(QWidget *parent, qint64 minimum, qint64 maximum, qint64 step, int exponent,
                       int offset, int radix, const QString &prefix, const QString &suffix,
                       bool zeroPad)
    : QLineEdit(parent), m_minimum(saturate(Wide(minimum) + offset)),
      m_maximum(saturate(Wide(maximum) + offset)), m_step(step > 0 ? step : 1), m_offset(offset),
      m_radix(radix >= 2 && radix <= 36 ? radix : 10), m_prefix(prefix), m_suffix(suffix),
      m_zeroPad(zeroPad)
{
    // No 64-bit number has more than 64 digits in any radix; larger exponents mean nothing.
    exponent = qBound(-64, exponent, 64);
    m_fraction = exponent < 0;
    m_digits = m_fraction ? -exponent : exponent;

    m_displayWidth = (m_maximum < 0 ? 1 : 0) + digitsOf(magnitude(m_maximum), m_radix).size() +
                     (m_fraction ? 1 : 0);
    const int n =
        qMax(digitCount(magnitude(m_maximum), m_radix), digitCount(magnitude(m_minimum), m_radix));

    QString digitClass;
    if (m_radix <= 10) {
        digitClass = QStringLiteral("[0-%1]").arg(m_radix - 1);
    } else {
        // Written numbers use upper-case letters; lower case is taken as typed and written
        // back in upper case when editing ends.
        const QChar last(char16_t('A' + m_radix - 11));
        digitClass = QStringLiteral("[0-9A-%1a-%2]").arg(last).arg(last.toLower());
    }
    // Prefix and suffix are matched as the literal texts they are shown as.
    QString pattern = QRegularExpression::escape(m_prefix) + QStringLiteral("\\-{0,1}");
    if (m_fraction) {
        // At least one digit before the point, so that a number below 1 ("0.05") stays
        // editable also when the range has no more digits than the fraction; room for the zero
        // that textWasChanged puts before a point typed first; and the point itself may be
        // missing for a moment, so that digits typed over the number before a suffix are
        // taken (textWasChanged adds the point at once).
        pattern += QStringLiteral("0{0,1}%1{0,%2}(?:\\.%1{0,%3}){0,1}")
                       .arg(digitClass)
                       .arg(qMax(n - m_digits, 1))
                       .arg(m_digits);
    } else {
        // The written number carries the exponent's zeros too.
        pattern += QStringLiteral("%1{0,%2}").arg(digitClass).arg(n + m_digits);
    }
    pattern += QRegularExpression::escape(m_suffix);
    const QRegularExpression expression(pattern);
    setValidator(m_fraction ? new DigitValidator(expression, m_prefix, m_suffix, this)
                            : new QRegularExpressionValidator(expression, this));

    connect(this, &QLineEdit::textChanged, this, &QDigitLine::textWasChanged);
    connect(this, &QLineEdit::editingFinished, this, &QDigitLine::textWasEndChanged);

    // The grid point closest to zero that is not above zero, kept inside the range.
    qint64 initial = m_minimum;
    if (m_minimum < 0) {
        initial = saturate(Wide(m_minimum) + (-Wide(m_minimum)) / m_step * m_step);
        if (initial > m_maximum && m_maximum >= m_minimum)
            initial = saturate(Wide(m_minimum) + (Wide(m_maximum) - m_minimum) / m_step * m_step);
    }
    showNumber(write(initial, false));
}

void QDigitLine::Set_Value(qint64 value)
{
    Wide stored = Wide(value) + m_offset;
    if (stored > m_maximum)
        stored = m_maximum;
    if (stored < m_minimum)
        stored = m_minimum;
    showNumber(write(qint64(stored), m_zeroPad));
}

bool QDigitLine::Holds(qint64 value) const
{
    const Wide stored = Wide(value) + m_offset;
    return stored >= m_minimum && stored <= m_maximum;
}

qint64 QDigitLine::Get_Value() const
{
    return saturate(Wide(read(numberPart(text()))) - m_offset);
}

QString QDigitLine::rangeFault() const
{
    using TypedValue::Number;
    const QString number = numberPart(text());
    if (number.trimmed().isEmpty())
        return TypedValue::numberFault(Number::Empty, number);
    qint64 value = 0;
    if (!parse(number, &value))
        return TypedValue::numberFault(Number::NotNumber, number);
    if (value < m_minimum)
        return TypedValue::numberFault(Number::Below, number, write(m_minimum, false));
    if (value > m_maximum)
        return TypedValue::numberFault(Number::Above, number, write(m_maximum, false));
    return QString();
}

void QDigitLine::Set_Zero_Pad(bool zeroPad)
{
    m_zeroPad = zeroPad;
}

void QDigitLine::Step_Up()
{
    Set_Value(saturate(Wide(Get_Value()) + m_step));
}

void QDigitLine::Step_Down()
{
    Set_Value(saturate(Wide(Get_Value()) - m_step));
}

void QDigitLine::textWasChanged(const QString &text)
{
    QString number = numberPart(text);
    // Where the cursor stands within the number, so that it keeps its place among the digits.
    const int numberStart = !m_prefix.isEmpty() && text.startsWith(m_prefix) ? m_prefix.size() : 0;
    int cursor = qBound(0, cursorPosition() - numberStart, number.size());
    if (m_fraction) {
        // A point typed next to the existing one starts the fraction there.
        const int pair = number.indexOf(QStringLiteral(".."));
        if (pair >= 0) {
            number.truncate(pair + 1);
            cursor = qMin(cursor, number.size());
        }
        int point = number.indexOf(QLatin1Char('.'));
        if (point < 0) {
            point = number.size();
            number += QStringLiteral(".0");
        }
        if (point == 0) {
            number.prepend(QLatin1Char('0'));
            ++cursor;
        }
    }
    const QString shown = m_prefix + number + m_suffix;
    if (shown != text) {
        setText(shown);
        setCursorPosition(m_prefix.size() + cursor);
    }
}

void QDigitLine::textWasEndChanged()
{
    const QString number = numberPart(text());
    const qint64 r = read(number);
    // A number outside the range stays the one typed, only written in full: the store or the
    // write refuses it by name (rangeFault) rather than take the end of the range unsaid.
    qint64 s = r;
    if (r >= m_minimum && r <= m_maximum)
        s = saturate(Wide(m_minimum) + (Wide(r) - m_minimum) / m_step * m_step);
    // Showing the canonical form also completes the fraction digits, pads to the width,
    // restores the exponent's zeros and turns an empty field into its number.
    const QString canonical = write(s, m_zeroPad);
    if (canonical != number)
        showNumber(canonical);
}

// The text without prefix and suffix. Only the ends are cut: a prefix or suffix that is also
// a digit of the radix must not take digits out of the number.
QString QDigitLine::numberPart(const QString &text) const
{
    QString body = text;
    const bool prefixFirst = m_prefix.size() > m_suffix.size();
    for (int pass = 0; pass < 2; ++pass) {
        if ((pass == 0) == prefixFirst) {
            if (!m_prefix.isEmpty() && body.startsWith(m_prefix))
                body.remove(0, m_prefix.size());
        } else {
            if (!m_suffix.isEmpty() && body.endsWith(m_suffix))
                body.chop(m_suffix.size());
        }
    }
    return body;
}

QString QDigitLine::write(qint64 stored, bool pad) const
{
    const bool negative = stored < 0;
    QString body = digitsOf(magnitude(stored), m_radix);
    if (m_fraction) {
        // A number with no more digits than the fraction gets a zero before the point.
        while (body.size() <= m_digits)
            body.prepend(QLatin1Char('0'));
        body.insert(body.size() - m_digits, QLatin1Char('.'));
    } else if (stored != 0) {
        body += QString(m_digits, QLatin1Char('0'));
    }
    // Zeros go after the minus sign, which counts toward the width.
    if (pad)
        while (body.size() + (negative ? 1 : 0) < m_displayWidth)
            body.prepend(QLatin1Char('0'));
    return negative ? QLatin1Char('-') + body : body;
}

// The stored number a written number stands for; text that is no number reads as 0.
qint64 QDigitLine::read(const QString &number) const
{
    qint64 value = 0;
    return parse(number, &value) ? value : 0;
}

bool QDigitLine::parse(const QString &number, qint64 *value) const
{
    if (!m_fraction)
        return parseSigned(number, m_radix, m_digits, value);
    const int point = number.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? number : number.left(point);
    QString fraction = point < 0 ? QString() : number.mid(point + 1);
    fraction = fraction.leftJustified(m_digits, QLatin1Char('0'), true);
    return parseSigned(whole + fraction, m_radix, 0, value);
}

void QDigitLine::showNumber(const QString &number)
{
    setText(m_prefix + number + m_suffix);
}
