#include "ConsoleAddress.h"

#include "text/TypedValue.h"

#include <QLabel>

namespace ConsoleAddress {
namespace {

// Nothing typed: a masked field's dots and blanks only.
bool blank(QString shown)
{
    return shown.remove(QLatin1Char('.')).trimmed().isEmpty();
}

} // namespace

std::optional<QHostAddress> given(const QString &shown, QLabel *status)
{
    const TypedValue::Reading reading = TypedValue::read(shown, TypedValue::Shape::Address);
    if (blank(shown) || (reading.ok() && TypedValue::stationWord(reading) == 0)) {
        status->setText(QStringLiteral("Не задан IP-адрес ПС"));
        return std::nullopt;
    }
    if (!reading.ok()) {
        status->setText(TypedValue::named(QStringLiteral("IP-адрес ПС"), reading.fault));
        return std::nullopt;
    }
    const QVector<quint32> &g = reading.groups;
    return QHostAddress((g.at(0) << 24) | (g.at(1) << 16) | (g.at(2) << 8) | g.at(3));
}

std::optional<QString> range(const QString &shown)
{
    if (blank(shown))
        return QStringLiteral("0.0.0.0");
    const TypedValue::Reading reading = TypedValue::read(shown, TypedValue::Shape::Address);
    if (!reading.ok())
        return std::nullopt;
    const QVector<quint32> &g = reading.groups;
    return QHostAddress((g.at(0) << 24) | (g.at(1) << 16) | (g.at(2) << 8)).toString();
}

} // namespace ConsoleAddress
