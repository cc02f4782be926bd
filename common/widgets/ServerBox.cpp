#include "widgets/ServerBox.h"

#include "db/ServerWords.h"

#include <QMessageBox>

namespace ServerBox {

QString text(const QString &lead, const QSqlError &error, const QString &after)
{
    QString reason = ServerWords::reason(error);
    reason[0] = reason.at(0).toUpper();
    QString text = (ServerWords::rightRefused(error) ? QString() : lead) + reason + QLatin1Char('.');
    if (!after.isEmpty())
        text += QLatin1Char(' ') + after;
    return text;
}

void warning(QWidget *parent, const QString &title, const QString &lead, const QSqlError &error,
             const QString &after)
{
    warning(parent, title, text(lead, error, after), error.text());
}

void warning(QWidget *parent, const QString &title, const QString &text, const QString &details)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

} // namespace ServerBox
