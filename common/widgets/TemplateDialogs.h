#pragma once

#include "db/TemplateRows.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class EventLogger;
class WorkConnection;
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

// One program's templates: the connection they are kept through, whose rows they are, the
// number they are stored under (the station type's number, the repeater prototype's id), and
// the event log that records each template saved (0x203), loaded (0x204) and deleted (0x205)
// and each failure of the server (0x004, value 1, its words); `log` may be null.
struct Store
{
    QWidget *parent = nullptr;
    WorkConnection *connection = nullptr;
    TemplateRows::Owner owner = TemplateRows::Owner::Station;
    quint32 number = 0;
    EventLogger *log = nullptr;
};

// Records the server's words of a failed template statement.
void logFailure(const Store &store, const QString &error);

// Stores `data` under `note` and says in a box whether it was saved.
void save(const Store &store, const QString &note, const QByteArray &data);

// Fills the list dialog with the store's templates of its number and runs it; "Удалить" calls
// `remove`, which finds the dialog and its table in `*dialog` and `*table` while it runs (null
// before and after). An accepted list without a chosen row is told, and comes back as no
// choice: a Choice that is both accepted and selected names the template to load.
Choice chooseStored(const Store &store, QDialog **dialog, QTableWidget **table,
                    const std::function<void()> &remove);

// "Удалить" in the list: deletes the chosen template once the operator confirmed it
// (rowToDelete) and takes its row out of the list, or closes the list with its last row.
void removeChosen(const Store &store, QDialog *dialog, QTableWidget *table);

// A template's values are in the form: recorded, and told in a box titled `title`.
void loaded(const Store &store, const QString &title, const QString &note);

} // namespace TemplateDialogs
