#pragma once

#include "text/TypedValue.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDigitLine;
class QLineEdit;
class QWidget;

// The fields of the suite where an operator types an address, a MAC or a bounded number. Each
// is attached once where it is built, with the name its refusals carry; whoever stores or sends
// what such fields hold asks `faults` first and, when there is any, stores and sends nothing.
// A text pasted or dropped into an attached field is taken only whole (a value the field can
// hold, put in its place as it is); anything else is refused in a box that names why, where the
// field's input mask would have cut it to fit unsaid.
namespace TypedField {

// Whether a field left wholly blank holds a value: none (an optional address, 0.0.0.0), or is
// refused as not filled in.
enum class Blank { Refused, MeansNone };

void attach(QLineEdit *edit, TypedValue::Shape shape, const QString &name,
            Blank blank = Blank::Refused);
// A plain field for one decimal number 0..`maximum` (TypedValue::readNumber).
void attachNumber(QLineEdit *edit, quint32 maximum, const QString &name);
// A number line judges itself against its own range (QDigitLine::rangeFault).
void attach(QDigitLine *line, const QString &name);

// What the field shows, an input mask's blanks included: text() drops them, so "1 7" would
// read as 17.
QString shown(const QLineEdit *edit);

// The refusal of an attached field ("IP: 878 — больше 255"), or empty when it holds a value it
// can store (or is no attached field).
QString fault(const QWidget *field);
// The refusals of every attached field within `root`, `root` itself included, in the order
// the fields were made.
QStringList faults(const QWidget *root);
// The same over several roots, each field told once however many roots hold it.
QStringList faults(const QList<const QWidget *> &roots);
// Shows the refusals in one warning box over `parent`; true when there are none.
bool accepted(QWidget *parent, const QString &title, const QStringList &faults);

} // namespace TypedField
