#include "text/NameList.h"

namespace NameList {

QString shown(const QString &name, int longest)
{
    if (name.isEmpty())
        return QStringLiteral("(без имени)");
    if (name.size() <= longest)
        return name;
    int cut = longest;
    // A character beyond the first plane is never split in half.
    if (cut > 0 && name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QChar(0x2026);
}

QString brief(const QStringList &names, const QString &quote, int first)
{
    QStringList out;
    for (int i = 0; i < names.size() && i < first; ++i)
        out << quote + shown(names.at(i)) + quote;
    QString text = out.join(QStringLiteral(", "));
    if (names.size() > first)
        text += QStringLiteral(" и ещё %1").arg(names.size() - first);
    return text;
}

} // namespace NameList
