#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventCatalogue.h"
#include "EventRows.h"

#include "widgets/ColumnWidening.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

void MainWindow::setUpEventTable()
{
    m_eventRows = new EventRows(this);
    ui->tableEvent->setVerticalHeader(new EventRowNumbers(ui->tableEvent));
    ui->tableEvent->setModel(m_eventRows);
    ui->tableEvent->setItemDelegate(new EventCellDelegate(ui->tableEvent));
    // Nor is the mark's column heading bold.
    ui->tableEvent->horizontalHeader()->setHighlightSections(false);
    // A long event (a station's list of failed parameters, a long comment) is shown whole: its
    // column grows to it and the table scrolls sideways, while the window keeps its size. The
    // rows in view are measured once the events of a burst are in, so a burst costs the table
    // one measure, and columns never shrink, so the rows moving down stay whole too.
    m_eventFitter = new ColumnFitter(ui->tableEvent);
}

// The newest event goes on top. The view keeps its place while rows move under it, and the
// current cell moves along with the event it marks.
void MainWindow::Add_Event(quint32 type_obj, const QString &id_obj, quint32 num_event,
                           quint64 value_event, const QString &deskribe)
{
    Q_UNUSED(type_obj)
    QTableView *table = ui->tableEvent;
    const QModelIndex before = table->currentIndex();
    const int current = before.isValid() ? before.row() : -1;
    const int column = before.isValid() ? before.column() : 0;

    const EventCatalogue::Texts texts =
        EventCatalogue::describe(id_obj, num_event, value_event, m_prototypes);
    EventRows::Row row;
    row.texts = {texts.object, texts.event, texts.value,
                 QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")),
                 deskribe};
    row.colour = texts.colour;
    m_eventRows->addOnTop(std::move(row));

    QItemSelectionModel *selection = table->selectionModel();
    // The new event's first cell is marked. The marks of the events before it went down with
    // them: the new one joins the column of marks below it, so that the selection stays a few
    // ranges, whatever the table holds (each range costs every later change of the selection).
    QItemSelection marked = selection->selection();
    QItemSelectionRange mark(m_eventRows->index(0, 0));
    for (int i = 0; i < marked.size(); ++i) {
        const QItemSelectionRange &below = marked.at(i);
        if (below.top() == 1 && below.left() == 0 && below.right() == 0) {
            mark = QItemSelectionRange(m_eventRows->index(0, 0), below.bottomRight());
            marked.removeAt(i);
            break;
        }
    }
    marked.append(mark);
    selection->select(marked, QItemSelectionModel::ClearAndSelect);
    if (current >= 1 && current <= EventRows::Limit - 2) {
        // The current cell went down with its event.
        selection->clearSelection();
    } else if (current == 0) {
        // On the newest row it stays on top.
        selection->setCurrentIndex(m_eventRows->index(0, column), QItemSelectionModel::NoUpdate);
    } else if (current == EventRows::Limit - 1) {
        // On the oldest row of a full table it stays at the bottom; the row it marked is gone.
        selection->setCurrentIndex(m_eventRows->index(current, column),
                                   QItemSelectionModel::NoUpdate);
        selection->clearSelection();
    }
}

// Four fixed columns; the comment takes what is left of the table's visible width, whatever
// the table's row numbers and scroll bars take and whenever they or the table change, so that it
// never runs past the table's right edge while there is room for it; at least 200, and wider
// where its texts need it. A header wider than its column widens it.
void MainWindow::layOutEventTable()
{
    QTableView *table = ui->tableEvent;
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(true);
    for (int column = 0; column < EventRows::Columns; ++column)
        table->setColumnWidth(column, qMax(200, header->sectionSizeHint(column)));
}
