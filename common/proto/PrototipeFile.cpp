#include "proto/PrototipeFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>
#include <array>
#include <cstring>

namespace {

// The fewest bytes each element can take in a record; a count is held against them, so a
// damaged count can neither run a loop nor size an allocation past the bytes that are there.
constexpr qint64 kMinString = 4;
constexpr qint64 kMinRecord = 4 + kMinString + 1 + 1 + 1 + kMinString + kMinString + 4 * 4;
constexpr qint64 kMinPicture = kMinString + 4 + 4 + 4;
constexpr qint64 kMinGroup = 4 + kMinString + 4 + 4 + 4 + kMinString;
constexpr qint64 kMinParameter = kMinString + kMinString + 8 + 4 + 1 + kMinString + 1 + 4;
constexpr qint64 kMinTextPair = 8 + kMinString;
constexpr qint64 kMinSlot = 4;
constexpr qint64 kMinTrap = 1 + 1 + 4 + kMinString + kMinString + 1;
constexpr qint64 kMinMenuItem = kMinString + 4 + kMinString + 1 + kMinString + 4 + kMinString;

// Deflate cannot expand data more than 1032-fold, so a PNG whose pixel rows need more bytes
// than its compressed data can give is damaged; decoding it would only allocate in vain.
constexpr double kMaxInflateRatio = 1032.0;
constexpr double kInflateSlack = 4096.0;

quint32 crc32(const uchar *data, qint64 length)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qint64 i = 0; i < length; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Length of the PNG file at the start of `p`, found by walking its chunks up to IEND; 0 when
// the bytes are no complete PNG, a critical chunk is damaged (the decoder would refuse it
// too) or its pixels cannot fit in its compressed data.
qint64 pngLength(const uchar *p, qint64 avail)
{
    static const uchar signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (avail < 8 || std::memcmp(p, signature, 8) != 0)
        return 0;
    qint64 pos = 8;
    bool haveHeader = false;
    quint32 width = 0, height = 0;
    int depth = 0, colour = 0;
    double compressed = 0;
    for (;;) {
        if (avail - pos < 12)
            return 0;
        const quint32 length = qFromBigEndian<quint32>(p + pos);
        if (length > 0x7FFFFFFFu || qint64(length) > avail - pos - 12)
            return 0;
        const uchar *type = p + pos + 4;
        const uchar *data = p + pos + 8;
        for (int i = 0; i < 4; ++i) {
            const uchar letter = type[i] | 0x20;
            if (letter < 'a' || letter > 'z')
                return 0;
        }
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && crc32(type, 4 + qint64(length)) != qFromBigEndian<quint32>(data + length))
            return 0;
        if (!haveHeader) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return 0;
            width = qFromBigEndian<quint32>(data);
            height = qFromBigEndian<quint32>(data + 4);
            depth = data[8];
            colour = data[9];
            haveHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed += length;
        }
        pos += 12 + qint64(length);
        if (std::memcmp(type, "IEND", 4) == 0) {
            if (compressed == 0)
                return 0; // no image data at all
            break;
        }
    }
    int channels = 0;
    switch (colour) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return 0;
    }
    if (width == 0 || height == 0 || depth == 0 || depth > 16 || (depth & (depth - 1)) != 0)
        return 0;
    const double rowBytes = double((quint64(width) * quint64(channels * depth) + 7) / 8);
    if (rowBytes * height > kMaxInflateRatio * compressed + kInflateSlack)
        return 0;
    return pos;
}

// Reads the items of one record in QDataStream's forms (big-endian) and holds every length
// against the bytes that remain. After the first item that does not fit, ok() stays false and
// every further item reads as zero or empty.
class RecordReader
{
public:
    explicit RecordReader(const QByteArray &record)
        : m_data(reinterpret_cast<const uchar *>(record.constData())), m_size(record.size())
    {
    }

    bool ok() const { return m_ok; }
    qint64 remaining() const { return m_size - m_pos; }

    quint8 int8() { return take(1) ? m_data[m_pos - 1] : 0; }
    bool boolean() { return int8() != 0; }
    qint32 int32() { return take(4) ? qFromBigEndian<qint32>(m_data + m_pos - 4) : 0; }
    qint64 int64() { return take(8) ? qFromBigEndian<qint64>(m_data + m_pos - 8) : 0; }

    // An int32 count of elements that take at least `minBytes` each.
    qint32 count(qint64 minBytes)
    {
        const qint32 n = int32();
        return require(n >= 0 && qint64(n) * minBytes <= remaining()) ? n : 0;
    }

    bool require(bool condition)
    {
        if (!condition)
            m_ok = false;
        return m_ok;
    }

    QString string()
    {
        const quint32 bytes = quint32(int32());
        if (!m_ok || bytes == 0xFFFFFFFFu)
            return QString();
        if (bytes == 0)
            return QLatin1String("");
        if (!require(bytes % 2 == 0) || !take(bytes))
            return QString();
        QString text(int(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<quint16>(m_data + m_pos - bytes, bytes / 2, text.data());
        return text;
    }

    QByteArray byteArray()
    {
        const quint32 bytes = quint32(int32());
        if (!m_ok || bytes == 0xFFFFFFFFu)
            return QByteArray();
        if (!take(bytes))
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(m_data + m_pos - bytes), int(bytes));
    }

    // An int32 marker, 0 for no image, else a complete PNG file.
    QImage image()
    {
        if (int32() == 0 || !m_ok)
            return QImage();
        const qint64 length = pngLength(m_data + m_pos, remaining());
        QImage image;
        if (!require(length > 0 && image.loadFromData(m_data + m_pos, int(length), "PNG")))
            return QImage();
        m_pos += length;
        return image;
    }

private:
    bool take(qint64 n)
    {
        if (!require(n <= remaining()))
            return false;
        m_pos += n;
        return true;
    }

    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    bool m_ok = true;
};

// `n` pairs of (qint64 key, QString text) into one text table of the parameter.
void readTextPairs(RecordReader &r, OIDPrototipe &parameter, quint32 table, qint32 n)
{
    for (qint32 i = 0; i < n && r.ok(); ++i) {
        const qint64 key = r.int64();
        const QString text = r.string();
        if (r.ok())
            parameter.Add_Sub_Text(key, text, table);
    }
}

bool decodeRecord(const QByteArray &record, StationPrototype &t)
{
    RecordReader r(record);
    t.Set_Type_Number(r.int32());
    t.Set_Name(r.string());
    const quint8 sets = r.int8();
    const quint8 perSet = r.int8();
    t.Set_Picture_Sets(sets);
    t.Set_State_Count(perSet);
    if (r.boolean())
        t.Set_Flag();
    else
        t.Clear_Flag();
    t.Set_Codec(r.string());
    t.Set_Note(r.string());

    const int pictures = int(sets) * int(perSet);
    r.require(qint64(pictures) * kMinPicture <= r.remaining());
    for (int i = 0; i < pictures && r.ok(); ++i) {
        PrototipePicture picture;
        picture.Set_Caption(r.string());
        picture.Set_Height(r.int32());
        picture.Set_Width(r.int32());
        picture.Set_Image(r.image());
        if (r.ok())
            t.Set_Picture(i, picture);
    }

    const qint32 groups = r.count(kMinGroup);
    for (qint32 i = 0; i < groups && r.ok(); ++i) {
        const qint32 id = r.int32();
        t.Set_Group_Name(id, r.string());
        t.Set_Group_Purpose(id, r.int32());
        t.Set_Group_Value(id, r.int32());
        t.Set_Group_Refresh(id, r.int32());
        t.Set_Group_Note(id, r.string());
    }

    const qint32 parameters = r.count(kMinParameter);
    for (qint32 i = 0; i < parameters && r.ok(); ++i) {
        OIDPrototipe p;
        p.Set_OID(r.string());
        p.Set_Note(r.string());
        p.Set_Key(r.int64());
        p.Set_Group(r.int32());
        p.Set_Type(r.int8()); // a code the parameter does not know leaves it at 0
        p.Set_Community(r.string());
        p.Set_Flag(r.boolean() ? 1 : 0);
        const qint32 entries = r.count(kMinTextPair);
        readTextPairs(r, p, 0, entries);
        if (OIDPrototipe::Is_Container_Type(p.Get_Type())) {
            // One slot per entry of table 0; a marker above the slot's position carries the
            // sub-table whose number is the entry's key.
            r.require(qint64(entries) * kMinSlot <= r.remaining());
            for (qint32 j = 0; j < entries && r.ok(); ++j) {
                if (r.int32() <= j)
                    continue;
                const quint32 table = quint32(quint64(r.int64()));
                readTextPairs(r, p, table, r.count(kMinTextPair));
            }
        }
        if (r.ok())
            t.Add_Parameter(p);
    }

    const qint32 traps = r.count(kMinTrap);
    for (qint32 i = 0; i < traps && r.ok(); ++i) {
        PrototipeTrap trap;
        trap.Set_Generic(r.int8());
        trap.Set_Specific(r.int8());
        trap.Set_Number(r.int32());
        trap.Set_Text(r.string());
        trap.Set_Description(r.string());
        trap.Set_Flag(r.int8() != 0);
        if (r.ok())
            t.Add_Trap(trap);
    }

    const qint32 items = r.count(kMinMenuItem);
    for (qint32 i = 0; i < items && r.ok(); ++i) {
        PrototipeMenuItem item;
        item.Set_File_Name(r.string());
        item.Set_Kind(r.int32());
        item.Set_Note(r.string());
        item.Set_Shown(r.boolean());
        item.Set_Caption(r.string());
        item.Set_Program(r.byteArray());
        item.Set_Command(r.string());
        if (r.ok())
            t.Add_Menu_Item(item);
    }
    return r.ok();
}

class RecordWriter
{
public:
    RecordWriter() : m_buffer(&m_record)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_stream.setDevice(&m_buffer);
        m_stream.setVersion(QDataStream::Qt_5_15);
    }

    template <typename T> RecordWriter &operator<<(const T &item)
    {
        m_stream << item;
        return *this;
    }

    // What QDataStream writes for an image, with the PNG writer's result checked.
    void image(const QImage &image)
    {
        if (image.isNull()) {
            m_stream << qint32(0);
            return;
        }
        m_stream << qint32(1);
        QImageWriter writer(&m_buffer, "png");
        if (!writer.write(image))
            m_imageFailed = true;
    }

    void textPairs(const OIDPrototipe &p, const QList<qint64> &keys, quint32 table)
    {
        for (qint64 key : keys)
            m_stream << key << p.Get_Sub_Text(key, table);
    }

    bool ok() const { return !m_imageFailed && m_stream.status() == QDataStream::Ok; }
    const QByteArray &record() const { return m_record; }

private:
    QByteArray m_record;
    QBuffer m_buffer;
    QDataStream m_stream;
    bool m_imageFailed = false;
};

// The record of one station type; `ok` is false when some item could not be encoded.
QByteArray encodeRecord(const StationPrototype &type, bool &ok)
{
    StationPrototype t = type; // Get_Picture enters the empty pictures it hands out
    RecordWriter w;
    w << qint32(t.Get_Type_Number()) << t.Get_Name() << qint8(t.Get_Picture_Sets())
      << qint8(t.Get_State_Count()) << bool(t.Get_Flag()) << t.Get_Codec() << t.Get_Note();

    const int pictures = int(t.Get_Picture_Sets()) * int(t.Get_State_Count());
    for (int i = 0; i < pictures; ++i) {
        const PrototipePicture &picture = t.Get_Picture(i);
        w << picture.Get_Caption() << qint32(picture.Get_Height()) << qint32(picture.Get_Width());
        w.image(picture.Get_Image());
    }

    const QList<qint32> groups = t.Get_Group_Keys();
    w << qint32(groups.size());
    for (qint32 id : groups) {
        w << id << t.Get_Group_Name(id) << t.Get_Group_Purpose(id) << t.Get_Group_Value(id)
          << t.Get_Group_Refresh(id) << t.Get_Group_Note(id);
    }

    const QVector<OIDPrototipe> parameters = t.Get_Parameters();
    w << qint32(parameters.size());
    for (const OIDPrototipe &p : parameters) {
        w << p.Get_OID() << p.Get_Note() << p.Get_Key() << qint32(p.Get_Group())
          << qint8(p.Get_Type()) << p.Get_Community() << bool(p.Get_Flag());
        QList<qint64> keys;
        p.Get_Text_Keys(keys);
        w << qint32(keys.size());
        w.textPairs(p, keys, 0);
        if (!OIDPrototipe::Is_Container_Type(p.Get_Type()))
            continue;
        for (int i = 0; i < keys.size(); ++i) {
            const qint64 k = keys[i];
            QList<qint64> subKeys;
            if (quint64(k) <= quint64(p.Get_Key()) && p.Get_Sub_Text_Keys(subKeys, quint32(k))) {
                w << qint32(i + 1) << k << qint32(subKeys.size());
                w.textPairs(p, subKeys, quint32(k));
            } else {
                w << qint32(0);
            }
        }
    }

    w << qint32(t.Trap_Count());
    for (qint32 i = 0; i < t.Trap_Count(); ++i) {
        const PrototipeTrap *trap = t.Get_Trap(i);
        w << qint8(trap->Get_Generic()) << qint8(trap->Get_Specific()) << qint32(trap->Get_Number())
          << trap->Get_Text() << trap->Get_Description() << qint8(trap->Get_Flag());
    }

    const QVector<PrototipeMenuItem *> items = t.Get_Menu_Items();
    w << qint32(items.size());
    for (const PrototipeMenuItem *item : items) {
        w << item->Get_File_Name() << qint32(item->Get_Kind()) << item->Get_Note()
          << bool(item->Is_Shown()) << item->Get_Caption() << item->Get_Program()
          << item->Get_Command();
    }

    ok = w.ok();
    return w.record();
}

QByteArray littleEndian32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

quint8 failure(QFileDevice::FileError error)
{
    // Every failure is reported, also one whose device kept no error of its own.
    return error == QFileDevice::NoError ? quint8(QFileDevice::WriteError) : quint8(error);
}

} // namespace

int PrototipeFile::Read_Proto_File(QVector<StationPrototype> &out, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadCannotOpen;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || data.size() < 4)
        return ReadDamaged;
    file.close();

    const qint32 count = qFromLittleEndian<qint32>(data.constData());
    if (count <= 0)
        return ReadOk;
    qint64 pos = 4;
    if (qint64(count) * (4 + kMinRecord) > data.size() - pos)
        return ReadDamaged;

    // All or nothing: a damaged file adds no station type, so what a caller has loaded from
    // earlier files stays exactly as it was.
    QVector<StationPrototype> read;
    for (qint32 i = 0; i < count; ++i) {
        if (data.size() - pos < 4)
            return ReadDamaged;
        const qint32 length = qFromLittleEndian<qint32>(data.constData() + pos);
        pos += 4;
        if (length < 0 || length > data.size() - pos)
            return ReadDamaged;
        const QByteArray record = QByteArray::fromRawData(data.constData() + pos, length);
        pos += length;
        StationPrototype type;
        if (!decodeRecord(record, type))
            return ReadDamaged;
        read.append(type);
    }
    out += read;
    return ReadOk;
}

quint8 PrototipeFile::Write_Proto_Files(const QVector<StationPrototype> &list, const QString &path,
                                        bool directory)
{
    for (int i = 0; i < list.size(); ++i) {
        bool encoded = false;
        const QByteArray record = encodeRecord(list[i], encoded);
        if (!encoded)
            return failure(QFileDevice::WriteError);

        const QString name = directory ? path + QStringLiteral("/B_P_") + QString::number(i) +
                                             QStringLiteral(".proto")
                                       : path;
        // A file is replaced only once its new content is complete.
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return failure(file.error());
        const QByteArray head = littleEndian32(1) + littleEndian32(record.size());
        if (file.write(head) != head.size() || file.write(record) != record.size()) {
            const QFileDevice::FileError error = file.error();
            file.cancelWriting();
            return failure(error);
        }
        if (!file.commit())
            return failure(file.error());
    }
    return 0;
}
