#include "BackupFile.h"

#include <QDataStream>
#include <QFileDevice>
#include <QIODevice>

#include <QtEndian>

namespace {

// The text of a QDateTime, a QString, a QByteArray or a map entry begins with a 32-bit length;
// 0xFFFFFFFF marks a null one.
constexpr quint32 NullLength = 0xFFFFFFFFu;

qint64 remaining(const QIODevice *device)
{
    return device->size() - device->pos();
}

// The next 32-bit length on the stream, without taking it; false when fewer than four bytes
// remain.
bool peekLength(QIODevice *device, quint32 *length)
{
    const QByteArray bytes = device->peek(4);
    if (bytes.size() != 4)
        return false;
    *length = qFromBigEndian<quint32>(bytes.constData());
    return true;
}

// A QString or QByteArray can be read when its length fits in what remains (a QString's
// length counts UTF-16 bytes, so it is even).
bool fits(QIODevice *device, bool utf16)
{
    quint32 length = 0;
    if (!peekLength(device, &length))
        return false;
    if (length == NullLength)
        return true;
    if (utf16 && (length & 1u))
        return false;
    return qint64(length) <= remaining(device) - 4;
}

template <typename T> bool readSized(QDataStream &in, T *value, bool utf16)
{
    if (!fits(in.device(), utf16))
        return false;
    in >> *value;
    return in.status() == QDataStream::Ok;
}

bool readText(QDataStream &in, QString *text)
{
    return readSized(in, text, true);
}

bool readBytes(QDataStream &in, QByteArray *bytes)
{
    return readSized(in, bytes, false);
}

// A map by its count; each entry takes at least two lengths.
template <typename V>
bool readMap(QDataStream &in, QMap<QString, V> *map, bool (*readValue)(QDataStream &, V *))
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 8 > remaining(in.device()))
        return false;
    map->clear();
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        V value;
        if (!readText(in, &key) || !readValue(in, &value))
            return false;
        map->insert(key, value);
    }
    return true;
}

// Date, time and the kind of time (Qt::TimeSpec); an offset from UTC follows only for kind 2.
// A named time zone (3) carries a zone's name that no writer of this format produces.
bool readDateTime(QDataStream &in, QDateTime *when)
{
    if (remaining(in.device()) < 13)
        return false;
    const QByteArray bytes = in.device()->peek(13);
    const qint8 spec = qint8(bytes.at(12));
    if (spec < 0 || spec > 2 || (spec == 2 && remaining(in.device()) < 17))
        return false;
    in >> *when;
    return in.status() == QDataStream::Ok;
}

} // namespace

int BackupFile::write(QIODevice *device) const
{
    QDataStream out(device);
    out.setVersion(StreamVersion);
    // A field has reached the device only when the buffered bytes were handed on as well.
    auto written = [&out, device] {
        auto *file = qobject_cast<QFileDevice *>(device);
        return out.status() == QDataStream::Ok && (!file || file->flush());
    };
    out << CreatedAt;
    if (!written())
        return 0;
    out << Comment;
    if (!written())
        return 1;
    out << RegistryValues;
    if (!written())
        return 2;
    out << ContentFlags;
    if (!written())
        return 3;
    if (ContentFlags & HasDatabase) {
        out << DatabaseDump;
        if (!written())
            return 4;
    }
    if (ContentFlags & HasPrograms) {
        out << ProgramFiles;
        if (!written())
            return 5;
    }
    return -1;
}

bool BackupFile::read(QIODevice *device, bool headerOnly)
{
    QDataStream in(device);
    in.setVersion(StreamVersion);
    if (!readDateTime(in, &CreatedAt) || !readText(in, &Comment)
        || !readMap<QString>(in, &RegistryValues, readText))
        return false;
    in >> ContentFlags;
    if (in.status() != QDataStream::Ok || (ContentFlags & ~(HasDatabase | HasPrograms)))
        return false;
    if (headerOnly)
        return true;
    DatabaseDump.clear();
    ProgramFiles.clear();
    if ((ContentFlags & HasDatabase) && !readBytes(in, &DatabaseDump))
        return false;
    if ((ContentFlags & HasPrograms) && !readMap<QByteArray>(in, &ProgramFiles, readBytes))
        return false;
    return true;
}

bool BackupFile::dumpComplete(const QByteArray &dump)
{
    const QByteArray tail = dump.right(512).trimmed();
    return tail.mid(tail.lastIndexOf('\n') + 1).startsWith("-- Dump completed");
}

QString BackupFile::dumpIncompleteText()
{
    return QStringLiteral("Дамп БД оборван: нет завершающей строки \"-- Dump completed\"");
}
