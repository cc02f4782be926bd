#include "BerWriter.h"

#include <QStringList>

#include <cmath>

namespace stationsim::ber {

QByteArray element(quint8 tag, const QByteArray &content)
{
    QByteArray out;
    out.reserve(content.size() + 6);
    out.append(static_cast<char>(tag));
    const quint32 n = static_cast<quint32>(content.size());
    if (n < 0x80) {
        out.append(static_cast<char>(n));
    } else {
        QByteArray octets;
        for (quint32 v = n; v != 0; v >>= 8)
            octets.prepend(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(0x80 | octets.size()));
        out.append(octets);
    }
    out.append(content);
    return out;
}

QByteArray integerContent(qint32 value)
{
    QByteArray out;
    const quint32 v = static_cast<quint32>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((v >> shift) & 0xFF));
    // Drop leading octets that only repeat the sign of the next one.
    while (out.size() > 1) {
        const uchar a = static_cast<uchar>(out[0]);
        const uchar b = static_cast<uchar>(out[1]);
        if ((a == 0x00 && !(b & 0x80)) || (a == 0xFF && (b & 0x80)))
            out.remove(0, 1);
        else
            break;
    }
    return out;
}

QByteArray unsignedContent(quint64 value)
{
    QByteArray out;
    for (quint64 v = value; v != 0; v >>= 8)
        out.prepend(static_cast<char>(v & 0xFF));
    if (out.isEmpty() || (static_cast<uchar>(out[0]) & 0x80))
        out.prepend('\0');
    return out;
}

namespace {
void appendBase128(QByteArray &out, quint64 v)
{
    QByteArray groups;
    groups.prepend(static_cast<char>(v & 0x7F));
    for (v >>= 7; v != 0; v >>= 7)
        groups.prepend(static_cast<char>(0x80 | (v & 0x7F)));
    out.append(groups);
}
} // namespace

bool oidContent(const QString &dotted, QByteArray &content)
{
    const QStringList parts = dotted.split('.');
    if (parts.size() < 2)
        return false;
    QVector<quint64> arcs;
    for (const QString &part : parts) {
        // Digits only: toULongLong alone would take blanks and a sign.
        if (part.isEmpty() || part.size() > 10)
            return false;
        for (const QChar c : part)
            if (c < '0' || c > '9')
                return false;
        const quint64 v = part.toULongLong();
        if (v > 0xFFFFFFFFull)
            return false;
        arcs.append(v);
    }
    if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40))
        return false;
    QByteArray out;
    appendBase128(out, arcs[0] * 40 + arcs[1]);
    for (int i = 2; i < arcs.size(); ++i)
        appendBase128(out, arcs[i]);
    content = out;
    return true;
}

QByteArray realContent(double value)
{
    if (std::isnan(value))
        return QByteArray(1, '\x42');
    if (std::isinf(value))
        return QByteArray(1, value > 0 ? '\x40' : '\x41');
    if (value == 0.0)
        return std::signbit(value) ? QByteArray(1, '\x43') : QByteArray();
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
    quint64 mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    exponent -= 53;
    while (!(mantissa & 1)) {
        mantissa >>= 1;
        ++exponent;
    }
    const QByteArray exponentOctets = integerContent(exponent);
    QByteArray out;
    // Binary form, base 2, scale factor 0; bits 2-1 give the exponent length (1 or 2 octets).
    out.append(static_cast<char>(0x80 | (std::signbit(value) ? 0x40 : 0x00) |
                                 (exponentOctets.size() - 1)));
    out.append(exponentOctets);
    QByteArray mantissaOctets;
    for (quint64 v = mantissa; v != 0; v >>= 8)
        mantissaOctets.prepend(static_cast<char>(v & 0xFF));
    out.append(mantissaOctets);
    return out;
}

QByteArray integer(qint32 value)
{
    return element(Integer, integerContent(value));
}

} // namespace stationsim::ber
