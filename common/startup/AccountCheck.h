#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class QWidget;
class UserAccount;

// The checks of a login against the user's row of `rvsusers`.
namespace AccountCheck {

enum Lookup { Found, NotFound, QueryFailed };

// Reads the row of `login` (bound, never pasted into the statement) into `user`: id, login, full
// name, post, date of the last password change and rights. The password history is not read:
// the server checks the password, nothing here compares it. On QueryFailed *errorText holds the
// query's error text.
Lookup readUser(const QSqlDatabase &db, const QString &login, UserAccount *user,
                QString *errorText);

struct PasswordAge
{
    int days = 0; // calendar days (midnights passed) since the last change
    bool expired = false;
    bool warn = false; // the expiry is close: tell the user
    int remaining = 0; // days left, when not expired
};

// A password changed at `changed` under a lifetime of `lifetime` days: expired once the days
// reach the lifetime; a warning while no more than lifetime / 10 + 1 days remain.
PasswordAge passwordAge(const QDateTime &changed, int lifetime,
                        const QDateTime &now = QDateTime::currentDateTime());

// "Срок действия пароля истекает через <n> дней. Рекомендуется сменить пароль."
QString expiryWarningText(int remaining);

// The password age at login, told in boxes parented to `parent`: an expired password shows
// "Ошибка доступа" / "Пароль просрочен." and gives false (the login ends); a close expiry shows
// "Предупреждение" with expiryWarningText when `warn` is set, and gives true.
bool confirmPasswordAge(QWidget *parent, const QDateTime &changed, int lifetime,
                        bool warn = true);

} // namespace AccountCheck
