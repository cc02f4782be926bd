#include "SimValue.h"

#include "BerReader.h"
#include "BerWriter.h"

#include <QHostAddress>
#include <QLocale>
#include <QTextCodec>

#include <cmath>
#include <cstring>

namespace stationsim {

namespace {

struct SyntaxInfo
{
    SimValue::Kind kind;
    const char *name;  // the name text() and syntaxName() give
    const char *alias; // a further accepted name, already folded, or nullptr
    quint8 tag;
};

const SyntaxInfo kSyntaxes[] = {
    {SimValue::Kind::Integer, "INTEGER", "integer32", ber::Integer},
    {SimValue::Kind::OctetString, "OctetString", "string", ber::OctetString},
    {SimValue::Kind::Null, "NULL", nullptr, ber::Null},
    {SimValue::Kind::ObjectId, "OID", "objectidentifier", ber::ObjectId},
    {SimValue::Kind::Real, "REAL", nullptr, ber::Real},
    {SimValue::Kind::IpAddress, "IpAddress", nullptr, ber::IpAddress},
    {SimValue::Kind::Counter32, "Counter32", nullptr, ber::Counter32},
    {SimValue::Kind::Gauge32, "Gauge32", "unsigned32", ber::Gauge32},
    {SimValue::Kind::TimeTicks, "TimeTicks", nullptr, ber::TimeTicks},
    {SimValue::Kind::Opaque, "Opaque", nullptr, ber::Opaque},
    {SimValue::Kind::OpaqueFloat, "OpaqueFloat", nullptr, ber::Opaque},
    {SimValue::Kind::Counter64, "Counter64", nullptr, ber::Counter64},
    {SimValue::Kind::UInteger32, "UInteger32", nullptr, ber::UInteger32},
    {SimValue::Kind::NoSuchObject, "noSuchObject", nullptr, ber::NoSuchObject},
    {SimValue::Kind::NoSuchInstance, "noSuchInstance", nullptr, ber::NoSuchInstance},
    {SimValue::Kind::EndOfMibView, "endOfMibView", nullptr, ber::EndOfMibView},
    {SimValue::Kind::Raw, "raw", nullptr, 0},
};

const SyntaxInfo &infoOf(SimValue::Kind kind)
{
    for (const SyntaxInfo &s : kSyntaxes)
        if (s.kind == kind)
            return s;
    return kSyntaxes[0];
}

QString fold(const QString &name)
{
    QString out;
    for (const QChar c : name)
        if (c != ' ' && c != '_' && c != '-')
            out.append(c.toLower());
    return out;
}

// Station texts travel in the 8-bit code page the suite reads them with.
QTextCodec *stationCodec()
{
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

bool parseHex(QString text, QByteArray &out)
{
    text.remove(' ');
    if (text.size() % 2)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= 'a' && c.toLower() <= 'f'))
            return false;
    out = QByteArray::fromHex(text.toLatin1());
    return true;
}

bool parseUnsigned(const QString &input, quint64 max, quint64 &value)
{
    const QString text = input.trimmed();
    bool ok = false;
    quint64 v = 0;
    if (text.startsWith("0x", Qt::CaseInsensitive))
        v = text.mid(2).toULongLong(&ok, 16);
    else if (!text.isEmpty() && text[0].isDigit())
        v = text.toULongLong(&ok, 10);
    if (!ok || v > max)
        return false;
    value = v;
    return true;
}

bool parseInteger(const QString &input, qint32 &value)
{
    const QString text = input.trimmed();
    if (text.startsWith("0x", Qt::CaseInsensitive)) {
        // Hex gives the 32-bit pattern, so a fault mask can be written as it looks.
        quint64 v = 0;
        if (!parseUnsigned(text, 0xFFFFFFFFull, v))
            return false;
        value = static_cast<qint32>(static_cast<quint32>(v));
        return true;
    }
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<qint32>(v);
    return true;
}

bool parseDouble(const QString &input, double &value)
{
    const QString text = input.trimmed().toLower();
    if (text == "inf" || text == "+inf") {
        value = INFINITY;
        return true;
    }
    if (text == "-inf") {
        value = -INFINITY;
        return true;
    }
    if (text == "nan") {
        value = NAN;
        return true;
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// Reads the X.690 REAL forms; false when the content is none of them.
bool decodeReal(const QByteArray &content, double &value)
{
    const auto *b = reinterpret_cast<const uchar *>(content.constData());
    const int n = content.size();
    if (n == 0) {
        value = 0.0;
        return true;
    }
    const uchar c = b[0];
    if ((c & 0xC0) == 0x40) {
        if (n != 1)
            return false;
        switch (c) {
        case 0x40:
            value = INFINITY;
            return true;
        case 0x41:
            value = -INFINITY;
            return true;
        case 0x42:
            value = NAN;
            return true;
        case 0x43:
            value = -0.0;
            return true;
        default:
            return false;
        }
    }
    if ((c & 0x80) == 0) {
        bool ok = false;
        value = QString::fromLatin1(content.mid(1)).trimmed().toDouble(&ok);
        return ok;
    }
    const int baseBits = (c >> 4) & 3;
    if (baseBits == 3)
        return false;
    const int base = baseBits == 0 ? 2 : (baseBits == 1 ? 8 : 16);
    const int scale = (c >> 2) & 3;
    int pos = 1;
    int expLen = (c & 3) + 1;
    if ((c & 3) == 3) {
        if (n < 2)
            return false;
        expLen = b[1];
        pos = 2;
    }
    if (expLen < 1 || expLen > 4 || n - pos < expLen)
        return false;
    QByteArray expOctets = content.mid(pos, expLen);
    qint32 exponent = 0;
    if (!BerReader::toInteger(expOctets, exponent))
        return false;
    pos += expLen;
    if (n - pos > 8)
        return false;
    quint64 mantissa = 0;
    for (int i = pos; i < n; ++i)
        mantissa = (mantissa << 8) | b[i];
    double v = std::ldexp(static_cast<double>(mantissa), scale) * std::pow(base, exponent);
    value = (c & 0x40) ? -v : v;
    return true;
}

QString realText(double v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    if (v == 0.0 && std::signbit(v))
        return "-0";
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QByteArray opaqueFloatContent(float f)
{
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    QByteArray out("\x9F\x78\x04", 3);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((bits >> shift) & 0xFF));
    return out;
}

bool isOpaqueFloat(const QByteArray &content)
{
    return content.size() == 7 && content.startsWith(QByteArray("\x9F\x78\x04", 3));
}

QString hexText(const QByteArray &octets)
{
    return "hex:" + QString::fromLatin1(octets.toHex());
}

} // namespace

SimValue::SimValue() : m_kind(Kind::Null), m_element(ber::element(ber::Null, {})) {}

bool SimValue::kindFromName(const QString &syntax, Kind &kind)
{
    const QString folded = fold(syntax);
    for (const SyntaxInfo &s : kSyntaxes) {
        if (folded == fold(QString::fromLatin1(s.name)) || (s.alias && folded == s.alias)) {
            kind = s.kind;
            return true;
        }
    }
    return false;
}

quint8 SimValue::tagOf(Kind kind)
{
    return kind == Kind::Raw ? 0 : infoOf(kind).tag;
}

QString SimValue::nameOf(Kind kind)
{
    return QString::fromLatin1(infoOf(kind).name);
}

QString SimValue::syntaxName() const
{
    return nameOf(m_kind);
}

quint8 SimValue::tag() const
{
    return m_element.isEmpty() ? 0 : static_cast<quint8>(m_element[0]);
}

bool SimValue::parse(const QString &syntax, const QString &text, SimValue &value, QString &error)
{
    Kind kind;
    if (!kindFromName(syntax, kind)) {
        error = QString("unknown syntax \"%1\"").arg(syntax);
        return false;
    }
    const quint8 tag = infoOf(kind).tag;
    const QString trimmed = text.trimmed();
    QByteArray content;
    bool ok = true;

    if (kind == Kind::Raw) {
        QString hex = trimmed;
        if (hex.startsWith("hex:"))
            hex = hex.mid(4);
        if (!parseHex(hex, content)) {
            error = QString("raw value \"%1\" is not hex digits").arg(text);
            return false;
        }
        value.m_kind = kind;
        value.m_element = content;
        return true;
    }
    if (trimmed.startsWith("hex:")) {
        if (!parseHex(trimmed.mid(4), content)) {
            error = QString("\"%1\" is not hex digits").arg(text);
            return false;
        }
        value.m_kind = kind;
        value.m_element = ber::element(tag, content);
        return true;
    }

    switch (kind) {
    case Kind::Integer: {
        qint32 v = 0;
        ok = parseInteger(trimmed, v);
        content = ber::integerContent(v);
        break;
    }
    case Kind::OctetString: {
        // The text as given (blanks included), in the stations' code page.
        QTextCodec *codec = stationCodec();
        ok = codec->canEncode(text);
        content = codec->fromUnicode(text);
        break;
    }
    case Kind::ObjectId:
        ok = ber::oidContent(trimmed.startsWith('.') ? trimmed.mid(1) : trimmed, content);
        break;
    case Kind::Real:
    case Kind::OpaqueFloat: {
        double v = 0;
        ok = parseDouble(trimmed, v);
        content =
            kind == Kind::Real ? ber::realContent(v) : opaqueFloatContent(static_cast<float>(v));
        break;
    }
    case Kind::IpAddress: {
        bool valid = false;
        const QHostAddress address(trimmed);
        const quint32 v = address.toIPv4Address(&valid);
        ok = valid && trimmed.count('.') == 3;
        for (int shift = 24; shift >= 0; shift -= 8)
            content.append(static_cast<char>((v >> shift) & 0xFF));
        break;
    }
    case Kind::Counter32:
    case Kind::Gauge32:
    case Kind::TimeTicks:
    case Kind::UInteger32:
    case Kind::Counter64: {
        quint64 v = 0;
        ok = parseUnsigned(trimmed, kind == Kind::Counter64 ? ~0ull : 0xFFFFFFFFull, v);
        content = ber::unsignedContent(v);
        break;
    }
    case Kind::Opaque:
        ok = parseHex(trimmed, content);
        break;
    case Kind::Null:
    case Kind::NoSuchObject:
    case Kind::NoSuchInstance:
    case Kind::EndOfMibView:
        ok = trimmed.isEmpty();
        break;
    case Kind::Raw:
        break;
    }
    if (!ok) {
        error = QString("\"%1\" is not a value of %2").arg(text, nameOf(kind));
        return false;
    }
    value.m_kind = kind;
    value.m_element = ber::element(tag, content);
    return true;
}

bool SimValue::fromWire(quint8 tag, const QByteArray &content, SimValue &value)
{
    Kind kind;
    QByteArray stored = content;
    switch (tag) {
    case ber::Integer: {
        qint32 v = 0;
        if (!BerReader::toInteger(content, v))
            return false;
        kind = Kind::Integer;
        stored = ber::integerContent(v);
        break;
    }
    case ber::OctetString:
        kind = Kind::OctetString;
        break;
    case ber::Null:
        if (!content.isEmpty())
            return false;
        kind = Kind::Null;
        break;
    case ber::ObjectId: {
        QString dotted;
        if (!BerReader::toOid(content, dotted))
            return false;
        kind = Kind::ObjectId;
        break;
    }
    case ber::Real: {
        double v = 0;
        if (!decodeReal(content, v))
            return false;
        kind = Kind::Real;
        break;
    }
    case ber::IpAddress:
        if (content.size() != 4)
            return false;
        kind = Kind::IpAddress;
        break;
    case ber::Counter32:
    case ber::Gauge32:
    case ber::TimeTicks:
    case ber::UInteger32:
    case ber::Counter64: {
        quint64 v = 0;
        if (!BerReader::toUnsigned(content, tag == ber::Counter64 ? 64 : 32, v))
            return false;
        kind = tag == ber::Counter32    ? Kind::Counter32
               : tag == ber::Gauge32    ? Kind::Gauge32
               : tag == ber::TimeTicks  ? Kind::TimeTicks
               : tag == ber::UInteger32 ? Kind::UInteger32
                                        : Kind::Counter64;
        stored = ber::unsignedContent(v);
        break;
    }
    case ber::Opaque:
        kind = isOpaqueFloat(content) ? Kind::OpaqueFloat : Kind::Opaque;
        break;
    default:
        return false;
    }
    value.m_kind = kind;
    value.m_element = ber::element(tag, stored);
    return true;
}

bool SimValue::numberAs(const SimValue &value, quint8 tag, SimValue &out)
{
    const auto isUnsigned = [](quint8 t) {
        return t == ber::Counter32 || t == ber::Gauge32 || t == ber::TimeTicks ||
               t == ber::UInteger32 || t == ber::Counter64;
    };
    const quint8 from = value.tag();
    if ((from != ber::Integer && !isUnsigned(from)) || (tag != ber::Integer && !isUnsigned(tag)))
        return false;
    QByteArray content;
    {
        BerReader reader(value.m_element);
        BerElement e;
        if (!reader.next(e) || !reader.atEnd())
            return false;
        content = reader.content(e);
    }
    bool negative = false;
    quint64 magnitude = 0;
    if (from == ber::Integer) {
        qint32 v = 0;
        if (!BerReader::toInteger(content, v))
            return false;
        negative = v < 0;
        magnitude = negative ? quint64(-qint64(v)) : quint64(v);
    } else if (!BerReader::toUnsigned(content, from == ber::Counter64 ? 64 : 32, magnitude)) {
        return false;
    }
    if (tag == ber::Integer) {
        if (negative ? magnitude > quint64(1) << 31 : magnitude > 0x7FFFFFFFu)
            return false;
        const qint32 v = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
        return fromWire(tag, ber::integerContent(v), out);
    }
    if (negative || (tag != ber::Counter64 && magnitude > 0xFFFFFFFFu))
        return false;
    return fromWire(tag, ber::unsignedContent(magnitude), out);
}

QString SimValue::text() const
{
    if (m_kind == Kind::Raw)
        return QString::fromLatin1(m_element.toHex());
    // The element was built by element(), so the content follows a one- to five-octet header.
    QByteArray content;
    {
        BerReader reader(m_element);
        BerElement e;
        if (!reader.next(e) || !reader.atEnd())
            return hexText(m_element);
        content = reader.content(e);
    }
    switch (m_kind) {
    case Kind::Integer: {
        qint32 v = 0;
        return BerReader::toInteger(content, v) ? QString::number(v) : hexText(content);
    }
    case Kind::Counter32:
    case Kind::Gauge32:
    case Kind::TimeTicks:
    case Kind::UInteger32:
    case Kind::Counter64: {
        quint64 v = 0;
        return BerReader::toUnsigned(content, m_kind == Kind::Counter64 ? 64 : 32, v)
                   ? QString::number(v)
                   : hexText(content);
    }
    case Kind::OctetString: {
        if (content.startsWith("hex:"))
            return hexText(content);
        for (const char c : content)
            if (static_cast<uchar>(c) < 0x20 || c == 0x7F || c == '\x98')
                return hexText(content);
        return stationCodec()->toUnicode(content);
    }
    case Kind::ObjectId: {
        QString dotted;
        return BerReader::toOid(content, dotted) ? dotted : hexText(content);
    }
    case Kind::IpAddress:
        if (content.size() != 4)
            return hexText(content);
        return QString("%1.%2.%3.%4")
            .arg(static_cast<uchar>(content[0]))
            .arg(static_cast<uchar>(content[1]))
            .arg(static_cast<uchar>(content[2]))
            .arg(static_cast<uchar>(content[3]));
    case Kind::Real: {
        double v = 0;
        return decodeReal(content, v) ? realText(v) : hexText(content);
    }
    case Kind::OpaqueFloat: {
        if (!isOpaqueFloat(content))
            return hexText(content);
        quint32 bits = 0;
        for (int i = 3; i < 7; ++i)
            bits = (bits << 8) | static_cast<uchar>(content[i]);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return realText(static_cast<double>(f));
    }
    case Kind::Opaque:
        return QString::fromLatin1(content.toHex());
    case Kind::Null:
    case Kind::NoSuchObject:
    case Kind::NoSuchInstance:
    case Kind::EndOfMibView:
        return content.isEmpty() ? QString() : hexText(content);
    case Kind::Raw:
        break;
    }
    return hexText(content);
}

} // namespace stationsim
