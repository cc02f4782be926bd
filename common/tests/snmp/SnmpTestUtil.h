#pragma once

#include <QByteArray>
#include <QString>

// Byte vectors in the tests are written as hex octets separated by blanks, as in a packet dump.
inline QByteArray hex(const char *octets)
{
    return QByteArray::fromHex(QByteArray(octets).replace(' ', ""));
}

inline QString dump(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
