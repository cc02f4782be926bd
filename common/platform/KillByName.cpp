#include "platform/KillByName.h"

#include <QMap>
#include <QRegularExpression>

namespace KillByName {

bool isPlainName(const QString &name)
{
    // Anchored to the whole text: '$' alone would also accept a name ending in a line feed.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+")));
    return plain.match(name).hasMatch();
}

ServiceScript::Result run(const QString &scriptPath, const QStringList &names,
                          const QString &workingDirectory)
{
    QStringList steps;
    QMap<QString, QString> values;
    for (int i = 0; i < names.size(); ++i) {
        if (!isPlainName(names.at(i))) {
            ServiceScript::Result refused;
            refused.stage = ServiceScript::Result::OpenFailed;
            refused.errorText = QStringLiteral("not a program name: \"%1\"").arg(names.at(i));
            return refused;
        }
        const QString variable = QStringLiteral("ZELKON_KILL_%1").arg(i);
        steps << QStringLiteral("pkill -x -- \"$%1\"").arg(variable);
        values.insert(variable, names.at(i));
    }
    return ServiceScript::run(scriptPath, steps, values, ServiceScript::DefaultTimeoutMs,
                              workingDirectory);
}

} // namespace KillByName
