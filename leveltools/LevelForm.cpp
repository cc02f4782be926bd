#include "LevelForm.h"

#include "LevelVariant.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

QString suffix(int slot) { return slot == 0 ? QString() : QStringLiteral("_%1").arg(slot + 1); }

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit *field(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMaximumWidth(50);
    return e;
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow *window, const LevelVariant &variant)
{
    window->resize(1106, 710);
    window->setWindowTitle(QStringLiteral("Регулировка порогов ") + variant.quantity);
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    gridLayout = new QGridLayout(centralWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);

    // Label names of the rows, slot by slot, in the row's order.
    static const char *const labelNames[4][3] = {{"label_2", "label_9", "label"},
                                                 {"label_3", "label_10", "label_4"},
                                                 {"label_5", "label_11", "label_6"},
                                                 {"label_7", "label_12", "label_8"}};
    for (int s = 0; s < 4; ++s) {
        const QString n = QString::number(s + 1);
        auto *group = new QGroupBox(centralWidget);
        group->setObjectName(QStringLiteral("groupSlot") + n);
        group->setTitle(QStringLiteral("ПП%1: свободно").arg(n));
        groupSlot[s] = group;
        auto *column = new QVBoxLayout(group);
        column->setObjectName(QStringLiteral("verticalLayout") + suffix(s));
        column->setSpacing(6);
        column->setContentsMargins(11, 11, 11, 11);
        customPlot[s] = new QCustomPlot(group);
        customPlot[s]->setObjectName(QStringLiteral("customPlot") + n);
        column->addWidget(customPlot[s], 1);
        auto *row = new QHBoxLayout();
        row->setObjectName(QStringLiteral("horizontalLayout") + suffix(s));
        row->setSpacing(6);
        edtCurrPSH[s] = field(group, QStringLiteral("edtCurrPSH") + n);
        const QString current = QStringLiteral("Текущее значение %1:").arg(variant.quantity);
        if (variant.thresholds) {
            row->addWidget(label(group, QLatin1String(labelNames[s][0]), current));
            row->addWidget(edtCurrPSH[s]);
            row->addWidget(label(group, QLatin1String(labelNames[s][1]),
                                 QStringLiteral("Порог %1:").arg(variant.quantity)));
            edtLimPSH[s] = field(group, QStringLiteral("edtLimPSH") + n);
            // Room for any threshold the station reports, not only those the spin box can set.
            edtLimPSH[s]->setMaxLength(11);
            row->addWidget(edtLimPSH[s]);
            row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            row->addWidget(label(group, QLatin1String(labelNames[s][2]),
                                 QStringLiteral("Порог %1:").arg(variant.quantity)));
            spnLimPSH[s] = new QSpinBox(group);
            spnLimPSH[s]->setObjectName(QStringLiteral("spnLimPSH") + n);
            spnLimPSH[s]->setRange(0, 255);
            row->addWidget(spnLimPSH[s]);
            btnLimPSH[s] = new QPushButton(QStringLiteral("Установить"), group);
            btnLimPSH[s]->setObjectName(QStringLiteral("btnLimPSH") + n);
            row->addWidget(btnLimPSH[s]);
        } else {
            row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            row->addWidget(label(group, QLatin1String(labelNames[s][0]), current));
            row->addWidget(edtCurrPSH[s]);
        }
        column->addLayout(row);
        gridLayout->addWidget(group, s / 2, s % 2);
    }

    auto *exitRow = new QHBoxLayout();
    exitRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    exitRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(QStringLiteral("Выход"), centralWidget);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    exitRow->addWidget(pushButton);
    gridLayout->addLayout(exitRow, 3, 1);

    window->setCentralWidget(centralWidget);
    if (variant.thresholds)
        QMetaObject::connectSlotsByName(window);
    else // by name, the threshold buttons' slots would find no buttons and be reported
        QObject::connect(pushButton, SIGNAL(clicked()), window, SLOT(on_pushButton_clicked()));
}
