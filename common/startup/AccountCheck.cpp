#include "startup/AccountCheck.h"

#include "account/UserAccount.h"

#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace AccountCheck {

Lookup readUser(const QSqlDatabase &db, const QString &login, UserAccount *user, QString *errorText)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ran = q.prepare(QStringLiteral("select idrvsusers, login_user, FIO, post, "
                                              "date_change_password, user_right from rvsusers "
                                              "where login_user = ?")) &&
                     (q.addBindValue(login), q.exec());
    if (!ran) {
        if (errorText)
            *errorText = q.lastError().text();
        return QueryFailed;
    }
    if (!q.next())
        return NotFound;
    user->Set_Id(q.value(QStringLiteral("idrvsusers")).toUInt());
    user->Set_Login(q.value(QStringLiteral("login_user")).toString());
    user->Set_FIO(q.value(QStringLiteral("FIO")).toString());
    user->Set_Post(q.value(QStringLiteral("post")).toString());
    user->Set_Date_Change_Password(q.value(QStringLiteral("date_change_password")).toDateTime());
    user->Set_Rights_Mask(q.value(QStringLiteral("user_right")).toUInt());
    return Found;
}

PasswordAge passwordAge(const QDateTime &changed, int lifetime, const QDateTime &now)
{
    PasswordAge age;
    age.days = int(changed.daysTo(now));
    if (age.days >= lifetime) {
        age.expired = true;
        return age;
    }
    age.remaining = lifetime - age.days;
    age.warn = age.remaining <= lifetime / 10 + 1;
    return age;
}

QString expiryWarningText(int remaining)
{
    return QStringLiteral("Срок действия пароля истекает через ") + QString::number(remaining) +
           QStringLiteral(" дней. Рекомендуется сменить пароль.");
}

bool confirmPasswordAge(QWidget *parent, const QDateTime &changed, int lifetime, bool warn)
{
    const PasswordAge age = passwordAge(changed, lifetime);
    if (age.expired) {
        QMessageBox::critical(parent, QStringLiteral("Ошибка доступа"),
                              QStringLiteral("Пароль просрочен."));
        return false;
    }
    if (age.warn && warn)
        QMessageBox::information(parent, QStringLiteral("Предупреждение"),
                                 expiryWarningText(age.remaining));
    return true;
}

} // namespace AccountCheck
