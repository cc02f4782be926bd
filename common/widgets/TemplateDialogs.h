#pragma once

#include <QString>
#include <QVariant>

class QDialog;
class QPushButton;
class QTableWidget;
class QWidget;

// The two dialogs of the templates that stationsetup and relaysetup keep in rvsprototipeshablon:
// the note of a new template, and the list of stored ones to load or delete.
namespace TemplateDialogs {

// "Сохранение установок": asks for the note, offering `*note`; false unless "Сохранить" was
// pressed.
bool askNote(QWidget *parent, QString *note);

// "Загрузка/удаление установок": "Загрузить" accepts and "Отмена" rejects the dialog; what
// "Удалить" does is the caller's to connect, and it asks rowToDelete first. Return loads: the
// button that deletes is never the default one.
struct List
{
    QDialog *dialog = nullptr;
    QTableWidget *table = nullptr; // "№", "Дата и время создания", "Примечания"
    QPushButton *remove = nullptr;
};
List makeList(QWidget *parent);

// One stored template as a row of the list. Its cells cannot be edited, and the load and the
// delete take the id the database gave, kept as a number on the first cell.
void addRow(QTableWidget *table, const QVariant &id, const QVariant &time, const QVariant &note);
quint32 idOf(const QTableWidget *table, int row);

// The selected row of the list once the operator has confirmed its deletion ("Удаление
// шаблона", "Да"/"Нет", "Нет" the default and Escape's answer); -1 when no row is selected or
// the operator keeps it.
int rowToDelete(QWidget *parent, QTableWidget *table);

// Runs the list dialog: whether "Загрузить" accepted it and, if a row was selected then, its id
// and note. The dialog stays the caller's to delete.
struct Choice
{
    bool accepted = false;
    bool selected = false;
    quint32 id = 0;
    QString note;
};
Choice choose(QDialog *dialog, QTableWidget *table);

} // namespace TemplateDialogs
