#include "PbxPss.h"

#include <QLineEdit>
#include <QPushButton>

PbxPss::PbxPss(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Введите пароль"));
    setFixedSize(577, 41);
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(8, 8, 75, 25);
    cancel->setAutoDefault(false);
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setGeometry(88, 9, 401, 22);
    lineEdit->setMaxLength(32);
    // Never shown in clear: someone may be looking at the screen.
    lineEdit->setEchoMode(QLineEdit::Password);
    auto *enter = new QPushButton(QStringLiteral("Применить"), this);
    enter->setObjectName(QStringLiteral("EnterButton"));
    enter->setGeometry(496, 8, 75, 25);
    enter->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &PbxPss::on_CancelButton_clicked);
    connect(enter, &QPushButton::clicked, this, &PbxPss::on_EnterButton_clicked);
    lineEdit->setFocus();
    setResult(0);
}

QString PbxPss::Take_Password()
{
    const QString text = lineEdit->text();
    lineEdit->clear();
    return text;
}

void PbxPss::on_EnterButton_clicked()
{
    setResult(1);
    hide();
}

void PbxPss::on_CancelButton_clicked()
{
    setResult(0);
    hide();
}
