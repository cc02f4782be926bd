#include "snmp/SnmpCommunity.h"

#include "platform/Registry.h"

QString SnmpCommunity::defaultCommunity()
{
    return QStringLiteral("kestrel");
}

QString SnmpCommunity::read(const QString &group)
{
    const QString value = Registry::value(group.isEmpty() ? QStringLiteral("Zelkon") : group,
                                          QStringLiteral("SnmpCommunity"));
    // An empty community is no community a station answers to: it counts as not set.
    return value.isEmpty() ? defaultCommunity() : value;
}
