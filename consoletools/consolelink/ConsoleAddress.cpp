#include "ConsoleAddress.h"

#include "map/StationAddress.h"

#include <QLabel>

namespace ConsoleAddress {

std::optional<QHostAddress> given(const QString &typed, QLabel *status)
{
    const QHostAddress address = StationAddress::lenient(typed);
    if (address.toIPv4Address() != 0)
        return address;
    status->setText(QStringLiteral("Не задан IP-адрес ПС"));
    return std::nullopt;
}

} // namespace ConsoleAddress
