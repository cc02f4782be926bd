#include "widgets/TemplateDialogs.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace TemplateDialogs {

namespace {
constexpr int IdRole = Qt::UserRole;
} // namespace

bool askNote(QWidget *parent, QString *note)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Сохранение установок"));
    auto *grid = new QGridLayout(&dialog);
    auto *edit = new QLineEdit(*note, &dialog);
    grid->addWidget(new QLabel(QStringLiteral("Примечания для установок:"), &dialog), 0, 0);
    grid->addWidget(edit, 0, 1);
    auto *save = new QPushButton(QStringLiteral("Сохранить"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    grid->addWidget(save, 1, 0);
    grid->addWidget(cancel, 1, 1);
    QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *note = edit->text();
    return true;
}

List makeList(QWidget *parent)
{
    List list;
    list.dialog = new QDialog(parent);
    list.dialog->setWindowTitle(QStringLiteral("Загрузка/удаление установок"));
    auto *column = new QVBoxLayout(list.dialog);
    list.table = new QTableWidget(0, 3, list.dialog);
    list.table->setMinimumWidth(550);
    list.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    list.table->setSelectionMode(QAbstractItemView::SingleSelection);
    list.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.table->setHorizontalHeaderLabels({QStringLiteral("№"),
                                           QStringLiteral("Дата и время создания"),
                                           QStringLiteral("Примечания")});
    // The widths are the least a column gets: a header that needs more (the date's, in most
    // fonts) is shown whole rather than cut.
    const int widths[] = {50, 150, 300};
    for (int column = 0; column < 3; ++column)
        list.table->setColumnWidth(
            column, qMax(widths[column], list.table->horizontalHeader()->sectionSizeHint(column)));
    column->addWidget(list.table, 1);
    auto *buttons = new QHBoxLayout;
    list.remove = new QPushButton(QStringLiteral("Удалить"), list.dialog);
    auto *load = new QPushButton(QStringLiteral("Загрузить"), list.dialog);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), list.dialog);
    buttons->addWidget(list.remove);
    buttons->addWidget(load);
    buttons->addWidget(cancel);
    // The first button of a dialog would be its default: Return on a chosen row would delete it.
    for (QPushButton *b : {list.remove, load, cancel})
        b->setAutoDefault(false);
    load->setDefault(true);
    column->addLayout(buttons, 2);
    QObject::connect(load, &QPushButton::clicked, list.dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, list.dialog, &QDialog::reject);
    return list;
}

void addRow(QTableWidget *table, const QVariant &id, const QVariant &time, const QVariant &note)
{
    const int row = table->rowCount();
    table->insertRow(row);
    const QVariant texts[] = {id, time, note};
    for (int column = 0; column < 3; ++column) {
        auto *cell = new QTableWidgetItem(texts[column].toString());
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, column, cell);
    }
    table->item(row, 0)->setData(IdRole, id.toUInt());
}

quint32 idOf(const QTableWidget *table, int row)
{
    const QTableWidgetItem *cell = table->item(row, 0);
    return cell ? cell->data(IdRole).toUInt() : 0;
}

int rowToDelete(QWidget *parent, QTableWidget *table)
{
    if (!table || !table->selectionModel())
        return -1;
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    const int row = selected.first().row();
    const QTableWidgetItem *note = table->item(row, 2);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Удаление шаблона"),
                    QStringLiteral("Удалить шаблон № %1 «%2»?")
                        .arg(idOf(table, row))
                        .arg(note ? note->text() : QString()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? row : -1;
}

Choice choose(QDialog *dialog, QTableWidget *table)
{
    Choice choice;
    choice.accepted = dialog->exec() == QDialog::Accepted;
    if (!choice.accepted)
        return choice;
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return choice;
    const int row = selected.first().row();
    choice.selected = true;
    choice.id = idOf(table, row);
    choice.note = table->item(row, 2)->text();
    return choice;
}

} // namespace TemplateDialogs
