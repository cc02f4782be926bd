#include "UsrSel.h"

#include <QPushButton>

UsrSel::UsrSel(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Ваше имя ?"));
    setFixedSize(249, 424);
    setFont(QFont(QStringLiteral("Arial"), 9));
    QFont bold = font();
    bold.setBold(true);
    for (int k = 1; k <= 12; ++k) {
        auto *button = new QPushButton(k == 1 ? QStringLiteral("MASTER") : QString::number(k - 1),
                                       this);
        button->setObjectName(QStringLiteral("pushButton_%1").arg(k));
        button->setGeometry(8, 8 + 32 * (k - 1), 233, 25);
        button->setFont(bold);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, k] { choose(k); });
        buttons[k - 1] = button;
    }
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(8, 8 + 32 * 12, 233, 25);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &UsrSel::on_CancelButton_clicked);
    setResult(0);
}

void UsrSel::Set_Button_Name(int k, const QString &name)
{
    if (k < 1 || k > 12)
        return;
    buttons[k - 1]->setText(name);
    buttons[k - 1]->setEnabled(!name.isEmpty());
}

void UsrSel::choose(int k)
{
    setResult(k);
    hide();
}

void UsrSel::on_CancelButton_clicked()
{
    setResult(0);
    hide();
}
