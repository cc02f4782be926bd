#include "startup/LoginDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginDialog::LoginDialog(QWidget *parent, const QString &title, const QString &acceptText)
    : QDialog(parent), m_login(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(title);
    m_login->setObjectName(QStringLiteral("edtLogin"));
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Логин"), this), 0, 0);
    grid->addWidget(m_login, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Пароль"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    auto *accept = new QPushButton(acceptText, this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    accept->setObjectName(QStringLiteral("btnAccept"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    accept->setDefault(true);
    grid->addWidget(accept, 2, 0);
    grid->addWidget(cancel, 2, 1);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginDialog::setLogin(const QString &login)
{
    m_login->setText(login);
}

void LoginDialog::setPassword(const QString &password)
{
    m_password->setText(password);
}

QString LoginDialog::login() const
{
    return m_login->text();
}

QString LoginDialog::password() const
{
    return m_password->text();
}
