#pragma once

#include <QByteArray>
#include <QMap>
#include <QVariant>
#include <QVector>

#include <functional>

#include "params/ParamRows.h"

class QTextCodec;
class QWidget;

// How a container parameter packs its elements into one octet string, for both the monitor's
// parameter window and the configurator. All fields form one bit stream filled from the lowest
// bit of each octet upward, in element order, with no gaps; each element takes the width of its
// mask, both ways: numbers and bit sets least significant octet first; byte strings (real, text,
// address, MAC, OID) as the octets their kind gives, padded with zeros or cut to the width; a
// nested container its elements from its first bit.
//
// Values are held in the form an editor of the same kind reads at top level:
//   number, bit set  qulonglong (a field of exactly four octets is a signed 32-bit number)
//   real             double from the field's octets (least significant first)
//   text             QByteArray: the octets up to the first zero (8-bit text in the type's codec)
//   address          qulonglong: the 32-bit number, first octet most significant
//   MAC              QByteArray: the octets
//   OID              QString: dotted text
namespace ContainerLayout {

enum class Kind { Number, BitSet, Real, Text, Address, Mac, Oid, Container, Other };
Kind kindOf(int type);

// The bit length of a mask (0 for 0).
int width(quint64 mask);

struct Value
{
    quint64 key = 0;
    QVariant value;
};

// The value of a field (its octets least significant first, the last one holding the remaining
// bits) as stored for an element of `kind`; an invalid QVariant when the
// field holds nothing of that kind (empty field, undecodable OID, a kind without a value).
QVariant readField(Kind kind, const QByteArray &field);

// The octets written for an element of `kind` holding `value` (any of the forms above; for a
// text also a QString, encoded with `codec`; for an address also dotted text; for a MAC also
// the "hh:hh:hh:hh:hh:hh" text). Numbers and bit sets are cut or zero-padded to the width.
QByteArray fieldOctets(Kind kind, const QVariant &value, int widthBits, QTextCodec *codec);

// The values of the elements of the container row `key` of `p` found in `octets`. Reading stops
// at the first missing element number and at the first element whose field the octets do not
// hold whole; octets beyond the elements are ignored. `table` names the container: 0 the
// parameter itself, k its element k (then `octets` is that element's field).
QVector<Value> decode(const QByteArray &octets, const OIDPrototipe &p, quint64 key,
                      quint32 table = 0);

// The octets of the container row `key` of `p`: each element's value is asked of `valueOf`
// (with the element's row and widget key); missing element numbers are skipped. A number or bit
// set without a value (an invalid QVariant) is written as 0, so the fields after it keep their
// places.
using ValueOf = std::function<QVariant(const ParamRows::Row &row, quint64 key)>;
// `bits`, when given, receives the number of bits the fields take (the last octet may be part
// filled).
QByteArray encode(const OIDPrototipe &p, quint64 key, const ValueOf &valueOf, QTextCodec *codec,
                  quint32 table = 0, int *bits = nullptr);

// The value keys of the bit group under `key` whose boxes are checked, ORed, and all its keys.
quint64 checkedBits(const QMap<quint64, QWidget *> &widgets, const ParamRows::Row &row,
                    quint64 key);
quint64 allBits(const ParamRows::Row &row);

// What the editor of the element row `key` in `widgets` shows, in the form `encode` takes: a
// number as `number` reads it (each program reads its number editors its own way), a bit set
// from its boxes as written with the parameter's `flag`, a real from its spin box, texts from
// their line; an invalid QVariant for anything else.
using NumberOf = std::function<QVariant(QWidget *editor, const ParamRows::Row &row)>;
QVariant shownValue(const QMap<quint64, QWidget *> &widgets, const ParamRows::Row &row,
                    quint64 key, quint8 flag, const NumberOf &number);

// The codec of a station type's codec name; Windows-1251 when no codec answers to it.
QTextCodec *codecFor(const QByteArray &name);

} // namespace ContainerLayout
