#include "RepeaterAddresses.h"

#include "RepeaterPacket.h"
#include "RepiterConfig.h"

#include "text/TypedValue.h"

#include <QHostAddress>

namespace RepeaterAddresses {
namespace {
// The address as a number, first group most significant; only for whole addresses.
quint32 number(const QString &text)
{
    quint32 n = 0;
    for (quint32 group : TypedValue::read(text, TypedValue::Shape::Address).groups)
        n = (n << 8) | group;
    return n;
}

// Why the text is no whole address, or empty when it is one: the suite's one check of what was
// typed, which names the group at fault.
QString notWhole(const QString &text)
{
    return TypedValue::read(text, TypedValue::Shape::Address).fault;
}

// 224.0.0.0 and up (group, reserved and broadcast addresses) and 0.x.x.x ("this network"):
// never a device's own.
bool deviceCannotHold(quint32 address)
{
    return address >= 0xE0000000u || (address >> 24) == 0;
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

// Why an address inside the subnet of `mask` cannot be a device there: its host part all ones
// (the subnet's broadcast) or all zeros (the subnet itself). Subnets of one or two addresses
// (/31, /32) have neither.
QString subnetOwn(quint32 address, quint32 mask)
{
    const quint32 host = ~mask;
    if (mask == 0 || !isMask(mask) || host < 3)
        return QString();
    if ((address & host) == host)
        return QStringLiteral("широковещательный адрес подсети");
    if ((address & host) == 0)
        return QStringLiteral("адрес самой подсети, не устройства");
    return QString();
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

bool whole(const QString &text)
{
    return notWhole(text).isEmpty();
}

QList<Fault> impossible(const RepiterConfig &config)
{
    QList<Fault> found;
    const auto add = [&found](Field field, const QString &name, const QString &value,
                              const QString &why) {
        found.append({field, line(name, value, why)});
    };
    const QString ipName = QStringLiteral("IP-адрес");
    const QString maskName = QStringLiteral("Маска подсети");
    const QString gatewayName = QStringLiteral("Шлюз");
    const QString ipText = config.Get_IP();
    const QString maskText = config.Get_Mask();
    const QString gatewayText = config.Get_Gateway();
    const QString multicastText = config.Get_Multicast();

    // The mask first: the own address and the gateway are judged inside its subnet.
    QString maskWhy = notWhole(maskText);
    const quint32 mask = maskWhy.isEmpty() ? number(maskText) : 0;
    if (maskWhy.isEmpty() && mask == 0)
        maskWhy = QStringLiteral("маска не задана");
    else if (maskWhy.isEmpty() && !isMask(mask))
        maskWhy = QStringLiteral("не маска подсети");

    QString ipWhy = notWhole(ipText);
    const bool ipWhole = ipWhy.isEmpty();
    const quint32 ip = ipWhole ? number(ipText) : 0;
    if (ipWhy.isEmpty() && ip == 0)
        ipWhy = QStringLiteral("адрес не задан");
    else if (ipWhy.isEmpty() && deviceCannotHold(ip))
        ipWhy = QStringLiteral("не адрес устройства");
    else if (ipWhy.isEmpty())
        ipWhy = subnetOwn(ip, mask);
    if (!ipWhy.isEmpty())
        add(Field::Ip, ipName, ipText, ipWhy);
    if (!maskWhy.isEmpty())
        add(Field::Mask, maskName, maskText, maskWhy);

    // The own subnet is known when the own address and the mask are.
    const bool subnetKnown = ipWhy.isEmpty() && maskWhy.isEmpty();
    // A device the repeater reaches (its gateway, its console): never an address no device
    // holds, the repeater itself or its own subnet's own or broadcast address; 0.0.0.0 is none.
    enum Reach { InSubnet, AnySubnet };
    const auto peerWhy = [&](const QString &text, Reach reach) -> QString {
        QString why = notWhole(text);
        const quint32 peer = why.isEmpty() ? number(text) : 0;
        if (!why.isEmpty() || peer == 0)
            return why;
        if (deviceCannotHold(peer))
            return QStringLiteral("не адрес устройства");
        if (ipWhole && peer == ip)
            return QStringLiteral("совпадает с IP-адресом");
        if (reach == InSubnet && subnetKnown && (peer & mask) != (ip & mask))
            return QStringLiteral("вне подсети IP-адреса");
        if (ipWhole && (peer & mask) == (ip & mask))
            return subnetOwn(peer, mask);
        return QString();
    };

    const QString gatewayWhy = peerWhy(gatewayText, InSubnet);
    if (!gatewayWhy.isEmpty())
        add(Field::Gateway, gatewayName, gatewayText, gatewayWhy);

    QString multicastWhy = notWhole(multicastText);
    const quint32 multicast = multicastWhy.isEmpty() ? number(multicastText) : 0;
    if (multicastWhy.isEmpty() && multicast != 0 && !isGroup(multicast))
        multicastWhy = QStringLiteral("не групповой адрес");
    if (!multicastWhy.isEmpty())
        add(Field::Multicast, QStringLiteral("Мультикаст"), multicastText, multicastWhy);

    // The console the repeater reports to: any device's address, also beyond the gateway, or
    // none.
    const QString consoleText = config.Get_IP_Pult();
    const QString consoleWhy = peerWhy(consoleText, AnySubnet);
    if (!consoleWhy.isEmpty())
        add(Field::Console, QStringLiteral("IP-адрес пульта"), consoleText, consoleWhy);
    return found;
}

QStringList lines(const QList<Fault> &faults)
{
    QStringList out;
    for (const Fault &f : faults)
        out << f.line;
    return out;
}

QStringList risky(const RepiterConfig &config, const QString &answersOn)
{
    QStringList found;
    const QString ip = sent(config.Get_IP());
    if (!QHostAddress(ip).isEqual(QHostAddress(answersOn)))
        found << line(QStringLiteral("IP-адрес"), ip,
                      QStringLiteral("репитер отвечает по адресу ") + answersOn);
    return found;
}

} // namespace RepeaterAddresses
