#include "widgets/ServerBox.h"

#include "db/ServerWords.h"

#include <QMessageBox>

namespace ServerBox {

QString text(const QString &lead, const QSqlError &error, const QString &after)
{
    QString reason = ServerWords::reason(error);
    reason[0] = reason.at(0).toUpper();
    QString text = lead + reason + QLatin1Char('.');
    if (!after.isEmpty())
        text += QLatin1Char(' ') + after;
    return text;
}

void warning(QWidget *parent, const QString &title, const QString &lead, const QSqlError &error,
             const QString &after)
{
    QMessageBox box(QMessageBox::Warning, title, text(lead, error, after), QMessageBox::Ok,
                    parent);
    box.setDetailedText(error.text());
    box.exec();
}

} // namespace ServerBox
