#include "ParamRows.h"

#include <algorithm>

namespace ParamRows {

namespace {

constexpr quint64 kAllOnes = ~quint64(0);
constexpr int kMaskLimit = 32767; // longer masks than any line edit can hold

} // namespace

QStringList fields(const QString &text)
{
    return text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
}

qint64 number(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

quint64 unsignedNumber(const QString &text)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 10);
    return ok ? v : 0;
}

bool isContainer(int type)
{
    return type == 4 || type == 11 || (type >= 33 && type <= 38);
}

bool isBitGroup(int type)
{
    return type == 13 || type == 14 || (type >= 17 && type <= 21);
}

bool isChoiceNumber(int type)
{
    return type == 1 || (type >= 6 && type <= 9) || type == 15;
}

// ---- Row ----

Row::Row(const OIDPrototipe &p, quint32 table, quint64 key, int type)
    : m_param(&p), m_table(table), m_key(key), m_type(type)
{
}

Row Row::parameter(const OIDPrototipe &p)
{
    const quint64 key = quint64(p.Get_Key());
    return Row(p, key == kAllOnes ? 1 : 0, key, p.Get_Type());
}

Row Row::element(const OIDPrototipe &p, quint32 k)
{
    const quint64 key = unsignedNumber(p.Get_Text(qint64(k)));
    // An all-ones key reads every text of the row, its type code included, from the next table:
    // in its own table the attribute keys would run round onto the value texts.
    const quint32 table = key == kAllOnes ? k + 1 : k;
    const int type = int(number(p.Get_Sub_Text(qint64(key + ElementType), table)));
    return Row(p, table, key, type);
}

bool Row::has(int offset) const
{
    return m_param->Has_Sub_Text(qint64(m_key + quint64(offset)), m_table);
}

QString Row::attribute(int offset) const
{
    return m_param->Get_Sub_Text(qint64(m_key + quint64(offset)), m_table);
}

QStringList Row::attributeFields(int offset) const
{
    return fields(attribute(offset));
}

qint64 Row::attributeNumber(int offset) const
{
    return number(attribute(offset));
}

bool Row::readOnly() const
{
    return attribute(ReadOnly) == QLatin1String("1");
}

QString Row::name() const
{
    return attribute(Name);
}

QList<qint64> Row::keys() const
{
    QList<qint64> out;
    m_param->Get_Sub_Text_Keys(out, m_table);
    std::sort(out.begin(), out.end(), [](qint64 a, qint64 b) { return quint64(a) < quint64(b); });
    return out;
}

QList<qint64> Row::valueKeys() const
{
    QList<qint64> out;
    for (qint64 k : keys()) {
        if (quint64(k) <= m_key)
            out << k;
    }
    return out;
}

QStringList Row::valueTexts() const
{
    QStringList out;
    for (qint64 k : valueKeys())
        out << m_param->Get_Sub_Text(k, m_table);
    return out;
}

QList<quint32> Row::elements() const
{
    QList<quint32> out;
    const quint64 first = 16 * quint64(m_table) + 1;
    for (quint64 k = first; k < first + ElementsPerLevel && k <= HighestElement; ++k) {
        if (m_param->Has_Sub_Text(qint64(k), m_table))
            out << quint32(k);
    }
    return out;
}

// ---- Keys ----

quint64 elementKey(quint64 containerKey, quint32 k)
{
    const qint32 high = qint32(k << 24);
    return quint64(qint64(high)) | (containerKey & 0xFFFFFF);
}

quint64 bitKey(quint64 key, int j)
{
    return (quint64(j) << 16) | key;
}

int stretch(quint64 key)
{
    return int((key >> 8) & 0xF);
}

// ---- Editors ----

Editor editorFor(const Row &row)
{
    const int type = row.type();
    if (isChoiceNumber(type))
        return row.valueKeys().isEmpty() ? Editor::NumberLine : Editor::Choice;
    if (isContainer(type))
        return Editor::Container;
    if (isBitGroup(type))
        return Editor::BitGroup;
    switch (type) {
    case 2:
        return Editor::RealNumber;
    case 3:
        return Editor::Text;
    case 5:
        return Editor::Address;
    case 10:
        return Editor::Oid;
    case 12:
        return Editor::MacAddress;
    case 48:
    case 49:
    case 50:
    case 51:
    case 64:
    case 65:
    case 66:
        return Editor::ProgramOwn;
    default:
        return Editor::Nothing;
    }
}

NumberRange numberRange(const Row &row)
{
    NumberRange r;
    const quint64 key = row.key();
    if (row.type() == 1) {
        r.minimum = -qint64(key >> 1);
        r.maximum = qint64(key >> 1);
    } else {
        r.minimum = 0;
        r.maximum = qint64(key);
    }
    if (row.has(Minimum))
        r.minimum = row.attributeNumber(Minimum);
    if (row.has(Maximum))
        r.maximum = row.attributeNumber(Maximum);
    if (row.has(Step))
        r.step = row.attributeNumber(Step);
    if (row.has(Exponent))
        r.exponent = int(row.attributeNumber(Exponent));
    return r;
}

QString textMask(const Row &row)
{
    if (!row.has(Maximum))
        return QString();
    const qint64 n = row.attributeNumber(Maximum);
    if (n <= 0)
        return QString();
    return QString(int(std::min<qint64>(n, kMaskLimit)), QLatin1Char('X'));
}

// ---- Declarations and placement ----

FrameDeclaration frameDeclaration(const QString &text)
{
    FrameDeclaration d;
    const QStringList f = fields(text);
    if (f.size() < 3 || f.at(0) != QLatin1String("1"))
        return d;
    d.valid = true;
    d.number = int(number(f.at(1)));
    d.title = f.at(2);
    d.horizontal = f.size() > 3 && f.at(3) == QLatin1String("h");
    return d;
}

TabDeclaration tabDeclaration(const QString &text)
{
    TabDeclaration d;
    const QStringList f = fields(text);
    if (f.size() < 3 || f.at(0) != QLatin1String("1"))
        return d;
    const qint64 count = number(f.at(1));
    if (count < 0 || count > f.size() - 3)
        return d;
    d.valid = true;
    d.count = int(count);
    d.number = int(number(f.at(2)));
    d.titles = f.mid(3, d.count);
    return d;
}

FramePlacement framePlacement(const QString &text)
{
    FramePlacement p;
    const QStringList f = fields(text);
    if (f.size() < 2)
        return p;
    p.valid = true;
    p.declaring = f.at(0) == QLatin1String("1");
    p.number = int(unsignedNumber(f.at(1)));
    return p;
}

TabPlacement tabPlacement(const QString &text)
{
    TabPlacement p;
    const QStringList f = fields(text);
    if (f.size() < 3)
        return p;
    p.valid = true;
    p.declaring = f.at(0) == QLatin1String("1");
    if (p.declaring) {
        p.set = int(number(f.at(2)));
    } else {
        p.set = int(number(f.at(1)));
        p.page = int(number(f.at(2)));
    }
    return p;
}

} // namespace ParamRows
