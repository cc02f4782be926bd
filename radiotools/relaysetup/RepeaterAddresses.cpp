#include "RepeaterAddresses.h"

#include "RepeaterPacket.h"
#include "RepiterConfig.h"

#include <QHostAddress>

namespace RepeaterAddresses {
namespace {
const QString kNone = QStringLiteral("0.0.0.0");

quint32 number(const QString &text)
{
    return QHostAddress(sent(text)).toIPv4Address();
}

// 224.0.0.0 and up: group, reserved and broadcast addresses, never a device's own.
bool deviceCannotHold(quint32 address)
{
    return address >= 0xE0000000u;
}

bool isGroup(quint32 address)
{
    return address >= 0xE0000000u && address < 0xF0000000u;
}

// Ones from the top, then zeros only.
bool isMask(quint32 mask)
{
    const quint32 zeros = ~mask;
    return (zeros & (zeros + 1)) == 0;
}

QString line(const QString &name, const QString &value, const QString &why)
{
    return QStringLiteral(" - ") + name + QLatin1Char(' ') + value + QStringLiteral(": ") + why;
}
} // namespace

QString sent(const QString &text)
{
    return RepeaterPacket::addressText(RepeaterPacket::addressBytes(text).constData());
}

QStringList impossible(const RepiterConfig &config)
{
    QStringList found;
    const QString ip = sent(config.Get_IP());
    if (deviceCannotHold(number(ip)))
        found << line(QStringLiteral("IP-адрес"), ip, QStringLiteral("не адрес устройства"));
    const QString mask = sent(config.Get_Mask());
    if (!isMask(number(mask)))
        found << line(QStringLiteral("Маска подсети"), mask, QStringLiteral("не маска подсети"));
    const QString gateway = sent(config.Get_Gateway());
    if (deviceCannotHold(number(gateway)))
        found << line(QStringLiteral("Шлюз"), gateway, QStringLiteral("не адрес устройства"));
    const QString multicast = sent(config.Get_Multicast());
    if (multicast != kNone && !isGroup(number(multicast)))
        found << line(QStringLiteral("Мультикаст"), multicast,
                      QStringLiteral("не групповой адрес"));
    return found;
}

QStringList risky(const RepiterConfig &config, const QString &answersOn)
{
    QStringList found;
    const QString ip = sent(config.Get_IP());
    if (ip == kNone)
        found << line(QStringLiteral("IP-адрес"), ip, QStringLiteral("адрес не задан"));
    else if (!QHostAddress(ip).isEqual(QHostAddress(answersOn)))
        found << line(QStringLiteral("IP-адрес"), ip,
                      QStringLiteral("репитер отвечает по адресу ") + answersOn);
    const QString mask = sent(config.Get_Mask());
    if (mask == kNone)
        found << line(QStringLiteral("Маска подсети"), mask, QStringLiteral("маска не задана"));
    return found;
}

} // namespace RepeaterAddresses
