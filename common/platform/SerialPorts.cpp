#include "platform/SerialPorts.h"

#include <QRegularExpression>

namespace SerialPorts {

QString deviceFor(const QString &portName)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(portName.trimmed());
    if (!m.hasMatch())
        return portName;
    const int n = m.captured(1).toInt();
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("ZELKON_COM%1").arg(n)));
    if (!env.isEmpty())
        return env;
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

} // namespace SerialPorts
