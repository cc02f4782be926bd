#include "TemplateFile.h"

#include "account/StreamText.h"

#include <QDataStream>
#include <QtEndian>

namespace TemplateFile {

namespace {

constexpr QDataStream::Version StreamVersion = QDataStream::Qt_5_15;

// The data size of the fixed-size types a value of a form can have, as QDataStream writes
// them (long as 64 bits, float at the stream's default double precision); -1 for a type with a
// length of its own (strings, byte arrays), 0 for the empty value, -2 for anything else.
int fixedSize(quint32 type)
{
    switch (type) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return 1;
    case QMetaType::QChar:
    case QMetaType::Short:
    case QMetaType::UShort:
        return 2;
    case QMetaType::Int:
    case QMetaType::UInt:
        return 4;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return 8;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return -1;
    default:
        return -2;
    }
}

// The end of the value at `pos`, or -1 when it is none a form holds or does not fit.
int valueEnd(const QByteArray &bytes, int pos)
{
    quint32 type = 0;
    int at = pos;
    if (!StreamText::readCount(bytes, &at, &type))
        return -1;
    if (bytes.size() - at < 1) // the null flag
        return -1;
    ++at;
    const int size = fixedSize(type);
    if (size == -2)
        return -1;
    if (size >= 0)
        return bytes.size() - at >= size ? at + size : -1;
    if (type == QMetaType::QString) {
        QString text;
        return StreamText::readString(bytes, &at, &text) ? at : -1;
    }
    QByteArray data;
    return StreamText::readBytes(bytes, &at, &data) ? at : -1;
}

} // namespace

bool readValue(const QByteArray &bytes, int *pos, QVariant *value)
{
    const int end = valueEnd(bytes, *pos);
    if (end < 0)
        return false;
    // Every length inside is known to fit now: QDataStream reads exactly these bytes.
    QByteArray part = bytes.mid(*pos, end - *pos);
    QDataStream in(&part, QIODevice::ReadOnly);
    in.setVersion(StreamVersion);
    QVariant v;
    in >> v;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *value = v;
    *pos = end;
    return true;
}

QByteArray encodeMap(const ValueMap &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << values;
    return bytes;
}

bool decodeMap(const QByteArray &bytes, ValueMap *values)
{
    int pos = 0;
    quint32 count = 0;
    if (!StreamText::readCount(bytes, &pos, &count))
        return false;
    // Each entry takes at least its key, a type and a null flag.
    if (count > quint32(bytes.size() - pos) / 13)
        return false;
    ValueMap read;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() - pos < 8)
            return false;
        const qint64 key = qFromBigEndian<qint64>(bytes.constData() + pos);
        pos += 8;
        QVariant value;
        if (!readValue(bytes, &pos, &value))
            return false;
        read.insert(key, value);
    }
    if (pos != bytes.size())
        return false;
    *values = read;
    return true;
}

QByteArray encodeSettings(const QString &typeName, const QList<SettingsPair> &pairs)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << typeName << qint32(pairs.size());
    for (const SettingsPair &pair : pairs)
        out << pair.first << pair.second;
    return bytes;
}

bool readSettingsName(const QByteArray &bytes, QString *typeName, int *pos)
{
    int at = 0;
    if (!StreamText::readString(bytes, &at, typeName))
        return false;
    *pos = at;
    return true;
}

bool readSettingsPairs(const QByteArray &bytes, int pos, QList<SettingsPair> *pairs)
{
    qint32 count = 0;
    if (!StreamText::readInt32(bytes, &pos, &count) || count < 0)
        return false;
    // Each pair takes at least a string's length, a type and a null flag.
    if (quint32(count) > quint32(bytes.size() - pos) / 9)
        return false;
    QList<SettingsPair> read;
    for (qint32 i = 0; i < count; ++i) {
        SettingsPair pair;
        if (!StreamText::readString(bytes, &pos, &pair.first) ||
            !readValue(bytes, &pos, &pair.second))
            return false;
        read << pair;
    }
    if (pos != bytes.size())
        return false;
    *pairs = read;
    return true;
}

} // namespace TemplateFile
