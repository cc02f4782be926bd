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

bool readString(const QByteArray &bytes, int *pos, QString *text)
{
    int at = *pos;
    quint32 len = 0;
    if (!readCount(bytes, &at, &len))
        return false;
    if (len == 0xFFFFFFFFu) {
        *text = QString();
        *pos = at;
        return true;
    }
    if ((len & 1) != 0 || len > quint32(bytes.size() - at))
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

} // namespace StreamText
