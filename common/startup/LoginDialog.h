#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for login and password: "Логин" and "Пароль" (shown as dots) above the accept button
// (usually "Вход") and "Отмена".
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    LoginDialog(QWidget *parent, const QString &title,
                const QString &acceptText = QStringLiteral("Вход"));

    void setLogin(const QString &login);
    void setPassword(const QString &password);
    QString login() const;
    QString password() const;

private:
    QLineEdit *m_login;
    QLineEdit *m_password;
};
