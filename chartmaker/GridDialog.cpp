#include "GridDialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

QPushButton *makeGridDialog(QDialog &dialog, const QString &title, const QString &label,
                            QWidget *field, const QString &acceptText)
{
    dialog.setWindowTitle(title);
    auto *grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(label, &dialog), 0, 0);
    grid->addWidget(field, 0, 1);
    auto *accept = new QPushButton(acceptText, &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    grid->addWidget(accept, 1, 0);
    grid->addWidget(cancel, 1, 1);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return accept;
}
