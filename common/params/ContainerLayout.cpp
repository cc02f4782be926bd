#include "params/ContainerLayout.h"

#include "params/VarbindValue.h"

#include "platform/LegacyText.h"
#include "snmp/BerCodec.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QTextCodec>

#include <cstring>

namespace ContainerLayout {

namespace {

// Reads fields off a bit stream that fills each octet from its lowest bit upward.
class BitReader
{
public:
    BitReader(const QByteArray &octets, int bits) : m_octets(octets), m_bits(bits) {}

    int remaining() const { return m_bits - m_pos; }

    // The next `n` bits as octets, the first bit in bit 0 of the first octet; the last octet
    // holds only the remaining bits, the others cleared.
    QByteArray take(int n)
    {
        QByteArray out((n + 7) / 8, '\0');
        if (m_pos % 8 == 0 && n % 8 == 0) {
            out = m_octets.mid(m_pos / 8, n / 8);
        } else {
            for (int i = 0; i < n; ++i) {
                const int at = m_pos + i;
                if ((quint8(m_octets.at(at / 8)) >> (at % 8)) & 1)
                    out[i / 8] = char(quint8(out.at(i / 8)) | (1u << (i % 8)));
            }
        }
        m_pos += n;
        return out;
    }

private:
    const QByteArray &m_octets;
    const int m_bits;
    int m_pos = 0;
};

class BitWriter
{
public:
    // Appends the first `n` bits of `octets` (octets missing at the end count as zeros).
    void append(const QByteArray &octets, int n)
    {
        if (m_bits % 8 == 0 && n % 8 == 0 && octets.size() >= n / 8) {
            m_out.append(octets.constData(), n / 8);
            m_bits += n;
            return;
        }
        for (int i = 0; i < n; ++i, ++m_bits) {
            if (m_bits % 8 == 0)
                m_out.append('\0');
            const bool bit = i / 8 < octets.size() && ((quint8(octets.at(i / 8)) >> (i % 8)) & 1);
            if (bit)
                m_out[m_bits / 8] = char(quint8(m_out.at(m_bits / 8)) | (1u << (m_bits % 8)));
        }
    }

    const QByteArray &octets() const { return m_out; }
    int bits() const { return m_bits; }

private:
    QByteArray m_out;
    int m_bits = 0;
};

bool isString(const QVariant &v)
{
    return v.userType() == QMetaType::QString;
}

// The value least significant octet first, exactly `count` octets, the last cut to `lastBits`
// bits (0: whole).
QByteArray littleEndian(quint64 v, int count, int lastBits)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char(i < 8 ? (v >> (8 * i)) & 0xFF : 0));
    if (lastBits != 0 && !out.isEmpty())
        out[out.size() - 1] = char(quint8(out.back()) & (0xFFu >> (8 - lastBits)));
    return out;
}

// The object identifier's contents octets, read through the SNMP codec: the field becomes the
// content of an OID element.
QVariant oidText(const QByteArray &content)
{
    QByteArray element = BerCodec::Encode_Opaque(content);
    element[0] = char(BerCodec::TagOid);
    QByteArray rest;
    QString text;
    if (BerCodec::Decode_Oid(element, rest, text) != BerCodec::Ok)
        return QVariant();
    return text;
}

QByteArray oidContent(const QString &text)
{
    QByteArray element = BerCodec::Encode_Oid(text);
    element[0] = char(0x44); // an Opaque element with the same header gives back the content
    QByteArray rest;
    QByteArray content;
    BerCodec::Decode_Opaque(element, rest, content);
    return content;
}

bool decodeElements(BitReader &reader, const OIDPrototipe &p, const QSet<qint64> &keys,
                    quint64 containerKey, quint32 t, QVector<Value> &out)
{
    for (quint32 k = 16 * t + 1; k <= 16 * t + ParamRows::ElementsPerLevel; ++k) {
        if (k > ParamRows::HighestElement || !keys.contains(qint64(k)))
            return true;
        const ParamRows::Row row = ParamRows::Row::element(p, k);
        const int w = width(row.key());
        if (reader.remaining() < w)
            return false; // the octets end inside this element: nothing after it is stored
        const QByteArray field = reader.take(w);
        const quint64 key = ParamRows::elementKey(containerKey, k);
        const Kind kind = kindOf(row.type());
        if (kind == Kind::Container) {
            BitReader inner(field, w);
            decodeElements(inner, p, keys, key, k, out);
            continue;
        }
        const QVariant value = readField(kind, field);
        if (value.isValid())
            out.append({key, value});
    }
    return true;
}

void encodeElements(BitWriter &writer, const OIDPrototipe &p, const QSet<qint64> &keys,
                    quint64 containerKey, quint32 t, const ValueOf &valueOf, QTextCodec *codec)
{
    for (quint32 k = 16 * t + 1; k <= 16 * t + ParamRows::ElementsPerLevel; ++k) {
        if (k > ParamRows::HighestElement)
            return;
        if (!keys.contains(qint64(k)))
            continue;
        const ParamRows::Row row = ParamRows::Row::element(p, k);
        const int w = width(row.key());
        const quint64 key = ParamRows::elementKey(containerKey, k);
        const Kind kind = kindOf(row.type());
        if (kind == Kind::Container) {
            BitWriter inner;
            encodeElements(inner, p, keys, key, k, valueOf, codec);
            writer.append(inner.octets(), w);
            continue;
        }
        // Every field takes exactly its width, padded with zeros or cut, so a shorter text, a
        // real 0.0 or an element without a value never moves the fields after it.
        writer.append(fieldOctets(kind, valueOf(row, key), w, codec), w);
    }
}

} // namespace

Kind kindOf(int type)
{
    if (ParamRows::isContainer(type))
        return Kind::Container;
    if (ParamRows::isBitGroup(type))
        return Kind::BitSet;
    if (ParamRows::isChoiceNumber(type) || type == 64 || type == 66)
        return Kind::Number;
    switch (type) {
    case 2:
        return Kind::Real;
    case 3:
        return Kind::Text;
    case 5:
        return Kind::Address;
    case 10:
        return Kind::Oid;
    case 12:
        return Kind::Mac;
    default:
        return Kind::Other;
    }
}

int width(quint64 mask)
{
    int w = 0;
    while (mask != 0) {
        ++w;
        mask >>= 1;
    }
    return w;
}

QVariant readField(Kind kind, const QByteArray &field)
{
    if (field.isEmpty())
        return QVariant();
    switch (kind) {
    case Kind::Number:
    case Kind::BitSet: {
        quint64 v = 0;
        for (int i = 0; i < field.size() && i < 8; ++i)
            v |= quint64(quint8(field.at(i))) << (8 * i);
        if (field.size() == 4)
            v = quint64(qint64(qint32(quint32(v))));
        return QVariant::fromValue<qulonglong>(v);
    }
    case Kind::Real: {
        quint64 bits = 0;
        for (int i = 0; i < field.size() && i < 8; ++i)
            bits |= quint64(quint8(field.at(i))) << (8 * i);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case Kind::Text: {
        const int end = field.indexOf('\0');
        return end < 0 ? field : field.left(end);
    }
    case Kind::Address: {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | (i < field.size() ? quint8(field.at(i)) : 0u);
        return QVariant::fromValue<qulonglong>(v);
    }
    case Kind::Mac:
        return field;
    case Kind::Oid:
        return oidText(field);
    case Kind::Container:
    case Kind::Other:
        break;
    }
    return QVariant();
}

QByteArray fieldOctets(Kind kind, const QVariant &value, int widthBits, QTextCodec *codec)
{
    switch (kind) {
    case Kind::Number:
    case Kind::BitSet: {
        bool ok = false;
        quint64 v = isString(value) ? value.toString().toULongLong(&ok) : value.toULongLong(&ok);
        if (!ok)
            v = 0;
        return littleEndian(v, (widthBits + 7) / 8, widthBits % 8);
    }
    case Kind::Real: {
        const double d = value.toDouble();
        if (d == 0.0)
            return QByteArray(1, '\0');
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return littleEndian(bits, 8, 0);
    }
    case Kind::Text:
        if (isString(value))
            return (codec ? codec : LegacyText::codec1251())->fromUnicode(value.toString());
        return value.toByteArray();
    case Kind::Address: {
        const quint32 v = isString(value) ? VarbindValue::addressNumber(value.toString())
                                          : quint32(value.toULongLong());
        QByteArray out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
        return out;
    }
    case Kind::Mac:
        return isString(value) ? VarbindValue::macOctets(value.toString()) : value.toByteArray();
    case Kind::Oid: {
        const QString text = value.toString();
        return text.isEmpty() ? QByteArray() : oidContent(text);
    }
    case Kind::Container:
    case Kind::Other:
        break;
    }
    return QByteArray();
}

namespace {

// The type code of the row of table t (the parameter itself for 0).
int rowType(const OIDPrototipe &p, quint32 table)
{
    return table == 0 ? p.Get_Type() : ParamRows::Row::element(p, table).type();
}

bool elementKeys(const OIDPrototipe &p, quint32 table, QSet<qint64> &keys)
{
    QList<qint64> list;
    if (table > ParamRows::HighestElement || !ParamRows::isContainer(rowType(p, table)) ||
        !p.Get_Text_Keys(list) || list.isEmpty())
        return false;
    keys = QSet<qint64>(list.begin(), list.end());
    return true;
}

} // namespace

QVector<Value> decode(const QByteArray &octets, const OIDPrototipe &p, quint64 key, quint32 table)
{
    QVector<Value> out;
    QSet<qint64> keys;
    if (!elementKeys(p, table, keys))
        return out;
    BitReader reader(octets, 8 * octets.size());
    decodeElements(reader, p, keys, key, table, out);
    return out;
}

QByteArray encode(const OIDPrototipe &p, quint64 key, const ValueOf &valueOf, QTextCodec *codec,
                  quint32 table, int *bits)
{
    QSet<qint64> keys;
    BitWriter writer;
    if (elementKeys(p, table, keys))
        encodeElements(writer, p, keys, key, table, valueOf, codec);
    if (bits)
        *bits = writer.bits();
    return writer.octets();
}

QTextCodec *codecFor(const QByteArray &name)
{
    QTextCodec *codec = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
    return codec ? codec : LegacyText::codec1251();
}

quint64 checkedBits(const QMap<quint64, QWidget *> &widgets, const ParamRows::Row &row,
                    quint64 key)
{
    const QList<qint64> keys = row.valueKeys();
    quint64 bits = 0;
    for (int j = 0; j < keys.size(); ++j) {
        auto *box = qobject_cast<QCheckBox *>(widgets.value(ParamRows::bitKey(key, j)));
        if (box && box->isChecked())
            bits |= quint64(keys.at(j));
    }
    return bits;
}

quint64 allBits(const ParamRows::Row &row)
{
    quint64 bits = 0;
    for (qint64 k : row.valueKeys())
        bits |= quint64(k);
    return bits;
}

QVariant shownValue(const QMap<quint64, QWidget *> &widgets, const ParamRows::Row &row,
                    quint64 key, quint8 flag, const NumberOf &number)
{
    QWidget *w = widgets.value(key);
    switch (kindOf(row.type())) {
    case Kind::Number:
        return number(w, row);
    case Kind::BitSet:
        if (!qobject_cast<QCheckBox *>(w))
            return QVariant();
        return QVariant::fromValue<qulonglong>(
            VarbindValue::bitSetWritten(checkedBits(widgets, row, key), flag, allBits(row)));
    case Kind::Real:
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(w))
            return spin->value();
        return QVariant();
    case Kind::Text:
    case Kind::Address:
    case Kind::Mac:
    case Kind::Oid:
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        return QVariant();
    case Kind::Container:
    case Kind::Other:
        break;
    }
    return QVariant();
}

} // namespace ContainerLayout
