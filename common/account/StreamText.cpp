#include "account/StreamText.h"

#include <QtEndian>

namespace StreamText {

bool readCount(const QByteArray &bytes, int *pos, quint32 *count)
{
    if (*pos < 0 || bytes.size() - *pos < 4)
        return false;
    *count = qFromBigEndian<quint32>(bytes.constData() + *pos);
    *pos += 4;
    return true;
}

namespace {
// The byte count of a string or an array at *at, moved past; false when the bytes after it are
// fewer. *null: the count 0xFFFFFFFF, the null value.
bool readLength(const QByteArray &bytes, int *at, quint32 *len, bool *null)
{
    if (!readCount(bytes, at, len))
        return false;
    *null = *len == 0xFFFFFFFFu;
    return *null || *len <= quint32(bytes.size() - *at);
}
} // namespace

bool readString(const QByteArray &bytes, int *pos, QString *text)
{
    int at = *pos;
    quint32 len = 0;
    bool null = false;
    if (!readLength(bytes, &at, &len, &null))
        return false;
    if (null) {
        *text = QString();
        *pos = at;
        return true;
    }
    if ((len & 1) != 0)
        return false;
    QString t(int(len / 2), Qt::Uninitialized);
    for (int i = 0; i < t.size(); ++i)
        t[i] = QChar(qFromBigEndian<quint16>(bytes.constData() + at + 2 * i));
    if (t.isNull())
        t = QString(QLatin1String(""));
    *text = t;
    *pos = at + int(len);
    return true;
}

bool readInt32(const QByteArray &bytes, int *pos, qint32 *value)
{
    quint32 raw = 0;
    if (!readCount(bytes, pos, &raw))
        return false;
    *value = qint32(raw);
    return true;
}

bool readBytes(const QByteArray &bytes, int *pos, QByteArray *data)
{
    int at = *pos;
    quint32 len = 0;
    bool null = false;
    if (!readLength(bytes, &at, &len, &null))
        return false;
    if (null) {
        *data = QByteArray();
        *pos = at;
        return true;
    }
    *data = bytes.mid(at, int(len));
    *pos = at + int(len);
    return true;
}

bool readDateTime(const QByteArray &bytes, int *pos, QDateTime *when)
{
    int at = *pos;
    if (at < 0 || bytes.size() - at < 13)
        return false;
    const qint64 julianDay = qFromBigEndian<qint64>(bytes.constData() + at);
    const quint32 ms = qFromBigEndian<quint32>(bytes.constData() + at + 8);
    const qint8 timeSpec = qint8(bytes.at(at + 12));
    at += 13;
    const QDate date = QDate::fromJulianDay(julianDay);
    QTime time;
    if (ms != 0xFFFFFFFFu) {
        if (ms >= 86400000u)
            return false;
        time = QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    switch (timeSpec) {
    case Qt::LocalTime:
        *when = QDateTime(date, time, Qt::LocalTime);
        break;
    case Qt::UTC:
        *when = QDateTime(date, time, Qt::UTC);
        break;
    case Qt::OffsetFromUTC: {
        qint32 offset = 0;
        if (!readInt32(bytes, &at, &offset))
            return false;
        *when = QDateTime(date, time, Qt::OffsetFromUTC, offset);
        break;
    }
    default:
        return false;
    }
    *pos = at;
    return true;
}

} // namespace StreamText
