#include "widgets/ExchangeQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox *build(QWidget *parent, const QString &title, const QString &text,
                   const QString &informative)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setText(text);
    box->setInformativeText(informative);
    box->setStandardButtons(QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::YesToAll |
                            QMessageBox::Abort);
    box->setDefaultButton(QMessageBox::Retry);
    box->button(QMessageBox::Retry)->setText(QStringLiteral("Повторить"));
    box->button(QMessageBox::Ignore)->setText(QStringLiteral("Пропустить"));
    box->button(QMessageBox::YesToAll)->setText(QStringLiteral("Пропустить все"));
    box->button(QMessageBox::Abort)->setText(QStringLiteral("Прервать"));
    // No escape button is set: the toolkit takes the one with the reject role, Abort.
    return box;
}

int answerOf(QMessageBox *box)
{
    return int(box->standardButton(box->clickedButton()));
}
} // namespace

int ExchangeQuestion::ask(QWidget *parent, const QString &title, const QString &text,
                          const QString &informative)
{
    QMessageBox *box = build(parent, title, text, informative);
    box->exec();
    const int answer = answerOf(box);
    delete box;
    return answer;
}

QMessageBox *ExchangeQuestion::askLater(QWidget *parent, const QString &title, const QString &text,
                                        const QString &informative,
                                        std::function<void(int)> answered)
{
    QMessageBox *box = build(parent, title, text, informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, answered](int) {
        if (answered)
            answered(answerOf(box));
    });
    box->open();
    return box;
}
