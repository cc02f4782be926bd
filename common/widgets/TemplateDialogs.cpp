#include "widgets/TemplateDialogs.h"

#include "db/WorkConnection.h"
#include "eventlog/EventLogger.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace TemplateDialogs {

namespace {
constexpr int IdRole = Qt::UserRole;
constexpr uint Saved = 0x203;
constexpr uint Loaded = 0x204;
constexpr uint Deleted = 0x205;
constexpr uint ServerFailure = 0x004;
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

void logFailure(const Store &store, const QString &error)
{
    if (store.log)
        store.log->Write_Event(0, QString(), ServerFailure, 1, error);
}

void save(const Store &store, const QString &note, const QByteArray &data)
{
    const QString title = QStringLiteral("Сохранение установок");
    QString error;
    if (!TemplateRows::insert(store.connection, store.number, note, data, &error)) {
        logFailure(store, error);
        QMessageBox::critical(store.parent, title,
                              QStringLiteral("Ошибка сохранения установок. Данные не сохранены"));
        return;
    }
    if (store.log)
        store.log->Write_Event(1, note, Saved, 0, QString());
    QMessageBox::information(store.parent, title, QStringLiteral("Данные успешно сохранены"));
}

Choice chooseStored(const Store &store, QDialog **dialog, QTableWidget **table,
                    const std::function<void()> &remove)
{
    const QString title = QStringLiteral("Загрузка установок");
    const List list = makeList(store.parent);
    *dialog = list.dialog;
    *table = list.table;
    QObject::connect(list.remove, &QPushButton::clicked, store.parent, remove);

    bool listed = false;
    QString error = TemplateRows::noConnection();
    if (store.connection) {
        // Only the owner's rows: the other program may keep its own under the same number.
        listed = store.connection->exec(
            QStringLiteral("select id_shablon,date_time,description from rvsprototipeshablon "
                           "where num_rvsprototipe=? and ") +
                TemplateRows::condition(store.owner),
            {store.number}, WorkConnection::Repeatable);
        error = store.connection->statementError();
    }
    if (!listed) {
        logFailure(store, error);
        QMessageBox::information(store.parent, title,
                                 QStringLiteral("Ошибка получения данных с сервера"));
    } else {
        QSqlQuery *const query = store.connection->query();
        while (query->next())
            addRow(list.table, query->value(0), query->value(1), query->value(2));
        query->finish();
    }

    Choice choice = choose(list.dialog, list.table);
    delete list.dialog;
    *dialog = nullptr;
    *table = nullptr;
    if (choice.accepted && !choice.selected)
        QMessageBox::information(store.parent, title,
                                 QStringLiteral("Ошибка загрузки не выбран ни один шаблон"));
    return choice;
}

void removeChosen(const Store &store, QDialog *dialog, QTableWidget *table)
{
    if (!table || !dialog)
        return;
    const int row = rowToDelete(dialog, table);
    if (row < 0)
        return;
    QString error;
    if (!TemplateRows::remove(store.connection, idOf(table, row), store.owner, &error)) {
        logFailure(store, error);
        QMessageBox::information(store.parent, QStringLiteral("Удаление шаблона"),
                                 QStringLiteral("Ошибка удаления шаблона"));
        return;
    }
    const QString note = table->item(row, 2)->text();
    if (table->rowCount() == 1) {
        dialog->reject();
    } else {
        table->removeRow(row);
        table->clearSelection();
    }
    if (store.log)
        store.log->Write_Event(1, note, Deleted, 0, QString());
}

void loaded(const Store &store, const QString &title, const QString &note)
{
    if (store.log)
        store.log->Write_Event(1, note, Loaded, 0, QString());
    QMessageBox::information(store.parent, title, QStringLiteral("Установки успешно загружены"));
}

} // namespace TemplateDialogs
