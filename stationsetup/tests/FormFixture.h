#pragma once

#include "proto/OIDPrototipe.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What the configurator's tests write by hand: parameters with their texts, and the BER of the
// requests a station receives.
namespace FormFixture {

using Texts = QMap<qint64, QString>;

// A parameter of type code `type` under key `key` whose table 0 holds `texts`.
inline OIDPrototipe parameter(int type, qint64 key, const Texts &texts,
                              const QString &oid = QStringLiteral("1.3.6.1.4.1.99.1.0"))
{
    OIDPrototipe p;
    p.Set_OID(oid);
    p.Set_Key(key);
    p.Set_Type(quint8(type));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        p.Add_Text(it.key(), it.value());
    return p;
}

// One BER element; every length in these tests is below 128.
inline QByteArray tlv(char tag, const QByteArray &content)
{
    return QByteArray(1, tag) + char(content.size()) + content;
}

inline QByteArray berOid(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    QByteArray out(1, char(parts.at(0).toInt() * 40 + parts.at(1).toInt()));
    for (int i = 2; i < parts.size(); ++i) {
        uint v = parts.at(i).toUInt();
        QByteArray bytes(1, char(v & 0x7F));
        while (v >>= 7)
            bytes.prepend(char(0x80 | (v & 0x7F)));
        out += bytes;
    }
    return tlv(0x06, out);
}

} // namespace FormFixture
