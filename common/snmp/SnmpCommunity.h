#pragma once

#include <QString>

// The SNMP community of the requests a program builds itself (not one a station type's parameter
// carries): the registry value `SnmpCommunity` of the program's group, "kestrel" when the value
// or the registry is absent. A program without a group of its own reads group "Zelkon".
namespace SnmpCommunity {
QString defaultCommunity();
QString read(const QString &group = QString());
} // namespace SnmpCommunity
