#include "HostIdentity.h"

#include <QNetworkInterface>
#include <QStringList>

namespace HostIdentity {

QList<Interface> systemInterfaces()
{
    QList<Interface> out;
    for (const QNetworkInterface &netif : QNetworkInterface::allInterfaces()) {
        Interface item;
        item.hardwareAddress = netif.hardwareAddress();
        for (const QNetworkAddressEntry &entry : netif.addressEntries())
            item.entries.append({entry.ip(), entry.broadcast()});
        out.append(item);
    }
    return out;
}

QString interfaceText(const QList<Interface> &interfaces)
{
    QString text;
    for (const Interface &netif : interfaces) {
        QStringList ips;
        for (const Interface::Entry &entry : netif.entries) {
            if (!entry.broadcast.isNull())
                ips << QStringLiteral("IP=") + entry.ip.toString();
        }
        if (ips.isEmpty())
            continue;
        text += QStringLiteral("MAC=") + netif.hardwareAddress + QLatin1Char('[') +
                ips.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return text;
}

QString windowTitle(const QString &hostName, const QString &interfaceText)
{
    return QStringLiteral("Zelkon-просмотр логов. Имя компьютера ") + hostName +
           QLatin1Char(' ') + interfaceText;
}

} // namespace HostIdentity
