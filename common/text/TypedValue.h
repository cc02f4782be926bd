#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// What an operator typed into a field that holds an address, a MAC or a bounded number, judged
// before the value is stored or sent. A value is taken only when it is exactly what the field
// shows; anything else is refused with a line that names the group at fault, never cut to fit.
// Reading stored data keeps its own forgiving rules (StationAddress::fromText); this is for
// what a person typed, pasted or a file or template gives to a field.
namespace TypedValue {

// How a field's groups are written and bounded.
enum class Shape {
    Address,      // four decimal groups 0..255 joined by "."
    ShortAddress, // three decimal groups 0..255, 0..255, 0..65535 joined by "."
    Mac,          // six hexadecimal groups 00..FF joined by ":"
};

struct Reading
{
    QVector<quint32> groups; // the groups' values, when the text is whole
    QString fault;           // why it is not: "878 — больше 255"; empty when it is whole
    bool ok() const { return fault.isEmpty(); }
};

// Reads a field's text as it shows it: an input mask's blanks at the ends of a group are no part
// of it; a group that is empty, holds a blank between its digits, a sign, a letter (a hex digit
// in a MAC aside), more digits than the field gives it, or a number above its bound is refused;
// so is a text of more or fewer groups than the shape has. Blanks around the whole text are
// ignored. A text that was pasted or read from a file, not shown in a masked field, has no
// blanks of a mask: `maskBlanks` false refuses a blank anywhere inside it.
Reading read(const QString &shown, Shape shape, bool maskBlanks = true);

// One decimal number 0..`maximum` typed into a plain field (a port, an identifier), read by the
// same rules as a group: "70000 — больше 65535", "«5a» — не число", "не заполнено".
Reading readNumber(const QString &shown, quint32 maximum);

// The address word as the map tables hold it (the first group in the lowest byte); only for a
// whole reading of Shape::Address.
quint32 stationWord(const Reading &reading);

// A bounded number as typed, against its range.
enum class Number { Held, Empty, NotNumber, Below, Above };
// Why the number typed as `shown` cannot be held, `bound` the written form of the bound it
// passes: "999 — больше 255", "-5 — меньше 0", "не заполнено"; empty for Number::Held.
QString numberFault(Number state, const QString &shown, const QString &bound = QString());

// A refusal as boxes and status lines show it: "IP: 878 — больше 255".
QString named(const QString &field, const QString &fault);

} // namespace TypedValue
