#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class ProSNMP;
class QTextCodec;

// How a parameter's value, as a program read it off its editor, becomes the value of one
// variable binding of a SetRequest: the typed setter of its type code and the form of the value
// that setter takes. The configurator (all marked parameters in one request) and the monitor's
// parameter window (one parameter per request) write the same way; the few type codes that only
// one of them serves are told apart by `Program`.
namespace VarbindValue {

enum class Program {
    Configurator,    // also 64 and 66 as INTEGER
    ParameterWindow, // also 49 as UInteger32 and 48, 50, 51 as NULL
};

enum class Outcome {
    Set,  // the value went into the message
    Null, // the type code carries no value: the binding goes out as NULL
    Stop, // the program writes no parameter of this type code: the write ends unsent
};

Outcome outcomeOf(int type, Program program);

struct Options
{
    Program program = Program::Configurator;
    QTextCodec *codec = nullptr; // the station type's, for type 3 (Windows-1251 when null)
    int textLength = 0;          // the length a type-3 text is padded to with zero characters
};

// Puts `value` for a parameter of type code `type` into `message` at binding `index`. The value
// forms each type code takes:
//   1, 64                 a number, its low 32 bits as a signed number
//   6, 7, 8               a number, its low 32 bits
//   9, 15                 a number (64 bits)
//   66                    a number, its low 32 bits as a signed number
//   13, 17, 18, 19, 21    the bit set as written (bitSetWritten); 13, 17, 18, 19 its low 32 bits
//   20                    the bit set, 64 bits
//   14                    the bit set as written; its decimal digits are sent
//   2                     a double
//   3                     the text; see paddedText
//   4                     the container's octets, all of them (zeros included)
//   11, 33 to 38          the container's octets
//   5                     dotted text (addressNumber) or the 32-bit number
//   49                    dotted text (shortAddressNumber) or the 32-bit number
//   10                    dotted text
//   12                    "hh:hh:hh:hh:hh:hh" text (macOctets) or the octets
// A number may be given as any integer QVariant or as decimal text (no number reads as 0).
Outcome put(ProSNMP &message, int index, int type, const QVariant &value, const Options &options);

// Takes the value at `index` out of the map of type code `type` again.
void remove(ProSNMP &message, int index, int type);

// What an event row says was written: `value` (any form `put` takes) as the binding carries it.
// Numbers and bit sets in decimal (1, 64, 66 signed; the bit sets of 13 and 17 to 19 their low 32
// bits, unsigned), a real in its shortest decimal form, the octets of a container (4, 11, 33 to
// 38) in hex after "0x", all of them, a MAC as "HH:HH:HH:HH:HH:HH", texts, OIDs and addresses as
// given (an address given as its number in decimal); empty for a binding without a value.
QString loggedText(int type, const QVariant &value);

// What a reply's binding at `index` holds, read the way both programs compare and show it:
// the octets of a container (4 in the 8-bit text, 11, 33 to 38; empty for other type codes), and
// the bits of a bit set (13 as its 32 bits, 17 to 21 as the whole number; 14, whose digits no
// box reads, and other type codes give none).
QByteArray replyOctets(ProSNMP &reply, int type, int index);
quint64 replyBits(ProSNMP &reply, int type, int index);

// Dotted text as an IPv4 number, first field most significant; fields that are no number, and
// missing fields, read as 0; each field gives its low 8 bits.
quint32 addressNumber(const QString &text);
// The three-field form: (f0 << 24) | (f1 << 16) | f2, the fields not cut.
quint32 shortAddressNumber(const QString &text);
// Six fields split at ":" read as hexadecimal numbers, the low 8 bits of each; missing fields 0.
QByteArray macOctets(const QString &text);
// The bit set a station is sent for the bits `checked` (the OR of the keys of the checked
// boxes): a parameter of flag 0 holds the complement of what its boxes show, within its key.
quint64 bitSetWritten(quint64 checked, quint8 flag, quint64 key);
// A type-3 text as sent: encoded with `codec`, the octets up to the first zero, padded with zero
// octets to `length`, as the text the message's octet-string encoder gives back those octets for.
QString paddedText(const QString &text, QTextCodec *codec, int length);

} // namespace VarbindValue
