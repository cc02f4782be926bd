#include "map/StationAddress.h"

#include <QStringList>
#include <QVector>

namespace StationAddress {

QString toText(quint32 word)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(word & 0xFF)
        .arg((word >> 8) & 0xFF)
        .arg((word >> 16) & 0xFF)
        .arg((word >> 24) & 0xFF);
}

quint32 fromText(const QString &text)
{
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('.'));
    quint32 word = 0;
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const qulonglong value = parts.at(i).toULongLong(&ok, 10);
        if (ok)
            word |= quint32(value & 0xFF) << (8 * i);
    }
    return word;
}

QHostAddress lenient(const QString &text)
{
    quint32 parts[5] = {0, 0, 0, 0, 0};
    int index = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            parts[index] = qMin<quint32>(parts[index] * 10 + (u - '0'), 255);
        else if (u == '.' && index <= 3)
            ++index;
    }
    return QHostAddress((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
}

std::optional<quint32> strict(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QVector<QStringRef> parts = trimmed.splitRef(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 word = 0;
    for (int i = 0; i < 4; ++i) {
        const QStringRef part = parts.at(i);
        if (part.isEmpty())
            return std::nullopt;
        uint value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + uint(c.unicode() - '0');
            if (value > 255)
                return std::nullopt;
        }
        word |= quint32(value) << (8 * i);
    }
    return word;
}

} // namespace StationAddress
