#include "widgets/AboutBox.h"

#include "platform/Registry.h"

#include <QMessageBox>

QString AboutBox::text(const QStringList &lines, const QString &build, const QString &version)
{
    QStringList all = lines;
    all << QStringLiteral("Версия сборки: ") + build << QStringLiteral("Версия ПО: ") + version;
    return all.join(QLatin1Char('\n'));
}

QStringList AboutBox::titledLines(const QString &title, const QString &description)
{
    const QString blank = QStringLiteral(" ");
    return {QString(),
            blank,
            QLatin1Char('"') + title + QStringLiteral("\" "),
            blank,
            description + blank,
            blank,
            QString()};
}

void AboutBox::show(QWidget *parent, const QStringList &lines, const QString &build,
                    const QString &version)
{
    QMessageBox::about(parent, QStringLiteral(" "), text(lines, build, version));
}

QString AboutBox::buildText(const QString &group, const QString &server)
{
    const QString build = Registry::value(group, QStringLiteral("Build"));
    if (build.isNull())
        return QStringLiteral("-");
    return (server == QLatin1String("localhost") ? QStringLiteral("S ") : QStringLiteral("C ")) +
           build;
}
