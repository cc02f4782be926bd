#include "QPicketElement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

QPicketElement::QPicketElement(QWidget *parent)
    : QWidget(parent), m_view(new QTableView(this)), m_model(new QStandardItemModel(0, 1, this)),
      m_value(new QSpinBox(this)), m_add(new QPushButton(QStringLiteral("Добавить"), this)),
      m_delete(new QPushButton(QStringLiteral("Удалить"), this))
{
    m_model->setHorizontalHeaderLabels({QString()});
    m_view->setModel(m_model);
    m_view->setObjectName(QStringLiteral("picketView"));
    m_value->setObjectName(QStringLiteral("picketValue"));
    m_value->setRange(0, 16777215);
    m_value->setSuffix(QStringLiteral(" м"));
    m_add->setObjectName(QStringLiteral("picketAdd"));
    m_delete->setObjectName(QStringLiteral("picketDelete"));
    m_delete->setEnabled(false);

    auto *outer = new QHBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Координаты в пикет километрах"), this);
    outer->addWidget(group);
    auto *inner = new QHBoxLayout(group);
    inner->addWidget(m_view);
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("Координата:"), group));
    column->addWidget(m_value);
    column->addWidget(m_add);
    column->addWidget(m_delete);
    column->addStretch();
    inner->addLayout(column);

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QPicketElement::Change_Select_List);
    connect(m_add, &QPushButton::clicked, this, &QPicketElement::Add_Picket);
    connect(m_delete, &QPushButton::clicked, this, &QPicketElement::Del_Picket);
}

void QPicketElement::appendRow(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    m_model->appendRow(item);
}

void QPicketElement::Add_Picket()
{
    const QString text = QString::number(m_value->value());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row)->text() == text) {
            QMessageBox::warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Данные координаты уже добавлены"));
            return;
        }
    }
    appendRow(text);
}

void QPicketElement::Del_Picket()
{
    if (!m_view->selectionModel()->hasSelection())
        return;
    const int row = m_view->currentIndex().row();
    if (row >= 0)
        m_model->removeRow(row);
}

void QPicketElement::Change_Select_List()
{
    m_delete->setEnabled(m_view->selectionModel()->hasSelection());
}

void QPicketElement::Set_Pickets(const QVector<int> &values)
{
    m_model->clear();
    for (int value : values)
        appendRow(QString::number(value));
}

QVector<int> QPicketElement::Get_Pickets() const
{
    QVector<int> values;
    for (int row = 0; row < m_model->rowCount(); ++row)
        values << m_model->item(row)->text().toInt();
    return values;
}
