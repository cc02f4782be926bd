#include "text/TypedValue.h"

#include <QStringList>

namespace TypedValue {
namespace {

struct Layout
{
    QChar separator;
    int base;
    QVector<quint32> bounds;
    QVector<int> widths; // digits a group may have
};

Layout layoutOf(Shape shape)
{
    switch (shape) {
    case Shape::ShortAddress:
        return {QLatin1Char('.'), 10, {255, 255, 65535}, {3, 3, 5}};
    case Shape::Mac:
        return {QLatin1Char(':'), 16, {255, 255, 255, 255, 255, 255}, {2, 2, 2, 2, 2, 2}};
    case Shape::Address:
        break;
    }
    return {QLatin1Char('.'), 10, {255, 255, 255, 255}, {3, 3, 3, 3}};
}

int digitOf(QChar c, int base)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString quotedGroup(const QString &group)
{
    return QStringLiteral("«") + group + QStringLiteral("»");
}

QString written(quint32 value, int base)
{
    return QString::number(value, base).toUpper();
}

// Why one group cannot be held, or empty; its value in `value`.
QString groupFault(const QString &raw, int ordinal, const Layout &layout, int index,
                   bool maskBlanks, quint32 *value)
{
    const QString group = maskBlanks ? raw.trimmed() : raw;
    if (group.isEmpty())
        return QStringLiteral("группа %1 не заполнена").arg(ordinal);
    quint64 v = 0;
    for (const QChar c : group) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-'))
            return quotedGroup(group) + QStringLiteral(" — знак перед числом не допускается");
        if (c.isSpace())
            return quotedGroup(group) + QStringLiteral(" — пробел в числе");
        const int d = digitOf(c, layout.base);
        if (d < 0)
            return quotedGroup(group) + QStringLiteral(" — не число");
        // Past any bound long before it could overflow; the width below names it.
        if (v <= 0xFFFFFFFFull)
            v = v * quint64(layout.base) + quint64(d);
    }
    if (group.size() > layout.widths.at(index))
        return quotedGroup(group) + QStringLiteral(" — больше %1 цифр").arg(layout.widths.at(index));
    if (v > layout.bounds.at(index))
        return group + QStringLiteral(" — больше ") + written(layout.bounds.at(index), layout.base);
    *value = quint32(v);
    return QString();
}

} // namespace

Reading read(const QString &shown, Shape shape, bool maskBlanks)
{
    const Layout layout = layoutOf(shape);
    const QString text = shown.trimmed();
    Reading reading;
    if (text.isEmpty()) {
        reading.fault = QStringLiteral("не заполнено");
        return reading;
    }
    const QStringList groups = text.split(layout.separator);
    if (groups.size() != layout.bounds.size()) {
        reading.fault = QStringLiteral("групп: %1, нужно %2")
                            .arg(groups.size())
                            .arg(layout.bounds.size());
        return reading;
    }
    for (int i = 0; i < groups.size(); ++i) {
        quint32 value = 0;
        reading.fault = groupFault(groups.at(i), i + 1, layout, i, maskBlanks, &value);
        if (!reading.fault.isEmpty()) {
            reading.groups.clear();
            return reading;
        }
        reading.groups << value;
    }
    return reading;
}

Reading readNumber(const QString &shown, quint32 maximum)
{
    const Layout layout{QLatin1Char('.'), 10, {maximum}, {QString::number(maximum).size()}};
    Reading reading;
    quint32 value = 0;
    const QString text = shown.trimmed();
    reading.fault = text.isEmpty() ? QStringLiteral("не заполнено")
                                   : groupFault(text, 1, layout, 0, false, &value);
    if (reading.ok())
        reading.groups << value;
    return reading;
}

quint32 stationWord(const Reading &reading)
{
    quint32 word = 0;
    for (int i = 0; i < 4 && i < reading.groups.size(); ++i)
        word |= (reading.groups.at(i) & 0xFF) << (8 * i);
    return word;
}

QString numberFault(Number state, const QString &shown, const QString &bound)
{
    switch (state) {
    case Number::Empty:
        return QStringLiteral("не заполнено");
    case Number::NotNumber:
        return quotedGroup(shown) + QStringLiteral(" — не число");
    case Number::Below:
        return shown + QStringLiteral(" — меньше ") + bound;
    case Number::Above:
        return shown + QStringLiteral(" — больше ") + bound;
    case Number::Held:
        break;
    }
    return QString();
}

QString named(const QString &field, const QString &fault)
{
    return field + QStringLiteral(": ") + fault;
}

} // namespace TypedValue
