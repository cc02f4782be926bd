#include "widgets/SaveFileName.h"

#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace SaveFileName {

namespace {

int nameStart(const QString &path)
{
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

} // namespace

QString withSuffix(const QString &chosen, const QStringList &suffixes)
{
    const int start = nameStart(chosen);
    QString name = chosen.mid(start);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return QString();
    const bool typed = std::any_of(suffixes.begin(), suffixes.end(),
                                   [&name](const QString &s) { return name.contains(s); });
    if (!typed && !suffixes.isEmpty())
        name += suffixes.first();
    return chosen.left(start) + name;
}

QString confirm(QWidget *parent, const QString &chosen, const QStringList &suffixes,
                const QString &title)
{
    const QString path = withSuffix(chosen, suffixes);
    if (path.isEmpty()) {
        QMessageBox::warning(parent, title,
                             QStringLiteral("Не задано имя файла: %1\nВведите имя перед "
                                            "расширением %2.")
                                 .arg(chosen.mid(nameStart(chosen)), suffixes.value(0)));
        return QString();
    }
    if (path != chosen && QFileInfo::exists(path) &&
        QMessageBox::question(parent, title,
                              QStringLiteral("%1 уже существует.\nХотите заменить его?")
                                  .arg(QFileInfo(path).fileName()),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return QString();
    return path;
}

} // namespace SaveFileName
