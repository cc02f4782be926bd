#include "widgets/NameList.h"

namespace NameList {

QString brief(const QStringList &names, const QString &quote, int shown)
{
    QStringList out;
    for (int i = 0; i < names.size() && i < shown; ++i)
        out << quote + names.at(i) + quote;
    QString text = out.join(QStringLiteral(", "));
    if (names.size() > shown)
        text += QStringLiteral(" и ещё %1").arg(names.size() - shown);
    return text;
}

} // namespace NameList
