#include "widgets/AboutBox.h"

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
