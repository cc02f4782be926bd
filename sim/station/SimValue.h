#pragma once

#include <QByteArray>
#include <QString>

namespace stationsim {

// One value of a simulated station as it goes on the wire: the whole encoded element (identifier,
// length, content) and the syntax it was given in. Values are written as a syntax name and a
// text (scenario files, control commands) and read back the same way.
class SimValue
{
public:
    enum class Kind {
        Integer,
        OctetString,
        Null,
        ObjectId,
        Real,
        IpAddress,
        Counter32,
        Gauge32,
        TimeTicks,
        Opaque,
        OpaqueFloat,
        Counter64,
        UInteger32,
        NoSuchObject,
        NoSuchInstance,
        EndOfMibView,
        Raw, // the whole element as given, possibly empty (a binding without a value)
    };

    SimValue();

    // From a syntax name (case, blanks, '_' and '-' ignored: "OCTET STRING", "OctetString",
    // "Counter64", "noSuchObject", ...) and a text. Every syntax but Raw also takes "hex:" and
    // hex digits as the content octets unchecked, so that a test can send a malformed value.
    static bool parse(const QString &syntax, const QString &text, SimValue &value, QString &error);
    // A value received in a SetRequest, checked against its syntax and stored in the shortest
    // form; false when its content is not a valid value of the syntax.
    static bool fromWire(quint8 tag, const QByteArray &content, SimValue &value);
    // A number given in one of the number syntaxes (INTEGER, Counter32, Gauge32, TimeTicks,
    // UInteger32, Counter64) as the same number in the syntax of `tag`; false when either is
    // no number syntax or the number does not fit (a negative one into an unsigned syntax).
    static bool numberAs(const SimValue &value, quint8 tag, SimValue &out);

    Kind kind() const { return m_kind; }
    QString syntaxName() const;
    // The text parse() reads back into the same element.
    QString text() const;
    const QByteArray &element() const { return m_element; }
    // The identifier on the wire (0 for an empty raw value).
    quint8 tag() const;

    static bool kindFromName(const QString &syntax, Kind &kind);
    // The identifier a value of this kind goes out with (0 for Raw).
    static quint8 tagOf(Kind kind);
    static QString nameOf(Kind kind);

private:
    Kind m_kind;
    QByteArray m_element;
};

} // namespace stationsim
